#!/usr/bin/env bash
# Window tests under Xvfb with Mesa's software renderer.
set -euo pipefail
BUILD=${1:-build}
export LIBGL_ALWAYS_SOFTWARE=1
exec xvfb-run -a -s "-screen 0 720x1280x24" python3 "$(dirname "$0")/window_test.py" "$BUILD/minesweeper3d"
