#!/bin/bash
# A Slurm array job: task K of N converts every N-th file of the sorted
# input list, starting at K. The array must count from 0 in steps of 1.
#
#   sbatch --array=0-3 docs/scale-out/slurm-array.sh LIST OUTDIR [OPTIONS...]
#
# LIST holds one PDF path (or folder) a line, OUTDIR is on storage every node
# sees; OPTIONS go to dokumo-convert as they are (e.g. --to txt).
#SBATCH --job-name=dokumo-convert
#SBATCH --cpus-per-task=2
#SBATCH --output=dokumo-convert-%A_%a.log
set -euo pipefail
list=${1:?usage: slurm-array.sh LIST OUTDIR [OPTIONS...]}
out=${2:?usage: slurm-array.sh LIST OUTDIR [OPTIONS...]}
shift 2
converter=${DOKUMO_CONVERT:-dokumo-convert}
# One report per task: appends from many machines are only safe on a local
# file system, not on NFS. `cat OUTDIR/report-*.jsonl` merges them.
exec "$converter" --quiet --inputs "$list" --out "$out" \
  --jobs "${SLURM_CPUS_PER_TASK:-1}" \
  --shard "$SLURM_ARRAY_TASK_ID/$SLURM_ARRAY_TASK_COUNT" \
  --report "$out/report-$SLURM_ARRAY_TASK_ID.jsonl" "$@"
