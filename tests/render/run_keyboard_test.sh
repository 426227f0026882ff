#!/usr/bin/env bash
# The whole game played with the keyboard only, on an Xvfb display of its own, keys typed by
# xdotool: Escape closes the daily rewards window, Tab, the arrows and Enter walk the focus from
# the main menu through the mode, weather, time and character panels into "GamePlay"; W walks,
# Escape pauses and resumes, the arrows reach Home on the pause panel and Enter goes back to the
# main menu.
# The log must show each scene. Exit 77 (skipped) only when no X server or no xdotool can be had.
#   run_keyboard_test.sh BRICKYARD INSTALLATION
set -uo pipefail
brickyard=$1
installation=$2
here=$(dirname "$0")
# shellcheck source=xvfb_display.sh
. "$here/xvfb_display.sh"
command -v xdotool >/dev/null || skip "xdotool is not installed (package xdotool)"
work=$(mktemp -d)
start_xvfb "$work"

DISPLAY=$display LIBGL_ALWAYS_SOFTWARE=1 SDL_AUDIODRIVER=dummy \
    "$brickyard" play --data-dir "$work/data" --scene MainMenu --installation "$installation" \
    --log "$work/game.log" >"$work/play.log" 2>&1 &
game=$!
wait_for_window '^Brickyard$' "$game" "$work/play.log"
# Waits until the log has a line with $1 (at most 20 s), then a moment for the frame after it.
wait_for() {
    for _ in $(seq 200); do
        grep -q -- "$1" "$work/game.log" 2>/dev/null && sleep 0.5 && return 0
        sleep 0.1
    done
    echo "FAIL no line with '$1' in the log"
    return 1
}
keys() {
    for key in "$@"; do
        DISPLAY=$display xdotool key "$key"
        sleep 0.5
    done
}
ok=true
wait_for "Loaded scene 'MainMenu'" && sleep 0.5 || ok=false
# The daily rewards window opens by itself on a first start: Escape closes it.
keys Escape Tab Down Right Return
# Four panels: Enter focuses the first choice, Enter again takes it.
keys Return Return Return Return Return Return Return Return
wait_for "Player entered the world" || ok=false
DISPLAY=$display xdotool keydown w
sleep 0.6
DISPLAY=$display xdotool keyup w
# Escape pauses and, on the pause panel, resumes (its way back); again, then Home.
keys Escape Escape Escape Down Down Down Return
# Back on the main menu: a second load of it, after the world.
for _ in $(seq 100); do
    sed -n "/Player entered the world/,\$p" "$work/game.log" | grep -q "Loaded scene 'MainMenu'" && break
    sleep 0.1
done
kill "$game" 2>/dev/null
wait "$game" 2>/dev/null
check() {
    if sed -n "/$1/,\$p" "$work/game.log" | grep -q -- "$2"; then
        echo "ok   $3"
    else
        echo "FAIL $3: no line with '$2' after '$1' in the log"
        ok=false
    fi
}
check "Loaded scene 'MainMenu'" "Loaded scene 'GamePlay'" "the keys walk the menus into the gameplay scene"
check "Player entered the world" "Loaded scene 'MainMenu'" "Escape and the pause panel's Home go back to the main menu"
if ! $ok; then
    cat "$work/game.log"
    exit 1
fi
