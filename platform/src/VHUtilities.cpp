// libVHUtilities.so: customization store, URL opener, agent-value decoding.
#include "platform/VHUtilities.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <utility>

#include "platform/CustomizationText.h"
#include "platform/Utf16.h"
#include "platform/UrlPolicy.h"

#define VH_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

using platform::AsciiUpper;
using CustomStore = platform::TCustomStore;

// g_lock guards g_store against loads and reads happening at the same time.
std::mutex g_lock;
CustomStore g_store;

// Reads the whole file as raw bytes; a file that cannot be opened gives false.
bool ParseCustomization(const std::string& path, CustomStore& store) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::stringstream content;
    content << in.rdbuf();
    return platform::ParseCustomizationText(content.str(), store);
}

// Agent values may carry a "{scheme}" prefix naming how they were stored.
// Only plain storage exists so far; other schemes give an empty text until
// their decoder is added here.
bool DecodeAgentValue(const std::string& stored, std::string& plain) {
    // Text without a leading '{', or without a closing '}', is used whole. "{plain}abc" gives
    // "abc", since the scheme name ignores case. "{X}abc" gives false.
    if (stored.empty() || stored.front() != '{') {
        plain = stored;
        return true;
    }
    auto close = stored.find('}');
    if (close == std::string::npos) {
        plain = stored;
        return true;
    }
    std::string scheme = AsciiUpper(stored.substr(1, close - 1));
    if (scheme == "PLAIN") {
        plain = stored.substr(close + 1);
        return true;
    }
    return false;
}

}  // namespace

// The file is parsed outside the lock. A failure empties the store, so no values from an earlier
// load remain.
VH_EXPORT int32_t LoadCustomizeXMLFileW(const char16_t* path) {
    CustomStore store;
    bool ok = path && ParseCustomization(platform::ToUtf8(path), store);
    std::lock_guard<std::mutex> g(g_lock);
    g_store = ok ? std::move(store) : CustomStore{};
    return ok ? 1 : 0;
}

// The language and key are uppercased as the parser stored them. A missing entry returns 0 and
// leaves both buffers untouched. Otherwise the text and the type are copied with the sizes the
// caller gave.
VH_EXPORT int32_t ReadCustomizeInfoW(const char16_t* key, const char16_t* language, char16_t* text,
                                     int32_t textSize, char16_t* type, int32_t typeSize) {
    if (!key || !language) return 0;
    std::lock_guard<std::mutex> g(g_lock);
    auto it = g_store.find({AsciiUpper(platform::ToUtf8(language)), AsciiUpper(platform::ToUtf8(key))});
    if (it == g_store.end()) return 0;
    platform::CopyTerminated(platform::ToUtf16(it->second.text), text, textSize);
    platform::CopyTerminated(platform::ToUtf16(it->second.type), type, typeSize);
    return 1;
}

// The parent waits only for the middle child, which exits at once. The opener's result is never
// reported.
VH_EXPORT void VHOpenURLW(const char16_t* url, int32_t /*flag*/) {
    if (!url) return;
    std::string address = platform::ToUtf8(url);
    if (!platform::IsOpenableUrl(address)) return;
    // Prepared before fork: the children only call async-signal-safe functions.
    char program[] = "xdg-open";
    char* argv[] = {program, address.data(), nullptr};
    pid_t child = fork();
    // A failed fork quietly drops the request.
    if (child < 0) return;
    if (child == 0) {
        // The grandchild is adopted by init, so no zombie is left behind.
        setsid();
        if (fork() == 0) {
            execvp(program, argv);
            _exit(127);
        }
        _exit(0);
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
}

// When outSize > 0, out always ends with a terminator, and the text is cut to outSize-1 bytes:
// outSize 4 with "{PLAIN}hello" gives "hel". A null value or an unknown scheme gives an empty
// string.
VH_EXPORT void DecryptString(char* out, int32_t outSize, const char* stored) {
    if (!out || outSize <= 0) return;
    std::string plain;
    if (!stored || !DecodeAgentValue(stored, plain)) plain.clear();
    size_t n = std::min(plain.size(), static_cast<size_t>(outSize - 1));
    std::memcpy(out, plain.data(), n);
    out[n] = '\0';
}
