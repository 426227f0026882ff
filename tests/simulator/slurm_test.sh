#!/usr/bin/env bash
# The simulator on a one-node Slurm cluster started for the test: a 4-task array job and its
# dependent merge write the report a single run writes (but for the machine-time line). Every
# daemon the test started is stopped. Skipped (77) without Slurm and munge or without root.
set -euo pipefail
brickyard=$(realpath "$1")
tools=$(realpath "$2")
root=$(mktemp -d)
chmod 755 "$root"   # munged runs as its own user
cleanup() {
  "$tools/slurm/local-cluster" stop "$root/cluster" > /dev/null 2>&1 || true
  rm -rf "$root"
}
trap cleanup EXIT
cd "$root"
code=0
started=$("$tools/slurm/local-cluster" start "$root/cluster" 2> cluster.err) || code=$?
[ "$code" -eq 77 ] && { cat cluster.err; exit 77; }
[ "$code" -eq 0 ] || { cat cluster.err; tail -n 20 "$root"/cluster/log/*.log; exit 1; }
eval "$started"

args=(--players 6 --minutes 1 --seed 11 --sweep AdInter=true,false --limit 'time_in_ads<0.5' --threads 2)
"$brickyard" simulate "${args[@]}" --out single > /dev/null 2> single.err
"$tools/slurm/submit" --wait --brickyard "$brickyard" 4 cluster-run "${args[@]}"
[ "$(ls cluster-run/parts)" = "$(printf 'partial-%d-of-4.jsonl\n' 0 1 2 3)" ] || { ls cluster-run/parts; exit 1; }
for f in report.html sessions.csv events.csv sweep.csv timeline-1.png timeline-2.png; do
  cmp -s "single/$f" "cluster-run/$f" || { echo "cluster-run/$f differs from the single run's"; exit 1; }
done
diff <(grep -v 's of machine time' single/report.txt) <(grep -v 's of machine time' cluster-run/report.txt)
echo "Slurm: 4 shard tasks and the merge wrote the single run's report"
