// libvhBusDocImp.so: writes the stack trace of a crash to the dump file and
// the run log, and calls the program back so that it can start the error
// notice. Everything the handler needs is prepared when it is installed.
#include "platform/CrashDump.h"

#include <cxxabi.h>
#include <execinfo.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <exception>
#include <filesystem>
#include <string>
#include <typeinfo>

#include "platform/Utf16.h"

#define VH_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr int kMaxFrames = 128;
constexpr size_t kPathSize = 4096;

// Filled at install time: the handler may not allocate.
char g_dumpPath[kPathSize];
char g_logPath[kPathSize];
long g_utcOffset = 0;  // seconds east of UTC, for the log entry's stamp
std::atomic<DumpNotifyFn> g_notify{nullptr};
// The thread reporting the crash; 0 while none does.
std::atomic<pid_t> g_reportingThread{0};
// What an unhandled exception was, written by the terminate handler.
char g_exceptionType[256];
char g_exceptionWhat[1024];

void WriteBytes(int fd, const char* text, size_t size) {
    while (size > 0) {
        ssize_t n = write(fd, text, size);
        if (n <= 0) return;
        text += n;
        size -= static_cast<size_t>(n);
    }
}

void WriteText(int fd, const char* text) {
    WriteBytes(fd, text, std::strlen(text));
}

void WriteNumber(int fd, long value, int minDigits = 1) {
    char buf[24];
    int i = sizeof buf - 1;
    buf[i] = '\0';
    const bool negative = value < 0;
    unsigned long v = negative ? 0UL - static_cast<unsigned long>(value) : static_cast<unsigned long>(value);
    do {
        buf[--i] = static_cast<char>('0' + v % 10);
        v /= 10;
        --minDigits;
    } while ((v || minDigits > 0) && i > 1);
    if (negative) buf[--i] = '-';
    WriteText(fd, buf + i);
}

void CopyBounded(char* target, size_t size, const char* text) {
    size_t n = text ? std::strlen(text) : 0;
    if (n >= size) n = size - 1;
    if (n) std::memcpy(target, text, n);
    target[n] = '\0';
}

// "YYYY-MM-DD hh:mm:ss.mmm " in local time, as the log library stamps its
// entries; plain arithmetic on the clock, safe inside a signal handler.
void WriteStamp(int fd) {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    const long long local = static_cast<long long>(now.tv_sec) + g_utcOffset;
    long long days = local / 86400;
    long long seconds = local % 86400;
    if (seconds < 0) {
        seconds += 86400;
        --days;
    }
    // Civil date from days since 1970-01-01 (proleptic Gregorian calendar).
    const long long z = days + 719468;
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const long long doe = z - era * 146097;
    const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const long long mp = (5 * doy + 2) / 153;
    const long long day = doy - (153 * mp + 2) / 5 + 1;
    const long long month = mp < 10 ? mp + 3 : mp - 9;
    const long long year = yoe + era * 400 + (month <= 2 ? 1 : 0);
    WriteNumber(fd, static_cast<long>(year), 4);
    WriteText(fd, "-");
    WriteNumber(fd, static_cast<long>(month), 2);
    WriteText(fd, "-");
    WriteNumber(fd, static_cast<long>(day), 2);
    WriteText(fd, " ");
    WriteNumber(fd, static_cast<long>(seconds / 3600), 2);
    WriteText(fd, ":");
    WriteNumber(fd, static_cast<long>(seconds / 60 % 60), 2);
    WriteText(fd, ":");
    WriteNumber(fd, static_cast<long>(seconds % 60), 2);
    WriteText(fd, ".");
    WriteNumber(fd, now.tv_nsec / 1000000, 3);
    WriteText(fd, " ");
}

// The dump: what happened, the process, the failing thread's stack.
void WriteDump(int fd, const char* reason, int signalNumber) {
    WriteText(fd, reason);
    if (signalNumber) {
        WriteText(fd, " (signal ");
        WriteNumber(fd, signalNumber);
        WriteText(fd, ")");
    }
    WriteText(fd, "\n");
    if (g_exceptionType[0]) {
        WriteText(fd, "exception type ");
        WriteText(fd, g_exceptionType);
        WriteText(fd, "\n");
    }
    if (g_exceptionWhat[0]) {
        WriteText(fd, "what: ");
        WriteText(fd, g_exceptionWhat);
        WriteText(fd, "\n");
    }
    WriteText(fd, "process ");
    WriteNumber(fd, getpid());
    WriteText(fd, " thread ");
    WriteNumber(fd, gettid());
    WriteText(fd, "\n");
    void* frames[kMaxFrames];
    const int count = backtrace(frames, kMaxFrames);
    backtrace_symbols_fd(frames, count, fd);
}

