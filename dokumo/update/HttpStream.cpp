/*
 * Reads HTTP/1.x responses from a channel through THttpStreamReader, which buffers received bytes
 * for line reads and hands body bytes over directly when nothing is buffered. ReadResponseHead
 * parses the status line and header lines under the limits. ReadResponseBody then picks the
 * framing (chunked, Content-Length, or until close) and passes the bytes through TBodyWriter.
 * TBodyWriter either calls the sink directly or inflates gzip or deflate first through
 * TContentDecoder, which wraps zlib. Every step returns a THttpFailure, and FailureText gives each
 * one its log text.
 */
#include "update/HttpStream.h"

#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <cstring>

#include "update/HttpUrl.h"

const char* FailureText(THttpFailure failure) {
    switch (failure) {
        case THttpFailure::None: return "none";
        case THttpFailure::Closed: return "connection closed early";
        case THttpFailure::TimedOut: return "timed out";
        case THttpFailure::ReadFailed: return "read failed";
        case THttpFailure::Aborted: return "aborted";
        case THttpFailure::LineTooLong: return "line too long";
        case THttpFailure::TooManyHeaders: return "too many header lines";
        case THttpFailure::BadStatusLine: return "malformed status line";
        case THttpFailure::BadChunk: return "malformed chunk";
        case THttpFailure::BodyTooLarge: return "body too large";
        case THttpFailure::ShortBody: return "body shorter than announced";
        case THttpFailure::DecodeFailed: return "damaged compressed body";
        case THttpFailure::DecodedTooLarge: return "decompressed body too large";
        case THttpFailure::SinkFailed: return "target refused the data";
        case THttpFailure::InvalidUrl: return "invalid address";
        case THttpFailure::ConnectFailed: return "connection failed";
        case THttpFailure::SendFailed: return "sending failed";
        case THttpFailure::BadStatus: return "unexpected status";
        case THttpFailure::RedirectRefused: return "redirect refused";
        case THttpFailure::TooManyRedirects: return "too many redirects";
    }
    return "unknown";
}

// ---- THttpStreamReader ----

THttpFailure THttpStreamReader::Fill() {
    // Once every buffered byte has been consumed, the buffer is emptied before appending, so it
    // never keeps dead data in front.
    if (m_offset > 0 && m_offset == m_buffer.size()) {
        m_buffer.clear();
        m_offset = 0;
    }
    char chunk[16384];
    size_t got = 0;
    switch (m_channel.Receive(chunk, sizeof chunk, got)) {
        case TReadResult::Data:
            m_buffer.append(chunk, got);
            return THttpFailure::None;
        case TReadResult::Closed:
            m_closed = true;
            return THttpFailure::Closed;
        case TReadResult::TimedOut: return THttpFailure::TimedOut;
        case TReadResult::Failed: return THttpFailure::ReadFailed;
    }
    return THttpFailure::ReadFailed;
}

// The search resumes at `scanned`, so bytes already searched are not searched again after each
// Fill. A CR before the LF is dropped from the line.
THttpFailure THttpStreamReader::ReadLine(std::string& line, size_t maxLength) {
    size_t scanned = m_offset;
    while (true) {
        const size_t lf = m_buffer.find('\n', scanned);
        if (lf != std::string::npos) {
            size_t end = lf;
            if (end > m_offset && m_buffer[end - 1] == '\r') --end;
            if (end - m_offset > maxLength) return THttpFailure::LineTooLong;
            line.assign(m_buffer, m_offset, end - m_offset);
            m_offset = lf + 1;
            return THttpFailure::None;
        }
        // The extra byte leaves room for a CR still waiting for its LF. With maxLength 2, "\r\n"
        // can therefore arrive in two reads.
        if (m_buffer.size() - m_offset > maxLength + 1) return THttpFailure::LineTooLong;
        scanned = m_buffer.size();
        // Keep the buffer from growing with consumed bytes.
        if (m_offset > 0) {
            m_buffer.erase(0, m_offset);
            scanned -= m_offset;
            m_offset = 0;
        }
        if (THttpFailure f = Fill(); f != THttpFailure::None) return f;
    }
}

