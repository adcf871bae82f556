#!/usr/bin/env bash
# With the open-file limit almost reached, a board that cannot be opened ends
# the game with a message (after saving), never a loading screen for ever.
set -uo pipefail
BUILD=${1:-build}
GAME="$(cd "$(dirname "$BUILD/minesweeper3d")" && pwd)/minesweeper3d"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
commands='{"cmd":"step","seconds":2}
{"cmd":"click","object":"TouchScreen"}
{"cmd":"step","seconds":1}
{"cmd":"state"}'
failures=0
stopped=0
for limit in 6 7 8 9 10; do
  mkdir -p "$scratch/$limit"
  # No quit command: a game left on the loading screen would wait for one.
  out=$( (ulimit -n "$limit"; printf '%s\n' "$commands" | timeout 20 "$GAME" --headless --seed 2 \
    --save-dir "$scratch/$limit" --control stdio) 2>&1)
  code=$?
  if [ "$code" -eq 124 ]; then
    echo "FAIL: with $limit open files the game hung"; failures=$((failures + 1))
  elif grep -q "cannot load scene" <<<"$out"; then
    stopped=$((stopped + 1))
    if [ "$code" -ne 1 ] || ! grep -q "minesweeper3d: cannot go on: .*too many files are open" <<<"$out"; then
      echo "FAIL: with $limit open files a board could not be opened, but the game said (exit $code):"
      echo "$out" | grep -v "\[info\]" | head -5
      failures=$((failures + 1))
    fi
  elif ! grep -q '"board"' <<<"$out"; then
    echo "FAIL: with $limit open files neither a board nor a message (exit $code)"; failures=$((failures + 1))
  fi
done
[ "$stopped" -gt 0 ] || { echo "FAIL: no limit made a board unopenable; the check checked nothing"; failures=$((failures + 1)); }
[ "$failures" -eq 0 ] && echo "few file descriptors: a board that cannot be opened ends the game with a message"
[ "$failures" -eq 0 ]
