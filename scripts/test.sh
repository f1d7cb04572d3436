#!/usr/bin/env bash
# Installs what is needed, builds both presets and runs every test in both, then builds
# the fuzz targets and runs each for 30 seconds.
# Exits non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
jobs=$(nproc)
for preset in default asan; do
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  ctest --preset "$preset" -j "$jobs"
done
# Each fuzz target for 30 seconds on its corpus (about six minutes in all).
scripts/fuzz.sh 30
echo "test: all tests passed in both presets, and the fuzz targets found nothing"
