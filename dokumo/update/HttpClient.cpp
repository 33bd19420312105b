/*
 * Runs single GETs over one TTcpConnection that is kept between calls. GetToStream clears the
 * per-request state and parses the URL. Request then reuses or reopens the connection, sends the
 * composed request and reads the head. It follows a 302 by calling itself, stores cookies and
 * streams the body into the caller's sink. Every error goes through Fail, which records the
 * failure, closes the connection and resets the reader, so no half-read response reaches the next
 * request. GetToString and GetToFile are GetToStream with a sink that collects into memory or into
 * a temporary file.
 */
#include "update/HttpClient.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "update/CookieJar.h"
#include "update/HttpDate.h"

#ifndef DOKUMO_FILE_VERSION
#define DOKUMO_FILE_VERSION "0.0.0.0"
#endif

std::string DefaultUserAgent() { return std::string("Dokumo/") + DOKUMO_FILE_VERSION; }

THTTPClient::THTTPClient() = default;

// The flag is set before Interrupt, so whatever failure the interrupted request then reports, Fail
// sees m_cancelled and records Aborted instead.
void THTTPClient::Abort() {
    m_cancelled = true;
    m_state = stAborted;
    m_connection.Interrupt();
}

// m_keepAliveTimeout comes from the last response head; with a timeout of 5 and 2 s idle this
// returns 3, and after 7 s idle it returns 0.
int THTTPClient::KeepAliveRemaining() {
    if (!m_connection.Connected() || m_keepAliveTimeout <= 0) return 0;
    const auto idle =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - m_connection.LastUse)
            .count();
    return std::max<int>(0, m_keepAliveTimeout - static_cast<int>(idle));
}

// A set cancel flag overrides the given failure. Only TimedOut and SendFailed get their own
// states; every other failure ends in stDone, so callers must look at Failure(), not only State(),
// to tell success from failure.
bool THTTPClient::Fail(THttpFailure failure, const std::string& text) {
    m_failure = failure;
    m_error = text.empty() ? FailureText(failure) : text;
    if (m_cancelled) {
        m_state = stAborted;
        m_failure = THttpFailure::Aborted;
        m_error = FailureText(THttpFailure::Aborted);
    } else if (failure == THttpFailure::TimedOut) {
        m_state = stTimedOut;
    } else if (failure == THttpFailure::SendFailed) {
        m_state = stSendFailed;
    } else {
        m_state = stDone;
    }
    m_connection.Close();
    m_reader.Reset();
    return false;
}

// The cookie header is read from the jar at compose time, so cookies stored from an earlier
// redirect hop go out with the next hop.
std::string THTTPClient::ComposeRequest(const THttpUrl& url, std::optional<std::time_t> ifModifiedSince) {
    std::string text = "GET " + RequestPath(url.Path) + " HTTP/1.1\r\n";
    text += "Host: " + url.HostHeader() + "\r\n";
    text += "Accept: */*\r\n";
    text += "Pragma: no-cache\r\n";
    text += "Cache-Control: no-cache\r\n";
    text += "User-Agent: " + UserAgent + "\r\n";
    const std::string cookies = TCookieManager::Instance().CookieHeader(url.Host, url.Path, url.Https);
    if (!cookies.empty()) text += "Cookie: " + cookies + "\r\n";
    text += KeepAlive ? "Connection: Keep-Alive\r\n" : "Connection: close\r\n";
    if (AcceptCompression) text += "Accept-Encoding: gzip,deflate\r\n";
    if (ifModifiedSince) text += "If-Modified-Since: " + FormatHttpDate(*ifModifiedSince) + "\r\n";
    text += "\r\n";
    return text;
}

bool THTTPClient::GetToStream(const std::string& url, const TBodySink& sink,
                              std::optional<std::time_t> ifModifiedSince) {
    m_state = stBusy;
    m_failure = THttpFailure::None;
    m_error.clear();
    m_head = THttpResponseHead{};
    m_totalLength = m_received = 0;
    m_reused = false;
    // m_cancelled stays set until ResetCancel, so a client aborted once refuses every later
    // request up to then.
    if (m_cancelled) return Fail(THttpFailure::Aborted, "");
    THttpUrl parsed;
    if (!ParseHttpUrl(url, parsed)) return Fail(THttpFailure::InvalidUrl, "invalid address: " + url);
    return Request(parsed, sink, ifModifiedSince, kMaxRedirects);
}

