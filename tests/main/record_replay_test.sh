#!/usr/bin/env bash
# A session played in the window on an Xvfb display of its own, with xdotool's keys and mouse,
# recorded with `play --record`: "GamePlay" is opened, the player looks down, digs, places a
# brick, throws a grenade, walks, pauses and goes home to the main menu, and Ctrl-C closes the
# window. The recording must then replay headless with every expectation holding, twice with the
# same log, and that log must be the window's from the first line on.
# Exit 77 (skipped) only when no X server or no xdotool can be had.
#   record_replay_test.sh BRICKYARD INSTALLATION XVFB_DISPLAY_SH [KEEP_RECORDING_AS]
set -uo pipefail
brickyard=$1
installation=$2
# shellcheck source=../render/xvfb_display.sh
. "$3"
keep=${4:-}
command -v xdotool >/dev/null || skip "xdotool is not installed (package xdotool)"
work=$(mktemp -d)
start_xvfb "$work"

DISPLAY=$display LIBGL_ALWAYS_SOFTWARE=1 SDL_AUDIODRIVER=dummy \
    "$brickyard" play --data-dir "$work/data" --scene GamePlay --installation "$installation" \
    --record "$work/session.script" --log "$work/window.log" >"$work/play.log" 2>&1 &
game=$!
window=
for _ in $(seq 100); do
    window=$(DISPLAY=$display xdotool search --name '^Brickyard$' 2>/dev/null | head -n 1)
    [ -n "$window" ] && break
    sleep 0.1
done
if [ -z "$window" ]; then
    echo "the game's window never opened:"
    cat "$work/play.log"
    kill "$game" 2>/dev/null
    exit 1
fi
x() { DISPLAY=$display xdotool "$@"; }
x windowfocus "$window"
# Waits until the log has a line with $1 (at most 30 s).
wait_for() {
    for _ in $(seq 300); do
        grep -q -- "$1" "$work/window.log" 2>/dev/null && return 0
        sleep 0.1
    done
    echo "FAIL no line with '$1' in the window's log"
    cat "$work/play.log"
    kill "$game" 2>/dev/null
    exit 1
}
wait_for "Player entered the world"
sleep 1
x mousemove --window "$window" 640 360
sleep 0.3
x mousemove_relative -- 0 160   # look down at the ground
sleep 0.5
x mousedown 1                   # dig
sleep 2.5
x mouseup 1
sleep 0.3
x click 3                       # place the selected brick
sleep 0.3
x key g                         # a grenade
sleep 1.5
x keydown w
sleep 0.6
x keyup w
sleep 0.3
x key Escape                    # pause; the pause panel's Home is three down from Resume
for key in Down Down Down Return; do
    sleep 0.4
    x key "$key"
done
for _ in $(seq 100); do
    sed -n "/Player entered the world/,\$p" "$work/window.log" | grep -q "Loaded scene 'MainMenu'" && break
    sleep 0.1
done
sleep 0.5
kill -INT "$game"
wait "$game"
echo "the window exited with $?: $(tail -n 1 "$work/play.log")"

ok=true
fail() {
    echo "FAIL $*"
    ok=false
}
grep -q "^expect scene MainMenu" "$work/session.script" || fail "the recording does not end on the main menu"
grep -q "^expect world-edits" "$work/session.script" || fail "the recording pins no world edits"
grep -Eq "^frame [0-9.e-]+ .*\+m0" "$work/session.script" || fail "the recording holds no dig"
for run in 1 2; do
    "$brickyard" headless --script "$work/session.script" --log "$work/replay$run.log" --quiet 2>"$work/replay$run.err" ||
        fail "replay $run: $(cat "$work/replay$run.err")"
done
cmp -s "$work/replay1.log" "$work/replay2.log" || fail "two replays wrote different logs: $(diff "$work/replay1.log" "$work/replay2.log" | head -n 5)"
# The window's log from the first line on; the window writes its closing lines after the last frame.
if ! diff <(head -n "$(wc -l <"$work/replay1.log")" "$work/window.log") "$work/replay1.log" >"$work/log.diff"; then
    fail "the replay's log is not the window's: $(head -n 8 "$work/log.diff")"
fi
[ -n "$keep" ] && cp "$work/session.script" "$keep"
if $ok; then
    echo "ok   recorded $(grep -c '^frame' "$work/session.script") frames, $(wc -c <"$work/session.script") bytes; replayed twice to the same log"
else
    echo "--- recording (head)"; head -n 30 "$work/session.script"
    exit 1
fi
