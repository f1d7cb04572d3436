#!/usr/bin/env bash
# Measures the render paths in one run and prints them as ratios:
#   - the control's full redraw and its cached repaint (Google Benchmark, render_bench),
#     against drawing the same polygons straight onto a QImage with QPainter
#     (render_baseline_bench);
#   - `tintara render` of each table, whole process from file to PNG, against Mapnik
#     rendering the same polygons from a shapefile (Debian's python3-mapnik, measured
#     only when it is installed: apt-get install python3-mapnik).
# Data (the world sample as a shapefile, synthetic tables of 100,000 and 1,000,000
# regions of ten vertices) are generated once into <build>/render-data.
#
# usage: bench/render/run.sh [BUILD_DIR]   (default build/default; configured with the
#        default preset when it does not exist yet). REGIONS="100000" limits the tables.
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build/default}
regions=${REGIONS:-"100000 1000000"}
if [ ! -f "$build/build.ninja" ]; then
  cmake --preset default -B "$build" >/dev/null
fi
# The baseline must build; the control's figures are reported when their targets build.
cmake --build "$build" --target render_baseline_bench -j "$(nproc)" >/dev/null
for target in tintara render_bench; do
  if ! ninja -C "$build" -t targets all 2>/dev/null | grep -q "^$target:"; then
    continue
  fi
  if ! cmake --build "$build" --target "$target" -j "$(nproc)" >"$build/render-bench-$target.log" 2>&1; then
    echo "render bench: $target did not build (see $build/render-bench-$target.log)" >&2
  fi
done

data="$build/render-data"
mkdir -p "$data"
if [ ! -f "$data/world.shp" ]; then
  ogr2ogr -f "ESRI Shapefile" "$data/world.shp" samples/world.tab
fi
cp samples/world.tab samples/world.map samples/world.dat samples/world.id "$data/"
cp samples/world-pop.tsv "$data/world.tsv"
for n in $regions; do
  if [ ! -f "$data/regions-$n.tab" ] || [ ! -f "$data/regions-$n.shp" ]; then
    echo "render bench: writing $n regions into $data" >&2
    python3 bench/render/make_regions.py "$n" "$data" >/dev/null
  fi
done
export TINTARA_RENDER_DATA="$(cd "$data" && pwd)"
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
exec python3 bench/render/compare.py "$build" "$TINTARA_RENDER_DATA" $regions
