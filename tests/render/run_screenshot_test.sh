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

skip() {
    echo "SKIPPED: $*"
    exit 77
}

if ! command -v Xvfb >/dev/null; then
    # The set-up installs it; a bare CI image can still get it when the test runs as root.
    if [ "$(id -u)" = 0 ] && command -v apt-get >/dev/null; then
        DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends xvfb xauth libgl1-mesa-dri \
            >/dev/null 2>&1 || true
    fi
    command -v Xvfb >/dev/null || skip "Xvfb is not installed (package xvfb) and cannot be installed here"
fi

work=$(mktemp -d)
xvfb_pid=
cleanup() {
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

# A display number no other server holds; tests run in parallel, so try until one starts.
display=
for n in $(shuf -i 100-400 -n 40); do
    [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] && continue
    Xvfb ":$n" -screen 0 1280x720x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
    xvfb_pid=$!
    for _ in $(seq 50); do
        [ -e "/tmp/.X11-unix/X$n" ] && break
        kill -0 "$xvfb_pid" 2>/dev/null || break
        sleep 0.1
    done
    if [ -e "/tmp/.X11-unix/X$n" ] && kill -0 "$xvfb_pid" 2>/dev/null; then
        display=":$n"
        break
    fi
    kill "$xvfb_pid" 2>/dev/null
    wait "$xvfb_pid" 2>/dev/null
    xvfb_pid=
done
[ -n "$display" ] || skip "Xvfb would not start: $(tail -n 3 "$work/xvfb.log" 2>/dev/null)"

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