THttpFailure THttpStreamReader::ReadSome(char* buffer, size_t capacity, size_t& received) {
    received = 0;
    if (capacity == 0) return THttpFailure::None;
    // When bytes are buffered, only those are returned, even if fewer than capacity, and no
    // receive happens in that call.
    if (!HasBuffered()) {
        // Large reads go straight to the caller's buffer.
        m_buffer.clear();
        m_offset = 0;
        switch (m_channel.Receive(buffer, capacity, received)) {
            case TReadResult::Data: return THttpFailure::None;
            case TReadResult::Closed: m_closed = true; return THttpFailure::Closed;
            case TReadResult::TimedOut: return THttpFailure::TimedOut;
            case TReadResult::Failed: return THttpFailure::ReadFailed;
        }
    }
    received = std::min(capacity, m_buffer.size() - m_offset);
    std::memcpy(buffer, m_buffer.data() + m_offset, received);
    m_offset += received;
    return THttpFailure::None;
}

// ---- head ----

namespace {

// The header line "Name: value" for `name`, or null.
const std::string* FindHeader(const std::vector<std::string>& lines, const std::string& name, size_t from,
                              size_t& index) {
    // The search starts at 1 or later, so the status line is never matched. The name must be
    // followed directly by ':', so "Content-Length-X:" or "Content-Length :" do not match
    // "Content-Length".
    for (size_t i = std::max<size_t>(from, 1); i < lines.size(); ++i) {
        const std::string& line = lines[i];
        if (line.size() > name.size() && line[name.size()] == ':' && StartsWithNoCase(line, name)) {
            index = i;
            return &line;
        }
    }
    return nullptr;
}

// At most 18 digits, so the value stays below the int64 maximum of 19 digits.
bool ParseDecimal(const std::string& text, int64_t& value) {
    if (text.empty() || text.size() > 18) return false;
    value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    return true;
}

}  // namespace

std::string THttpResponseHead::Value(const std::string& name) const {
    size_t index = 0;
    const std::string* line = FindHeader(Lines, name, 1, index);
    return line ? TrimAscii(line->substr(name.size() + 1)) : std::string();
}

bool THttpResponseHead::Has(const std::string& name) const {
    size_t index = 0;
    return FindHeader(Lines, name, 1, index) != nullptr;
}

// Each search resumes after the last hit, so repeated headers come back in received order.
std::vector<std::string> THttpResponseHead::Values(const std::string& name) const {
    std::vector<std::string> values;
    size_t index = 0;
    for (size_t from = 1; const std::string* line = FindHeader(Lines, name, from, index); from = index + 1)
        values.push_back(TrimAscii(line->substr(name.size() + 1)));
    return values;
}

int64_t THttpResponseHead::ContentLength() const {
    const std::vector<std::string> values = Values("Content-Length");
    if (values.empty()) return -1;
    int64_t length = -1;
    // Returns -1 when the header is absent and -2 when it is unreadable. Two "5" values give 5,
    // while 5 and 6 give -2.
    for (const std::string& value : values) {
        int64_t v = 0;
        // Differing lengths are a smuggling attempt: treat as unreadable.
        if (!ParseDecimal(value, v) || (length >= 0 && v != length)) return -2;
        length = v;
    }
    return length;
}

// Only the last coding counts: "gzip, chunked" is chunked, "chunked, gzip" is not.
bool THttpResponseHead::Chunked() const {
    const std::string value = AsciiLower(Value("Transfer-Encoding"));
    return value.size() >= 7 && value.compare(value.size() - 7, 7, "chunked") == 0;
}

int THttpResponseHead::KeepAliveTimeout() const {
    const std::string value = AsciiLower(Value("Keep-Alive"));
    const size_t at = value.find("timeout=");
    if (at == std::string::npos) return 0;
    int seconds = 0;
    // "timeout=5, max=100" gives 5. Digits stop being added once the value reaches 100000, so the
    // result stays below 1000000.
    for (size_t i = at + 8; i < value.size() && std::isdigit(static_cast<unsigned char>(value[i])) && seconds < 100000;
         ++i)
        seconds = seconds * 10 + (value[i] - '0');
    return seconds;
}

