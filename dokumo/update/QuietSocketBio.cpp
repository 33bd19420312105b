/*
 * Supplies an OpenSSL socket BIO that writes with send(MSG_NOSIGNAL). A lost peer then produces
 * EPIPE instead of raising SIGPIPE. The method table is built once: it takes read, ctrl, create
 * and destroy from OpenSSL's socket method and replaces only write and puts.
 */
#include "update/QuietSocketBio.h"

#include <sys/socket.h>

#include <cerrno>
#include <climits>

namespace {

int SendWithoutSignal(BIO* bio, const char* data, int length) {
    if (length <= 0) return 0;
    int fd = -1;
    BIO_get_fd(bio, &fd);
    // errno is cleared first so that a later SSL_ERROR_SYSCALL check can tell a plain EOF from a
    // real error.
    errno = 0;
    ssize_t n;
    do {
        n = ::send(fd, data, static_cast<size_t>(length), MSG_NOSIGNAL);
    } while (n < 0 && errno == EINTR);
    BIO_clear_retry_flags(bio);
    // On a non-blocking socket, EAGAIN is turned into a retry flag, so SSL reports WANT_WRITE
    // instead of a hard failure.
    if (n < 0 && BIO_sock_should_retry(static_cast<int>(n))) BIO_set_retry_write(bio);
    return n > INT_MAX ? INT_MAX : static_cast<int>(n);
}

int PutsWithoutSignal(BIO* bio, const char* text) {
    int length = 0;
    while (text[length] != '\0' && length < INT_MAX) ++length;
    return SendWithoutSignal(bio, text, length);
}

// OpenSSL's socket BIO with its write replaced; reading, control (the fd,
// the close flag, EOF) and life cycle stay OpenSSL's.
const BIO_METHOD* QuietSocketMethod() {
    // A function-local static is initialised once even across threads; if BIO_meth_new fails, null
    // is kept and every later call returns nullptr.
    static BIO_METHOD* const method = [] {
        const BIO_METHOD* socket = BIO_s_socket();
        BIO_METHOD* quiet = BIO_meth_new(BIO_TYPE_SOCKET, "socket without SIGPIPE");
        if (!quiet) return quiet;
        BIO_meth_set_write(quiet, SendWithoutSignal);
        BIO_meth_set_puts(quiet, PutsWithoutSignal);
        BIO_meth_set_read(quiet, BIO_meth_get_read(socket));
        BIO_meth_set_ctrl(quiet, BIO_meth_get_ctrl(socket));
        BIO_meth_set_create(quiet, BIO_meth_get_create(socket));
        BIO_meth_set_destroy(quiet, BIO_meth_get_destroy(socket));
        return quiet;
    }();
    return method;
}

}  // namespace

BIO* NewQuietSocketBio(int fd) {
    const BIO_METHOD* method = QuietSocketMethod();
    if (!method) return nullptr;
    BIO* bio = BIO_new(method);
    if (bio) BIO_set_fd(bio, fd, BIO_NOCLOSE);
    return bio;
}
