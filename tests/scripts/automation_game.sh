#!/usr/bin/env bash
# A whole game through the automation interface of the real binary.
set -euo pipefail
BUILD=${1:-build}
python3 "$(dirname "$0")/play_game.py" "$BUILD/minesweeper3d"
