#!/usr/bin/env bash
# Formats every tracked C++ source and header with the tree's .clang-format (clang-format 14).
#   scripts/format.sh            format the whole tree in place
#   scripts/format.sh --check    list the files that are not formatted; exit 1 if any
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t files < <(git ls-files '*.cpp' '*.h')
if [ "${1:-}" = "--check" ]; then
  status=0
  for f in "${files[@]}"; do
    if ! clang-format --dry-run -Werror "$f" >/dev/null 2>&1; then echo "$f"; status=1; fi
  done
  exit $status
fi
clang-format -i "${files[@]}"
