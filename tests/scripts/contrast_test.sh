#!/usr/bin/env bash
# Text contrast read off the window's pixels, under Xvfb with Mesa's software renderer.
set -euo pipefail
BUILD=${1:-build}
export LIBGL_ALWAYS_SOFTWARE=1
exec xvfb-run -a -s "-screen 0 720x1280x24" /usr/bin/python3 "$(dirname "$0")/contrast_test.py" "$BUILD/minesweeper3d"
