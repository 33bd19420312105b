// The process-wide cookie jar, with the storing and sending rules of
// RFC 6265 (domain-match, default path and path-match, Secure, expiry).
// Thread-safe.
#pragma once

#include <ctime>
#include <map>
#include <shared_mutex>
#include <string>
#include <vector>

struct TCookie {
    std::string Name;
    std::string Value;
    std::string Domain;     // lower case, no leading "."
    std::string Path;       // begins "/"
    std::time_t Expires = -1;  // -1: session cookie
    bool Secure = false;
    bool HostOnly = true;   // no Domain attribute: the setting host only
};

class TCookieManager {
public:
    static TCookieManager& Instance();

    // Longest value kept; a longer one drops the whole cookie.
    static constexpr size_t kMaxValueLength = 4096;

    // Stores the cookie of one Set-Cookie value received from `host` for the
    // request path `requestPath` over https (`secure`) or not. A Domain
    // attribute that the host does not domain-match, or a public-looking
    // single label, drops the cookie. An expiry in the past deletes it.
    void Store(const std::string& setCookie, const std::string& host, const std::string& requestPath, bool secure,
               std::time_t now = std::time(nullptr));

    // The Cookie header value for a request ("a=1; b=2"), empty when none
    // applies. Expired cookies are deleted first.
    std::string CookieHeader(const std::string& host, const std::string& path, bool secure,
                             std::time_t now = std::time(nullptr));

    void Clear();
    std::vector<TCookie> All() const;

    // RFC 6265 5.1.3 and 5.1.4.
    static bool DomainMatches(const std::string& host, const std::string& domain);
    static bool PathMatches(const std::string& requestPath, const std::string& cookiePath);
    static std::string DefaultPath(const std::string& requestPath);

private:
    mutable std::shared_mutex m_lock;
    // Keyed by domain; each domain's cookies in the order they were set.
    std::map<std::string, std::vector<TCookie>> m_domains;
};
