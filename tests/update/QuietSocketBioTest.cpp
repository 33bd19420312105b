// Writes through the TLS socket layer fail with EPIPE instead of raising
// SIGPIPE, which would end the program (and this test).
#include <gtest/gtest.h>
#include <openssl/ssl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "update/QuietSocketBio.h"

namespace {

TEST(QuietSocketBio, WritesToAGonePeerFailWithoutASignal) {
    int fds[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    ::close(fds[1]);
    BIO* bio = NewQuietSocketBio(fds[0]);
    ASSERT_NE(bio, nullptr);
    EXPECT_LE(BIO_write(bio, "hello", 5), 0);
    EXPECT_EQ(errno, EPIPE);
    EXPECT_FALSE(BIO_should_retry(bio));
    BIO_free(bio);
    // The BIO leaves the descriptor to its owner.
    EXPECT_EQ(::close(fds[0]), 0);
}

// What Interrupt() does to a connection in its handshake: the socket is shut
// down under OpenSSL, whose next write is the ClientHello or an alert.
TEST(QuietSocketBio, HandshakeOnAShutDownSocketFailsWithoutASignal) {
    int fds[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    ASSERT_EQ(::shutdown(fds[0], SHUT_RDWR), 0);
    SSL_CTX* ctx = SSL_CTX_new(TLS_client_method());
    ASSERT_NE(ctx, nullptr);
    SSL* ssl = SSL_new(ctx);
    BIO* bio = NewQuietSocketBio(fds[0]);
    ASSERT_NE(bio, nullptr);
    SSL_set_bio(ssl, bio, bio);
    EXPECT_NE(SSL_connect(ssl), 1);
    SSL_free(ssl);
    SSL_CTX_free(ctx);
    ::close(fds[0]);
    ::close(fds[1]);
}

}  // namespace
