// The HTTP/1.1 client: GET over one kept-alive connection, redirects,
// cookies, compressed bodies and conditional file downloads. One client
// belongs to one thread; only Abort may be called from another.
#pragma once

#include <atomic>
#include <cstdint>
#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "update/HttpStream.h"
#include "update/HttpUrl.h"
#include "update/TcpConnection.h"

// "Dokumo/<file version>".
std::string DefaultUserAgent();

class THTTPClient {
public:
    enum TState : uint8_t { stDone = 0, stSendFailed = 1, stTimedOut = 2, stAborted = 3, stBusy = 4 };

    // Redirects followed per request.
    static constexpr int kMaxRedirects = 10;

    THTTPClient();
    THTTPClient(const THTTPClient&) = delete;
    THTTPClient& operator=(const THTTPClient&) = delete;

    int ReadTimeout = 60000;     // ms per wait for data
    int ConnectTimeout = 20000;  // ms per address tried, TLS handshake included
    bool KeepAlive = true;
    bool AcceptCompression = true;
    std::string UserAgent = DefaultUserAgent();
    THttpLimits Limits;
    // (client, received, total); called on the client's thread.
    std::function<void(THTTPClient&, uint64_t, uint64_t)> OnProgress;

    // One GET; the body goes to `sink`. True when a 200 or 206 answer (or a
    // 304 to a request with `ifModifiedSince`) was read completely.
    bool GetToStream(const std::string& url, const TBodySink& sink,
                     std::optional<std::time_t> ifModifiedSince = std::nullopt);
    // Collects the body in memory, at most `maxSize` bytes.
    bool GetToString(const std::string& url, std::string& body, size_t maxSize = 16u << 20);
    // Conditional download to `path`: a file examined today (last access)
    // is taken as it is; an older one is asked for with If-Modified-Since;
    // a new body replaces the file as a whole (temporary name, then rename).
    bool GetToFile(const std::string& url, const std::string& path);

    // From any thread: the running request ends with state 3.
    void Abort();
    // Clears the cancelled flag for the next request.
    void ResetCancel() { m_cancelled = false; }
    bool Cancelled() const { return m_cancelled; }

    TState State() const { return m_state; }
    int StatusCode() const { return m_head.StatusCode; }
    const std::vector<std::string>& HeaderLines() const { return m_head.Lines; }
    const THttpResponseHead& Head() const { return m_head; }
    uint64_t TotalLength() const { return m_totalLength; }
    uint64_t Received() const { return m_received; }
    // The last request went out on a connection that was already open.
    bool Reused() const { return m_reused; }
    THttpFailure Failure() const { return m_failure; }
    // Why the last request failed, for the log.
    const std::string& ErrorText() const { return m_error; }
    // The URL the last answer came from (after redirects).
    const std::string& FinalUrl() const { return m_finalUrl; }

    TTcpConnection& Connection() { return m_connection; }
    // Seconds the server keeps the connection open for; 0 when closed.
    int KeepAliveRemaining();

private:
    bool Request(const THttpUrl& url, const TBodySink& sink, std::optional<std::time_t> ifModifiedSince,
                 int redirectsLeft);
    bool PrepareConnection(const THttpUrl& url);
    std::string ComposeRequest(const THttpUrl& url, std::optional<std::time_t> ifModifiedSince);
    bool Fail(THttpFailure failure, const std::string& text);

    TTcpConnection m_connection;
    THttpStreamReader m_reader{m_connection};
    THttpResponseHead m_head;
    int m_keepAliveTimeout = 0;
    std::atomic<TState> m_state{stDone};
    std::atomic<bool> m_cancelled{false};
    bool m_reused = false;
    uint64_t m_totalLength = 0, m_received = 0;
    THttpFailure m_failure = THttpFailure::None;
    std::string m_error, m_finalUrl;
};
