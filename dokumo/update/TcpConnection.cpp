/*
 * Keeps one client connection to a host and port, either plain TCP or TLS over OpenSSL. Calls run
 * in this order: SetEndpoint, then Connect (resolving, a non-blocking connect, then the TLS
 * handshake), then SendAll and Receive. A cached SSL_CTX is shared by all connections and guarded
 * by g_contextLock. It is rebuilt when the extra CA file changes. Interrupt may be called from
 * another thread. It shuts the socket down under m_fdLock, and each Receive loop and Close check
 * the flag it sets. Connected lets a caller test an idle connection before reusing it, and LastUse
 * records the last successful activity.
 */
#include "update/TcpConnection.h"

#include "update/QuietSocketBio.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

namespace {

std::mutex g_contextLock;
std::string g_extraCaFile;
SSL_CTX* g_context = nullptr;
std::string g_contextCaFile;

std::string OpenSslError() {
    // The oldest queued error is reported and the rest of the queue is discarded, so stale errors
    // cannot leak into a later message.
    const unsigned long code = ERR_get_error();
    ERR_clear_error();
    if (code == 0) return "TLS failure";
    char text[256];
    ERR_error_string_n(code, text, sizeof text);
    return text;
}

// The shared client context; rebuilt when the extra CA file changes. The
// caller gets its own reference.
SSL_CTX* ClientContext(std::string& error) {
    std::lock_guard lock(g_contextLock);
    // A cached context is reused only when it was built with the current extra CA file.
    if (g_context && g_contextCaFile == g_extraCaFile) {
        SSL_CTX_up_ref(g_context);
        return g_context;
    }
    SSL_CTX* ctx = SSL_CTX_new(TLS_client_method());
    if (!ctx) {
        error = OpenSslError();
        return nullptr;
    }
    SSL_CTX_set_min_proto_version(ctx, TLS1_2_VERSION);
    SSL_CTX_set_verify(ctx, SSL_VERIFY_PEER, nullptr);
    SSL_CTX_set_mode(ctx, SSL_MODE_AUTO_RETRY);
    // Truncation is caught by Content-Length and chunk framing.
    SSL_CTX_set_options(ctx, SSL_OP_IGNORE_UNEXPECTED_EOF);
    // A failure to load the system default paths is ignored, while a failure to load the extra CA
    // file rejects the context and leaves the old cache in place.
    if (SSL_CTX_set_default_verify_paths(ctx) != 1) ERR_clear_error();
    if (!g_extraCaFile.empty() && SSL_CTX_load_verify_locations(ctx, g_extraCaFile.c_str(), nullptr) != 1) {
        error = "cannot load CA file " + g_extraCaFile + ": " + OpenSslError();
        SSL_CTX_free(ctx);
        return nullptr;
    }
    // Contexts already held by live SSL objects keep their own references, so dropping the cache's
    // reference here leaves them intact.
    if (g_context) SSL_CTX_free(g_context);
    g_context = ctx;
    g_contextCaFile = g_extraCaFile;
    // There are two references, one for the cache and one returned to the caller.
    SSL_CTX_up_ref(ctx);
    return ctx;
}

bool IsAddressLiteral(const std::string& host) {
    unsigned char buffer[16];
    // The 16-byte buffer holds either an IPv4 or an IPv6 address.
    return inet_pton(AF_INET, host.c_str(), buffer) == 1 || inet_pton(AF_INET6, host.c_str(), buffer) == 1;
}

}  // namespace

void TTcpConnection::SetExtraCaFile(const std::string& path) {
    std::lock_guard lock(g_contextLock);
    g_extraCaFile = path;
}

std::string TTcpConnection::ExtraCaFile() {
    std::lock_guard lock(g_contextLock);
    return g_extraCaFile;
}

TTcpConnection::~TTcpConnection() { Close(); }

void TTcpConnection::SetEndpoint(const std::string& host, const std::string& port, bool tls) {
    // A changed endpoint closes the current socket, so a reused object never sends to a host it
    // was not pointed at.
    if (host != m_host || port != m_port || tls != m_tls) Close();
    m_host = host;
    m_port = port;
    m_tls = tls;
}

bool TTcpConnection::Connected() {
    if (m_fd < 0) return false;
    pollfd p{m_fd, POLLIN, 0};
    // The poll uses a zero timeout; when no event is reported, the idle connection counts as
    // alive.
    if (poll(&p, 1, 0) > 0) {
        if (p.revents & (POLLERR | POLLHUP | POLLNVAL)) return false;
        char byte;
        // Readable with nothing to read: the peer closed.
        const ssize_t n = recv(m_fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)) return false;
    }
    return true;
}

