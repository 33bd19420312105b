#pragma once

#include <openssl/bio.h>

// A socket BIO whose writes never raise SIGPIPE. OpenSSL's own socket BIO
// writes with write(2): a peer that is gone, or a socket shut down by
// Interrupt() while a handshake or an alert is being written, would end the
// whole program. Writes here use send(MSG_NOSIGNAL) and fail with EPIPE.
// The fd is not closed when the BIO is freed.
BIO* NewQuietSocketBio(int fd);
