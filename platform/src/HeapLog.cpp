// libVH_HeapLog.so: appends time-stamped UTF-8 lines to log/log.txt.
#include "platform/HeapLog.h"

#include <fcntl.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <mutex>
#include <string>

#include "platform/ProgramFolder.h"

namespace {

std::string ToUtf8(const char16_t* s) {
    std::string out;
    for (; *s; ++s) {
        char32_t c = *s;
        if (c >= 0xD800 && c <= 0xDBFF && s[1] >= 0xDC00 && s[1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (s[1] - 0xDC00);
            ++s;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;
        }
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

class HeapLog final : public IHeapLog {
public:
    explicit HeapLog(std::string path) : m_path(std::move(path)) {}
    void AddRef() override {}
    void Release() override {}  // process-wide; lives until exit

    bool Write(const char16_t* line) override {
        std::string text = Stamp() + ToUtf8(line ? line : u"") + "\n";
        std::lock_guard<std::mutex> g(m_lock);
        int fd = open(m_path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
        if (fd < 0) return false;
        bool ok = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
        close(fd);
        return ok;
    }

private:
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
    if (const char* dir = std::getenv("DOKUMO_LOG_DIR"); dir && *dir) return std::string(dir) + "/";
    std::string programFolder = platform::FolderOfSymbol(reinterpret_cast<const void*>(&CreateHeapLog));
    return platform::WritableDataFolder(programFolder) + "log/";
}

}  // namespace

extern "C" __attribute__((visibility("default"))) IHeapLog* CreateHeapLog() {
    static HeapLog* log = []() -> HeapLog* {
        std::string folder = LogFolder();
        std::error_code ec;
        std::filesystem::create_directories(folder, ec);
        if (ec) return nullptr;
        return new HeapLog(folder + "log.txt");
    }();
    return log;
}
