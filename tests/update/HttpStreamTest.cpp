// The answer reader over scripted byte streams: framing, bounds, decoding.
#include <gtest/gtest.h>
#include <zlib.h>

#include "ByteChannels.h"
#include "update/HttpStream.h"

namespace {

// windowBits chooses the framing: MAX_WBITS gives a zlib header, a negative value gives raw
// deflate, and 16+MAX_WBITS gives gzip. The buffer is deflateBound plus slack so that one Z_FINISH
// call completes. It is then trimmed to total_out, and the return codes are not checked.
std::string Compress(const std::string& data, int windowBits) {
    z_stream zs{};
    deflateInit2(&zs, Z_BEST_COMPRESSION, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY);
    std::string out(deflateBound(&zs, data.size()) + 64, '\0');
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    zs.avail_in = static_cast<uInt>(data.size());
    zs.next_out = reinterpret_cast<Bytef*>(out.data());
    zs.avail_out = static_cast<uInt>(out.size());
    deflate(&zs, Z_FINISH);
    out.resize(zs.total_out);
    deflateEnd(&zs);
    return out;
}
std::string Gzip(const std::string& data) { return Compress(data, 16 + MAX_WBITS); }

// headFailure stops the read early, leaving the body fields at their defaults.
struct Outcome {
    THttpFailure headFailure = THttpFailure::None;
    THttpFailure bodyFailure = THttpFailure::None;
    int status = 0;
    std::string body;
    TBodyResult result;
    std::vector<std::pair<uint64_t, uint64_t>> progress;
};

// Reads the head, then the body, through one THttpStreamReader. The third argument is false only
// for 304, telling ReadResponseBody that no body follows. The sink always accepts, and every
// progress report is kept.
Outcome Read(TScriptedChannel& channel, const THttpLimits& limits = {}) {
    Outcome o;
    THttpStreamReader reader(channel);
    THttpResponseHead head;
    o.headFailure = ReadResponseHead(reader, limits, head);
    if (o.headFailure != THttpFailure::None) return o;
    o.status = head.StatusCode;
    o.result = ReadResponseBody(
        reader, head, head.StatusCode != 304, limits,
        [&o](const char* d, size_t n) {
            o.body.append(d, n);
            return true;
        },
        [&o](uint64_t r, uint64_t t) { o.progress.emplace_back(r, t); });
    o.bodyFailure = o.result.Failure;
    return o;
}

// Splits the bytes into pieces of pieceSize (7 by default). After the last piece the channel
// reports end, either Closed or TimedOut.
Outcome ReadText(const std::string& bytes, size_t pieceSize = 7, TReadResult end = TReadResult::Closed,
                 const THttpLimits& limits = {}) {
    TScriptedChannel channel(end);
    channel.Pieces(bytes, pieceSize);
    return Read(channel, limits);
}

// Names are matched without regard to case, so both cookie lines are returned in order. A longer
// header containing Content-Length does not feed ContentLength(). Keep-Alive yields 5 from
// timeout=5.
TEST(HttpStream, HeadLinesAndValues) {
    TScriptedChannel channel;
    channel.Piece(
        "HTTP/1.1 200 OK\r\nContent-Length: 3\r\nSet-Cookie: a=1\r\nset-cookie: b=2\r\nKeep-Alive: timeout=5, "
        "max=100\r\nX-Content-Length-Not: 9\r\n\r\nabc");
    THttpStreamReader reader(channel);
    THttpResponseHead head;
    ASSERT_EQ(ReadResponseHead(reader, {}, head), THttpFailure::None);
    EXPECT_EQ(head.StatusCode, 200);
    EXPECT_EQ(head.ContentLength(), 3);
    EXPECT_EQ(head.Values("Set-Cookie"), (std::vector<std::string>{"a=1", "b=2"}));
    EXPECT_EQ(head.KeepAliveTimeout(), 5);
    EXPECT_FALSE(head.Has("Location"));
    EXPECT_EQ(head.Lines.front(), "HTTP/1.1 200 OK");
}

// The same payload goes through each framing in pieces of 1, 7 and 4096 bytes, so line and chunk
// boundaries fall everywhere. Total and Received count body bytes as sent: the compressed size for
// gzip and deflate, and the chunk data sizes for chunked.
TEST(HttpStream, BodiesArriveWhole) {
    const std::string payload = "The quick brown fox jumps over the lazy dog. 0123456789";
    std::string chunked = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
    size_t total = 0;
    for (size_t i = 0; i < payload.size(); i += 5) {
        const std::string part = payload.substr(i, 5);
        char size[16];
        // Size lines are hex with an extension that must be ignored. The 55-byte payload makes
        // eleven 5-byte chunks, each led by "5;ext=1", for a total of 55.
        std::snprintf(size, sizeof size, "%zx;ext=1\r\n", part.size());
        chunked += size + part + "\r\n";
        total += part.size();
    }
    // The last chunk is followed by a trailer line that must be read past.
    chunked += "0\r\nTrailer: x\r\n\r\n";
    const std::string gz = Gzip(payload);
    struct Row {
        const char* name;
        std::string bytes;
        uint64_t total;
    } rows[] = {
        {"content-length", "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(payload.size()) + "\r\n\r\n" + payload,
         payload.size()},
        {"chunked", chunked, total},
        {"until close", "HTTP/1.0 200 OK\r\n\r\n" + payload, payload.size()},
        {"gzip", "HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\nContent-Length: " + std::to_string(gz.size()) +
                     "\r\n\r\n" + gz,
         gz.size()},
        {"deflate zlib", "HTTP/1.1 200 OK\r\nContent-Encoding: deflate\r\n\r\n" + Compress(payload, MAX_WBITS),
         Compress(payload, MAX_WBITS).size()},
        {"deflate raw", "HTTP/1.1 200 OK\r\nContent-Encoding: deflate\r\n\r\n" + Compress(payload, -MAX_WBITS),
         Compress(payload, -MAX_WBITS).size()},
        {"bare LF lines", "HTTP/1.1 200 OK\nContent-Length: 4\n\nabcd", 4},
    };
    for (const Row& row : rows) {
        for (size_t piece : {1u, 7u, 4096u}) {
            SCOPED_TRACE(std::string(row.name) + " in pieces of " + std::to_string(piece));
            const Outcome o = ReadText(row.bytes, piece);
            ASSERT_EQ(o.headFailure, THttpFailure::None);
            ASSERT_EQ(o.bodyFailure, THttpFailure::None) << FailureText(o.bodyFailure);
            EXPECT_EQ(o.body, std::string(row.name) == "bare LF lines" ? "abcd" : payload);
            EXPECT_EQ(o.result.Total, row.total);
            EXPECT_EQ(o.result.Received, row.total);
            ASSERT_FALSE(o.progress.empty());
            // The final progress report must name the same byte count as Total.
            EXPECT_EQ(o.progress.back().first, row.total);
        }
    }
}

// No body is read for 304, yet progress still gets one report of (100, 100).
TEST(HttpStream, NotModifiedHasNoBody) {
    const Outcome o = ReadText("HTTP/1.1 304 Not Modified\r\n\r\n");
    EXPECT_EQ(o.status, 304);
    EXPECT_EQ(o.bodyFailure, THttpFailure::None);
    EXPECT_TRUE(o.body.empty());
    ASSERT_EQ(o.progress.size(), 1u);
    EXPECT_EQ(o.progress[0], std::make_pair(uint64_t(100), uint64_t(100)));
}

// Each row is fed in 13-byte pieces. Two different Content-Length values are refused while reading
// the head. A line longer than MaxHeaderLine fails as LineTooLong, even when the stream then
// stalls. A chunk size of 13 hex digits is refused even though its value is 1. fffff exceeds
// MaxBody of 1000.
TEST(HttpStream, MalformedAndHostileAnswersFail) {
    THttpLimits tight;
    tight.MaxHeaderLine = 64;
    tight.MaxHeaderLines = 5;
    tight.MaxBody = 1000;
    tight.MaxDecoded = 10000;
    const std::string bomb = Gzip(std::string(1 << 20, '\0'));
    struct Row {
        const char* name;
        std::string bytes;
        TReadResult end;
        THttpFailure head;
        THttpFailure body;
    } rows[] = {
        {"not http", "SSH-2.0-OpenSSH\r\n\r\n", TReadResult::Closed, THttpFailure::BadStatusLine, THttpFailure::None},
        {"status without digits", "HTTP/1.1 OK\r\n\r\n", TReadResult::Closed, THttpFailure::BadStatusLine,
         THttpFailure::None},
        {"empty answer", "", TReadResult::Closed, THttpFailure::Closed, THttpFailure::None},
        {"never answers", "", TReadResult::TimedOut, THttpFailure::TimedOut, THttpFailure::None},
        {"header line too long", "HTTP/1.1 200 OK\r\nX: " + std::string(100, 'a') + "\r\n\r\n", TReadResult::Closed,
         THttpFailure::LineTooLong, THttpFailure::None},
        {"endless header line", "HTTP/1.1 200 OK\r\nX: " + std::string(5000, 'a'), TReadResult::TimedOut,
         THttpFailure::LineTooLong, THttpFailure::None},
        {"too many headers", "HTTP/1.1 200 OK\r\nA: 1\r\nB: 1\r\nC: 1\r\nD: 1\r\nE: 1\r\nF: 1\r\n\r\n",
         TReadResult::Closed, THttpFailure::TooManyHeaders, THttpFailure::None},
        {"conflicting lengths", "HTTP/1.1 200 OK\r\nContent-Length: 3\r\nContent-Length: 4\r\n\r\nabcd",
         TReadResult::Closed, THttpFailure::BadStatusLine, THttpFailure::None},
        {"short body", "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nabc", TReadResult::Closed, THttpFailure::None,
         THttpFailure::ShortBody},
        {"stalls mid-body", "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nabc", TReadResult::TimedOut,
         THttpFailure::None, THttpFailure::TimedOut},
        {"length beyond bound", "HTTP/1.1 200 OK\r\nContent-Length: 5000\r\n\r\nabc", TReadResult::Closed,
         THttpFailure::None, THttpFailure::BodyTooLarge},
        {"chunk size not hex", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\nab\r\n0\r\n\r\n",
         TReadResult::Closed, THttpFailure::None, THttpFailure::BadChunk},
        {"chunk size too long", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n0000000000001\r\na\r\n0\r\n\r\n",
         TReadResult::Closed, THttpFailure::None, THttpFailure::BadChunk},
        {"chunk line without end", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n" + std::string(60, '1'),
         TReadResult::TimedOut, THttpFailure::None, THttpFailure::BadChunk},
        {"chunk data overruns", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nabc\r\n0\r\n\r\n",
         TReadResult::Closed, THttpFailure::None, THttpFailure::BadChunk},
        {"chunked without last chunk", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n",
         TReadResult::Closed, THttpFailure::None, THttpFailure::ShortBody},
        {"chunks beyond bound", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nfffff\r\nabc",
         TReadResult::Closed, THttpFailure::None, THttpFailure::BodyTooLarge},
        {"gzip bomb", "HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\n\r\n" + bomb, TReadResult::Closed,
         THttpFailure::None, THttpFailure::DecodedTooLarge},
        {"damaged gzip", "HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\n\r\n\x1f\x8b\x08\x00garbage-garbage",
         TReadResult::Closed, THttpFailure::None, THttpFailure::DecodeFailed},
        {"truncated gzip", "HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\n\r\n" + Gzip("hello world").substr(0, 12),
         TReadResult::Closed, THttpFailure::None, THttpFailure::DecodeFailed},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        THttpLimits limits = tight;
        // The gzip of 1 MiB of zeros would pass a wire size of 1000 only here, once MaxBody is
        // raised, so the bomb is stopped by MaxDecoded of 10000 instead.
        if (std::string(row.name) == "gzip bomb") limits.MaxBody = 1 << 20;
        const Outcome o = ReadText(row.bytes, 13, row.end, limits);
        EXPECT_EQ(o.headFailure, row.head) << FailureText(o.headFailure);
        if (row.head == THttpFailure::None) {
            EXPECT_EQ(o.bodyFailure, row.body) << FailureText(o.bodyFailure);
        }
        // Whatever failed, the output handed to the sink never grows past MaxDecoded.
        EXPECT_LE(o.body.size(), tight.MaxDecoded);
    }
}

// The reader must stop exactly after the first answer's last chunk and blank line, so the second
// head starts cleanly. A null progress callback is accepted.
TEST(HttpStream, KeptAliveStreamCarriesTwoAnswers) {
    TScriptedChannel channel;
    channel.Pieces(
        "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n0\r\n\r\n"
        "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nxy",
        5);
    THttpStreamReader reader(channel);
    for (const char* expected : {"abc", "xy"}) {
        THttpResponseHead head;
        ASSERT_EQ(ReadResponseHead(reader, {}, head), THttpFailure::None);
        std::string body;
        const TBodyResult r = ReadResponseBody(
            reader, head, true, {}, [&body](const char* d, size_t n) { return body.append(d, n), true; }, nullptr);
        EXPECT_EQ(r.Failure, THttpFailure::None);
        EXPECT_EQ(body, expected);
    }
}

TEST(HttpStream, RefusingSinkEndsTheBody) {
    TScriptedChannel channel;
    channel.Piece("HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello");
    THttpStreamReader reader(channel);
    THttpResponseHead head;
    ASSERT_EQ(ReadResponseHead(reader, {}, head), THttpFailure::None);
    // A sink that returns false stops the read with SinkFailed.
    const TBodyResult r = ReadResponseBody(reader, head, true, {}, [](const char*, size_t) { return false; }, nullptr);
    EXPECT_EQ(r.Failure, THttpFailure::SinkFailed);
}

}  // namespace
