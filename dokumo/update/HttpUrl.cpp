/*
 * Parses and checks absolute http/https addresses into THttpUrl, resolves redirect Location values
 * against the current address, and encodes request paths. ParseHttpUrl splits the text into
 * scheme, authority, path, host and port. It checks the host, port and path, and writes `url` only
 * when every check passes. ResolveRedirect either parses an absolute or scheme-relative Location
 * through ParseHttpUrl, or copies `current` and replaces only its path. The ASCII helpers compare
 * byte by byte after std::tolower, with no Unicode folding.
 */
#include "update/HttpUrl.h"

#include <algorithm>
#include <cctype>

std::string AsciiLower(std::string text) {
    // The unsigned char cast keeps bytes above 0x7f from reaching tolower as negative values,
    // which would be undefined.
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

bool EqualsNoCase(const std::string& a, const std::string& b) {
    // The size check comes first, so strings of different lengths are rejected without building
    // the lowered copies.
    return a.size() == b.size() && AsciiLower(a) == AsciiLower(b);
}

bool StartsWithNoCase(const std::string& text, const std::string& prefix) {
    return text.size() >= prefix.size() && EqualsNoCase(text.substr(0, prefix.size()), prefix);
}

std::string TrimAscii(const std::string& text) {
    // Every byte up to 0x20 counts as blank, so control characters are trimmed too; an all-blank
    // string gives "".
    size_t begin = 0, end = text.size();
    while (begin < end && static_cast<unsigned char>(text[begin]) <= ' ') ++begin;
    while (end > begin && static_cast<unsigned char>(text[end - 1]) <= ' ') --end;
    return text.substr(begin, end - begin);
}

std::string THttpUrl::HostHeader() const {
    // The authority is kept exactly as it was written, so a parsed address sends back the same
    // Host header it named. The rebuilt form is used only when Authority is empty; for example,
    // Host "example.org" with Port "8080" gives "example.org:8080", while port "443" under https
    // gives just "example.org".
    if (!Authority.empty()) return Authority;
    const std::string defaultPort = Https ? "443" : "80";
    return Port == defaultPort ? Host : Host + ":" + Port;
}

namespace {

bool ValidPort(const std::string& port) {
    // Longer texts are rejected before std::stoi, so the conversion cannot overflow. "65536"
    // passes the digit check but fails the range check, and "080" is accepted as 80.
    if (port.empty() || port.size() > 5) return false;
    if (!std::all_of(port.begin(), port.end(), [](char c) { return c >= '0' && c <= '9'; })) return false;
    const int value = std::stoi(port);
    return value >= 1 && value <= 65535;
}

// Host names and address literals only: nothing that could end the request
// line or smuggle a header.
bool ValidHost(const std::string& host) {
    if (host.empty()) return false;
    return std::all_of(host.begin(), host.end(), [](char c) {
        // The colon is allowed because bracketed IPv6 literals reach here with only their brackets
        // removed.
        return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '_' || c == ':';
    });
}

bool ValidPath(const std::string& path) {
    return std::none_of(path.begin(), path.end(), [](char c) {
        // Spaces pass this check, because RequestPath encodes them when the request line is built.
        return static_cast<unsigned char>(c) < 0x20 || c == 0x7f;
    });
}

}  // namespace

bool ParseHttpUrl(const std::string& text, THttpUrl& url) {
    THttpUrl result;
    std::string rest;
    if (StartsWithNoCase(text, "http://")) {
        rest = text.substr(7);
    } else if (StartsWithNoCase(text, "https://")) {
        result.Https = true;
        rest = text.substr(8);
    } else {
        return false;
    }
    const size_t slash = rest.find('/');
    // A query or fragment may follow the authority directly.
    size_t authorityEnd = std::min(slash, std::min(rest.find('?'), rest.find('#')));
    result.Authority = rest.substr(0, authorityEnd);
    // Addresses with user information are rejected outright.
    if (result.Authority.find('@') != std::string::npos) return false;
    std::string path = authorityEnd == std::string::npos ? std::string() : rest.substr(authorityEnd);
    // A path that starts with '?' gets a leading '/'. Continuing the example, "?x=1#f" becomes
    // "/?x=1#f", and the fragment is then removed, leaving "/?x=1".
    if (!path.empty() && path.front() != '/') path = "/" + path;
    const size_t hash = path.find('#');
    if (hash != std::string::npos) path.erase(hash);
    result.Path = path.empty() ? "/" : path;

    std::string host = result.Authority, port;
    if (!host.empty() && host.front() == '[') {
        const size_t close = host.find(']');
        if (close == std::string::npos) return false;
        const std::string after = host.substr(close + 1);
        // "[::1]:8080" gives host "::1" and port "8080"; any text after ']' other than ":port"
        // fails the parse.
        host = host.substr(1, close - 1);
        if (!after.empty()) {
            if (after.front() != ':') return false;
            port = after.substr(1);
        }
    } else {
        // Only the first colon splits host from port, so "a:b:c" yields port "b:c", which
        // ValidPort then rejects.
        const size_t colon = host.find(':');
        if (colon != std::string::npos) {
            port = host.substr(colon + 1);
            host.erase(colon);
        }
    }
    // An empty port, as in "host:", also falls back to the scheme's default.
    if (port.empty()) port = result.Https ? "443" : "80";
    if (!ValidHost(host) || !ValidPort(port) || !ValidPath(result.Path)) return false;
    // Only Host is lowered; Authority keeps its original case for the Host header.
    result.Host = AsciiLower(host);
    result.Port = port;
    url = result;
    return true;
}

bool ResolveRedirect(const THttpUrl& current, const std::string& location, THttpUrl& target) {
    const std::string trimmed = TrimAscii(location);
    if (StartsWithNoCase(trimmed, "http://") || StartsWithNoCase(trimmed, "https://"))
        return ParseHttpUrl(trimmed, target);
    // An empty or all-blank Location is rejected.
    if (trimmed.empty()) return false;
    // "//host/path" keeps the scheme.
    if (trimmed.rfind("//", 0) == 0) return ParseHttpUrl(current.Scheme() + ":" + trimmed, target);
    // The copy keeps the scheme, host, port and authority of `current`. The query and fragment of
    // the new text stay inside Path as written, and a relative "a/b" becomes "/a/b" rather than
    // being joined to the current directory.
    THttpUrl result = current;
    result.Path = trimmed.front() == '/' ? trimmed : "/" + trimmed;
    if (!ValidPath(result.Path)) return false;
    target = result;
    return true;
}

std::string RequestPath(const std::string& path) {
    std::string out;
    out.reserve(path.size());
    // Only the space byte is encoded; every other byte, including '%', passes through unchanged.
    for (char c : path) {
        if (c == ' ')
            out += "%20";
        else
            out += c;
    }
    return out;
}
