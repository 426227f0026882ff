#!/usr/bin/env bash
# Another CMake project builds on Brickyard: installed into a temporary prefix, found with
# find_package, linked (Brickyard::app_main) and run on one headless script. Then the same
# project configures with Brickyard added by add_subdirectory (configure only: building it
# would build the whole game again).
#   outside_project_test.sh BUILD_DIR SOURCE_DIR VERSION [CMAKE OPTIONS...]
# The options (the build's compiler and flags) go to both configurations, so a sanitizer build's
# libraries link.
set -euo pipefail
build=$1
source=$2
version=$3
shift 3
options=("$@")
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAILED: $*" >&2; exit 1; }
generator=()
command -v ninja >/dev/null && generator=(-G Ninja)

cmake --install "$build" --prefix "$work/prefix" >/dev/null
cmake -S "$here" -B "$work/package" "${generator[@]}" "${options[@]}" -DCMAKE_PREFIX_PATH="$work/prefix" -DCMAKE_BUILD_TYPE=Debug \
    >"$work/configure.log" 2>&1 || { cat "$work/configure.log"; fail "find_package(Brickyard) did not configure"; }
cmake --build "$work/package" >"$work/build.log" 2>&1 || { cat "$work/build.log"; fail "the outside program did not build"; }
out=$("$work/package/run_one_script" "$here/consent.script") || fail "the script failed: $out"
[ "$out" = "brickyard $version: passed" ] || fail "unexpected output: $out"

cmake -S "$here" -B "$work/subdirectory" "${generator[@]}" "${options[@]}" -DBRICKYARD_SOURCE="$source" -DCMAKE_BUILD_TYPE=Debug \
    >"$work/subdirectory.log" 2>&1 || { cat "$work/subdirectory.log"; fail "add_subdirectory(brickyard) did not configure"; }
# An added Brickyard builds the game, not its tests or benchmarks (no GoogleTest needed).
targets=$(cmake --build "$work/subdirectory" --target help)
grep -q "^brickyard:" <<<"$targets" || fail "no brickyard target"
grep -qE "(^| )test_engine|bench_" <<<"$targets" && fail "an added Brickyard brought its tests or benchmarks"
echo "an outside project links Brickyard and ran $(basename "$here/consent.script")"