void TTcpConnection::Close() {
    if (m_ssl) {
        // A quiet close: no waiting for the peer's answer.
        SSL_set_quiet_shutdown(m_ssl, 1);
        SSL_free(m_ssl);
        m_ssl = nullptr;
    }
    std::lock_guard lock(m_fdLock);
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
    m_interrupted = false;
}

void TTcpConnection::Interrupt() {
    std::lock_guard lock(m_fdLock);
    m_interrupted = true;
    // shutdown is used instead of close, so the fd number stays owned by the connection's thread
    // while its blocked poll or recv wakes up.
    if (m_fd >= 0) ::shutdown(m_fd, SHUT_RDWR);
}

bool TTcpConnection::WaitFor(bool write, int timeoutMs) {
    pollfd p{m_fd, static_cast<short>(write ? POLLOUT : POLLIN), 0};
    while (true) {
        const int rc = poll(&p, 1, timeoutMs);
        // After EINTR the wait restarts with the full timeout.
        if (rc < 0 && errno == EINTR) continue;
        return rc > 0;
    }
}

bool TTcpConnection::ConnectTcp(int timeoutMs, std::string& error) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    // AI_NUMERICSERV requires a numeric port, so the port is never looked up as a service name.
    hints.ai_flags = AI_NUMERICSERV;
    addrinfo* list = nullptr;
    const int rc = getaddrinfo(m_host.c_str(), m_port.c_str(), &hints, &list);
    if (rc != 0) {
        error = std::string("cannot resolve ") + m_host + ": " + gai_strerror(rc);
        return false;
    }
    // Each failed address appends its reason, for example "cannot connect to h:443: Connection
    // refused: Network is unreachable".
    error = "cannot connect to " + m_host + ":" + m_port;
    for (addrinfo* ai = list; ai; ai = ai->ai_next) {
        const int fd = ::socket(ai->ai_family, ai->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, ai->ai_protocol);
        if (fd < 0) continue;
        int ok = ::connect(fd, ai->ai_addr, ai->ai_addrlen) == 0 ? 0 : errno;
        if (ok == EINPROGRESS) {
            pollfd p{fd, POLLOUT, 0};
            int prc;
            // A non-blocking connect finishes when the socket becomes writable; SO_ERROR then
            // tells whether it succeeded.
            while ((prc = poll(&p, 1, timeoutMs)) < 0 && errno == EINTR) {
            }
            socklen_t len = sizeof ok;
            if (prc <= 0)
                ok = ETIMEDOUT;
            else if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &ok, &len) != 0)
                ok = errno;
        }
        if (ok != 0) {
            error += std::string(": ") + std::strerror(ok);
            ::close(fd);
            continue;
        }
        // The socket stays non-blocking, which is why SendAll, Receive and the handshake handle
        // EAGAIN and the WANT_* results.
        std::lock_guard lock(m_fdLock);
        m_fd = fd;
        m_interrupted = false;
        break;
    }
    freeaddrinfo(list);
    // The result depends on m_fd having been reset beforehand, which Connect does by calling Close
    // first.
    return m_fd >= 0;
}

