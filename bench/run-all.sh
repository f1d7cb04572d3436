#!/usr/bin/env bash
# Runs every headline figure against its peer in one run and prints the ratios, on all
# cores and on two cores (bench/run_all.py says which). Peers: Mapnik (python3-mapnik)
# and GDAL's read loop (bench/gdal, built when libgdal-dev is installed); both come with
# scripts/setup.sh --bench. The data are written once into <build>/render-data (about
# 500 MB; RENDER_DATA=DIR uses or fills another folder).
#
# usage: bench/run-all.sh [BUILD_DIR]   (default build/default; configured with the
#        default preset when it does not exist yet). REPEATS=N sets the runs per figure.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/default}
if [ ! -f "$build/build.ninja" ]; then
  cmake --preset default -B "$build" >/dev/null
fi
# A configured build without the GDAL loop picks it up once libgdal-dev is installed.
if [ -f /usr/lib/x86_64-linux-gnu/cmake/gdal/GDALConfig.cmake ] &&
   ! ninja -C "$build" -t targets all 2>/dev/null | grep -q "^gdal_read_loop:"; then
  cmake "$build" >/dev/null
fi
targets=(tintara render_bench render_baseline_bench)
ninja -C "$build" -t targets all 2>/dev/null | grep -q "^gdal_read_loop:" && targets+=(gdal_read_loop)
cmake --build "$build" --target "${targets[@]}" -j "${JOBS:-6}" >"$build/run-all-build.log" 2>&1 ||
  { echo "run-all: the build failed (see $build/run-all-build.log)" >&2; exit 1; }

data=${RENDER_DATA:-$build/render-data}
mkdir -p "$data"
[ -f "$data/world.shp" ] || ogr2ogr -f "ESRI Shapefile" "$data/world.shp" samples/world.tab
cp samples/world.tab samples/world.map samples/world.dat samples/world.id "$data/"
cp samples/world-pop.tsv "$data/world.tsv"
for n in 100000 1000000; do
  if [ ! -f "$data/regions-$n.tab" ] || [ ! -f "$data/regions-$n.shp" ]; then
    echo "run-all: writing $n regions into $data" >&2
    python3 bench/render/make_regions.py "$n" "$data" >/dev/null
  fi
done
export TINTARA_RENDER_DATA="$(cd "$data" && pwd)"
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
exec python3 bench/run_all.py "$build" "$TINTARA_RENDER_DATA"
