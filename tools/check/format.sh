#!/usr/bin/env bash
# Fails when a tracked C++ source differs from the house style (.clang-format),
# naming each place clang-format would change. `tools/check/format.sh --fix`
# rewrites the files instead.
set -euo pipefail
cd "$(dirname "$0")/../.."
mapfile -t files < <(git ls-files -- '*.cpp' '*.h')
if [ "${1:-}" = "--fix" ]; then
  clang-format -i "${files[@]}"
  exit 0
fi
if ! clang-format --dry-run -Werror "${files[@]}"; then
  echo "format: the files above differ from .clang-format (tools/check/format.sh --fix rewrites them)" >&2
  exit 1
fi
echo "format: ${#files[@]} files keep the house style ($(clang-format --version | grep -Eo 'version [0-9.]+'))"
