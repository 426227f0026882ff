# Sourced by the window tests: an Xvfb display of their own, for Mesa's software OpenGL.
#   start_xvfb WORK   sets $display (":N") and $xvfb_pid, logs to WORK/xvfb.log; on exit the
#                     server is stopped and WORK removed. Exits 77 (skipped) when no X server
#                     can be had.

skip() {
    echo "SKIPPED: $*"
    exit 77
}

xvfb_pid=
xvfb_work=
xvfb_cleanup() {
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
    [ -n "$xvfb_work" ] && rm -rf "$xvfb_work"
}

start_xvfb() {
    xvfb_work=$1
    trap xvfb_cleanup EXIT
    if ! command -v Xvfb >/dev/null; then
        # The set-up installs it; a bare CI image can still get it when the test runs as root.
        if [ "$(id -u)" = 0 ] && command -v apt-get >/dev/null; then
            DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends xvfb xauth libgl1-mesa-dri \
                >/dev/null 2>&1 || true
        fi
        command -v Xvfb >/dev/null || skip "Xvfb is not installed (package xvfb) and cannot be installed here"
    fi
    # A display number no other server holds; tests run in parallel, so try until one starts.
    display=
    for n in $(shuf -i 100-400 -n 40); do
        [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] && continue
        Xvfb ":$n" -screen 0 1280x720x24 -nolisten tcp >"$xvfb_work/xvfb.log" 2>&1 &
        xvfb_pid=$!
        for _ in $(seq 50); do
            [ -e "/tmp/.X11-unix/X$n" ] && break
            kill -0 "$xvfb_pid" 2>/dev/null || break
            sleep 0.1
        done
        if [ -e "/tmp/.X11-unix/X$n" ] && kill -0 "$xvfb_pid" 2>/dev/null; then
            display=":$n"
            return
        fi
        kill "$xvfb_pid" 2>/dev/null
        wait "$xvfb_pid" 2>/dev/null
        xvfb_pid=
    done
    skip "Xvfb would not start: $(tail -n 3 "$xvfb_work/xvfb.log" 2>/dev/null)"
}

#   wait_for_window TITLE PID LOG   sets $window to the id of the game's window titled TITLE (an
#                     extended regular expression) once it opens on $display and focuses it; fails
#                     the test, showing LOG, when process PID ends first or 20 s pass.
wait_for_window() {
    window=
    for _ in $(seq 200); do
        window=$(DISPLAY=$display xdotool search --name "$1" 2>/dev/null | head -n 1)
        [ -n "$window" ] && break
        kill -0 "$2" 2>/dev/null || break
        sleep 0.1
    done
    if [ -z "$window" ]; then
        echo "the game's window never opened:"
        cat "$3"
        kill "$2" 2>/dev/null
        exit 1
    fi
    DISPLAY=$display xdotool windowfocus "$window"
}
