#!/usr/bin/env bash
# Tiles per second of `tintara tiles` against Mapnik rendering the same tiles, in one
# run, printed as ratios: the world sample at zooms 0-5 and a grid of 100,000 regions at
# zooms 0-4, on one core (both pinned to CPU 0 with taskset: tintara --jobs 1, Mapnik
# one process) and on all cores (tintara's default, one Mapnik process per core).
# Mapnik (Debian's python3-mapnik) renders each tile's box to 256 x 256 from a shapefile
# that ogr2ogr writes from the same MapInfo table, and stores its PNGs in an MBTiles
# file too; it renders exactly the tiles tintara wrote.
# Then the scaling of tintara: tiles per second on 1, 2, 4, 8 and all cores (pinned to
# the first n cores, --jobs n) against linear, and against n one-core runs side by side
# (what the machine gives, as loaded at the time, to a program that scales perfectly).
#
# usage: bench/tiles/run.sh [BUILD_DIR]   (default build/default; configured with the
#        default preset when it does not exist yet). REPEATS=N (default 3) runs of each.
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build/default}
if [ ! -f "$build/build.ninja" ]; then
  cmake --preset default -B "$build" >/dev/null
fi
cmake --build "$build" --target tintara -j "$(nproc)" >/dev/null
if ! /usr/bin/python3 -c "import mapnik" 2>/dev/null; then
  echo "tiles bench: needs Debian's python3-mapnik (apt-get install python3-mapnik)" >&2
  exit 1
fi

data="$build/tiles-data"
mkdir -p "$data"
cp samples/world.tab samples/world.map samples/world.dat samples/world.id "$data/"
cp samples/world-pop.tsv "$data/world.tsv"
if [ ! -f "$data/regions-100000.tab" ]; then
  echo "tiles bench: writing 100000 regions into $data" >&2
  python3 bench/render/make_regions.py 100000 "$data" >/dev/null
fi
for table in world regions-100000; do
  if [ ! -f "$data/$table-ogr.shp" ]; then
    ogr2ogr -f "ESRI Shapefile" "$data/$table-ogr.shp" "$data/$table.tab"
  fi
done
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
exec python3 bench/tiles/compare.py "$build" "$(cd "$data" && pwd)"
