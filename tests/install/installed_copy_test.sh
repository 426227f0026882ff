#!/usr/bin/env bash
# Installs the build into a temporary prefix, moves the installed tree elsewhere and runs the
# headless tour from the moved copy: the game finds its data beside the executable and never
# in the source tree. Then the overrides: BRICKYARD_ASSETS_DIR and --assets-dir reach data moved
# away from the executable, and without either the game says where it looked.
#   installed_copy_test.sh BUILD_DIR
set -euo pipefail
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAILED: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$work/prefix" >/dev/null
for file in bin/brickyard share/brickyard/scenes/build_list.json share/brickyard/scripts/tour.script \
            share/applications/brickyard.desktop share/icons/hicolor/64x64/apps/brickyard.png; do
    [ -e "$work/prefix/$file" ] || fail "the install lacks $file"
done
[ -z "$(find "$work/prefix/share/brickyard" -name '*.py')" ] || fail "the install carries the asset scripts"
grep -q '^Exec=brickyard play$' "$work/prefix/share/applications/brickyard.desktop" || fail "the menu entry does not run brickyard play"

# Relocated: the prefix it was installed to is gone.
mv "$work/prefix" "$work/moved"
game=$work/moved/bin/brickyard
run_tour() {
    env -u DISPLAY -u WAYLAND_DISPLAY -u BRICKYARD_ASSETS_DIR "$@" >"$work/out" 2>"$work/err" || {
        cat "$work/err" >&2
        fail "the tour did not pass: $*"
    }
    [ "$(cat "$work/out")" = "tour passed" ] || fail "stdout of $* was: $(cat "$work/out")"
}
run_tour "$game" play --quiet
"$game" --version | grep -q '^brickyard [0-9]' || fail "--version"

# The data moved away from the executable: only the overrides find it.
mv "$work/moved/share/brickyard" "$work/data"
run_tour BRICKYARD_ASSETS_DIR="$work/data" "$game" play --quiet
run_tour "$game" play --quiet --assets-dir "$work/data"
if env -u DISPLAY -u WAYLAND_DISPLAY -u BRICKYARD_ASSETS_DIR "$game" play --quiet >/dev/null 2>"$work/err"; then
    fail "the game ran without its data"
fi
grep -q "no game assets found in $work/moved/share/brickyard; name them with --assets-dir DIR or BRICKYARD_ASSETS_DIR" "$work/err" \
    || fail "the missing data was not named: $(cat "$work/err")"
echo "the installed copy runs from $work/moved"
