#!/usr/bin/env bash
# The replay viewer on an Xvfb display of its own, its keys typed by xdotool: a script shown to
# its end passes as it does headless; Space pauses at a frame and the replay stays there, each
# Right steps one frame, Escape stops it, and the stop names the frame it stopped at.
#   replay_viewer.sh BRICKYARD SCRIPT
# Exit 77 (skipped) when no X server or no xdotool can be had.
set -uo pipefail
brickyard=$1
script=$2
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=../render/xvfb_display.sh
. "$here/../render/xvfb_display.sh"
command -v xdotool >/dev/null || skip "xdotool is not installed (package xdotool)"
work=$(mktemp -d)
start_xvfb "$work"
ok=true
viewer() {
    DISPLAY=$display LIBGL_ALWAYS_SOFTWARE=1 SDL_AUDIODRIVER=dummy "$brickyard" play --replay "$script" --quiet "$@"
}

# To its end: the script's verdict.
viewer >"$work/whole.out" 2>"$work/whole.err"
code=$?
if [ $code -eq 0 ] && grep -qx "replay passed" "$work/whole.out"; then
    echo "ok   the whole replay passes"
else
    echo "FAIL the whole replay exited with $code: $(cat "$work/whole.out" "$work/whole.err")"
    ok=false
fi

# Paused, stepped three frames, stopped.
viewer >"$work/keys.out" 2>"$work/keys.err" &
game=$!
window=
for _ in $(seq 200); do
    window=$(DISPLAY=$display xdotool search --name '^Brickyard replay$' 2>/dev/null | head -n 1)
    [ -n "$window" ] && break
    sleep 0.1
done
[ -n "$window" ] || { echo "FAIL the viewer's window never opened: $(cat "$work/keys.err")"; kill "$game"; exit 1; }
x() { DISPLAY=$display xdotool "$@"; }
x windowfocus "$window"
sleep 1
x key space
sleep 1.5
for _ in 1 2 3; do
    x key Right
    sleep 0.4
done
sleep 1
x key Escape
wait "$game"
code=$?
paused=$(sed -n 's/^brickyard: replay paused at frame \([0-9]*\)$/\1/p' "$work/keys.err")
stopped=$(sed -n 's/^brickyard: replay stopped at frame \([0-9]*\) .*/\1/p' "$work/keys.err")
if [ -n "$paused" ] && [ "$stopped" = $((paused + 3)) ]; then
    echo "ok   paused at frame $paused, three steps, stopped at frame $stopped"
else
    echo "FAIL paused at '${paused}', stopped at '${stopped}' (three steps after the pause expected):"
    cat "$work/keys.err"
    ok=false
fi
if [ $code -eq 1 ] && grep -qx "replay stopped" "$work/keys.out"; then
    echo "ok   a stopped replay exits with 1 and says so"
else
    echo "FAIL the stopped replay exited with $code: $(cat "$work/keys.out")"
    ok=false
fi
$ok
