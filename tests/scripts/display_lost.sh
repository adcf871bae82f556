#!/usr/bin/env bash
# The display goes away under a running game (the X server ends): the game
# must leave as a quit would, so what changed since the last save is kept.
# A first play marks the help guide as seen, in memory only until a save.
set -euo pipefail
BUILD=${1:-build}
GAME="$(cd "$BUILD" && pwd)/minesweeper3d"
work=$(mktemp -d)
server=
cleanup() {
  [ -n "$server" ] && kill -9 "$server" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 540x960x24 -nolisten tcp 2>"$work/xvfb.log" &
server=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
export DISPLAY=":$(head -n1 "$work/display")"
export LIBGL_ALWAYS_SOFTWARE=1 SDL_AUDIODRIVER=dummy

"$GAME" --window 540x960 --save-dir "$work/save" --seed 3 >"$work/game.log" 2>&1 &
game=$!
window=
for _ in $(seq 100); do
  window=$(xdotool search --sync --onlyvisible --class com.minesweeper3d.game 2>/dev/null | head -n1 || true)
  [ -n "$window" ] && break
  sleep 0.1
done
[ -n "$window" ] || { echo "FAIL: no window"; cat "$work/game.log"; exit 1; }
# Touch the title until the play has begun: later touches land on the guide's
# page, away from its buttons.
for _ in $(seq 6); do
  xdotool mousemove 270 600 click 1
  sleep 0.5
done
sleep 1.5

kill -9 "$server"
server=
for _ in $(seq 100); do kill -0 "$game" 2>/dev/null || break; sleep 0.05; done
if kill -0 "$game" 2>/dev/null; then
  kill -9 "$game"
  echo "FAIL: the game went on without its display"
  exit 1
fi

seen=$(python3 - "$work/save/save.db" <<'PY'
import sqlite3, sys
rows = dict(sqlite3.connect(sys.argv[1]).execute("select key, value from entries"))
print(rows.get("HelpPlayed"))
PY
)
if [ "$seen" != "1" ]; then
  echo "FAIL: the status was not saved when the display went away (HelpPlayed: $seen)"
  grep -v ALSA "$work/game.log" | grep -v "info\] [A-Z*]" | tail -15
  exit 1
fi
grep -q "connection to the display was lost" "$work/game.log" || { echo "FAIL: the log does not say why the game left"; exit 1; }
echo "display lost: the game saved and left"
