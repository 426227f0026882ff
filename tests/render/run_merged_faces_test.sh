#!/usr/bin/env bash
# Runs the merged-faces picture comparison on an Xvfb display of its own with Mesa's software
# OpenGL. Exit 77 (skipped) only when no X server can be had.
#   run_merged_faces_test.sh MERGED_FACES_PICTURE
set -uo pipefail
tool=$1
here=$(dirname "$0")
# shellcheck source=xvfb_display.sh
. "$here/xvfb_display.sh"
work=$(mktemp -d)
start_xvfb "$work"
DISPLAY=$display LIBGL_ALWAYS_SOFTWARE=1 "$tool"
