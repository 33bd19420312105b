#!/usr/bin/env bash
# A single-node Slurm cluster on this machine (munged, slurmctld and slurmd
# on localhost, all in a scratch folder, started and stopped here) runs the
# corpus as a 4-task array job through docs/scale-out/slurm-array.sh; the
# results are compared with a local run (same files, same statuses) and the
# array's wall time is set against `dokumo-convert --jobs 2`.
#
# Usage: bench/slurm/run-array-bench.sh DIST     (root; slurmctld, slurmd,
#        slurm-client and munge installed: see scripts/setup --bench)
# DIST: a program folder with dokumo-convert built without sanitizers
# (e.g. build-deb/dist). Ports 16817/16818 must be free.
set -euo pipefail

dist=$(cd "${1:?usage: run-array-bench.sh DIST}" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
source_dir=$(cd "$here/../.." && pwd)
corpus=${DOKUMO_CORPUS:-$source_dir/../shared/corpus}
tasks=4
[ "$(id -u)" -eq 0 ] || { echo "run-array-bench: needs root (munged and slurmd)" >&2; exit 2; }
for tool in munged mungekey slurmctld slurmd sbatch squeue sacct scontrol; do
  command -v "$tool" >/dev/null || { echo "run-array-bench: $tool missing (scripts/setup --bench)" >&2; exit 2; }
done

work=$(mktemp -d /tmp/dokumo-slurm.XXXXXX)
chmod 755 "$work"
pids=()
stop_cluster() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
}
trap 'stop_cluster; rm -rf "$work"' EXIT

# munge: a key and a socket of our own.
mkdir -p "$work/munge"
chmod 711 "$work/munge"
mungekey --create --keyfile="$work/munge/munge.key" >/dev/null
munged --force --foreground --key-file="$work/munge/munge.key" --socket="$work/munge/socket" \
  --pid-file="$work/munge/pid" --seed-file="$work/munge/seed" --log-file="$work/munge/log" 2>"$work/munge/stderr" &
pids+=($!)

# slurm: controller and node on localhost, no cgroups, CPUs handed out one by one.
mkdir -p "$work/state" "$work/spool"
node=dokumo-bench
cpus=$(nproc)
cat >"$work/slurm.conf" <<CONF
ClusterName=dokumo-bench
SlurmctldHost=$(hostname -s)(127.0.0.1)
SlurmctldPort=16817
SlurmdPort=16818
SlurmUser=root
SlurmdUser=root
AuthType=auth/munge
CredType=cred/munge
AuthInfo=socket=$work/munge/socket
StateSaveLocation=$work/state
SlurmdSpoolDir=$work/spool/%n
SlurmctldPidFile=$work/slurmctld.pid
SlurmdPidFile=$work/slurmd.pid
SlurmctldLogFile=$work/slurmctld.log
SlurmdLogFile=$work/slurmd.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
JobCompType=jobcomp/none
MpiDefault=none
SchedulerType=sched/backfill
SelectType=select/cons_tres
SelectTypeParameters=CR_CPU
ReturnToService=2
NodeName=$node NodeHostname=$(hostname -s) NodeAddr=127.0.0.1 CPUs=$cpus State=UNKNOWN
PartitionName=bench Nodes=$node Default=YES MaxTime=INFINITE State=UP
CONF
export SLURM_CONF=$work/slurm.conf
slurmctld -D -i -f "$SLURM_CONF" >"$work/slurmctld.out" 2>&1 &
pids+=($!)
slurmd -D -N "$node" -f "$SLURM_CONF" >"$work/slurmd.out" 2>&1 &
pids+=($!)
for _ in $(seq 60); do
  sinfo -h -o %T 2>/dev/null | grep -qE '^idle' && break
  sleep 1
done
sinfo -h -o %T | grep -qE '^idle' || { echo "the node did not come up:" >&2; tail -20 "$work"/slurm*.log >&2; exit 1; }

# The corpus as the array's input list; every path is absolute.
find "$corpus" -maxdepth 1 -name '*.pdf' | sort >"$work/list.txt"
files=$(wc -l <"$work/list.txt")
env_vars=(HOME="$work/home" XDG_CONFIG_HOME="$work/home/config" DOKUMO_LOG_DIR="$work/home/log")
mkdir -p "$work/home"

# The reference: one local run with two workers.
t0=$(date +%s.%N)
env "${env_vars[@]}" "$dist/dokumo-convert" --quiet --jobs 2 --inputs "$work/list.txt" --out "$work/local" \
  --report "$work/local.jsonl" || true
t1=$(date +%s.%N)
local_seconds=$(python3 -c "print($t1 - $t0)")

# The array: $tasks tasks of one CPU each, as the recipe writes it.
mkdir -p "$work/array"
t0=$(date +%s.%N)
job=$(env "${env_vars[@]}" DOKUMO_CONVERT="$dist/dokumo-convert" \
  sbatch --parsable --array=0-$((tasks - 1)) --cpus-per-task=1 --output="$work/task-%a.log" \
  --export=ALL "$source_dir/docs/scale-out/slurm-array.sh" "$work/list.txt" "$work/array")
while squeue -h -j "$job" 2>/dev/null | grep -q .; do sleep 0.5; done
t1=$(date +%s.%N)
array_seconds=$(python3 -c "print($t1 - $t0)")

# Same files, same statuses, same result names.
summary() {  # source, status, result name per line, sorted
  python3 -c '
import json, os, sys
rows = []
for path in sys.argv[1:]:
    for line in open(path):
        r = json.loads(line)
        rows.append("%s\t%s\t%s" % (r["source"], r["status"], os.path.basename(r["target"] or "-")))
print("\n".join(sorted(rows)))' "$@"
}
summary "$work/local.jsonl" >"$work/local.txt"
summary "$work"/array/report-*.jsonl >"$work/array.txt"
same=yes
diff -u "$work/local.txt" "$work/array.txt" >"$work/diff.txt" || same=no
lines=$(wc -l <"$work/array.txt")

echo "corpus: $files files; array job $job: $tasks tasks of 1 CPU on $cpus CPUs"
echo "local dokumo-convert --jobs 2: $(printf %.1f "$local_seconds") s"
echo "Slurm array ($tasks shards):    $(printf %.1f "$array_seconds") s ($(python3 -c "print('%.2f' % ($local_seconds / $array_seconds))")x the local speed)"
echo "report lines: local $(wc -l <"$work/local.txt"), array $lines; same files and statuses: $same"
# How even the shards were: the files' own seconds per task.
python3 -c '
import json, sys
parts = []
for path in sys.argv[1:]:
    parts.append("%s %.1f s" % (path.rsplit("/", 1)[1], sum(json.loads(l)["seconds"] for l in open(path))))
print("work per task: " + ", ".join(parts))' "$work"/array/report-*.jsonl
[ "$same" = yes ] || { cat "$work/diff.txt"; exit 1; }
