#!/usr/bin/env bash
# The short soak: at least 300 whole games through the real pointer path with
# the bookkeeping checked after each (tools/soak). A failure prints the seed
# and the command that replays it.
set -euo pipefail
BUILD=${1:-build}
GAMES=${SOAK_SHORT_GAMES:-300}
exec "$BUILD/tools/soak/soak" --games "$GAMES" --jobs "$(nproc)" ${SOAK_SEED:+--seed "$SOAK_SEED"}
