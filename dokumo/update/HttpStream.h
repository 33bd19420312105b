// Reading one HTTP/1.1 answer from a byte channel: the status line and
// headers, then the body (Content-Length, chunked, or until close), decoded
// from gzip or deflate. Every line, chunk size and decoded size is bounded,
// so a hostile server ends the request with a failure value, never with
// unbounded memory. Pure over the channel: tests and fuzzers feed bytes.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

enum class THttpFailure {
    None,
    Closed,            // the peer closed before the answer was complete
    TimedOut,          // no data within the read timeout
    ReadFailed,        // the channel reported an error (TLS alert, reset)
    Aborted,           // cancelled from another thread
    LineTooLong,       // a header or chunk-size line beyond its bound
    TooManyHeaders,
    BadStatusLine,
    BadChunk,          // a malformed chunk size or chunk end
    BodyTooLarge,      // beyond THttpLimits::MaxBody
    ShortBody,         // fewer bytes than Content-Length announced
    DecodeFailed,      // damaged gzip or deflate data
    DecodedTooLarge,   // inflating would pass THttpLimits::MaxDecoded
    SinkFailed,        // the target refused the data (full, write error, bound)
    // Failures of the request around the answer:
    InvalidUrl,        // not an http or https address
    ConnectFailed,     // resolving, connecting or the TLS handshake (certificate) failed
    SendFailed,
    BadStatus,         // a status the request does not accept
    RedirectRefused,   // a redirect from https to http, or without a usable Location
    TooManyRedirects,
};

const char* FailureText(THttpFailure failure);

enum class TReadResult { Data, Closed, TimedOut, Failed };

// The receiving side of a connection. Receive waits (bounded by the
// channel's own timeout) for at least one byte.
class IByteChannel {
public:
    virtual ~IByteChannel() = default;
    virtual TReadResult Receive(char* buffer, size_t capacity, size_t& received) = 0;
};

struct THttpLimits {
    size_t MaxHeaderLine = 8192;
    size_t MaxHeaderLines = 100;
    size_t MaxChunkLine = 51;                 // size, extensions and CR LF
    uint64_t MaxBody = uint64_t(4) << 30;     // bytes on the wire
    uint64_t MaxDecoded = uint64_t(1) << 30;  // bytes after inflating
};

// Buffered reading over a channel; what was received beyond an answer stays
// for the next one on a kept-alive connection.
class THttpStreamReader {
public:
    explicit THttpStreamReader(IByteChannel& channel) : m_channel(channel) {}

    // One line up to CR LF (a bare LF is accepted), without its end.
    THttpFailure ReadLine(std::string& line, size_t maxLength);
    // Up to `capacity` bytes, at least one.
    THttpFailure ReadSome(char* buffer, size_t capacity, size_t& received);
    // Forgets buffered bytes (the connection was closed).
    void Reset() { m_buffer.clear(); m_offset = 0; }
    bool HasBuffered() const { return m_offset < m_buffer.size(); }
    // True once the channel reported the end of the stream.
    bool SawClose() const { return m_closed; }

private:
    THttpFailure Fill();

    IByteChannel& m_channel;
    std::string m_buffer;
    size_t m_offset = 0;
    bool m_closed = false;
};

struct THttpResponseHead {
    std::vector<std::string> Lines;  // trimmed, the status line first
    int StatusCode = 0;

    // The trimmed value of the first header `name` (no letter case), empty
    // when absent. Has() tells an empty value from a missing header.
    std::string Value(const std::string& name) const;
    bool Has(const std::string& name) const;
    // All values of a repeated header (Set-Cookie).
    std::vector<std::string> Values(const std::string& name) const;
    // Content-Length; -1 when absent or not a number.
    int64_t ContentLength() const;
    bool Chunked() const;
    // The "timeout" of a Keep-Alive header in seconds, 0 when absent.
    int KeepAliveTimeout() const;
};

// Reads the status line and headers up to the empty line. A leading empty
// line (left over from a previous body) is skipped once.
THttpFailure ReadResponseHead(THttpStreamReader& reader, const THttpLimits& limits, THttpResponseHead& head);

// Receives decoded body bytes; false refuses them (the request fails).
using TBodySink = std::function<bool(const char* data, size_t length)>;
// (received on the wire, total announced so far).
using TBodyProgress = std::function<void(uint64_t received, uint64_t total)>;

struct TBodyResult {
    THttpFailure Failure = THttpFailure::None;
    uint64_t Received = 0;  // body bytes on the wire (chunk data only)
    uint64_t Total = 0;     // Content-Length, or the sum of the chunk sizes
};

// Reads the body the head announces and hands it, decoded per its
// Content-Encoding (gzip, deflate, identity), to `sink`. `hasBody` false
// (304, 204): nothing is read.
TBodyResult ReadResponseBody(THttpStreamReader& reader, const THttpResponseHead& head, bool hasBody,
                             const THttpLimits& limits, const TBodySink& sink, const TBodyProgress& progress);

// Streaming inflater for one body; Write hands decoded bytes on.
class TContentDecoder {
public:
    enum class Kind { Gzip, Deflate };
    TContentDecoder(Kind kind, uint64_t maxDecoded, TBodySink sink);
    ~TContentDecoder();
    TContentDecoder(const TContentDecoder&) = delete;
    TContentDecoder& operator=(const TContentDecoder&) = delete;

    THttpFailure Write(const char* data, size_t length);
    // The stream must have ended properly.
    THttpFailure Finish();

private:
    struct State;
    std::unique_ptr<State> m_state;
};