bool TTcpConnection::StartTls(int timeoutMs, std::string& error) {
    SSL_CTX* ctx = ClientContext(error);
    if (!ctx) return false;
    m_ssl = SSL_new(ctx);
    // On the failure paths after this line m_ssl stays set, and Connect's Close frees it.
    SSL_CTX_free(ctx);  // the channel holds its own reference
    if (!m_ssl) {
        error = OpenSslError();
        return false;
    }
    BIO* bio = NewQuietSocketBio(m_fd);
    if (!bio) {
        error = OpenSslError();
        return false;
    }
    // The same BIO is passed for reading and writing, and the SSL object takes ownership of it.
    SSL_set_bio(m_ssl, bio, bio);
    X509_VERIFY_PARAM* param = SSL_get0_param(m_ssl);
    // Wildcards such as "f*.example.org" are not accepted when matching the certificate name.
    X509_VERIFY_PARAM_set_hostflags(param, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
    if (IsAddressLiteral(m_host)) {
        if (X509_VERIFY_PARAM_set1_ip_asc(param, m_host.c_str()) != 1) {
            error = OpenSslError();
            return false;
        }
    } else {
        // Server name indication, and the name the certificate must carry.
        if (SSL_set_tlsext_host_name(m_ssl, m_host.c_str()) != 1 || SSL_set1_host(m_ssl, m_host.c_str()) != 1) {
            error = OpenSslError();
            return false;
        }
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (true) {
        const int rc = SSL_connect(m_ssl);
        if (rc == 1) return true;
        const int reason = SSL_get_error(m_ssl, rc);
        const int left = static_cast<int>(
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count());
        // Each wait uses the time left until the single handshake deadline, not a fresh timeout.
        if ((reason == SSL_ERROR_WANT_READ || reason == SSL_ERROR_WANT_WRITE) && left > 0 &&
            WaitFor(reason == SSL_ERROR_WANT_WRITE, left))
            continue;
        // A certificate verification failure is reported in preference to a timeout or a generic
        // error.
        const long verify = SSL_get_verify_result(m_ssl);
        if (verify != X509_V_OK)
            error = std::string("certificate rejected: ") + X509_verify_cert_error_string(verify);
        else if (left <= 0)
            error = "TLS handshake timed out";
        else
            error = "TLS handshake failed: " + OpenSslError();
        ERR_clear_error();
        return false;
    }
}

bool TTcpConnection::Connect(int timeoutMs, std::string& error) {
    Close();
    if (!ConnectTcp(timeoutMs, error)) return false;
    if (m_tls && !StartTls(timeoutMs, error)) {
        Close();
        return false;
    }
    LastUse = std::chrono::steady_clock::now();
    return true;
}

bool TTcpConnection::SendAll(const std::string& data) {
    if (m_fd < 0) return false;
    size_t sent = 0;
    while (sent < data.size()) {
        if (m_ssl) {
            size_t written = 0;
            // SSL_write_ex may report fewer bytes than requested, so the loop keeps writing until
            // everything is sent.
            const int rc = SSL_write_ex(m_ssl, data.data() + sent, data.size() - sent, &written);
            if (rc == 1) {
                sent += written;
                continue;
            }
            const int reason = SSL_get_error(m_ssl, rc);
            ERR_clear_error();
            if ((reason == SSL_ERROR_WANT_WRITE || reason == SSL_ERROR_WANT_READ) &&
                WaitFor(reason == SSL_ERROR_WANT_WRITE, ReadTimeoutMs))
                continue;
            return false;
        }
        const ssize_t n = ::send(m_fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
        if (n > 0) {
            sent += static_cast<size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // A send that returns zero bytes falls into the final branch and counts as a failure.
            if (!WaitFor(true, ReadTimeoutMs)) return false;
        } else {
            return false;
        }
    }
    LastUse = std::chrono::steady_clock::now();
    return true;
}

TReadResult TTcpConnection::Receive(char* buffer, size_t capacity, size_t& received) {
    received = 0;
    if (m_fd < 0) return TReadResult::Failed;
    while (true) {
        {
            std::lock_guard lock(m_fdLock);
            // The interrupt flag is checked on every pass, so an interrupted read stops even after
            // a wait was retried.
            if (m_interrupted) return TReadResult::Failed;
        }
        if (m_ssl) {
            const int rc = SSL_read_ex(m_ssl, buffer, capacity, &received);
            if (rc == 1) {
                LastUse = std::chrono::steady_clock::now();
                return TReadResult::Data;
            }
            const int reason = SSL_get_error(m_ssl, rc);
            ERR_clear_error();
            // A clean TLS close_notify from the peer ends the stream normally.
            if (reason == SSL_ERROR_ZERO_RETURN) return TReadResult::Closed;
            if (reason == SSL_ERROR_WANT_READ || reason == SSL_ERROR_WANT_WRITE) {
                if (!WaitFor(reason == SSL_ERROR_WANT_WRITE, ReadTimeoutMs)) return TReadResult::TimedOut;
                continue;
            }
            // An unclean close (no close_notify) reads as an end of stream
            // only at the TCP level; the caller decides whether the body was
            // complete.
            if (reason == SSL_ERROR_SYSCALL && errno == 0) return TReadResult::Closed;
            return TReadResult::Failed;
        }
        const ssize_t n = ::recv(m_fd, buffer, capacity, 0);
        if (n > 0) {
            received = static_cast<size_t>(n);
            LastUse = std::chrono::steady_clock::now();
            return TReadResult::Data;
        }
        if (n == 0) {
            std::lock_guard lock(m_fdLock);
            // After Interrupt, shutdown makes recv return 0; the flag tells that case apart from
            // the peer closing.
            return m_interrupted ? TReadResult::Failed : TReadResult::Closed;
        }
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            // The read timeout applies to each wait, not to the whole read.
            if (!WaitFor(false, ReadTimeoutMs)) return TReadResult::TimedOut;
            continue;
        }
        return TReadResult::Failed;
    }
}
