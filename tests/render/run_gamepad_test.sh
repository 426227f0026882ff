#!/usr/bin/env bash
# The whole game played with a gamepad only: `brickyard play --pad` drives SDL's virtual game
# controller on an Xvfb display of its own, from the main menu (the daily rewards window closed
# with B, the focus walked with the D-pad and A through the mode, weather, time and character
# panels) into "GamePlay", where the right stick looks down, the left trigger places a brick
# and the right trigger digs. The log must show each step. Exit 77 (skipped) only when no X
# server can be had.
#   run_gamepad_test.sh BRICKYARD INSTALLATION
set -uo pipefail
brickyard=$1
installation=$2
here=$(dirname "$0")
# shellcheck source=xvfb_display.sh
. "$here/xvfb_display.sh"
work=$(mktemp -d)
start_xvfb "$work"

# Times are real seconds. The menu: B closes the daily rewards window; A focuses the first
# control (Settings), down and right reach Play, A presses it; on each of the four panels that
# follow, A focuses the first choice and A again takes it. The loading screen then runs 5 s.
menu="b@0.8,a@1.2,down@1.5,right@1.8,a@2.1,a@2.5,a@2.8,a@3.1,a@3.4,a@3.7,a@4.0,a@4.3,a@4.6"
play="righty=0.8@13,righty=0@13.4,lt=1@13.8,lt=0@14.1,rt=1@14.6,rt=0@16.5"
DISPLAY=$display LIBGL_ALWAYS_SOFTWARE=1 SDL_AUDIODRIVER=dummy \
    "$brickyard" play --data-dir "$work/data" --scene MainMenu --installation "$installation" --pad "$menu,$play" \
    --screenshot "$work/shot.png" --after 17.5 --log "$work/game.log" >"$work/play.log" 2>&1
code=$?
if [ $code -ne 0 ]; then
    echo "brickyard play exited with $code:"
    cat "$work/play.log"
    exit 1
fi
ok=true
expect() {
    if grep -q -- "$2" "$work/game.log"; then
        echo "ok   $1"
    else
        echo "FAIL $1: no line with '$2' in the log"
        ok=false
    fi
}
expect "the menus reach the gameplay scene" "Loaded scene 'GamePlay'"
expect "the player is in the world" "Player entered the world"
expect "the left trigger places the selected voxel" "Player placed Brick at"
expect "the right trigger digs" "Player dug out the voxel at"
if ! $ok; then
    cat "$work/game.log"
    [ -n "${BRICKYARD_KEEP_SCREENSHOTS:-}" ] && cp "$work/shot.png" "$BRICKYARD_KEEP_SCREENSHOTS/gamepad.png"
    exit 1
fi
