#!/usr/bin/env bash
# Runs `brickyard play --screenshot` on an Xvfb display of its own with Mesa's software OpenGL,
# then checks the picture. Exit 77 (skipped) only when no X server can be had.
#   run_screenshot_test.sh BRICKYARD CHECKER MODE AFTER [play options...] [-- other play options...]
# With "--", a second picture is taken with the options after it and handed to the checker as
# the one to compare with (the same view, one thing changed); a first option "@SECONDS" there
# takes that picture at another time.
set -uo pipefail
brickyard=$1
checker=$2
mode=$3
after=$4
shift 4
first=()
second=()
compare=false
for arg in "$@"; do
    if [ "$arg" = "--" ] && ! $compare; then
        compare=true
    elif $compare; then
        second+=("$arg")
    else
        first+=("$arg")
    fi
done

here=$(dirname "$0")
# shellcheck source=xvfb_display.sh
. "$here/xvfb_display.sh"
work=$(mktemp -d)
start_xvfb "$work"

second_after=$after
if [ ${#second[@]} -gt 0 ] && [ "${second[0]#@}" != "${second[0]}" ]; then
    second_after=${second[0]#@}
    second=("${second[@]:1}")
fi

shot() {
    DISPLAY=$display LIBGL_ALWAYS_SOFTWARE=1 SDL_AUDIODRIVER=dummy \
        "$brickyard" play --data-dir "$work/data-$1" --screenshot "$work/$1.png" --after "$2" "${@:3}" >"$work/play.log" 2>&1
    local code=$?
    if [ $code -ne 0 ]; then
        echo "brickyard play exited with $code:"
        cat "$work/play.log"
        exit 1
    fi
}
shot shot "$after" "${first[@]}"
if $compare; then
    shot other "$second_after" "${second[@]}"
    "$checker" "$work/shot.png" "$mode" "$work/other.png"
else
    "$checker" "$work/shot.png" "$mode"
fi
code=$?
if [ $code -ne 0 ] && [ -n "${BRICKYARD_KEEP_SCREENSHOTS:-}" ]; then
    cp "$work/shot.png" "$BRICKYARD_KEEP_SCREENSHOTS/$mode.png" && echo "kept $BRICKYARD_KEEP_SCREENSHOTS/$mode.png"
fi
exit $code
