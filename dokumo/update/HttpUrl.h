// Request addresses: absolute http/https URLs and redirect targets.
#pragma once

#include <string>

struct THttpUrl {
    bool Https = false;
    std::string Host;       // without brackets or port
    std::string Port;       // "80" / "443" when the address names none
    std::string Authority;  // as written, the Host header value
    std::string Path;       // from the first "/", "/" when empty

    // The Host header: the authority as written, else host[:port].
    std::string HostHeader() const;
    std::string Scheme() const { return Https ? "https" : "http"; }
};

// Parses an absolute "http://" or "https://" address (scheme without letter
// case). False for anything else, an empty host, or a port that is not a
// number from 1 to 65535.
bool ParseHttpUrl(const std::string& text, THttpUrl& url);

// The address a redirect's Location names, seen from `current`: absolute
// addresses parse as they are; a relative one keeps scheme, host and port,
// its path being the text itself when it begins "/", else "/" + text.
bool ResolveRedirect(const THttpUrl& current, const std::string& location, THttpUrl& target);

// The request path as sent: every blank becomes "%20".
std::string RequestPath(const std::string& path);

// ASCII helpers shared by the HTTP code.
std::string AsciiLower(std::string text);
bool EqualsNoCase(const std::string& a, const std::string& b);
bool StartsWithNoCase(const std::string& text, const std::string& prefix);
std::string TrimAscii(const std::string& text);
