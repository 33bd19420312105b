#!/usr/bin/env python3
"""Download throughput of Dokumo's HTTP client over https from a local nginx,
as a ratio to curl on the same 200 MB file in the same run.

    cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DDOKUMO_TESTS=OFF
    cmake --build build-release --target dokumo-http-get
    bench/http_throughput.py build-release
"""
import os
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time

SIZE = 200 * 1024 * 1024
ROUNDS = 3


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def run(*args):
    subprocess.run(args, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else "build-release"
    tool = os.path.join(build, "tools", "dokumo-http-get")
    if not os.access(tool, os.X_OK):
        sys.exit(f"{tool} not built")
    work = tempfile.mkdtemp(prefix="dokumo-http-bench-")
    nginx = None
    try:
        ca, cakey = f"{work}/ca.crt", f"{work}/ca.key"
        run("openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", cakey, "-out", ca,
            "-days", "2", "-subj", "/CN=Bench CA", "-addext", "basicConstraints=critical,CA:TRUE")
        run("openssl", "req", "-newkey", "rsa:2048", "-nodes", "-keyout", f"{work}/s.key", "-out",
            f"{work}/s.csr", "-subj", "/CN=127.0.0.1")
        with open(f"{work}/s.ext", "w") as f:
            f.write("subjectAltName=IP:127.0.0.1\n")
        run("openssl", "x509", "-req", "-in", f"{work}/s.csr", "-CA", ca, "-CAkey", cakey, "-CAcreateserial",
            "-out", f"{work}/s.crt", "-days", "2", "-extfile", f"{work}/s.ext")
        os.makedirs(f"{work}/www")
        with open(f"{work}/www/big.bin", "wb") as f:
            chunk = os.urandom(1 << 20)
            for _ in range(SIZE >> 20):
                f.write(chunk)
        port = free_port()
        user = "user root root;\n" if os.geteuid() == 0 else ""
        with open(f"{work}/nginx.conf", "w") as f:
            f.write(f"""{user}daemon off;\nmaster_process off;\nworker_processes 1;
error_log {work}/error.log warn;\npid {work}/nginx.pid;\nevents {{ worker_connections 64; }}
http {{ access_log off; sendfile on;
  server {{ listen 127.0.0.1:{port} ssl; ssl_certificate {work}/s.crt; ssl_certificate_key {work}/s.key;
    ssl_protocols TLSv1.2 TLSv1.3; root {work}/www; }} }}
""")
        nginx = subprocess.Popen(["/usr/sbin/nginx", "-p", work, "-c", f"{work}/nginx.conf"],
                                 stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        for _ in range(200):
            try:
                socket.create_connection(("127.0.0.1", port), timeout=0.1).close()
                break
            except OSError:
                time.sleep(0.05)
        url = f"https://127.0.0.1:{port}/big.bin"
        ours, curl = [], []
        for _ in range(ROUNDS):
            out = f"{work}/ours.bin"
            if os.path.exists(out):
                os.remove(out)
            start = time.perf_counter()
            subprocess.run([tool, url, out, ca], check=True, stdout=subprocess.DEVNULL)
            ours.append(time.perf_counter() - start)
            assert os.path.getsize(out) == SIZE
            start = time.perf_counter()
            subprocess.run(["curl", "-sS", "--cacert", ca, "-o", f"{work}/curl.bin", url], check=True)
            curl.append(time.perf_counter() - start)
            assert os.path.getsize(f"{work}/curl.bin") == SIZE
        best_ours, best_curl = min(ours), min(curl)
        mb = SIZE / (1 << 20)
        print(f"dokumo client: {mb / best_ours:.1f} MB/s (best of {ROUNDS})")
        print(f"curl:          {mb / best_curl:.1f} MB/s (best of {ROUNDS})")
        print(f"ratio:         {best_curl / best_ours:.2f} (goal >= 0.8)")
    finally:
        if nginx:
            nginx.send_signal(signal.SIGTERM)
            nginx.wait()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
