// The client against a real nginx (http and https) and a scripted socket
// server for what nginx will not do.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <zlib.h>

#include <filesystem>
#include <thread>

#include "HttpTestEnv.h"
#include "update/CookieJar.h"
#include "update/HttpClient.h"
#include "update/HttpDate.h"

namespace {

// Fills 1000 characters with 'a' to 'z' repeating, since index 26 wraps to 'a' again; it is the
// expected body of the text files.
std::string Alphabet1000() {
    std::string text(1000, ' ');
    for (size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char>('a' + i % 26);
    return text;
}

TEST(HttpClient, FetchesFilesChunkedAndCompressedOverHttpAndHttps) {
    // Each protocol uses one client for all four rows, so later rows may run on a connection kept
    // open from an earlier row.
    for (bool https : {false, true}) {
        struct Row {
            const char* path;
            std::string body;
            const char* encoding;
            bool chunked;
        } rows[] = {
            {"/files/small.txt", "hello from nginx\n", "", false},
            {"/files/text.txt", Alphabet1000(), "", false},
            {"/chunked/text.txt", Alphabet1000(), "", true},
            {"/gzip/text.txt", Alphabet1000(), "gzip", true},
        };
        THTTPClient client;
        for (const Row& row : rows) {
            SCOPED_TRACE(std::string(https ? "https" : "http") + row.path);
            const std::string url = https ? g_nginx->Https(row.path) : g_nginx->Http(row.path);
            std::string body;
            uint64_t lastReceived = 0, lastTotal = 0;
            // The lambda is replaced in each row and keeps only the last report, which must equal
            // the client's final counters.
            client.OnProgress = [&](THTTPClient&, uint64_t r, uint64_t t) {
                lastReceived = r;
                lastTotal = t;
            };
            ASSERT_TRUE(client.GetToString(url, body)) << client.ErrorText();
            EXPECT_EQ(client.State(), THTTPClient::stDone);
            EXPECT_EQ(client.StatusCode(), 200);
            EXPECT_EQ(body, row.body);
            EXPECT_EQ(client.Head().Value("Content-Encoding"), row.encoding);
            EXPECT_EQ(client.Head().Chunked(), row.chunked);
            // The total is Content-Length or the sum of the chunk sizes: what came over the wire.
            EXPECT_EQ(client.TotalLength(), client.Received());
            EXPECT_EQ(lastReceived, client.Received());
            EXPECT_EQ(lastTotal, client.TotalLength());
            // For the gzip row the wire bytes are compressed and differ from the body length, so
            // only unchunked rows are checked against the body size.
            if (!row.chunked) {
                EXPECT_EQ(client.TotalLength(), row.body.size());
            }
        }
    }
}

TEST(HttpClient, NamesItselfAndKeepsItsCookiesByTheRules) {
    // The cookie manager is a process-wide instance; clearing it before and after keeps cookies of
    // other tests out of the echo.
    TCookieManager::Instance().Clear();
    THTTPClient client;
    std::string body;
    ASSERT_TRUE(client.GetToString(g_nginx->Http("/echo"), body));
    // The searches expect the echo body to report the User-Agent as a ua= field and the sent
    // cookies as a cookie= field.
    EXPECT_NE(body.find("ua=Dokumo/"), std::string::npos) << body;
    EXPECT_EQ(body.find("MSIE"), std::string::npos);

    ASSERT_TRUE(client.GetToString(g_nginx->Http("/cookie/set.txt"), body));
    ASSERT_TRUE(client.GetToString(g_nginx->Http("/echo"), body));
    // "pathless" belongs to /cookie (its default path); the Secure cookie came over http and was dropped.
    EXPECT_NE(body.find("cookie=sid=s1;"), std::string::npos) << body;
    EXPECT_EQ(body.find("pathless"), std::string::npos) << body;
    EXPECT_EQ(body.find("securecookie"), std::string::npos) << body;

    ASSERT_TRUE(client.GetToString(g_nginx->Https("/cookie/set.txt"), body));
    ASSERT_TRUE(client.GetToString(g_nginx->Https("/echo"), body));
    EXPECT_NE(body.find("securecookie=x1"), std::string::npos) << body;
    // The secure cookie never goes out over http.
    ASSERT_TRUE(client.GetToString(g_nginx->Http("/other/echo"), body));
    EXPECT_EQ(body.find("securecookie"), std::string::npos) << body;
    EXPECT_NE(body.find("sid=s1"), std::string::npos) << body;
    TCookieManager::Instance().Clear();
}

TEST(HttpClient, ReusesAKeptAliveConnectionOnlyWithinTheServersTimeout) {
    THTTPClient client;
    std::string body;
    ASSERT_TRUE(client.GetToString(g_nginx->Http("/files/small.txt"), body));
    EXPECT_FALSE(client.Reused());
    // The 30 comes from the server's Keep-Alive header; reuse is judged against this timeout.
    EXPECT_EQ(client.Head().KeepAliveTimeout(), 30);
    ASSERT_TRUE(client.GetToString(g_nginx->Http("/files/text.txt"), body));
    EXPECT_TRUE(client.Reused());
    ASSERT_TRUE(client.GetToString(g_nginx->Https("/files/small.txt"), body));
    // A kept connection belongs to one scheme, host and port, so switching to https opens a new
    // one.
    EXPECT_FALSE(client.Reused());  // another endpoint
    ASSERT_TRUE(client.GetToString(g_nginx->Https("/gzip/text.txt"), body));
    EXPECT_TRUE(client.Reused());

    // Without a Keep-Alive header the client reconnects.
    const std::string noKeepAlive = "http://127.0.0.1:" + std::to_string(g_nginx->NoKeepAlivePort);
    ASSERT_TRUE(client.GetToString(noKeepAlive + "/files/small.txt", body));
    EXPECT_FALSE(client.Head().Has("Keep-Alive"));
    ASSERT_TRUE(client.GetToString(noKeepAlive + "/files/small.txt", body));
    EXPECT_FALSE(client.Reused());
}

TEST(HttpClient, ReconnectsWhenTheServerDroppedAKeptAliveConnection) {
    // Each request gets a keep-alive answer, and returning true lets the server close the socket,
    // so the client keeps a connection whose peer has already closed.
    TScriptedServer server([](int fd, const std::string&) {
        TScriptedServer::SendAll(fd, "HTTP/1.1 200 OK\r\nConnection: keep-alive\r\nKeep-Alive: timeout=30\r\n"
                                     "Content-Length: 2\r\n\r\nok");
        return true;  // then closes
    });
    THTTPClient client;
    std::string body;
    ASSERT_TRUE(client.GetToString(server.Url("/a"), body));
    // The pause lets the close arrive before the second request; the client must notice the dead
    // connection and connect again, hence two connections.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_TRUE(client.GetToString(server.Url("/b"), body)) << client.ErrorText();
    EXPECT_EQ(body, "ok");
    EXPECT_EQ(server.Connections(), 2);
}

TEST(HttpClient, FollowsBoundedRedirectsAndNeverDowngrades) {
    THTTPClient client;
    std::string body;
    ASSERT_TRUE(client.GetToString(g_nginx->Https("/r1"), body)) << client.ErrorText();
    EXPECT_EQ(body, "hello from nginx\n");
    EXPECT_EQ(client.FinalUrl(), g_nginx->Https("/files/small.txt"));

    // The failing cases are an endless redirect loop, https to http, a 404 and an ftp URL; after
    // BadStatus, StatusCode still holds 404.
    EXPECT_FALSE(client.GetToString(g_nginx->Http("/loop"), body));
    EXPECT_EQ(client.Failure(), THttpFailure::TooManyRedirects);
    EXPECT_FALSE(client.GetToString(g_nginx->Https("/to-http"), body));
    EXPECT_EQ(client.Failure(), THttpFailure::RedirectRefused);
    EXPECT_FALSE(client.GetToString(g_nginx->Http("/missing"), body));
    EXPECT_EQ(client.Failure(), THttpFailure::BadStatus);
    EXPECT_EQ(client.StatusCode(), 404);
    EXPECT_FALSE(client.GetToString("ftp://127.0.0.1/x", body));
    EXPECT_EQ(client.Failure(), THttpFailure::InvalidUrl);
}

TEST(HttpClient, RefusesServersItCannotVerify) {
    struct Row {
        const char* name;
        int port;
        const char* host;
        const char* reason;
    } rows[] = {
        {"self-signed", g_nginx->SelfSignedPort, "127.0.0.1", "certificate"},
        {"expired", g_nginx->ExpiredPort, "127.0.0.1", "expired"},
        {"other name", g_nginx->OtherNamePort, "127.0.0.1", "certificate"},
        {"name mismatch", g_nginx->OtherNamePort, "localhost", "certificate"},
        {"plain http on the TLS port", g_nginx->PlainPort, "127.0.0.1", ""},
    };
    THTTPClient client;
    client.ConnectTimeout = 3000;
    // Each row must end with ConnectFailed and an error text containing its reason; the empty
    // reason of the plain-http row matches any text, since find("") returns 0.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::string body;
        EXPECT_FALSE(client.GetToString("https://" + std::string(row.host) + ":" + std::to_string(row.port) +
                                            "/files/small.txt",
                                        body));
        EXPECT_EQ(client.Failure(), THttpFailure::ConnectFailed);
        EXPECT_NE(client.ErrorText().find(row.reason), std::string::npos) << client.ErrorText();
        EXPECT_TRUE(body.empty());
    }
    // The valid server by its name, and without the test CA it is unknown.
    std::string body;
    EXPECT_TRUE(client.GetToString("https://localhost:" + std::to_string(g_nginx->TlsPort) + "/files/small.txt", body))
        << client.ErrorText();
    // The extra CA file is a static setting shared by all clients; it is saved and put back so
    // later tests still trust the test server.
    const std::string ca = TTcpConnection::ExtraCaFile();
    TTcpConnection::SetExtraCaFile("");
    EXPECT_FALSE(client.GetToString(g_nginx->Https("/files/small.txt"), body));
    EXPECT_EQ(client.Failure(), THttpFailure::ConnectFailed);
    TTcpConnection::SetExtraCaFile(ca);
}

TEST(HttpClient, DownloadsConditionallyToAFile) {
    const std::string folder = MakeTempFolder("getfile");
    const std::string path = folder + "/small.txt";
    THTTPClient client;
    ASSERT_TRUE(client.GetToFile(g_nginx->Https("/files/small.txt"), path)) << client.ErrorText();
    EXPECT_EQ(ReadFile(path), "hello from nginx\n");
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    // GetToFile stamps the file's modification time from Last-Modified, and FormatHttpDate renders
    // it in the header's format for the comparison.
    EXPECT_EQ(FormatHttpDate(st.st_mtime), client.Head().Value("Last-Modified"));

    // Examined today: no request at all.
    client.Connection().Close();
    // The path does not exist on the server, so success here shows that no request was sent for a
    // file examined today.
    ASSERT_TRUE(client.GetToFile(g_nginx->Https("/nowhere"), path));
    // Examined yesterday: asked with If-Modified-Since, answered 304, file kept.
    timespec times[2] = {{st.st_atime - 2 * 86400, 0}, {st.st_mtime, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    ASSERT_TRUE(client.GetToFile(g_nginx->Https("/files/small.txt"), path)) << client.ErrorText();
    EXPECT_EQ(client.StatusCode(), 304);
    EXPECT_EQ(ReadFile(path), "hello from nginx\n");
    // A failed download leaves neither a partial file nor the old one damaged.
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    EXPECT_FALSE(client.GetToFile(g_nginx->Https("/missing"), path));
    EXPECT_EQ(ReadFile(path), "hello from nginx\n");
    // A failed download to a new name leaves no file, so the folder still holds only small.txt and
    // the count is 1.
    EXPECT_FALSE(client.GetToFile(g_nginx->Https("/missing"), folder + "/new.txt"));
    size_t files = 0;
    for ([[maybe_unused]] auto& entry : std::filesystem::directory_iterator(folder)) ++files;
    EXPECT_EQ(files, 1u);
    RemoveTree(folder);
}

TEST(HttpClient, AbortEndsASlowDownloadAtOnce) {
    THTTPClient client;
    // The flag is set on the worker thread and polled here, hence atomic.
    std::atomic<bool> started{false};
    client.OnProgress = [&](THTTPClient&, uint64_t, uint64_t) { started = true; };
    bool ok = true;
    std::thread worker([&] {
        std::string body;
        ok = client.GetToString(g_nginx->Https("/slow/data.bin"), body);
    });
    while (!started) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const auto before = std::chrono::steady_clock::now();
    client.Abort();
    worker.join();
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(500));
    EXPECT_FALSE(ok);
    EXPECT_EQ(client.State(), THTTPClient::stAborted);
    EXPECT_EQ(client.Failure(), THttpFailure::Aborted);
}

// Deflate output of `size` zero bytes, made as it is sent.
bool SendGzipZeros(int fd, uint64_t size) {
    z_stream zs{};
    // With windowBits 16 + MAX_WBITS, zlib writes a gzip header and trailer around the deflate
    // data.
    deflateInit2(&zs, 9, Z_DEFLATED, 16 + MAX_WBITS, 9, Z_DEFAULT_STRATEGY);
    std::string zeros(1 << 20, '\0');
    std::string out(1 << 16, '\0');
    bool ok = true;
    // Input goes in 1 MiB (1 << 20 bytes) at a time, 1024 rounds for 1 << 30, and the round where
    // done + 1 MiB reaches size uses Z_FINISH to write the trailer.
    for (uint64_t done = 0; ok && done < size; done += zeros.size()) {
        zs.next_in = reinterpret_cast<Bytef*>(zeros.data());
        zs.avail_in = static_cast<uInt>(zeros.size());
        // Repeats while deflate filled the whole 64 KiB buffer, since more output may still be
        // waiting; it stops as soon as a send fails, such as after the client closed.
        do {
            zs.next_out = reinterpret_cast<Bytef*>(out.data());
            zs.avail_out = static_cast<uInt>(out.size());
            deflate(&zs, done + zeros.size() >= size ? Z_FINISH : Z_NO_FLUSH);
            ok = TScriptedServer::SendAll(fd, out.substr(0, out.size() - zs.avail_out));
        } while (ok && zs.avail_out == 0);
    }
    deflateEnd(&zs);
    return ok;
}

TEST(HttpClient, HostileServersEndTheRequestWithAFailure) {
    struct Row {
        const char* name;
        TScriptedServer::TScript script;
        THttpFailure failure;
        THTTPClient::TState state;
    } rows[] = {
        {"wrong Content-Length",
         [](int fd, const std::string&) {
             TScriptedServer::SendAll(fd, "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nonly this");
             return true;
         },
         THttpFailure::ShortBody, THTTPClient::stDone},
        {"close mid-body",
         [](int fd, const std::string&) {
             TScriptedServer::SendAll(fd, "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n10\r\n0123456789");
             return true;
         },
         THttpFailure::ShortBody, THTTPClient::stDone},
        {"endless chunked stream",
         [](int fd, const std::string&) {
             TScriptedServer::SendAll(fd, "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n");
             const std::string chunk = "4000\r\n" + std::string(0x4000, 'e') + "\r\n";
             // Sends 0x4000 (16384) byte chunks until a send fails; the 4 MiB MaxBody set below is
             // reached after 256 chunks.
             while (TScriptedServer::SendAll(fd, chunk)) {
             }
             return true;
         },
         THttpFailure::BodyTooLarge, THTTPClient::stDone},
        {"malformed chunk size",
         [](int fd, const std::string&) {
             // A chunk size must be hexadecimal, so the sign in "-5" makes it malformed.
             TScriptedServer::SendAll(fd, "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n-5\r\nabcde\r\n0\r\n\r\n");
             return true;
         },
         THttpFailure::BadChunk, THTTPClient::stDone},
        {"gzip bomb",
         [](int fd, const std::string&) {
             TScriptedServer::SendAll(fd, "HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\nConnection: close\r\n\r\n");
             // A gigabyte of zeros is small on the wire but decodes far beyond the 8 MiB
             // MaxDecoded.
             SendGzipZeros(fd, uint64_t(1) << 30);
             return true;
         },
         THttpFailure::DecodedTooLarge, THTTPClient::stDone},
        {"never answers", [](int, const std::string&) { return false; }, THttpFailure::TimedOut,
         THTTPClient::stTimedOut},
        {"not HTTP",
         [](int fd, const std::string&) {
             TScriptedServer::SendAll(fd, "220 smtp.example ESMTP\r\n");
             return true;
         },
         THttpFailure::BadStatusLine, THTTPClient::stDone},
    };
    for (Row& row : rows) {
        SCOPED_TRACE(row.name);
        TScriptedServer server(row.script);
        THTTPClient client;
        client.ReadTimeout = 300;
        // 4 << 20 is 4194304 bytes allowed on the wire, and 8 << 20 is 8388608 bytes after
        // decoding.
        client.Limits.MaxBody = 4 << 20;
        client.Limits.MaxDecoded = 8 << 20;
        uint64_t sunk = 0;
        // The sink counts every byte it is handed and returns true to keep reading, so only the
        // client's own limits stop the gzip and endless rows.
        EXPECT_FALSE(client.GetToStream(server.Url("/x"), [&sunk](const char*, size_t n) {
            sunk += n;
            return true;
        }));
        EXPECT_EQ(client.Failure(), row.failure) << client.ErrorText();
        EXPECT_EQ(client.State(), row.state);
        // Even in the gzip bomb row, no more than MaxDecoded bytes may reach the sink.
        EXPECT_LE(sunk, uint64_t(8) << 20);
        // Every failure must leave the client without an open connection, so nothing broken is
        // kept for reuse.
        EXPECT_FALSE(client.Connection().Connected());
    }
}

}  // namespace
