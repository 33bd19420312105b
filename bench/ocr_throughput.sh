#!/usr/bin/env bash
# Text recognition against the recogniser's own command line, same pictures,
# same run: pages of a born-digital corpus manual drawn at 300 dpi in grey,
# read by `dokumo-convert --to txt` from an image-only PDF of them and by
# `tesseract PAGE.png` one picture after the other. One thread each (the
# program spreads pages over worker processes, not threads). Prints pages per
# second per core of both and their ratio.
#
# Usage: bench/ocr_throughput.sh DIST    (a program folder built without sanitizers)
set -euo pipefail
dist=$(cd "${1:?usage: $0 DIST}" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
pdf="$here/../../shared/corpus/prose-texinfo-manual-r-admin.pdf"
first=6 last=11
pages=$((last - first + 1))
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export OMP_THREAD_LIMIT=1

mkdir -p "$scratch/png"
for p in $(seq $first $last); do
  mutool draw -q -r 300 -c gray -o "$scratch/png/page$p.png" "$pdf" "$p" 2>/dev/null
done
img2pdf --imgsize 300dpix300dpi -o "$scratch/scan.pdf" "$scratch"/png/page*.png

hyperfine --warmup 1 --runs 3 --export-json "$scratch/times.json" \
  --prepare "rm -rf '$scratch/ours' '$scratch/cli'; mkdir -p '$scratch/cli'" \
  -n dokumo-convert "'$dist/dokumo-convert' --quiet --to txt --ocr-lang eng --out '$scratch/ours' '$scratch/scan.pdf'" \
  -n tesseract "for f in '$scratch'/png/*.png; do tesseract \"\$f\" '$scratch/cli/'\$(basename \"\$f\" .png) -l eng --dpi 300 >/dev/null 2>&1; done"

/usr/bin/python3 - "$scratch/times.json" "$pages" <<'PY'
import json, sys
results = {r["command"]: r["mean"] for r in json.load(open(sys.argv[1]))["results"]}
pages = int(sys.argv[2])
for name, seconds in results.items():
    print(f"{name}: {pages / seconds:.3f} pages/s per core ({seconds:.2f} s for {pages} pages)")
ratio = results["dokumo-convert"] / results["tesseract"]
print(f"dokumo-convert takes {ratio:.2f}x the time of tesseract (goal: at most 1.1x)")
PY
