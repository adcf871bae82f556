#!/usr/bin/env bash
# A play killed with SIGKILL comes back; a killed loss is counted.
set -euo pipefail
BUILD=${1:-build}
python3 "$(dirname "$0")/killed_play.py" "$BUILD/minesweeper3d"
