#!/usr/bin/env bash
# A committed window recording replays headless with every expectation holding; replayed on a
# game whose dig pauses three times as long between hits (the test seam
# BRICKYARD_TEST_DIG_INTERVAL_SCALE), it fails at the first world-edits checkpoint after the dig
# began, and the failure line names that frame.
#   replay_seam_test.sh BRICKYARD RECORDING
set -uo pipefail
brickyard=$1
recording=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
ok=true
fail() {
    echo "FAIL $*"
    ok=false
}
"$brickyard" headless --script "$recording" --quiet 2>"$work/plain.err" || fail "the recording does not replay: $(cat "$work/plain.err")"

# The checkpoint where the slower dig parts from the recording: the first `expect world-edits`
# after the frame that pressed the left button, and the frames run by then.
read -r line frames < <(awk '/^frame / { n++; if ($0 ~ / \+m0( |$)/) dig = 1 }
                             dig && /^expect world-edits/ { print NR, n; exit }' "$recording")
[ -n "${line:-}" ] || fail "the recording holds no world edit after a dig"

BRICKYARD_TEST_DIG_INTERVAL_SCALE=3 "$brickyard" headless --script "$recording" --quiet 2>"$work/seam.err"
code=$?
[ "$code" = 1 ] || fail "with the seam switched the replay exited with $code, not 1"
grep -q "$(basename "$recording"):$line: expected the world's edits to hash to .*(after frame $frames)\$" "$work/seam.err" ||
    fail "expected the failure at line $line after frame $frames, seen: $(cat "$work/seam.err")"
if $ok; then echo "ok   the slower dig diverges at line $line, after frame $frames"; else exit 1; fi
