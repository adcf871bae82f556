#!/usr/bin/env bash
# Tests beyond ctest: whole games through the automation interface, hostile
# inputs, the short soak and the window tests under Xvfb. Each script exits
# non-zero on a failure.
set -uo pipefail
BUILD=${1:-build}
cd "$(dirname "$0")/.."
passed=0
failed=0
for t in tests/scripts/*.sh; do
  [ -e "$t" ] || continue
  echo "== $t"
  if bash "$t" "$BUILD"; then
    echo "PASS $t"
    passed=$((passed + 1))
  else
    echo "FAIL $t"
    failed=$((failed + 1))
  fi
done
echo "scripts: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
