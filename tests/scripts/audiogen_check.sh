#!/usr/bin/env bash
# audiogen --check compares the committed clips byte for byte: the clips pass
# as committed, and one changed byte in a clip or the catalogue fails, naming
# the file.
set -euo pipefail
BUILD=${1:-build}
AUDIOGEN="$BUILD/tools/audiogen/audiogen"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

"$AUDIOGEN" --check tools/audiogen/sounds.json assets/audio > /dev/null

corrupt() {  # file, byte offset
  rm -rf "$scratch/audio"
  cp -r assets/audio "$scratch/audio"
  printf '\x55' | dd of="$scratch/audio/$1" bs=1 seek="$2" conv=notrunc status=none
  if "$AUDIOGEN" --check tools/audiogen/sounds.json "$scratch/audio" > /dev/null 2> "$scratch/err"; then
    echo "FAIL: a changed byte in $1 passed the check"
    exit 1
  fi
  grep -q "$1 differs" "$scratch/err" || { echo "FAIL: the check did not name $1:"; cat "$scratch/err"; exit 1; }
}
corrupt button.wav 1000
corrupt bgm_1.wav 44
corrupt catalogue.json 3
rm "$scratch/audio/toggle.wav"
if "$AUDIOGEN" --check tools/audiogen/sounds.json "$scratch/audio" > /dev/null 2>&1; then
  echo "FAIL: a missing clip passed the check"
  exit 1
fi
echo "audiogen --check: committed clips match; a changed byte or a missing clip fails"
