// One TCP connection, optionally wrapped in TLS (OpenSSL). TLS always
// verifies the server's certificate chain against the system's trust store
// (plus an extra CA file, see SetExtraCaFile) and the host name or address;
// there is no way to switch verification off.
#pragma once

#include <chrono>
#include <mutex>
#include <string>

#include "update/HttpStream.h"

typedef struct ssl_st SSL;

class TTcpConnection : public IByteChannel {
public:
    TTcpConnection() = default;
    ~TTcpConnection() override;
    TTcpConnection(const TTcpConnection&) = delete;
    TTcpConnection& operator=(const TTcpConnection&) = delete;

    // A PEM file of CA certificates trusted in addition to the system's
    // (private update servers, tests). Empty: the system store alone.
    // Process-wide; takes effect for connections made afterwards.
    static void SetExtraCaFile(const std::string& path);
    static std::string ExtraCaFile();

    // A different host, port or TLS flag closes the connection.
    void SetEndpoint(const std::string& host, const std::string& port, bool tls);
    const std::string& Host() const { return m_host; }
    const std::string& Port() const { return m_port; }
    bool Tls() const { return m_tls; }

    // Open, and the peer has not closed it meanwhile.
    bool Connected();
    // TCP connect (every address of the host in turn, each bounded by
    // `timeoutMs`), then the TLS handshake when the endpoint asks for it.
    // False with a reason in `error`; the connection is closed then.
    bool Connect(int timeoutMs, std::string& error);
    // Sends everything; false when the peer is gone or the wait for room
    // passes the read timeout.
    bool SendAll(const std::string& data);
    // Waits up to ReadTimeoutMs for data.
    TReadResult Receive(char* buffer, size_t capacity, size_t& received) override;
    void Close();
    // From another thread: wakes a blocked send or receive, which then fails.
    void Interrupt();

    int ReadTimeoutMs = 60000;
    std::chrono::steady_clock::time_point LastUse{};

private:
    bool ConnectTcp(int timeoutMs, std::string& error);
    bool StartTls(int timeoutMs, std::string& error);
    // Waits until the socket is readable or writable; false on timeout,
    // interruption or error.
    bool WaitFor(bool write, int timeoutMs);

    std::string m_host, m_port = "80";
    bool m_tls = false;
    int m_fd = -1;
    SSL* m_ssl = nullptr;
    std::mutex m_fdLock;  // m_fd against Interrupt from another thread
    bool m_interrupted = false;
};
