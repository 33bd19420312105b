#!/usr/bin/python3
"""jobs_scaling - how far `dokumo-convert --jobs 2` gets from `--jobs 1` on
the corpus (PDF -> DOCX), and what bounds it.

Usage: bench/dokumo-convert/jobs_scaling.py DIST [--reference DIST] [--repeat N]

DIST is a program folder with dokumo-convert built without sanitizers (e.g.
build-deb/dist after `make deb`, or an installed dist/). --reference runs a
second program folder (e.g. main's build) the same way in the same run, so
that before and after are measured on the same machine load. Run it on an
otherwise idle machine.

Besides the wall times and their ratio it prints, from the per-file times of
the --jobs 1 run (its --report), the best any scheduling of those files on
two workers could do (the longer of the longest file and half the sum), and
what handing them out biggest file first gives, in a simulation.
"""

import argparse
import csv
import heapq
import json
import os
import resource
import statistics
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
CORPUS = os.path.normpath(os.path.join(HERE, "..", "..", "..", "shared", "corpus"))


def corpus_files():
    files = []
    with open(os.path.join(CORPUS, "MANIFEST.tsv"), newline="") as f:
        for row in csv.DictReader(f, delimiter="\t"):
            if row["category"] == "bad-input" or row["file"].startswith("encrypted-user-password"):
                continue
            files.append(os.path.join(CORPUS, row["file"]))
    return sorted(files)


def simulate(times, order, workers=2):
    """Makespan of handing files out in `order` to the first free worker."""
    free = [0.0] * workers
    for f in order:
        start = heapq.heappop(free)
        heapq.heappush(free, start + times[f])
    return max(free)


def run(converter, jobs, files, tmp, env, tag):
    out = os.path.join(tmp, "out-%s-%d" % (tag, jobs))
    report = os.path.join(tmp, "report-%s-%d.jsonl" % (tag, jobs))
    supports_report = subprocess.run([converter, "--help"], capture_output=True, text=True,
                                     env=env).stdout.find("--report") >= 0
    cmd = [converter, "--quiet", "--jobs", str(jobs), "--out", out] + (["--report", report] if supports_report else [])
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    t0 = time.monotonic()
    proc = subprocess.run(cmd + files, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, env=env)
    seconds = time.monotonic() - t0
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    cpu = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
    docx = len([n for n in os.listdir(out) if n.endswith(".docx")]) if os.path.isdir(out) else 0
    per_file = {}
    if supports_report and os.path.exists(report):
        for line in open(report):
            r = json.loads(line)
            per_file[r["source"]] = r["seconds"]
        os.remove(report)
    shutil.rmtree(out, ignore_errors=True)
    return seconds, cpu, proc.returncode, docx, per_file


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("dist")
    ap.add_argument("--reference", help="a second program folder measured the same way (before)")
    ap.add_argument("--repeat", type=int, default=1)
    args = ap.parse_args()
    files = corpus_files()
    dists = [("new", args.dist)] + ([("reference", args.reference)] if args.reference else [])

    with tempfile.TemporaryDirectory() as tmp:
        env = dict(os.environ, HOME=tmp, XDG_CONFIG_HOME=os.path.join(tmp, "config"),
                   XDG_DATA_HOME=os.path.join(tmp, "data"), DOKUMO_LOG_DIR=os.path.join(tmp, "log"))
        print("%d corpus files (%s)" % (len(files), CORPUS))
        for tag, dist in dists:
            converter = os.path.join(os.path.abspath(dist), "dokumo-convert")
            if not os.access(converter, os.X_OK):
                sys.exit("no dokumo-convert in %s" % dist)
            walls = {1: [], 2: []}
            per_file = {}
            for r in range(args.repeat):
                for jobs in (1, 2):
                    seconds, cpu, rc, docx, times = run(converter, jobs, files, tmp, env, tag)
                    # CPU use below jobs x wall: the workers waited (for each
                    # other, or for the machine's other users).
                    print("%-9s --jobs %d run %d: %7.1f s, %5.1f CPU s (%3.0f%% of %d cores), exit %d, %d DOCX files"
                          % (tag, jobs, r + 1, seconds, cpu, 100 * cpu / (seconds * jobs), jobs, rc, docx))
                    walls[jobs].append(seconds)
                    if jobs == 1 and times:
                        per_file = times
            for name, pick in (("median", statistics.median), ("best", min)):
                print("%-9s --jobs 1 / --jobs 2 (%s of %d): %.1f s / %.1f s = %.2fx"
                      % (tag, name, args.repeat, pick(walls[1]), pick(walls[2]), pick(walls[1]) / pick(walls[2])))
            if per_file:
                times = [per_file.get(f, 0.0) for f in files]
                total = sum(times)
                longest = max(range(len(files)), key=lambda i: times[i])
                bound = max(times[longest], total / 2)
                sizes = [os.path.getsize(f) for f in files]
                by_size = sorted(range(len(files)), key=lambda i: -sizes[i])
                by_time = sorted(range(len(files)), key=lambda i: -times[i])
                print("%-9s files' own times (--jobs 1): sum %.1f s, longest %.1f s (%s)"
                      % (tag, total, times[longest], os.path.basename(files[longest])))
                print("%-9s two workers at best: %.1f s (%.2fx); simulated: list order %.1f s, biggest file first "
                      "%.1f s, longest first %.1f s"
                      % (tag, bound, total / bound, simulate(times, range(len(files))), simulate(times, by_size),
                         simulate(times, by_time)))


if __name__ == "__main__":
    main()
