#!/usr/bin/env bash
# A soak replays from its seed: the same seed and game count play the same
# games, frame for frame (tools/soak draws every choice from the engine's
# specified generator, so this holds with any standard library too).
set -euo pipefail
BUILD=${1:-build}
play() { "$BUILD/tools/soak/soak" --seed 20261224 --games 40 | grep -v "games/s"; }
first=$(play)
second=$(play)
if [ "$first" != "$second" ]; then
  echo "soak replay differs:"
  diff <(echo "$first") <(echo "$second") || true
  exit 1
fi
echo "soak replay: the same seed played the same games twice"
echo "$first" | sed -n 2p