bool THTTPClient::Request(const THttpUrl& url, const TBodySink& sink, std::optional<std::time_t> ifModifiedSince,
                          int redirectsLeft) {
    // Rewritten on each redirect hop, so FinalUrl names the last server asked.
    m_finalUrl = url.Scheme() + "://" + url.HostHeader() + url.Path;
    m_connection.SetEndpoint(url.Host, url.Port, url.Https);
    m_connection.ReadTimeoutMs = ReadTimeout;
    if (m_connection.Connected()) {
        // The server's Keep-Alive timeout (0 without the header) bounds reuse.
        const double idle =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - m_connection.LastUse).count();
        // A server that sent no Keep-Alive timeout leaves m_keepAliveTimeout at 0, so an open
        // connection is always closed here. With a timeout of 5, an idle time of 4.6 s rounds to 5
        // and also closes.
        if (std::lround(idle) >= m_keepAliveTimeout) m_connection.Close();
    } else {
        m_connection.Close();
    }
    m_reused = m_connection.Connected();
    const std::string request = ComposeRequest(url, ifModifiedSince);

    THttpFailure headFailure = THttpFailure::None;
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (!m_connection.Connected()) {
            m_reader.Reset();
            std::string error;
            if (m_cancelled) return Fail(THttpFailure::Aborted, "");
            if (!m_connection.Connect(ConnectTimeout, error)) return Fail(THttpFailure::ConnectFailed, error);
        }
        // A kept-alive connection the server dropped meanwhile gets one retry.
        const bool mayRetry = m_reused && attempt == 0;
        // At most two passes. Only the first pass on a reused connection may retry after a send or
        // head-read failure; a fresh connection's failures end the request at once.
        if (!m_connection.SendAll(request)) {
            if (mayRetry && !m_cancelled) {
                m_connection.Close();
                m_reused = false;
                continue;
            }
            return Fail(THttpFailure::SendFailed, "");
        }
        headFailure = ReadResponseHead(m_reader, Limits, m_head);
        // Closed or ReadFailed while reading the head of a reused connection resend the same
        // request text over a new connection.
        if ((headFailure == THttpFailure::Closed || headFailure == THttpFailure::ReadFailed) && mayRetry &&
            !m_cancelled) {
            m_connection.Close();
            m_reused = false;
            continue;
        }
        break;
    }
    if (headFailure != THttpFailure::None) return Fail(headFailure, "");
    // Stored for the reuse check of the next request on this connection.
    m_keepAliveTimeout = m_head.KeepAliveTimeout();
    const int status = m_head.StatusCode;

    if (status == 302) {
        const std::string location = m_head.Value("Location");
        // Read the short redirect body so the connection stays usable.
        THttpLimits small = Limits;
        // The redirect body is capped at 1 MiB and discarded. The connection is kept only if that
        // body was read completely and the server answered Keep-Alive.
        small.MaxBody = small.MaxDecoded = 1 << 20;
        const TBodyResult skipped = ReadResponseBody(m_reader, m_head, true, small,
                                                     [](const char*, size_t) { return true; }, nullptr);
        if (skipped.Failure != THttpFailure::None || !EqualsNoCase(m_head.Value("Connection"), "Keep-Alive")) {
            m_connection.Close();
            m_reader.Reset();
        }
        THttpUrl target;
        if (!ResolveRedirect(url, location, target))
            return Fail(THttpFailure::RedirectRefused, "redirect without a usable Location: " + location);
        // An https to http downgrade is refused even when redirects remain.
        if (url.Https && !target.Https)
            return Fail(THttpFailure::RedirectRefused, "redirect from https to http refused: " + location);
        // GetToStream starts with kMaxRedirects, so 10 redirects are followed and the 11th fails.
        if (redirectsLeft <= 0) return Fail(THttpFailure::TooManyRedirects, "");
        return Request(target, sink, ifModifiedSince, redirectsLeft - 1);
    }
    // A 304 counts as success only when the request was conditional; any other status outside 200
    // and 206 fails.
    const bool notModified = status == 304 && ifModifiedSince.has_value();
    if (status != 200 && status != 206 && !notModified)
        return Fail(THttpFailure::BadStatus, "status " + std::to_string(status) + " from " + m_finalUrl);
    // A 304 carries no cookies into the jar.
    if (!notModified)
        for (const std::string& value : m_head.Values("Set-Cookie"))
            TCookieManager::Instance().Store(value, url.Host, url.Path, url.Https);

    TBodyProgress progress;
    if (OnProgress) progress = [this](uint64_t received, uint64_t total) { OnProgress(*this, received, total); };
    // For a 304 hasBody is false, so no body is read and progress is reported once as 100 of 100.
    const TBodyResult body = ReadResponseBody(m_reader, m_head, !notModified, Limits, sink, progress);
    m_totalLength = body.Total;
    m_received = body.Received;
    if (body.Failure != THttpFailure::None) return Fail(body.Failure, "");
    // A cancel that lands after the body was read completely still turns the result into Aborted.
    if (m_cancelled) return Fail(THttpFailure::Aborted, "");
    // The connection survives only if the server answered Keep-Alive and the reader did not see
    // the peer close.
    if (!EqualsNoCase(m_head.Value("Connection"), "Keep-Alive") || m_reader.SawClose()) {
        m_connection.Close();
        m_reader.Reset();
    }
    m_state = stDone;
    return true;
}

