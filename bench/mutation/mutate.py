#!/usr/bin/env python3
"""Mutation smoke test: damaged copies of small corpus PDFs through dokumo-convert.

Every case is one mutated PDF (byte flips, truncation, a duplicated chunk,
changed numbers or drawing operators with extreme operands put at the start
of a stream; seeded so a run can be repeated) converted to each chosen
format by a sanitizer build of dokumo-convert, with a timeout. An exit of 0 or
1 without a sanitizer report is handled; a signal, another exit status or a
sanitizer report is a crash; a run over the timeout is a hang. Crashing and
hanging inputs are kept with their stderr.

    bench/mutation/mutate.py --build build-asan --cases 2000 --out /tmp/mutation
"""

import argparse
import csv
import os
import random
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time
from pathlib import Path

REPO = Path(__file__).resolve().parents[2]
DEFAULT_CORPUS = REPO.parent / "shared" / "corpus"
SANITIZER_EXIT = 86  # ASan/UBSan exit status, apart from dokumo-convert's own 0, 1, 2
REPORT = re.compile(rb"ERROR: (AddressSanitizer|LeakSanitizer|ThreadSanitizer)|runtime error: |"
                    rb"SUMMARY: UndefinedBehaviorSanitizer")
NUMBER = re.compile(rb"-?\d+(\.\d+)?")


def small_pdfs(corpus, max_bytes):
    """Corpus PDFs up to max_bytes, the bad-input and locked ones left out."""
    skip = set()
    manifest = corpus / "MANIFEST.tsv"
    if manifest.exists():
        with manifest.open(newline="") as f:
            for row in csv.DictReader(f, delimiter="\t"):
                if row.get("category") in ("bad-input", "encrypted"):
                    skip.add(row["file"])
    return sorted(p for p in corpus.glob("*.pdf")
                  if p.name not in skip and 0 < p.stat().st_size <= max_bytes)


