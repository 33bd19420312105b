// HTTP answers read from a byte stream with no socket: status line and
// headers, the body (length, chunked, until close) decoded from gzip or
// deflate, then what the client does with the head: cookies, dates, the
// redirect target. Up to three answers share the stream, as on a kept-alive
// connection.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "update/CookieJar.h"
#include "update/HttpDate.h"
#include "update/HttpStream.h"
#include "update/HttpUrl.h"

namespace {

// Hands out the stream in pieces of a fixed size, then the chosen end.
class TPiecewiseChannel : public IByteChannel {
public:
    TPiecewiseChannel(const uint8_t* data, size_t size, size_t piece, TReadResult end)
        : m_data(data), m_size(size), m_piece(piece), m_end(end) {}
    TReadResult Receive(char* buffer, size_t capacity, size_t& received) override {
        received = 0;
        if (m_offset >= m_size) return m_end;
        received = std::min({capacity, m_piece, m_size - m_offset});
        std::memcpy(buffer, m_data + m_offset, received);
        m_offset += received;
        return TReadResult::Data;
    }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_piece;
    size_t m_offset = 0;
    TReadResult m_end;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    // Byte 0: piece size (0: all at once); byte 1: https, then how the stream ends.
    const size_t piece = data[0] == 0 ? size : data[0];
    const bool https = data[1] & 1;
    static const TReadResult kEnds[] = {TReadResult::Closed, TReadResult::TimedOut, TReadResult::Failed,
                                        TReadResult::Closed};
    const TReadResult end = kEnds[(data[1] >> 1) & 3];
    TPiecewiseChannel channel(data + 2, size - 2, piece, end);
    THttpStreamReader reader(channel);

    // Small bounds so that a hostile length is reached within the time budget.
    THttpLimits limits;
    limits.MaxBody = 1 << 20;
    limits.MaxDecoded = 4 << 20;

    THttpUrl url;
    if (!ParseHttpUrl(https ? "https://www.example.com/dir/file.xml" : "http://www.example.com/dir/file.xml", url))
        __builtin_trap();
    TCookieManager jar;
    const std::time_t now = 1700000000;
    for (int answer = 0; answer < 3; ++answer) {
        THttpResponseHead head;
        if (ReadResponseHead(reader, limits, head) != THttpFailure::None) break;
        (void)head.ContentLength();
        (void)head.KeepAliveTimeout();
        (void)ParseHttpDate(head.Value("Last-Modified"));
        (void)ParseHttpDate(head.Value("Date"));
        THttpUrl target;
        if (head.Has("Location")) (void)ResolveRedirect(url, head.Value("Location"), target);
        for (const std::string& value : head.Values("Set-Cookie")) jar.Store(value, url.Host, url.Path, url.Https, now);
        (void)jar.CookieHeader(url.Host, url.Path, url.Https, now);
        (void)jar.CookieHeader("sub." + url.Host, "/", false, now + 86400 * 400);

        uint64_t decoded = 0;
        const TBodyResult body = ReadResponseBody(
            reader, head, head.StatusCode != 304 && head.StatusCode != 204, limits,
            [&decoded](const char*, size_t length) {
                decoded += length;
                return true;
            },
            [](uint64_t received, uint64_t total) {
                // Chunk data counted on the wire never passes what was announced.
                if (total != 0 && received > total) __builtin_trap();
            });
        if (decoded > limits.MaxDecoded) __builtin_trap();
        if (body.Failure != THttpFailure::None || reader.SawClose()) break;
    }
    return 0;
}