bool THTTPClient::GetToString(const std::string& url, std::string& body, size_t maxSize) {
    body.clear();
    return GetToStream(url, [&body, maxSize](const char* data, size_t length) {
        // Going past maxSize makes the sink refuse the data, so the request fails with SinkFailed
        // and body keeps only the bytes appended before that.
        if (body.size() + length > maxSize) return false;
        body.append(data, length);
        return true;
    });
}

namespace {

// Compares local calendar days (year and day of year), not a 24-hour span.
bool SameLocalDay(std::time_t a, std::time_t b) {
    std::tm ta{}, tb{};
    localtime_r(&a, &ta);
    localtime_r(&b, &tb);
    return ta.tm_year == tb.tm_year && ta.tm_yday == tb.tm_yday;
}

}  // namespace

bool THTTPClient::GetToFile(const std::string& url, const std::string& path) {
    struct stat st {};
    const bool exists = ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
    // The access time is set to now after every successful run, so a second call on the same local
    // day returns true without any network traffic and leaves m_head as it was.
    if (exists && SameLocalDay(st.st_atime, std::time(nullptr))) {
        m_state = stDone;
        m_failure = THttpFailure::None;
        return true;
    }
    // Written beside the target and renamed over it when complete.
    std::string temp = path + ".part-XXXXXX";
    // mkstemp fills in the X's and creates the file in the target's directory, so the later rename
    // stays on the same filesystem.
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) {
        m_failure = THttpFailure::SinkFailed;
        m_error = "cannot create a file beside " + path;
        m_state = stDone;
        return false;
    }
    uint64_t written = 0;
    // The sink loops over partial writes and retries on EINTR. A zero or failed write refuses the
    // data.
    const bool ok = GetToStream(
        url,
        [fd, &written](const char* data, size_t length) {
            while (length > 0) {
                const ssize_t n = ::write(fd, data, length);
                if (n < 0 && errno == EINTR) continue;
                if (n <= 0) return false;
                data += n;
                length -= static_cast<size_t>(n);
                written += static_cast<uint64_t>(n);
            }
            return true;
        },
        exists ? std::optional<std::time_t>(st.st_mtime) : std::nullopt);
    // The temporary file is removed on any failure. A failed request keeps its own failure; only a
    // failed close is reported as SinkFailed.
    const bool closed = ::close(fd) == 0;
    if (!ok || !closed) {
        ::unlink(temp.c_str());
        if (ok) {
            m_failure = THttpFailure::SinkFailed;
            m_error = "cannot write " + path;
        }
        return false;
    }
    // No bytes written means a 304 or an empty body. The temporary file is then dropped and any
    // existing file stays as it is.
    if (written > 0) {
        if (::rename(temp.c_str(), path.c_str()) != 0) {
            ::unlink(temp.c_str());
            m_failure = THttpFailure::SinkFailed;
            m_error = "cannot write " + path;
            return false;
        }
        // The access time drives the same-day check. The modification time is taken from
        // Last-Modified when present, and it becomes the If-Modified-Since of the next call.
        timespec times[2];
        times[0].tv_nsec = UTIME_NOW;
        times[1].tv_nsec = UTIME_OMIT;
        if (auto modified = ParseHttpDate(m_head.Value("Last-Modified"))) {
            times[1].tv_sec = *modified;
            times[1].tv_nsec = 0;
        }
        ::utimensat(AT_FDCWD, path.c_str(), times, 0);
    } else {
        ::unlink(temp.c_str());
        // Touching the access time here makes later calls today skip the request.
        if (exists) {
            timespec times[2];
            times[0].tv_nsec = UTIME_NOW;
            times[1].tv_nsec = UTIME_OMIT;
            ::utimensat(AT_FDCWD, path.c_str(), times, 0);
        }
    }
    return true;
}
