#!/usr/bin/env bash
# Broken or missing asset files at start-up (see hostile_assets.py).
set -euo pipefail
cd "$(dirname "$0")/../.."
exec python3 tests/scripts/hostile_assets.py "${1:-build}" "${ASAN_BUILD:-build-asan}"
