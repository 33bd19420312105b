#!/bin/bash
# GNU parallel: N shards at once on this machine, or spread over hosts that
# see the same paths (add e.g. -S host1,host2 --workdir .).
#   docs/scale-out/parallel.sh LIST OUTDIR [SHARDS]
set -euo pipefail
list=${1:?usage: parallel.sh LIST OUTDIR [SHARDS]}
out=${2:?usage: parallel.sh LIST OUTDIR [SHARDS]}
shards=${3:-4}
seq 0 $((shards - 1)) | parallel --jobs "$shards" --halt never \
  dokumo-convert --quiet --inputs "$list" --out "$out" --shard "{}/$shards" --report "$out/report.jsonl"
