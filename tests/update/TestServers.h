// Servers for the HTTP tests, on 127.0.0.1 and free ports:
// - TLocalPki: a test CA and server certificates made with the openssl tool
//   (valid, self-signed, expired, for another name);
// - TNginx: a real nginx over a temporary folder, started and stopped by
//   the test;
// - TScriptedServer: a tiny socket server answering each connection with a
//   scripted misbehaviour nginx will not produce.
#pragma once

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

// Runs a program with arguments (no shell); true on exit status 0.
bool RunProgram(const std::vector<std::string>& argv, std::string* output = nullptr);
// A port nothing listens on right now.
int FreePort();
// A fresh private folder below the temporary folder, removed by the caller.
std::string MakeTempFolder(const std::string& tag);
void RemoveTree(const std::string& path);
void WriteFile(const std::string& path, const std::string& content);
std::string ReadFile(const std::string& path);

struct TLocalPki {
    // Makes the CA and every certificate in `folder`. Empty text on success,
    // else what failed.
    std::string Make(const std::string& folder);
    std::string CaFile;                  // PEM of the test CA
    std::string ServerCert, ServerKey;   // for 127.0.0.1 and localhost, by the CA
    std::string SelfSignedCert, SelfSignedKey;
    std::string ExpiredCert, ExpiredKey; // by the CA, validity in 2020
    std::string OtherNameCert, OtherNameKey;  // by the CA, for other.invalid
};

// Size of the files below /slow/: more than nginx's first second of its
// rate limit, so their transfers take about a second.
constexpr size_t kSlowFileSize = 60000;

class TNginx {
public:
    ~TNginx();
    // Writes the files and the configuration, starts nginx, waits for its
    // ports. Empty text on success, else the reason (with nginx's log).
    std::string Start();
    void Stop();

    std::string Folder;  // prefix folder: www/, logs, certificates
    TLocalPki Pki;
    int PlainPort = 0;      // http, Keep-Alive header sent
    int NoKeepAlivePort = 0;  // http, no Keep-Alive header
    int TlsPort = 0;        // https with the CA's certificate
    int SelfSignedPort = 0, ExpiredPort = 0, OtherNamePort = 0;
    std::vector<int> PoolPorts;  // eleven more http ports for routing tests

    std::string Http(const std::string& path) const;
    std::string Https(const std::string& path) const;
    // A file below www/ (served as /files/...).
    std::string AddFile(const std::string& relative, const std::string& content);

private:
    int m_pid = -1;
};

class TScriptedServer {
public:
    // Called per connection with the socket and the request text read so
    // far (up to the empty line); writes what it likes and returns; the
    // connection is closed afterwards unless it returns false (kept open
    // until the server stops).
    using TScript = std::function<bool(int fd, const std::string& request)>;
    explicit TScriptedServer(TScript script);
    ~TScriptedServer();
    int Port() const { return m_port; }
    std::string Url(const std::string& path) const;
    int Connections() const { return m_connections; }

    // Writes everything (false when the peer is gone).
    static bool SendAll(int fd, const std::string& data);

private:
    void Serve();
    TScript m_script;
    int m_listen = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_connections{0};
    std::vector<int> m_held;
    std::thread m_thread;
};
