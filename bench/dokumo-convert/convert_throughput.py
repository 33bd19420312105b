#!/usr/bin/python3
"""convert_throughput - pages per second of `dokumo-convert --jobs 1` and
`--jobs 2` (PDF -> DOCX) over the corpus, as ratios to LibreOffice's own PDF
import writing DOCX on the same files in the same run.

Usage: bench/dokumo-convert/convert_throughput.py DIST [--repeat N] [--limit PAGES]

DIST is a program folder with dokumo-convert (an installed dist/ or a build
folder's dist/, built without sanitizers). The files are the corpus PDFs that
open without a password and are not broken on purpose; --limit drops files
with more pages than that. LibreOffice converts them one file per start; a
file it needs more than --office-timeout seconds for (some vector-heavy PDFs
take it many minutes) leaves the comparison, and both dokumo-convert runs
then convert exactly the files LibreOffice finished.
"""

import argparse
import csv
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
CORPUS = os.path.normpath(os.path.join(HERE, "..", "..", "..", "shared", "corpus"))


def corpus_files(limit):
    files = []
    with open(os.path.join(CORPUS, "MANIFEST.tsv"), newline="") as f:
        for row in csv.DictReader(f, delimiter="\t"):
            if row["category"] == "bad-input" or not row["pages"].isdigit():
                continue
            if row["file"].startswith("encrypted-user-password"):
                continue
            pages = int(row["pages"])
            if limit and pages > limit:
                continue
            files.append((os.path.join(CORPUS, row["file"]), pages))
    return files


def timed(cmd, env=None):
    t0 = time.monotonic()
    proc = subprocess.run(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, env=env)
    return time.monotonic() - t0, proc.returncode, proc.stderr.decode(errors="replace")


def count(folder, ext):
    return len([n for n in os.listdir(folder) if n.endswith(ext)]) if os.path.isdir(folder) else 0


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("dist")
    ap.add_argument("--repeat", type=int, default=1)
    ap.add_argument("--limit", type=int, default=0)
    ap.add_argument("--office-timeout", type=float, default=60.0,
                    help="seconds LibreOffice may take on one file; slower files leave the comparison")
    args = ap.parse_args()

    converter = os.path.join(os.path.abspath(args.dist), "dokumo-convert")
    if not os.access(converter, os.X_OK):
        sys.exit("no dokumo-convert in %s" % args.dist)
    files = corpus_files(args.limit)

    with tempfile.TemporaryDirectory() as tmp:
        env = dict(os.environ, HOME=tmp, XDG_CONFIG_HOME=os.path.join(tmp, "config"),
                   XDG_DATA_HOME=os.path.join(tmp, "data"), DOKUMO_LOG_DIR=os.path.join(tmp, "log"))
        office = ["soffice", "-env:UserInstallation=file://" + os.path.join(tmp, "lo-profile"), "--headless",
                  "--infilter=writer_pdf_import", "--convert-to", "docx:MS Word 2007 XML", "--outdir"]
        # The reference: LibreOffice's PDF import, one file per start (its
        # start-up is part of its time, as dokumo-convert's is of ours).
        # One start up front so its first-start set-up is not timed.
        subprocess.run(office + [os.path.join(tmp, "warm"), files[0][0]], stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, env=env)
        kept, office_seconds, dropped = [], 0.0, []
        for pdf, pages in files:
            out = os.path.join(tmp, "lo")
            t0 = time.monotonic()
            # Its own session, so that a timeout ends the launcher and the office process it starts.
            proc = subprocess.Popen(office + [out, pdf], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                    env=env, start_new_session=True)
            try:
                proc.wait(timeout=args.office_timeout)
            except subprocess.TimeoutExpired:
                os.killpg(proc.pid, signal.SIGKILL)
                proc.wait()
                dropped.append(os.path.basename(pdf))
                continue
            seconds = time.monotonic() - t0
            name = os.path.splitext(os.path.basename(pdf))[0] + ".docx"
            if not os.path.isfile(os.path.join(out, name)):
                dropped.append(os.path.basename(pdf))
                continue
            kept.append((pdf, pages))
            office_seconds += seconds
        pdfs = [f for f, _ in kept]
        pages = sum(p for _, p in kept)
        print("%d files, %d pages compared; left out (LibreOffice over %.0f s or failed): %s"
              % (len(kept), pages, args.office_timeout, ", ".join(dropped) or "none"))
        results = {"LibreOffice PDF import": office_seconds}
        for jobs in (1, 2):
            name = "dokumo-convert --jobs %d" % jobs
            times = []
            for r in range(args.repeat):
                out = os.path.join(tmp, "ours-%d-%d" % (jobs, r))
                seconds, rc, err = timed([converter, "--quiet", "--jobs", str(jobs), "--out", out] + pdfs, env)
                print("%-26s run %d: %7.1f s, exit %d, %d/%d DOCX files"
                      % (name, r + 1, seconds, rc, count(out, ".docx"), len(pdfs)))
                shutil.rmtree(out, ignore_errors=True)
                times.append(seconds)
            results[name] = min(times)

    ref = pages / results["LibreOffice PDF import"]
    print()
    print("%-26s %10s %8s %15s" % ("", "seconds", "pages/s", "vs LibreOffice"))
    for name, seconds in results.items():
        rate = pages / seconds
        print("%-26s %10.1f %8.1f %14.2fx" % (name, seconds, rate, rate / ref))


if __name__ == "__main__":
    main()
