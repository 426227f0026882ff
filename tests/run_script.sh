#!/usr/bin/env bash
# Runs one headless script against a data folder of its own, removed afterwards.
set -euo pipefail
brickyard=$1
script=$2
data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT
"$brickyard" headless --script "$script" --data-dir "$data"
