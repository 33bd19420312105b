#!/usr/bin/python3
"""engine_throughput - PDF->DOCX pages per second of the engine, as a ratio to
`mutool draw -F stext` (MuPDF's own text extraction, a lower bound for our
reading cost) on the same file in the same run.

Usage: bench/engine_throughput.py BUILD_DIR [--pdf FILE] [--repeat N] [--to docx|txt]

BUILD_DIR is a build folder (Release, no sanitizers) with the targets
vhBusDocs, Ottrel and engine-convert built. Without --pdf the corpus's
longest document (most pages in MANIFEST.tsv) is used.
"""

import argparse
import csv
import os
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
CORPUS = os.path.normpath(os.path.join(HERE, "..", "..", "shared", "corpus"))


def longest_document():
    best, pages = None, -1
    with open(os.path.join(CORPUS, "MANIFEST.tsv"), newline="") as f:
        for row in csv.DictReader(f, delimiter="\t"):
            if row["category"] in ("encrypted", "bad-input") or not row["pages"].isdigit():
                continue
            if int(row["pages"]) > pages:
                best, pages = row["file"], int(row["pages"])
    return os.path.join(CORPUS, best), pages


def timed(cmd):
    t0 = time.monotonic()
    rc = subprocess.run(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode
    return time.monotonic() - t0, rc


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("build")
    ap.add_argument("--pdf")
    ap.add_argument("--repeat", type=int, default=3)
    ap.add_argument("--to", default="docx", choices=["docx", "txt"])
    args = ap.parse_args()

    pdf, pages = (args.pdf, None) if args.pdf else longest_document()
    if pages is None:
        out = subprocess.run(["pdfinfo", pdf], capture_output=True, text=True).stdout
        pages = int(next(l.split()[-1] for l in out.splitlines() if l.startswith("Pages:")))
    converter = os.path.join(args.build, "tools", "engine-convert")
    engine = os.path.join(args.build, "dist", "libvhBusDocs.so")
    with tempfile.TemporaryDirectory() as tmp:
        out = os.path.join(tmp, "out." + args.to)
        ours = [converter, "--engine", engine, "--to", args.to, pdf, out]
        ref = ["mutool", "draw", "-q", "-F", "stext", "-o", os.path.join(tmp, "out.stext"), pdf]
        timed(ours), timed(ref)  # warm-up: file cache, font cache
        ours_s, ref_s = [], []
        for _ in range(args.repeat):
            s, rc = timed(ours)
            if rc != 0 or not os.path.exists(out):
                sys.exit("engine-convert failed (exit %d)" % rc)
            ours_s.append(s)
            os.remove(out)
            s, rc = timed(ref)
            if rc != 0:
                sys.exit("mutool failed (exit %d)" % rc)
            ref_s.append(s)
    ours_med, ref_med = statistics.median(ours_s), statistics.median(ref_s)
    print("file\t%s (%d pages)" % (os.path.basename(pdf), pages))
    print("engine PDF->%s\t%.2f s median\t%.1f pages/s" % (args.to.upper(), ours_med, pages / ours_med))
    print("mutool stext\t%.2f s median\t%.1f pages/s" % (ref_med, pages / ref_med))
    print("ratio (engine / mutool pages per second)\t%.3f" % (ref_med / ours_med))


if __name__ == "__main__":
    main()
