#!/usr/bin/env bash
# The main job: installs what is needed, builds the tintara command and renders the world
# sample shaded by population (five bins of equal count, reds, aspect kept) to
# world-population.png in the repository root, the sea in pale blue, and the same map
# with its legend to world-population-legend.png.
# TINTARA_BUILD_DIR chooses the build directory (default build/default).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
build=${TINTARA_BUILD_DIR:-build/default}
echo "demo: building tintara in $build" >&2
cmake --preset default -B "$build" >/dev/null
cmake --build "$build" --target tintara -j "$(nproc)" >/dev/null
out="$PWD/world-population.png"
"$build/hosts/cli/tintara" render samples/world.tab --data samples/world-pop.tsv \
  --bins 5 --bin-algorithm equal-count --color-algorithm reds --keep-aspect \
  --back-color '#D8E6F2' --size 1200x600 -o "$out"
echo "demo: the world map shaded by population is in $out"
# The second picture: the same map with its legend beside it, titled.
legend_out="$PWD/world-population-legend.png"
"$build/hosts/cli/tintara" render samples/world.tab --data samples/world-pop.tsv \
  --bins 5 --bin-algorithm equal-count --color-algorithm reds --keep-aspect \
  --back-color '#D8E6F2' --size 1200x600 --legend outside-right --title 'Population (2019)' \
  -o "$legend_out"
echo "demo: the same map with its legend is in $legend_out"
