// dokumo-http-get URL OUTFILE [CAFILE]: one download through Dokumo's HTTP
// client (the benchmark's subject); prints "bytes seconds".
#include <chrono>
#include <cstdio>
#include <string>

#include "update/HttpClient.h"
#include "update/TcpConnection.h"

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: dokumo-http-get URL OUTFILE [CAFILE]\n");
        return 2;
    }
    // Set before the client is made and before the timer starts, so the CA setup is not part of
    // the measured time.
    if (argc > 3) TTcpConnection::SetExtraCaFile(argv[3]);
    THTTPClient client;
    const auto start = std::chrono::steady_clock::now();
    const bool ok = client.GetToFile(argv[1], argv[2]);
    // The span covers only GetToFile; steady_clock keeps it free of wall-clock changes.
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!ok) {
        std::fprintf(stderr, "failed: %s\n", client.ErrorText().c_str());
        return 1;
    }
    // Received() is widened to unsigned long long to match %llu.
    std::printf("%llu %.3f\n", static_cast<unsigned long long>(client.Received()), seconds);
    return 0;
}
