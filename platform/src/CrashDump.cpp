// libvhBusDocImp.so: writes the stack trace of a crash to the dump file and
// calls the program back so that it can start the error notice.
#include "platform/CrashDump.h"

#include <execinfo.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <string>

#include "platform/Utf16.h"

#define VH_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr int kMaxFrames = 128;

// Filled at install time: the handler may not allocate.
char g_dumpPath[4096];
std::atomic<DumpNotifyFn> g_notify{nullptr};
volatile sig_atomic_t g_handling = 0;

void WriteText(int fd, const char* text) {
    size_t left = std::strlen(text);
    while (left > 0) {
        ssize_t n = write(fd, text, left);
        if (n <= 0) return;
        text += n;
        left -= static_cast<size_t>(n);
    }
}

void WriteNumber(int fd, long value) {
    char buf[24];
    int i = sizeof buf - 1;
    buf[i] = '\0';
    bool negative = value < 0;
    unsigned long v = negative ? 0UL - static_cast<unsigned long>(value) : static_cast<unsigned long>(value);
    do {
        buf[--i] = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v && i > 1);
    if (negative) buf[--i] = '-';
    WriteText(fd, buf + i);
}

// Writes the dump and calls the program back; once per process.
bool DumpOnce(const char* reason, int signalNumber) {
    if (g_handling) return false;
    g_handling = 1;
    int fd = open(g_dumpPath, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd >= 0) {
        WriteText(fd, reason);
        if (signalNumber) {
            WriteText(fd, " (signal ");
            WriteNumber(fd, signalNumber);
            WriteText(fd, ")");
        }
        WriteText(fd, "\nprocess ");
        WriteNumber(fd, getpid());
        WriteText(fd, "\n");
        void* frames[kMaxFrames];
        int count = backtrace(frames, kMaxFrames);
        backtrace_symbols_fd(frames, count, fd);
        close(fd);
    }
    if (DumpNotifyFn notify = g_notify.load()) notify();
    return true;
}

void OnFatalSignal(int signalNumber) {
    DumpOnce("Fatal signal", signalNumber);
    // Let the default action end the process with the original signal.
    signal(signalNumber, SIG_DFL);
    raise(signalNumber);
}

[[noreturn]] void OnTerminate() {
    DumpOnce("Unhandled exception", 0);
    signal(SIGABRT, SIG_DFL);
    std::abort();
}

}  // namespace

VH_EXPORT int32_t DumpInit(const char16_t* dumpPath, int32_t /*flags*/) {
    std::string path = platform::ToUtf8(dumpPath);
    if (path.empty() || path.size() >= sizeof g_dumpPath) return 0;
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    std::memcpy(g_dumpPath, path.c_str(), path.size() + 1);

    // backtrace() loads the unwinder on first use; do that now, not in a crash.
    void* warmUp[2];
    backtrace(warmUp, 2);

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
