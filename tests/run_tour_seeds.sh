#!/usr/bin/env bash
# `brickyard play` without a display runs the tour: it must pass for every seed, and again on
# the data folder its first run left behind.
set -euo pipefail
brickyard=$1
tour=$2
data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT
for seed in $(seq 1 12); do
    rm -rf "$data/$seed"
    for run in first second; do
        if ! "$brickyard" headless --script "$tour" --seed "$seed" --data-dir "$data/$seed" >/dev/null; then
            echo "the tour failed for seed $seed on its $run run" >&2
            exit 1
        fi
    done
done
