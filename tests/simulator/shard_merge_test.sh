#!/usr/bin/env bash
# Sharded runs merged: the report files of 1, 2 and 5 shards are those of one run of all players
# (a sweep and a limit included), but for the machine-time line; a missing, repeated, foreign or
# unfinished shard is refused with exit code 2, naming it.
set -euo pipefail
brickyard=$(realpath "$1")
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
cd "$root"
args=(--players 5 --minutes 1 --seed 7 --sweep AdInter=true,false --limit 'time_in_ads<0.5' --threads 2)
"$brickyard" simulate "${args[@]}" --out single > /dev/null 2> single.err

same_as_single() {
  local dir=$1
  for f in report.html sessions.csv events.csv sweep.csv timeline-1.png timeline-2.png; do
    cmp -s "single/$f" "$dir/$f" || { echo "$dir/$f differs from the single run's"; exit 1; }
  done
  if ! diff <(grep -v 's of machine time' single/report.txt) <(grep -v 's of machine time' "$dir/report.txt"); then
    echo "$dir/report.txt differs from the single run's"
    exit 1
  fi
}

for n in 1 2 5; do
  for ((i = 0; i < n; i++)); do
    "$brickyard" simulate "${args[@]}" --shard "$i/$n" --out "parts$n" > /dev/null 2>> shard.err
  done
  "$brickyard" simulate-merge "parts$n" --out "merged$n" > /dev/null
  same_as_single "merged$n"
done

refused() {
  local expected=$1
  shift
  local code=0
  "$brickyard" simulate-merge "$@" --out refused > /dev/null 2> refused.err || code=$?
  if [ "$code" -ne 2 ] || ! grep -qF -- "$expected" refused.err; then
    echo "simulate-merge $* gave exit $code and said:"; cat refused.err
    echo "expected exit 2 and: $expected"
    exit 1
  fi
}

mkdir missing && cp parts5/partial-[0124]-of-5.jsonl missing/
refused "shard(s) 3 of 5 missing" missing
refused "shard 1 again" parts2 parts2/partial-1-of-2.jsonl
"$brickyard" simulate "${args[@]/7/8}" --shard 1/2 --out other > /dev/null 2>> shard.err
refused "(seed 8 against 7)" parts2/partial-0-of-2.jsonl other/partial-1-of-2.jsonl
mkdir cut && cp parts2/partial-0-of-2.jsonl cut/ && head -n -1 parts2/partial-1-of-2.jsonl > cut/partial-1-of-2.jsonl
refused "incomplete (no end line)" cut

# A task of a Slurm array plays the shard its position in the array names.
SLURM_ARRAY_TASK_ID=11 SLURM_ARRAY_TASK_MIN=10 SLURM_ARRAY_TASK_COUNT=2 \
  "$brickyard" simulate "${args[@]}" --out slurm > /dev/null 2>> shard.err
# (The end line holds the shard's machine time.)
[ "$(head -n -1 slurm/partial-1-of-2.jsonl)" = "$(head -n -1 parts2/partial-1-of-2.jsonl)" ] || \
  { echo "the Slurm task's shard differs from --shard 1/2"; exit 1; }

# --events none writes no events.csv; the other report files stay the same.
"$brickyard" simulate "${args[@]}" --events none --out quiet > /dev/null 2>> shard.err
[ ! -e quiet/events.csv ] || { echo "--events none wrote events.csv"; exit 1; }
cmp -s single/sessions.csv quiet/sessions.csv || { echo "--events none changed sessions.csv"; exit 1; }
echo "shard and merge: 1, 2 and 5 shards equal one run; refusals named"
