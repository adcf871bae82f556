#!/usr/bin/env bash
# Flags: --help and --version exit 0; an unknown flag prints the usage and exits 2.
set -uo pipefail
BIN=${1:-build}/minesweeper3d
fail=0
"$BIN" --help | grep -q -- "--save-dir" || { echo "--help lacks the options"; fail=1; }
"$BIN" --version | grep -Eq "^minesweeper3d [0-9]" || { echo "--version prints no version"; fail=1; }
for bad in "--no-such-flag" "--seed" "--seed abc" "--window 12" "--safe-area 1,2,3" "--control tcp" "--step 0"; do
  out=$("$BIN" $bad 2>&1); code=$?
  [ "$code" = 2 ] || { echo "'$bad' exited $code, not 2"; fail=1; }
  echo "$out" | grep -q "Usage:" || { echo "'$bad' printed no usage"; fail=1; }
done
exit $fail
