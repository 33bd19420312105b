/*
 * Keeps cookies from Set-Cookie headers, grouped by domain in a map guarded by a reader/writer
 * lock. Store parses the attributes, checks the secure flag and the domain against the request
 * host, and then adds, replaces or deletes the cookie. CookieHeader joins the matching cookies
 * into one header and purges expired ones on the way. An Expires of -1 means no expiry, and 0
 * means already expired.
 */
#include "update/CookieJar.h"

#include <algorithm>
#include <arpa/inet.h>
#include <mutex>

#include "update/HttpDate.h"
#include "update/HttpUrl.h"

TCookieManager& TCookieManager::Instance() {
    static TCookieManager jar;
    return jar;
}

namespace {

bool IsIpAddress(const std::string& host) {
    // Sixteen bytes hold an IPv6 address, the larger of the two forms.
    unsigned char buffer[16];
    return inet_pton(AF_INET, host.c_str(), buffer) == 1 || inet_pton(AF_INET6, host.c_str(), buffer) == 1;
}

}  // namespace

bool TCookieManager::DomainMatches(const std::string& hostIn, const std::string& domainIn) {
    const std::string host = AsciiLower(hostIn), domain = AsciiLower(domainIn);
    if (host == domain) return true;
    if (IsIpAddress(host) || domain.empty() || host.size() <= domain.size()) return false;
    return host.compare(host.size() - domain.size(), domain.size(), domain) == 0 &&
           host[host.size() - domain.size() - 1] == '.';
}

// The query is cut off first. A cookie path of "/docs" matches "/docs" and "/docs/a" but not
// "/docsx", and "/docs/" matches "/docs/a".
bool TCookieManager::PathMatches(const std::string& requestPathIn, const std::string& cookiePath) {
    std::string requestPath = requestPathIn.substr(0, requestPathIn.find('?'));
    if (requestPath.empty()) requestPath = "/";
    if (requestPath == cookiePath) return true;
    if (requestPath.rfind(cookiePath, 0) != 0) return false;
    return cookiePath.back() == '/' || requestPath[cookiePath.size()] == '/';
}

// "/a/b/c" gives "/a/b", "/a" gives "/", and a path without a leading slash also gives "/".
std::string TCookieManager::DefaultPath(const std::string& requestPathIn) {
    const std::string requestPath = requestPathIn.substr(0, requestPathIn.find('?'));
    if (requestPath.empty() || requestPath.front() != '/') return "/";
    const size_t last = requestPath.rfind('/');
    return last == 0 ? "/" : requestPath.substr(0, last);
}