// One run-log entry: a stamped first line naming the dump, then the dump's
// lines indented, as the exception trace writes its stacks.
void AppendToRunLog(int dumpFd) {
    if (!g_logPath[0] || lseek(dumpFd, 0, SEEK_SET) != 0) return;
    const int log = open(g_logPath, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (log < 0) return;
    WriteStamp(log);
    WriteText(log, "Crash; dump written to ");
    WriteText(log, g_dumpPath);
    WriteText(log, ":");
    char chunk[512];
    bool lineStart = true;
    for (ssize_t n; (n = read(dumpFd, chunk, sizeof chunk)) > 0;) {
        for (ssize_t i = 0; i < n; ++i) {
            if (lineStart) WriteText(log, "\n  ");
            lineStart = chunk[i] == '\n';
            if (!lineStart) WriteBytes(log, &chunk[i], 1);
        }
    }
    WriteText(log, "\n");
    close(log);
}

// Reports the crash once per process: the dump, the run-log entry, then
// the program's callback.
void ReportCrash(const char* reason, int signalNumber) {
    const pid_t self = gettid();
    pid_t reporter = 0;
    if (!g_reportingThread.compare_exchange_strong(reporter, self)) {
        if (reporter == self) return;  // crashed while reporting: just end
        for (;;) pause();              // the reporting thread ends the process
    }
    const int fd = open(g_dumpPath, O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd >= 0) {
        WriteDump(fd, reason, signalNumber);
        AppendToRunLog(fd);
        close(fd);
    }
    if (DumpNotifyFn notify = g_notify.load()) notify();
}

void OnFatalSignal(int signalNumber) {
    ReportCrash("Fatal signal", signalNumber);
    // Let the default action end the process with the original signal.
    signal(signalNumber, SIG_DFL);
    raise(signalNumber);
}

// Names the exception being handled: its (mangled) type and, for a
// standard exception, its message. Rethrowing allocates nothing.
void RecordCurrentException() {
    if (const std::type_info* type = abi::__cxa_current_exception_type())
        CopyBounded(g_exceptionType, sizeof g_exceptionType, type->name());
    if (!std::current_exception()) return;
    try {
        throw;
    } catch (const std::exception& e) {
        CopyBounded(g_exceptionWhat, sizeof g_exceptionWhat, e.what());
    } catch (...) {
    }
}

[[noreturn]] void OnTerminate() {
    if (g_reportingThread.load() == 0) RecordCurrentException();
    ReportCrash("Unhandled exception", 0);
    signal(SIGABRT, SIG_DFL);
    std::abort();
}

bool CopyPath(const char16_t* path, char (&target)[kPathSize]) {
    const std::string text = path ? platform::ToUtf8(path) : std::string();
    if (text.size() >= kPathSize) return false;
    std::memcpy(target, text.c_str(), text.size() + 1);
    return true;
}

}  // namespace

VH_EXPORT int32_t DumpInit(const char16_t* dumpPath, int32_t /*flags*/) {
    if (!dumpPath || !CopyPath(dumpPath, g_dumpPath) || !g_dumpPath[0]) return 0;
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(g_dumpPath).parent_path(), ec);

    // backtrace() loads the unwinder on first use; do that now, not in a crash.
    void* warmUp[2];
    backtrace(warmUp, 2);
    // The time zone is read now: localtime_r may not run inside the handler.
    const time_t now = time(nullptr);
    tm local{};
    if (localtime_r(&now, &local)) g_utcOffset = local.tm_gmtoff;

    // A stack overflow needs a stack of its own to run the handler on.
    static char alternateStack[64 * 1024];
    stack_t ss{};
    ss.ss_sp = alternateStack;
    ss.ss_size = sizeof alternateStack;
    sigaltstack(&ss, nullptr);

    struct sigaction action {};
    action.sa_handler = OnFatalSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_ONSTACK;
    for (int s : kFatalSignals) sigaction(s, &action, nullptr);
    std::set_terminate(OnTerminate);
    return 1;
}

VH_EXPORT void DumpSetNotify(DumpNotifyFn notify) {
    g_notify.store(notify);
}

VH_EXPORT int32_t DumpSetLogFile(const char16_t* logPath) {
    if (!CopyPath(logPath, g_logPath)) {
        g_logPath[0] = '\0';
        return 0;
    }
    return 1;
}