def expanded_copies(sources, folder):
    """Copies with their streams decompressed (mutool clean -d), so that
    mutations reach content-stream operators and numbers, not just deflate
    data; none when mutool is missing."""
    if not shutil.which("mutool"):
        return []
    copies = []
    for src in sources:
        dst = folder / f"{src.stem}.expanded.pdf"
        done = subprocess.run(["mutool", "clean", "-d", str(src), str(dst)],
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        if done.returncode == 0 and dst.exists() and dst.stat().st_size > 0:
            copies.append(dst)
    return copies


def flip_bytes(data, rnd):
    data = bytearray(data)
    for _ in range(rnd.randint(1, 16)):
        i = rnd.randrange(len(data))
        data[i] = rnd.randrange(256) if rnd.random() < 0.5 else data[i] ^ (1 << rnd.randrange(8))
    return bytes(data)


def truncate(data, rnd):
    return data[:rnd.randrange(1, len(data))]


def duplicate_chunk(data, rnd):
    start = rnd.randrange(len(data))
    chunk = data[start:start + rnd.randint(1, 4096)]
    at = rnd.randrange(len(data) + 1)
    return data[:at] + chunk * rnd.randint(1, 3) + data[at:]


def change_numbers(data, rnd):
    found = list(NUMBER.finditer(data))
    if not found:
        return flip_bytes(data, rnd)
    picks = sorted(rnd.sample(found, min(len(found), rnd.randint(1, 8))), key=lambda m: m.start(), reverse=True)
    for m in picks:
        value = rnd.choice([b"0", b"-1", b"1", b"2147483647", b"-2147483648", b"4294967296",
                            b"99999999999999999999", b"1e38", b"0.0000001",
                            str(int(float(m.group()) * rnd.choice([2, 10, -1]) + rnd.randint(-3, 3))).encode()])
        data = data[:m.start()] + value + data[m.end():]
    return data


# Drawing operators with extreme operands, for the start of a content stream.
HOSTILE = [b"1e38 0 0 1e38 0 0 cm ", b"0 0 0 0 0 0 cm ", b"-1e30 1e30 1e30 -1e30 re f ",
           b"BT /F1 1e30 Tf 1e30 1e30 Td (x) Tj ET ", b"BT /F1 0 Tf 0 0 0 0 0 0 Tm (x) Tj ET ",
           b"q " * 5000, b"Q " * 5000, b"1 w [0 0] 0 d 0 0 m 1e20 1e20 l S ",
           b"/Im1 Do /Im1 Do ", b"BI /W 100000 /H 100000 /CS /RGB /BPC 8 ID \x00 EI ",
           b"0 0 m " + b"1 1 2 2 3 3 c " * 20000 + b"f "]


def hostile_operators(data, rnd):
    starts = [m.end() for m in re.finditer(rb"stream\r?\n", data)]
    if not starts:
        return change_numbers(data, rnd)
    at = rnd.choice(starts)
    return data[:at] + rnd.choice(HOSTILE) + data[at:]


MUTATIONS = {"flip": flip_bytes, "truncate": truncate, "duplicate": duplicate_chunk, "numbers": change_numbers,
             "operators": hostile_operators}


def run_one(exe, pdf, fmt, out, timeout, env):
    """(outcome, status, stderr bytes); outcome is handled, crash or hang."""
    proc = subprocess.Popen([str(exe), "--quiet", "--redo", "--to", fmt, "--out", str(out), str(pdf)],
                            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, env=env, start_new_session=True)
    try:
        _, err = proc.communicate(timeout=timeout)
    except subprocess.TimeoutExpired:
        os.killpg(proc.pid, signal.SIGKILL)  # the converter and any worker it started
        _, err = proc.communicate()
        return "hang", None, err
    if proc.returncode < 0 or proc.returncode not in (0, 1) or REPORT.search(err):
        return "crash", proc.returncode, err
    return "handled", proc.returncode, err


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--build", default=str(REPO / "build-asan"), help="sanitizer build folder")
    ap.add_argument("--corpus", default=str(DEFAULT_CORPUS))
    ap.add_argument("--cases", type=int, default=200)
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--formats", default="txt,docx")
    ap.add_argument("--timeout", type=float, default=60, help="seconds per conversion")
    ap.add_argument("--max-bytes", type=int, default=150_000, help="largest corpus file used")
    ap.add_argument("--out", default="mutation-run", help="folder for kept inputs and the summary")
    ap.add_argument("--no-expand", action="store_true", help="mutate only the files as they are")
    args = ap.parse_args()

    exe = Path(args.build) / "dist" / "dokumo-convert"
    if not exe.exists():
        sys.exit(f"no {exe}; build it with DOKUMO_SANITIZE=ON")
    sources = small_pdfs(Path(args.corpus), args.max_bytes)
    if not sources:
        sys.exit("no corpus PDF to mutate")
    formats = args.formats.split(",")
    out = Path(args.out)
    kept = out / "kept"
    kept.mkdir(parents=True, exist_ok=True)
    scratch = Path(tempfile.mkdtemp(prefix="dokumo-mutation-"))
    env = dict(os.environ,
               DOKUMO_LOG_DIR=str(scratch / "log"),
               ASAN_OPTIONS=f"detect_leaks=1:exitcode={SANITIZER_EXIT}",
               LSAN_OPTIONS=f"suppressions={REPO / 'tests' / 'lsan.supp'}:exitcode={SANITIZER_EXIT}",
               UBSAN_OPTIONS=f"print_stacktrace=1:halt_on_error=1:exitcode={SANITIZER_EXIT}")

    if not args.no_expand:
        sources += expanded_copies(sources, scratch)

    rnd = random.Random(args.seed)
    counts = {"handled": 0, "crash": 0, "hang": 0}
    started = time.monotonic()
    log = (out / "cases.tsv").open("w")
    log.write("case\tsource\tmutation\tformat\toutcome\tstatus\n")
    try:
        for case in range(args.cases):
            source = rnd.choice(sources)
            kind = rnd.choice(sorted(MUTATIONS))
            data = MUTATIONS[kind](source.read_bytes(), rnd)
            pdf = scratch / f"case{case}.pdf"
            pdf.write_bytes(data)
            worst = "handled"
            for fmt in formats:
                target = scratch / "out"
                outcome, status, err = run_one(exe, pdf, fmt, target, args.timeout, env)
                shutil.rmtree(target, ignore_errors=True)
                counts[outcome] += 1
                log.write(f"{case}\t{source.name}\t{kind}\t{fmt}\t{outcome}\t{status}\n")
                if outcome != "handled":
                    worst = outcome
                    stem = f"{outcome}-{case}-{kind}-{source.stem}"
                    (kept / f"{stem}.{fmt}.stderr").write_bytes(err)
                    if not (kept / f"{stem}.pdf").exists():
                        shutil.copy(pdf, kept / f"{stem}.pdf")
            pdf.unlink()
            log.flush()
            if (case + 1) % 50 == 0 or worst != "handled":
                print(f"case {case + 1}/{args.cases}: {counts} ({time.monotonic() - started:.0f} s)", flush=True)
    finally:
        log.close()
        shutil.rmtree(scratch, ignore_errors=True)

    elapsed = time.monotonic() - started
    runs = sum(counts.values())
    summary = (f"cases {args.cases} (seed {args.seed}), conversions {runs} ({','.join(formats)}): "
               f"handled {counts['handled']}, crashes {counts['crash']}, hangs {counts['hang']}; "
               f"{elapsed:.0f} s; sources {len(sources)}\n")
    (out / "summary.txt").write_text(summary)
    print(summary, end="")
    return 1 if counts["crash"] or counts["hang"] else 0


if __name__ == "__main__":
    sys.exit(main())