void TCookieManager::Store(const std::string& setCookie, const std::string& hostIn,
                           const std::string& requestPath, bool secure, std::time_t now) {
    const std::string host = AsciiLower(hostIn);
    std::vector<std::string> parts;
    size_t start = 0;
    // The header is split at every ';', so parts[0], the name=value pair, always exists.
    while (true) {
        const size_t semi = setCookie.find(';', start);
        parts.push_back(setCookie.substr(start, semi == std::string::npos ? std::string::npos : semi - start));
        if (semi == std::string::npos) break;
        start = semi + 1;
    }
    const size_t eq = parts[0].find('=');
    if (eq == std::string::npos) return;
    TCookie cookie;
    cookie.Name = TrimAscii(parts[0].substr(0, eq));
    cookie.Value = TrimAscii(parts[0].substr(eq + 1));
    // A cookie with an empty name or a value over kMaxValueLength is ignored.
    if (cookie.Name.empty() || cookie.Value.size() > kMaxValueLength) return;

    bool haveMaxAge = false;
    std::string domainAttr, pathAttr;
    for (size_t i = 1; i < parts.size(); ++i) {
        const size_t aeq = parts[i].find('=');
        const std::string name = AsciiLower(TrimAscii(parts[i].substr(0, aeq)));
        const std::string value = aeq == std::string::npos ? std::string() : TrimAscii(parts[i].substr(aeq + 1));
        if (name == "domain") {
            domainAttr = AsciiLower(value);
            if (!domainAttr.empty() && domainAttr.front() == '.') domainAttr.erase(0, 1);
        } else if (name == "path") {
            pathAttr = value;
        } else if (name == "expires" && !haveMaxAge) {
            if (auto when = ParseHttpDate(value)) cookie.Expires = *when;
        } else if (name == "max-age") {
            const bool negative = !value.empty() && value.front() == '-';
            const std::string digits = negative ? value.substr(1) : value;
            // At most nine digits, so stol cannot overflow. A zero or negative value becomes 0,
            // which marks the cookie expired below and deletes a stored copy.
            if (digits.empty() || digits.size() > 9 ||
                !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
                continue;
            const long seconds = std::stol(digits);
            cookie.Expires = negative || seconds == 0 ? 0 : now + seconds;
            haveMaxAge = true;
        } else if (name == "secure") {
            cookie.Secure = true;
        }
    }
    // A secure cookie only comes from a secure answer.
    if (cookie.Secure && !secure) return;
    if (!domainAttr.empty()) {
        // A single label ("com") is never a cookie domain other than the host itself.
        if (!DomainMatches(host, domainAttr) || (domainAttr.find('.') == std::string::npos && domainAttr != host))
            return;
        cookie.Domain = domainAttr;
        cookie.HostOnly = domainAttr == host;
    } else {
        cookie.Domain = host;
        cookie.HostOnly = true;
    }
    // A Path attribute not starting with '/' falls back to the request's default path.
    cookie.Path = !pathAttr.empty() && pathAttr.front() == '/' ? pathAttr : DefaultPath(requestPath);

    std::unique_lock lock(m_lock);
    auto& list = m_domains[cookie.Domain];
    // A cookie's identity is its name, path and host-only flag. A match is replaced, or deleted
    // when the new one has expired.
    auto same = std::find_if(list.begin(), list.end(), [&](const TCookie& c) {
        return c.Name == cookie.Name && c.Path == cookie.Path && c.HostOnly == cookie.HostOnly;
    });
    const bool expired = cookie.Expires != -1 && cookie.Expires <= now;
    if (same != list.end()) {
        if (expired)
            list.erase(same);
        else
            *same = cookie;
    } else if (!expired) {
        list.push_back(cookie);
    }
    // Empty domain lists are erased so the map holds only domains with cookies.
    if (list.empty()) m_domains.erase(cookie.Domain);
}

std::string TCookieManager::CookieHeader(const std::string& hostIn, const std::string& path, bool secure,
                                         std::time_t now) {
    const std::string host = AsciiLower(hostIn);
    // The exclusive lock is needed even though this reads, because expired cookies and empty
    // domains are removed while the header is built.
    std::unique_lock lock(m_lock);
    std::string header;
    for (auto it = m_domains.begin(); it != m_domains.end();) {
        auto& list = it->second;
        list.erase(std::remove_if(list.begin(), list.end(),
                                  [now](const TCookie& c) { return c.Expires != -1 && c.Expires <= now; }),
                   list.end());
        for (const TCookie& c : list) {
            const bool domainOk = c.HostOnly ? host == c.Domain : DomainMatches(host, c.Domain);
            if (!domainOk || !PathMatches(path, c.Path) || (c.Secure && !secure)) continue;
            if (!header.empty()) header += "; ";
            // Cookies are joined as "a=1; b=2".
            header += c.Name + "=" + c.Value;
        }
        it = list.empty() ? m_domains.erase(it) : std::next(it);
    }
    return header;
}

void TCookieManager::Clear() {
    std::unique_lock lock(m_lock);
    m_domains.clear();
}

std::vector<TCookie> TCookieManager::All() const {
    // A shared lock is enough, since this only copies.
    std::shared_lock lock(m_lock);
    std::vector<TCookie> all;
    for (const auto& [domain, list] : m_domains) all.insert(all.end(), list.begin(), list.end());
    return all;
}
