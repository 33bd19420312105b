// libVH_HeapLog.so: appends time-stamped UTF-8 lines to log/log.txt.
#include "platform/HeapLog.h"

#include <fcntl.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <mutex>
#include <string>

#include "platform/ProgramFolder.h"
#include "platform/Utf16.h"

namespace {

// The one log object of the process; AddRef and Release do nothing, so reference counting by
// callers never frees it.
class HeapLog final : public IHeapLog {
public:
    explicit HeapLog(std::string path) : m_path(std::move(path)) {}
    void AddRef() override {}
    void Release() override {}  // process-wide; lives until exit

    // The whole line (stamp, UTF-8 text, newline) is built before the lock is taken. Each call
    // then opens, appends with a single write and closes the file, so a removed log.txt is created
    // again by the next line. A null line writes only the stamp. Returns false if the file cannot
    // be opened or the write comes up short; the bytes of a short write stay in the file.
    bool Write(const char16_t* line) override {
        std::string text = Stamp() + platform::ToUtf8(line ? line : u"") + "\n";
        std::lock_guard<std::mutex> g(m_lock);
        int fd = open(m_path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
        if (fd < 0) return false;
        bool ok = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
        close(fd);
        return ok;
    }

private:
    // Local time with milliseconds, "YYYY-MM-DD hh:mm:ss.mmm" plus a space, matching the stamp the
    // crash handler writes.
    static std::string Stamp() {
        timespec ts{};
        clock_gettime(CLOCK_REALTIME, &ts);
        tm local{};
        localtime_r(&ts.tv_sec, &local);
        char buf[96];
        std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d.%03ld ", local.tm_year + 1900,
                      local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec,
                      ts.tv_nsec / 1000000);
        return buf;
    }

    std::string m_path;
    std::mutex m_lock;
};

// The log folder may be imposed (tests, servers) by DOKUMO_LOG_DIR.
std::string LogFolder() {
    // An empty variable counts as unset. A slash is always appended, so a value that already ends
    // in "/" gives a doubled slash, which POSIX paths accept.
    if (const char* dir = std::getenv("DOKUMO_LOG_DIR"); dir && *dir) return std::string(dir) + "/";
    // Otherwise the folder is found from the library that holds CreateHeapLog, then passed through
    // WritableDataFolder.
    std::string programFolder = platform::FolderOfSymbol(reinterpret_cast<const void*>(&CreateHeapLog));
    return platform::WritableDataFolder(programFolder) + "log/";
}

}  // namespace

extern "C" __attribute__((visibility("default"))) IHeapLog* CreateHeapLog() {
    // Built once, on the first call. If the folder cannot be created, the null result is kept, and
    // every later call returns null without trying again.
    static HeapLog* log = []() -> HeapLog* {
        std::string folder = LogFolder();
        std::error_code ec;
        std::filesystem::create_directories(folder, ec);
        if (ec) return nullptr;
        return new HeapLog(folder + "log.txt");
    }();
    return log;
}
