#!/usr/bin/env bash
# Tests beyond ctest: whole games through the automation interface, and the
# window tests under Xvfb. Each script exits non-zero on a failure.
set -euo pipefail
BUILD=${1:-build}
cd "$(dirname "$0")/.."
status=0
for t in tests/scripts/*.sh; do
  [ -e "$t" ] || continue
  echo "== $t"
  if bash "$t" "$BUILD"; then echo "PASS $t"; else echo "FAIL $t"; status=1; fi
done
exit $status