THttpFailure ReadResponseHead(THttpStreamReader& reader, const THttpLimits& limits, THttpResponseHead& head) {
    head = THttpResponseHead{};
    std::string line;
    if (THttpFailure f = reader.ReadLine(line, limits.MaxHeaderLine); f != THttpFailure::None) return f;
    if (line.empty()) {
        if (THttpFailure f = reader.ReadLine(line, limits.MaxHeaderLine); f != THttpFailure::None) return f;
    }
    // One empty line before the status line is tolerated.
    line = TrimAscii(line);
    // "HTTP/1.x NNN reason"
    if (line.size() < 12 || line.compare(0, 7, "HTTP/1.") != 0 || line[8] != ' ') return THttpFailure::BadStatusLine;
    // "HTTP/1.1 200 OK" passes: three digits at 9 to 11, followed by a blank or the end of the
    // line.
    if (!std::isdigit(static_cast<unsigned char>(line[9])) || !std::isdigit(static_cast<unsigned char>(line[10])) ||
        !std::isdigit(static_cast<unsigned char>(line[11])) ||
        (line.size() > 12 && line[12] != ' '))
        return THttpFailure::BadStatusLine;
    head.StatusCode = (line[9] - '0') * 100 + (line[10] - '0') * 10 + (line[11] - '0');
    head.Lines.push_back(line);
    while (true) {
        if (THttpFailure f = reader.ReadLine(line, limits.MaxHeaderLine); f != THttpFailure::None) return f;
        if (line.empty()) break;
        // The count includes the status line and is checked before each push, so at most
        // MaxHeaderLines + 1 lines are kept.
        if (head.Lines.size() > limits.MaxHeaderLines) return THttpFailure::TooManyHeaders;
        head.Lines.push_back(TrimAscii(line));
    }
    // A bad or conflicting Content-Length is reported as a malformed status line.
    if (head.ContentLength() == -2) return THttpFailure::BadStatusLine;
    return THttpFailure::None;
}

// ---- decoder ----

struct TContentDecoder::State {
    Kind kind;
    uint64_t maxDecoded;
    uint64_t decoded = 0;
    TBodySink sink;
    z_stream zs{};
    bool initialised = false;
    bool ended = false;
    bool triedRaw = false;
    bool producedAny = false;
    // Replayed if the zlib-wrapped attempt fails before any output.
    std::string pending;  // deflate: input kept until the wrapping is known
};

TContentDecoder::TContentDecoder(Kind kind, uint64_t maxDecoded, TBodySink sink)
    : m_state(std::make_unique<State>()) {
    m_state->kind = kind;
    m_state->maxDecoded = maxDecoded;
    m_state->sink = std::move(sink);
    // gzip only, or zlib-wrapped deflate (raw deflate is tried on a header error).
    const int bits = kind == Kind::Gzip ? 16 + MAX_WBITS : MAX_WBITS;
    // 16 + MAX_WBITS makes zlib expect the gzip wrapper; MAX_WBITS alone expects the zlib wrapper.
    m_state->initialised = inflateInit2(&m_state->zs, bits) == Z_OK;
}

TContentDecoder::~TContentDecoder() {
    if (m_state->initialised) inflateEnd(&m_state->zs);
}

