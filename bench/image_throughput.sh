#!/usr/bin/env bash
# Image output against MuPDF's own renderer, same file, same run: every page
# of the corpus's longest document as a 150 dpi PNG, by
# `dokumo-convert --to img --image-type png` and by `mutool draw -r 150`.
# hyperfine prints both and the ratio.
#
# Usage: bench/image_throughput.sh DIST    (a program folder built without sanitizers)
set -euo pipefail
dist=$(cd "${1:?usage: $0 DIST}" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
pdf="$here/../../shared/corpus/manypages-book-free-culture.pdf"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
hyperfine --warmup 1 --runs 3 \
  --prepare "rm -rf '$scratch/ours' '$scratch/mutool'; mkdir -p '$scratch/mutool'" \
  -n dokumo-convert "'$dist/dokumo-convert' --quiet --to img --image-type png --out '$scratch/ours' '$pdf'" \
  -n 'mutool draw' "mutool draw -q -r 150 -o '$scratch/mutool/page%d.png' '$pdf'"
