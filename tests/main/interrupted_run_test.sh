#!/usr/bin/env bash
# Ctrl-C during a headless run: the run stops, says so, exits 130, and the temporary data
# directory it made is gone.
set -euo pipefail
brickyard=$1
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
mkdir "$root/tmp" "$root/home"
printf 'wait 600\n' > "$root/long.script"
TMPDIR="$root/tmp" XDG_DATA_HOME="$root/home" "$brickyard" headless --script "$root/long.script" 2> "$root/err" &
pid=$!
# The run's data directory appears once the game is built; then interrupt it.
# A loaded machine (the sanitizer builds of the whole suite at once) may take many seconds.
for _ in $(seq 450); do
  [ -n "$(ls -A "$root/tmp")" ] && break
  sleep 0.1
done
[ -n "$(ls -A "$root/tmp")" ] || { echo "the run made no temporary data directory"; exit 1; }
kill -INT "$pid"
code=0
wait "$pid" || code=$?
[ "$code" -eq 130 ] || { echo "exit code $code, expected 130"; cat "$root/err"; exit 1; }
grep -q "brickyard: interrupted" "$root/err" || { echo "no 'interrupted' line"; exit 1; }
[ -z "$(ls -A "$root/tmp")" ] || { echo "left behind: $(ls "$root/tmp")"; exit 1; }
[ -z "$(ls -A "$root/home")" ] || { echo "the player's data home was written"; exit 1; }
