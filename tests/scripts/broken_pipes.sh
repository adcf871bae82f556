#!/usr/bin/env bash
# A closed log or answer pipe never ends the game before its quit's save.
set -euo pipefail
BUILD=${1:-build}
export LIBGL_ALWAYS_SOFTWARE=1
exec xvfb-run -a -s "-screen 0 720x1280x24" python3 "$(dirname "$0")/broken_pipes.py" "$BUILD/minesweeper3d"