THttpFailure TContentDecoder::Write(const char* data, size_t length) {
    State& s = *m_state;
    if (!s.initialised) return THttpFailure::DecodeFailed;
    if (s.ended) return THttpFailure::None;  // bytes behind the stream's end are ignored
    if (s.kind == Kind::Deflate && !s.triedRaw && !s.producedAny) s.pending.append(data, length);
    // The current bytes are already in pending at this point, so a raw retry replays everything
    // received so far, this call included.
    s.zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
    s.zs.avail_in = static_cast<uInt>(length);
    char out[32768];
    // The loop goes on while input remains, or while the last pass filled the output buffer,
    // because zlib may hold more output.
    while (s.zs.avail_in > 0 || s.zs.avail_out == 0) {
        s.zs.next_out = reinterpret_cast<Bytef*>(out);
        s.zs.avail_out = sizeof out;
        const int rc = inflate(&s.zs, Z_NO_FLUSH);
        const size_t produced = sizeof out - s.zs.avail_out;
        if (rc == Z_DATA_ERROR && s.kind == Kind::Deflate && !s.triedRaw && !s.producedAny) {
            // Servers send "deflate" both zlib-wrapped and raw.
            s.triedRaw = true;
            // triedRaw stops a second fallback, so the recursive Write can recurse at most once.
            inflateEnd(&s.zs);
            s.zs = z_stream{};
            s.initialised = inflateInit2(&s.zs, -MAX_WBITS) == Z_OK;
            std::string again;
            again.swap(s.pending);
            return s.initialised ? Write(again.data(), again.size()) : THttpFailure::DecodeFailed;
        }
        if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR) return THttpFailure::DecodeFailed;
        if (produced > 0) {
            s.producedAny = true;
            s.pending.clear();
            s.decoded += produced;
            // The limit is checked before the sink call, so the block that crosses maxDecoded is
            // never delivered.
            if (s.decoded > s.maxDecoded) return THttpFailure::DecodedTooLarge;
            if (!s.sink(out, produced)) return THttpFailure::SinkFailed;
        }
        if (rc == Z_STREAM_END) {
            s.ended = true;
            return THttpFailure::None;
        }
        // Z_BUF_ERROR means zlib could make no progress and needs more input.
        if (rc == Z_BUF_ERROR || (produced == 0 && s.zs.avail_in == 0)) break;
    }
    return THttpFailure::None;
}

// A compressed stream that never reached its end marker counts as truncated.
THttpFailure TContentDecoder::Finish() {
    return m_state->ended ? THttpFailure::None : THttpFailure::DecodeFailed;
}

// ---- body ----

namespace {

class TBodyWriter {
public:
    // The encoding must match exactly after lower-casing. Any other Content-Encoding is passed to
    // the sink as it arrived.
    TBodyWriter(const THttpResponseHead& head, const THttpLimits& limits, const TBodySink& sink) : m_sink(sink) {
        const std::string encoding = AsciiLower(head.Value("Content-Encoding"));
        if (encoding == "gzip" || encoding == "x-gzip")
            m_decoder = std::make_unique<TContentDecoder>(TContentDecoder::Kind::Gzip, limits.MaxDecoded, sink);
        else if (encoding == "deflate")
            m_decoder = std::make_unique<TContentDecoder>(TContentDecoder::Kind::Deflate, limits.MaxDecoded, sink);
    }
    THttpFailure Write(const char* data, size_t length) {
        if (m_decoder) return m_decoder->Write(data, length);
        return m_sink(data, length) ? THttpFailure::None : THttpFailure::SinkFailed;
    }
    THttpFailure Finish() { return m_decoder ? m_decoder->Finish() : THttpFailure::None; }

private:
    const TBodySink& m_sink;
    std::unique_ptr<TContentDecoder> m_decoder;
};

// Chunk extensions after ';' or blanks are dropped, so "1a;name=x" gives 26. At most 12 hex digits
// keep the size below 2^48.
bool ParseChunkSize(std::string line, uint64_t& size) {
    const size_t cut = line.find_first_of("; \t");
    if (cut != std::string::npos) line.erase(cut);
    if (line.empty() || line.size() > 12) return false;
    size = 0;
    for (char c : line) {
        const int digit = std::isdigit(static_cast<unsigned char>(c)) ? c - '0'
                          : (c >= 'a' && c <= 'f')                    ? c - 'a' + 10
                          : (c >= 'A' && c <= 'F')                    ? c - 'A' + 10
                                                                      : -1;
        if (digit < 0) return false;
        size = size * 16 + static_cast<uint64_t>(digit);
    }
    return true;
}

}  // namespace

