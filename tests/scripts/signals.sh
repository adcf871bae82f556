#!/usr/bin/env bash
# Signals that end the game save the status first.
set -euo pipefail
BUILD=${1:-build}
python3 "$(dirname "$0")/signals.py" "$BUILD/minesweeper3d"
