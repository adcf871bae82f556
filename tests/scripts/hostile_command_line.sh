#!/usr/bin/env bash
# Flags the game does not know, or values it cannot take: the usage on
# stderr, exit 2, and nothing started (no save folder made, nothing on stdout).
set -uo pipefail
BIN=${1:-build}/minesweeper3d
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail=0
cases=(
  "--frobnicate"
  "-x"
  "stray-word"
  "--SEED 5"
  "--seed=5"
  "--seed -1"
  "--seed 99999999999999999999999"
  "--frames"
  "--frames ten"
  "--screen 10x10"
  "--screen 99999x99999"
  "--screen 1080x"
  "--window 0x0"
  "--step nan"
  "--step -0.5"
  "--step 1e-300"
  "--step inf"
  "--safe-area a,b,c,d"
  "--safe-area 0,0,-1,10"
  "--safe-area nan,nan,nan,nan"
  "--safe-area 0,0,inf,100"
  "--safe-area 1e30,0,10,10"
  "--control"
  "--headless --frames 1 --bogus"
  "--help --bogus"
)
for args in "${cases[@]}"; do
  save="$scratch/save-$RANDOM"
  # shellcheck disable=SC2086  # each case is split into its words on purpose
  "$BIN" $args --save-dir "$save" > "$scratch/out" 2> "$scratch/err"
  code=$?
  problems=()
  [ "$code" = 2 ] || problems+=("exit $code, not 2")
  grep -q "Usage:" "$scratch/err" || problems+=("no usage on stderr")
  [ -s "$scratch/out" ] && problems+=("printed on stdout: $(head -c 200 "$scratch/out")")
  [ -e "$save" ] && problems+=("made the save folder")
  if [ ${#problems[@]} -eq 0 ]; then
    echo "ok   '$args'"
  else
    echo "FAIL '$args': ${problems[*]}"
    fail=1
  fi
done
exit $fail
