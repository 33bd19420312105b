/*
 * Provides helpers and servers for the HTTP tests. RunProgram drives the openssl tool so TLocalPki
 * can build a throwaway CA plus a valid, a wrong-name, an expired and a self-signed certificate.
 * TNginx writes a config that uses those certificates, forks nginx on loopback ports chosen at run
 * time, and returns only when every port accepts or nginx has failed. TScriptedServer is an
 * in-process listener on its own thread: it reads one request head per connection and lets a
 * script decide what to send and whether to close. Folder and the ports are set by Start, so Http,
 * Https and AddFile mean nothing before it runs.
 */
#include "TestServers.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

// Passed to posix_spawnp so each child inherits the test's environment, including the PATH used to
// find openssl.
extern char** environ;

// Starts args[0] found through PATH, with stdout and stderr both sent into one pipe, and reads
// until end of file. It hands back the collected text even when the start fails. It returns true
// only for a normal exit with status 0.
bool RunProgram(const std::vector<std::string>& args, std::string* output) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    int pipefd[2];
    if (pipe(pipefd) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipefd[1], 1);
    posix_spawn_file_actions_adddup2(&actions, pipefd[1], 2);
    posix_spawn_file_actions_addclose(&actions, pipefd[0]);
    pid_t pid = -1;
    const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent must drop its write end, or the read loop below would never see end of file after
    // the child exits.
    close(pipefd[1]);
    std::string text;
    char buffer[4096];
    ssize_t n;
    while ((n = read(pipefd[0], buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<size_t>(n));
    close(pipefd[0]);
    if (output) *output = text;
    // A failed posix_spawnp leaves no child, so waiting is skipped and the output holds whatever
    // was read.
    if (rc != 0) return false;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Binds port 0 so the kernel picks a loopback port, reads that port back, then closes the socket.
// The number is only likely to stay free until nginx binds it later.
int FreePort() {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    close(fd);
    return ntohs(addr.sin_port);
}

// mkdtemp fills in the XXXXXX in place. An empty result means failure, and RemoveTree ignores an
// empty path.
std::string MakeTempFolder(const std::string& tag) {
    std::string templ = (std::filesystem::temp_directory_path() / ("dokumo-" + tag + "-XXXXXX")).string();
    return mkdtemp(templ.data()) ? templ : std::string();
}

void RemoveTree(const std::string& path) {
    std::error_code ec;
    // The error_code overload makes a failed removal silent instead of throwing.
    if (!path.empty()) std::filesystem::remove_all(path, ec);
}

// Creates missing parent folders first, so callers can pass nested paths such as www/files/x.
void WriteFile(const std::string& path, const std::string& content) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << content;
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// ---- PKI ----

std::string TLocalPki::Make(const std::string& dir) {
    // Returns an empty string on success, or the name of the failed step followed by openssl's
    // output. The CA is valid for two days and is marked as a CA that may sign certificates.
    CaFile = dir + "/ca.crt";
    const std::string caKey = dir + "/ca.key";
    std::string out;
    // Each run overwrites out, so an error message carries only the output of the step that
    // failed.
    auto run = [&out](std::vector<std::string> argv) { return RunProgram(argv, &out); };
    if (!run({"openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", caKey, "-out", CaFile, "-days",
              "2", "-subj", "/CN=Dokumo Test CA", "-addext", "basicConstraints=critical,CA:TRUE", "-addext",
              "keyUsage=critical,keyCertSign,cRLSign"}))
        return "CA: " + out;
    // Makes a key and a CSR with the given subjectAltName, then signs the CSR with the CA. For a
    // current certificate the SAN is supplied again through an extension file when signing. The
    // expired case goes through the ca command instead.
    auto signedCert = [&](const std::string& name, const std::string& san, std::string& cert, std::string& key,
                          bool expired) -> bool {
        key = dir + "/" + name + ".key";
        cert = dir + "/" + name + ".crt";
        const std::string csr = dir + "/" + name + ".csr";
        if (!run({"openssl", "req", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", csr, "-subj",
                  "/CN=" + name, "-addext", "subjectAltName=" + san}))
            return false;
        if (!expired) {
            WriteFile(dir + "/" + name + ".ext", "subjectAltName=" + san + "\n");
            return run({"openssl", "x509", "-req", "-in", csr, "-CA", CaFile, "-CAkey", caKey, "-CAcreateserial",
                        "-out", cert, "-days", "2", "-extfile", dir + "/" + name + ".ext"});
        }
        // A validity in the past needs the ca command.
        std::filesystem::create_directories(dir + "/newcerts");
        // The ca command needs an index database, a serial file and a newcerts folder.
        // copy_extensions=copy carries the CSR's SAN into the certificate, and the policy asks
        // only for a common name.
        WriteFile(dir + "/index.txt", "");
        WriteFile(dir + "/serial", "1000\n");
        WriteFile(dir + "/ca.cnf",
                  "[ca]\ndefault_ca=def\n[def]\ndatabase=" + dir + "/index.txt\nnew_certs_dir=" + dir +
                      "/newcerts\ncertificate=" + CaFile + "\nprivate_key=" + caKey + "\nserial=" + dir +
                      "/serial\ndefault_md=sha256\npolicy=any\ncopy_extensions=copy\n[any]\ncommonName=supplied\n");
        // Fixed start and end dates in the past make this certificate expired whenever the tests
        // run.
        return run({"openssl", "ca", "-batch", "-config", dir + "/ca.cnf", "-in", csr, "-out", cert, "-startdate",
                    "20200101000000Z", "-enddate", "20200102000000Z", "-notext"});
    };
    if (!signedCert("server", "IP:127.0.0.1,DNS:localhost", ServerCert, ServerKey, false)) return "server: " + out;
    if (!signedCert("othername", "DNS:other.invalid", OtherNameCert, OtherNameKey, false)) return "other: " + out;
    if (!signedCert("expired", "IP:127.0.0.1,DNS:localhost", ExpiredCert, ExpiredKey, true)) return "expired: " + out;
    SelfSignedKey = dir + "/self.key";
    SelfSignedCert = dir + "/self.crt";
    if (!run({"openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", SelfSignedKey, "-out",
              SelfSignedCert, "-days", "2", "-subj", "/CN=127.0.0.1", "-addext",
              "subjectAltName=IP:127.0.0.1,DNS:localhost"}))
        return "self-signed: " + out;
    return {};
}

// ---- nginx ----

TNginx::~TNginx() {
    // Stops nginx first, then deletes the folder holding the certificates, the config and the
    // served files.
    Stop();
    RemoveTree(Folder);
}

std::string TNginx::Http(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(PlainPort) + path;
}
std::string TNginx::Https(const std::string& path) const {
    return "https://127.0.0.1:" + std::to_string(TlsPort) + path;
}

// Files live under www, the root of every server block, and the absolute path on disk is returned.
std::string TNginx::AddFile(const std::string& relative, const std::string& content) {
    WriteFile(Folder + "/www/" + relative, content);
    return Folder + "/www/" + relative;
}

std::string TNginx::Start() {
    Folder = MakeTempFolder("nginx");
    // Each step's failure is returned as text; the environment asserts that the text is empty.
    if (Folder.empty()) return "no temporary folder";
    if (std::string e = Pki.Make(Folder); !e.empty()) return e;
    PlainPort = FreePort();
    NoKeepAlivePort = FreePort();
    TlsPort = FreePort();
    SelfSignedPort = FreePort();
    ExpiredPort = FreePort();
    OtherNamePort = FreePort();
    // Eleven extra ports, indexed 0 to 10 by the pool test, all serve the same content.
    for (int i = 0; i < 11; ++i) PoolPorts.push_back(FreePort());

    // A 1000-byte cycle of a to z: index 0 is a, index 25 is z, index 26 is a again.
    std::string text(1000, ' ');
    for (size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char>('a' + i % 26);
    AddFile("files/small.txt", "hello from nginx\n");
    AddFile("files/text.txt", text);
    AddFile("gzip/text.txt", text);
    AddFile("chunked/text.txt", text);
    AddFile("slow/data.bin", std::string(kSlowFileSize, 'x'));
    AddFile("cookie/set.txt", "cookie set\n");

    const std::string ssl = "    ssl_protocols TLSv1.2 TLSv1.3;\n";
    std::string poolListen;
    // The pool ports are extra listen lines on the main server, so the same files can be reached
    // under eleven distinct host:port pairs.
    for (int port : PoolPorts) poolListen += "    listen 127.0.0.1:" + std::to_string(port) + ";\n";
    auto tlsServer = [&](int port, const std::string& cert, const std::string& key) {
        return "  server {\n    listen 127.0.0.1:" + std::to_string(port) + " ssl;\n    ssl_certificate " + cert +
               ";\n    ssl_certificate_key " + key + ";\n" + ssl + "    root " + Folder + "/www;\n  }\n";
    };
    // Shared by the main and second plain server. /gzip/ compresses even small text. /chunked/
    // runs the body through sub_filter, whose pattern never occurs in the a to z text, so the
    // content is unchanged but sent without a length. /slow/ is rate-limited. /cookie/ sets three
    // cookies. /echo reflects the User-Agent and Cookie headers. r1 to r3 chain to small.txt,
    // /loop redirects to itself, and /to-http leaves TLS for the plain port.
    const std::string locations =
        "    root " + Folder + "/www;\n"
        "    location /files/ { }\n"
        "    location /gzip/ { gzip on; gzip_types text/plain; gzip_min_length 1; }\n"
        "    location /chunked/ { sub_filter_types text/plain; sub_filter 'zzz' 'y'; sub_filter_once off; }\n"
        "    location /slow/ { limit_rate 40k; }\n"
        "    location /cookie/ {\n"
        "      add_header Set-Cookie \"sid=s1; Path=/\";\n"
        "      add_header Set-Cookie \"pathless=p1\";\n"
        "      add_header Set-Cookie \"securecookie=x1; Path=/; Secure\";\n"
        "    }\n"
        "    location = /echo { default_type text/plain; return 200 \"ua=$http_user_agent;cookie=$http_cookie;\"; }\n"
        "    location = /other/echo { default_type text/plain; return 200 \"cookie=$http_cookie;\"; }\n"
        "    location = /r1 { return 302 /r2; }\n"
        "    location = /r2 { return 302 /r3; }\n"
        "    location = /r3 { return 302 /files/small.txt; }\n"
        "    location = /loop { return 302 /loop; }\n"
        "    location = /to-http { return 302 http://127.0.0.1:" + std::to_string(PlainPort) + "/files/small.txt; }\n"
        "    location = /missing { return 404; }\n";
    // Without a daemon or a master process, nginx stays the forked child, so m_pid is the server
    // itself. All temporary paths point into Folder, so nginx needs no system folders.
    std::string conf = std::string(geteuid() == 0 ? "user root root;\n" : "") +
                       "daemon off;\nmaster_process off;\nworker_processes 1;\n"
                       "error_log " + Folder + "/error.log warn;\npid " + Folder + "/nginx.pid;\n"
                       "events { worker_connections 256; }\n"
                       "http {\n  access_log off;\n  default_type application/octet-stream;\n"
                       "  types { text/plain txt; application/xml xml; }\n"
                       "  client_body_temp_path " + Folder + "/tmp-body;\n  proxy_temp_path " + Folder + "/tmp-proxy;\n"
                       "  fastcgi_temp_path " + Folder + "/tmp-fcgi;\n  uwsgi_temp_path " + Folder + "/tmp-uwsgi;\n"
                       "  scgi_temp_path " + Folder + "/tmp-scgi;\n"
                       "  keepalive_timeout 30 30;\n"
                       "  server {\n    listen 127.0.0.1:" + std::to_string(PlainPort) + ";\n" + poolListen +
                       "    listen 127.0.0.1:" + std::to_string(TlsPort) + " ssl;\n"
                       "    ssl_certificate " + Pki.ServerCert + ";\n    ssl_certificate_key " + Pki.ServerKey + ";\n" +
                       ssl + locations + "  }\n"
                       "  server {\n    listen 127.0.0.1:" + std::to_string(NoKeepAlivePort) + ";\n"
                       "    keepalive_timeout 30 0;\n" + locations + "  }\n" +
                       tlsServer(SelfSignedPort, Pki.SelfSignedCert, Pki.SelfSignedKey) +
                       tlsServer(ExpiredPort, Pki.ExpiredCert, Pki.ExpiredKey) +
                       tlsServer(OtherNamePort, Pki.OtherNameCert, Pki.OtherNameKey) + "}\n";
    WriteFile(Folder + "/nginx.conf", conf);

    std::vector<std::string> args = {"/usr/sbin/nginx", "-p", Folder, "-c", Folder + "/nginx.conf"};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const std::string log = Folder + "/stdout.log";
    const pid_t parent = getpid();
    // fork is used instead of posix_spawn so the child can ask for SIGTERM when the test process
    // dies.
    const pid_t pid = fork();
    if (pid < 0) return "cannot fork";
    if (pid == 0) {
        // nginx ends with the test, and keeps none of its pipes open.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        // If the parent died between fork and prctl, no signal would ever come, so the child gives
        // up.
        if (getppid() != parent) _exit(1);
        // nginx's output goes to a log file, so no descriptor of the test process stays open in
        // the server.
        const int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (fd >= 0) {
            dup2(fd, 1);
            dup2(fd, 2);
            close(fd);
        }
        execv(argv[0], argv.data());
        // Reached only if execv fails.
        _exit(127);
    }
    m_pid = pid;
    // Ready when every port accepts.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    std::vector<int> ports = {PlainPort, NoKeepAlivePort, TlsPort, SelfSignedPort, ExpiredPort, OtherNamePort};
    ports.insert(ports.end(), PoolPorts.begin(), PoolPorts.end());
    for (int port : ports) {
        while (true) {
            const int fd = socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in addr{};
            addr.sin_family = AF_INET;
            addr.sin_port = htons(static_cast<uint16_t>(port));
            addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            const bool ok = connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
            close(fd);
            if (ok) break;
            int status = 0;
            // WNOHANG reaps a dead nginx without blocking while it is still starting.
            if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
                m_pid = -1;
                return "nginx ended: " + ReadFile(Folder + "/error.log");
            }
            if (std::chrono::steady_clock::now() > deadline) return "nginx did not listen: " + ReadFile(Folder + "/error.log");
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    return {};
}

void TNginx::Stop() {
    // Resetting m_pid makes a second Stop, such as the one in the destructor, do nothing.
    if (m_pid <= 0) return;
    kill(m_pid, SIGTERM);
    int status = 0;
    waitpid(m_pid, &status, 0);
    m_pid = -1;
}

// ---- scripted server ----

TScriptedServer::TScriptedServer(TScript script) : m_script(std::move(script)) {
    // SOCK_CLOEXEC keeps this listener out of any program exec'd later. Binding port 0 lets the
    // kernel choose a port, which is read back into m_port.
    m_listen = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int one = 1;
    setsockopt(m_listen, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(m_listen, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    listen(m_listen, 16);
    socklen_t len = sizeof addr;
    getsockname(m_listen, reinterpret_cast<sockaddr*>(&addr), &len);
    m_port = ntohs(addr.sin_port);
    // The thread starts last, once the socket and m_port are ready.
    m_thread = std::thread([this] { Serve(); });
}

TScriptedServer::~TScriptedServer() {
    // Serve checks m_stop at least every 50 ms between polls. Joining first ensures the thread no
    // longer touches the held descriptors or the listener before they are closed.
    m_stop = true;
    m_thread.join();
    for (int fd : m_held) close(fd);
    close(m_listen);
}

std::string TScriptedServer::Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(m_port) + path;
}

// Loops over partial sends. MSG_NOSIGNAL makes a gone peer return an error instead of raising
// SIGPIPE. It returns false on an error or a zero-byte send.
bool TScriptedServer::SendAll(int fd, const std::string& data) {
    size_t sent = 0;
    while (sent < data.size()) {
        const ssize_t n = send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) return false;
        sent += static_cast<size_t>(n);
    }
    return true;
}

// Serves one connection at a time on the server thread, so a script that blocks holds up later
// clients.
void TScriptedServer::Serve() {
    while (!m_stop) {
        pollfd p{m_listen, POLLIN, 0};
        if (poll(&p, 1, 50) <= 0) continue;
        const int fd = accept(m_listen, nullptr, nullptr);
        if (fd < 0) continue;
        ++m_connections;
        std::string request;
        char buffer[4096];
        // Reads only up to the blank line ending the head. It also stops after 2 seconds without
        // data or when the peer closes, and any request body is not waited for.
        while (request.find("\r\n\r\n") == std::string::npos) {
            pollfd q{fd, POLLIN, 0};
            if (poll(&q, 1, 2000) <= 0) break;
            const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0) break;
            request.append(buffer, static_cast<size_t>(n));
        }
        // A script returning true has its connection closed. A false return keeps the connection
        // open, unanswered, until the destructor, which is how a silent server is made.
        if (m_script(fd, request))
            close(fd);
        else
            m_held.push_back(fd);
    }
}