TBodyResult ReadResponseBody(THttpStreamReader& reader, const THttpResponseHead& head, bool hasBody,
                             const THttpLimits& limits, const TBodySink& sink, const TBodyProgress& progress) {
    TBodyResult result;
    // A response without a body reports full progress once and succeeds.
    if (!hasBody) {
        if (progress) progress(100, 100);
        return result;
    }
    TBodyWriter writer(head, limits, sink);
    char buffer[8192];
    auto report = [&] {
        // Total counts raw body bytes known so far; in chunked mode it grows chunk by chunk and is
        // never below Received.
        if (progress && result.Total >= result.Received) progress(result.Received, result.Total);
    };
    // Reads exactly `count` bytes of body data.
    auto copy = [&](uint64_t count) -> THttpFailure {
        // An early close inside a counted body becomes ShortBody rather than Closed.
        while (count > 0) {
            size_t got = 0;
            THttpFailure f = reader.ReadSome(buffer, static_cast<size_t>(std::min<uint64_t>(count, sizeof buffer)), got);
            if (f == THttpFailure::Closed) return THttpFailure::ShortBody;
            if (f != THttpFailure::None) return f;
            count -= got;
            result.Received += got;
            if (THttpFailure w = writer.Write(buffer, got); w != THttpFailure::None) return w;
            report();
        }
        return THttpFailure::None;
    };

    if (head.Chunked()) {
        std::string line;
        while (true) {
            THttpFailure f = reader.ReadLine(line, limits.MaxChunkLine);
            if (f == THttpFailure::LineTooLong) f = THttpFailure::BadChunk;
            if (f == THttpFailure::Closed) f = THttpFailure::ShortBody;
            uint64_t size = 0;
            if (f == THttpFailure::None && !ParseChunkSize(line, size)) f = THttpFailure::BadChunk;
            // MaxBody is checked before the chunk is added, so an oversized chunk is refused
            // before any of its bytes are read.
            if (f == THttpFailure::None && result.Total + size > limits.MaxBody) f = THttpFailure::BodyTooLarge;
            if (f != THttpFailure::None) {
                result.Failure = f;
                return result;
            }
            if (size == 0) break;
            result.Total += size;
            if (THttpFailure c = copy(size); c != THttpFailure::None) {
                result.Failure = c;
                return result;
            }
            // After the data only an empty line (CRLF) may follow; anything else is BadChunk.
            f = reader.ReadLine(line, 2);
            if (f == THttpFailure::None && !line.empty()) f = THttpFailure::BadChunk;
            if (f == THttpFailure::LineTooLong) f = THttpFailure::BadChunk;
            if (f == THttpFailure::Closed) f = THttpFailure::ShortBody;
            if (f != THttpFailure::None) {
                result.Failure = f;
                return result;
            }
        }
        // Trailer fields up to the empty line.
        for (size_t count = 0;; ++count) {
            // More than MaxHeaderLines trailer lines fail; a close before the empty line is
            // ShortBody.
            THttpFailure f = reader.ReadLine(line, limits.MaxHeaderLine);
            if (f == THttpFailure::None && count > limits.MaxHeaderLines) f = THttpFailure::TooManyHeaders;
            if (f != THttpFailure::None) {
                result.Failure = f == THttpFailure::Closed ? THttpFailure::ShortBody : f;
                return result;
            }
            if (line.empty()) break;
        }
    } else if (const int64_t length = head.ContentLength(); length >= 0) {
        // An announced length above MaxBody fails before any byte is read.
        if (static_cast<uint64_t>(length) > limits.MaxBody) {
            result.Failure = THttpFailure::BodyTooLarge;
            return result;
        }
        result.Total = static_cast<uint64_t>(length);
        if (THttpFailure c = copy(result.Total); c != THttpFailure::None) {
            result.Failure = c;
            return result;
        }
    } else {
        // No length: the body ends when the server closes.
        while (true) {
            // Here a close is the normal end of the body.
            size_t got = 0;
            THttpFailure f = reader.ReadSome(buffer, sizeof buffer, got);
            if (f == THttpFailure::Closed) break;
            if (f != THttpFailure::None) {
                result.Failure = f;
                return result;
            }
            result.Received += got;
            // The limit is checked before the write, so the block that crosses MaxBody is not
            // delivered.
            if (result.Received > limits.MaxBody) {
                result.Failure = THttpFailure::BodyTooLarge;
                return result;
            }
            if (THttpFailure w = writer.Write(buffer, got); w != THttpFailure::None) {
                result.Failure = w;
                return result;
            }
            if (progress) progress(result.Received, result.Received);
        }
        result.Total = result.Received;
    }
    // Finish fails a compressed body whose stream did not end, even when the framing was complete.
    result.Failure = writer.Finish();
    return result;
}
