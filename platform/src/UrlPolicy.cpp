/*
 * Decides whether a URL may go to the opener. Any control character refuses it, and only http,
 * https and mailto pass, each with something after the scheme.
 */
#include "platform/UrlPolicy.h"

#include <cctype>

namespace platform {

bool IsOpenableUrl(const std::string& url) {
    for (unsigned char c : url)
        if (c < 0x20 || c == 0x7F) return false;
    auto startsWith = [&](const char* prefix) {
        size_t i = 0;
        for (; prefix[i]; ++i)
            if (i >= url.size() || std::tolower(static_cast<unsigned char>(url[i])) != prefix[i]) return false;
        return url.size() > i;
    };
    return startsWith("http://") || startsWith("https://") || startsWith("mailto:");
}

}  // namespace platform
