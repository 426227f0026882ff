#!/usr/bin/env bash
# Records a real window session and replays it headless: on an Xvfb display of its own, the game
# runs with `play --record` on a fresh data directory (tests/window/data/installation.json: the
# bundled installation's values with every ad off, so the recording's replay on the bundled
# installation meets the same ad accounts) and xdotool plays one walk of the screens
# with the mouse and the keys, as a player would; then `headless --script` replays the recording,
# which must pass (every expectation it appended holds) and print the same log as the window did
# from the first frame on.
#
#   record_session.sh BRICKYARD INSTALLATION WALK [OUT]
#     WALK  dig_place_throw  launch, consent, main menu, the four choice panels into "GamePlay",
#                            walk, dig, place, throw a grenade, F8 (its bug report is checked),
#                            Escape's pause panel, Home
#           daily_spin       launch, consent, claim the daily reward, the spin wheel: spin, the prize
#     OUT   keeps the recording (session.script), both logs and a screenshot after each step
#           there; without it they go with the test's work folder.
# Exit 77 (skipped) when no X server or no xdotool can be had.
set -uo pipefail
brickyard=$1
installation=$2
walk=$3
out=${4:-}
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=../render/xvfb_display.sh
. "$here/../render/xvfb_display.sh"
command -v xdotool >/dev/null || skip "xdotool is not installed (package xdotool)"
command -v import >/dev/null && shots=true || shots=false
work=$(mktemp -d)
start_xvfb "$work"
[ -n "$out" ] || out=$work/out
mkdir -p "$out/shots"
rm -f "$out"/shots/*.png "$out/session.script" "$out/window.log" "$out/replay.log"

DISPLAY=$display LIBGL_ALWAYS_SOFTWARE=1 SDL_AUDIODRIVER=dummy \
    "$brickyard" play --record "$out/session.script" --data-dir "$work/data" --installation "$installation" \
    --log "$out/window.log" >"$work/play.log" 2>&1 &
game=$!
window=
for _ in $(seq 200); do
    window=$(DISPLAY=$display xdotool search --name '^Brickyard$' 2>/dev/null | head -n 1)
    [ -n "$window" ] && break
    kill -0 "$game" 2>/dev/null || break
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
step=0
# A picture of the screen after each step, to see that the input hit what it meant to.
shot() {
    step=$((step + 1))
    $shots && DISPLAY=$display import -window root "$(printf '%s/shots/%02d-%s.png' "$out" "$step" "$1")" 2>/dev/null
}
ok=true
# Waits until the log has its Nth line (default the first) with $1 (at most 60 s: the software
# renderer is slow beside other tests), then a moment for the frames after it.
wait_for() {
    local count=${2:-1}
    for _ in $(seq 600); do
        [ "$(grep -c -- "$1" "$out/window.log" 2>/dev/null)" -ge "$count" ] && sleep 0.7 && return 0
        kill -0 "$game" 2>/dev/null || break
        sleep 0.1
    done
    echo "FAIL no line $count with '$1' in the window's log"
    ok=false
    return 1
}
# Clicks at a point of the 1280 x 720 window (Xvfb has no window manager: it sits at 0, 0).
click() {
    x mousemove "$1" "$2" click 1
    sleep "${3:-0.8}"
}

# Launch: the consent notice's OK, then the loading screen to the main menu.
wait_for "Loaded scene 'Launch'" && sleep 1
shot consent
click 640 493
wait_for "Loaded scene 'MainMenu'"
shot menu
case $walk in
    dig_place_throw)
        # The daily rewards window opens by itself on a first start: its close button.
        click 986 127
        shot menu_free
        # Play, then the mode, weather, time-of-day and builder panels: Creative, Sunny, Day, Mason.
        click 640 372
        shot mode
        click 320 360
        click 320 360
        click 320 360
        click 320 360 0.2
        wait_for "Player entered the world"
        sleep 1
        shot gameplay
        # Walk ahead, look down, hold the left button to dig, the right one places, G throws.
        x keydown w
        sleep 0.8
        x keyup w
        sleep 0.3
        x mousemove_relative -- 0 250
        sleep 0.5
        x mousedown 1
        sleep 2
        x mouseup 1
        sleep 0.4
        shot dug
        x click 3
        sleep 0.6
        shot placed
        x key g
        sleep 1.5
        shot thrown
        # F8: a bug report of the session so far, checked after the run.
        x key F8
        sleep 1
        shot bug_report
        # Escape pauses; the pause panel's Home goes back to the main menu.
        x key Escape
        sleep 1
        shot paused
        click 640 520 0.2
        wait_for "Loaded scene 'MainMenu'" 2
        shot home
        ;;
    daily_spin)
        # The daily rewards window opens by itself on a first start: Claim shows the prize for a
        # few seconds, then the window closes.
        click 640 573 5
        shot claimed
        # The spin wheel: SPIN, the wheel turns and the prize shows; a click on the close button's
        # place, and the menu is back.
        click 173 408 1.2
        shot wheel
        click 640 655 1
        shot spinning
        # The wheel turns for about five seconds (nothing is logged: the coins show it).
        sleep 7
        shot won
        click 933 107 1.5
        shot closed
        ;;
    *)
        echo "unknown walk '$walk'"
        kill "$game"
        exit 2
        ;;
esac

# Closing the window ends the session (SIGINT closes it as the close button does).
kill -INT "$game" 2>/dev/null
wait "$game"
code=$?
if [ $code -ne 0 ]; then
    echo "FAIL the recorded session exited with $code:"
    tail -n 20 "$work/play.log"
    ok=false
fi
if [ ! -s "$out/session.script" ]; then
    echo "FAIL no recording was written"
    exit 1
fi
echo "recorded $(grep -c '^frame ' "$out/session.script") frames, $(wc -c <"$out/session.script") bytes"

# The input hit what the walk meant: the window's log and the recording's lines show it.
has() {
    if grep -q -E -- "$2" "$3"; then
        echo "ok   $1"
    else
        echo "FAIL $1: no line matching '$2' in $(basename "$3")"
        ok=false
    fi
}
case $walk in
    dig_place_throw)
        has "the mouse digs" "Player dug out the voxel" "$out/window.log"
        has "the right button places" "Player placed Brick" "$out/window.log"
        has "G throws a grenade" "^frame .* \+g( |$)" "$out/session.script"
        has "Escape pauses and Home goes back to the menu" "^click Canvas/PausePanel/Home" "$out/session.script"
        ;;
    daily_spin)
        has "the daily reward is claimed" "^click Canvas/MainMenuPanel/EngagementKit/DailyRewardsWindow/Panel/ClaimButton" "$out/session.script"
        has "the wheel is spun" "^click .*/SpinWheelWindow/Panel/SpinButton" "$out/session.script"
        ;;
esac

# The replay: every expectation the recording holds passes, on a fresh data directory.
"$brickyard" headless --script "$out/session.script" --log "$out/replay.log" 2>"$work/replay.err"
code=$?
if [ $code -eq 0 ]; then
    echo "ok   the headless replay passes every expectation of the recording"
else
    echo "FAIL the headless replay exited with $code:"
    grep -v "^\[" "$work/replay.err"
    ok=false
fi
# F8's report: one new folder with the session's script (which replays), the frame's picture,
# the log and a README, and no path of this machine in them.
if [ "$walk" = dig_place_throw ]; then
    report=$(find "$work/data/bug-reports" -mindepth 1 -maxdepth 1 -type d 2>/dev/null)
    if [ "$(echo "$report" | grep -c .)" != 1 ]; then
        echo "FAIL F8 left no single report folder under bug-reports: '$report'"
        ok=false
    else
        for file in session.script screenshot.png log.txt README.txt; do
            [ -s "$report/$file" ] || { echo "FAIL the report has no $file"; ok=false; }
        done
        if grep -l -F -e "$work" -e "$HOME/" "$report"/*.script "$report"/*.txt; then
            echo "FAIL a path of this machine is in the report"
            ok=false
        fi
        if "$brickyard" headless --script "$report/session.script" --quiet 2>"$work/report.err"; then
            echo "ok   F8's report $(basename "$report") holds a script that replays"
        else
            echo "FAIL F8's report's script does not replay: $(grep -v '^\[' "$work/report.err")"
            ok=false
        fi
        cp "$report/screenshot.png" "$out/shots/bug_report_screenshot.png"
    fi
fi

# The same log line for line, time stamps too, from the first frame on.
first_frame() { sed -n '/Loaded scene .Launch./,$p' "$1"; }
if diff <(first_frame "$out/window.log") <(first_frame "$out/replay.log") >"$work/log.diff"; then
    echo "ok   the replay's log is the window's, $(first_frame "$out/window.log" | wc -l) lines"
else
    echo "FAIL the replay's log differs from the window's:"
    head -n 30 "$work/log.diff"
    ok=false
fi
$ok
