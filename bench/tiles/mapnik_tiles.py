#!/usr/bin/python3
"""Renders a list of EPSG:4326 tiles from a polygon shapefile with Mapnik, the reference
peer of the tiles benchmark: fill plus a one-pixel outline, each tile's box rendered to
a 256 x 256 picture, encoded as PNG and stored in an MBTiles file by one writer, with
PROCESSES worker processes (each with its own map and its own read of the shapefile).

usage: mapnik_tiles.py FILE.shp TILES.txt OUT.mbtiles PROCESSES
TILES.txt holds one tile a line: "zoom column row", rows counted from the top.
Needs Debian's python3-mapnik; it is a measuring tool, never a dependency of the build.
"""
import multiprocessing
import os
import sqlite3
import sys

import mapnik

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "render"))
from mapnik_render import make_map  # noqa: E402  (the render benchmark's map and style)

SIZE = 256
# Mapnik's PNG encoding: "png" (its default, 32-bit RGBA) or e.g. "png8" (a palette).
FORMAT = os.environ.get("MAPNIK_FORMAT", "png")
_map = None


def init(shp):
    global _map
    _map = make_map(shp, SIZE, SIZE)


def render(tile):
    z, x, y = tile
    side = 180.0 / (1 << z)  # degrees a tile spans at this zoom (two tiles across at zoom 0)
    minx = -180.0 + x * side
    maxy = 90.0 - y * side
    _map.zoom_to_box(mapnik.Box2d(minx, maxy - side, minx + side, maxy))
    image = mapnik.Image(SIZE, SIZE)
    mapnik.render(_map, image)
    return z, x, y, image.tostring(FORMAT)


def main():
    if len(sys.argv) != 5:
        sys.stderr.write(__doc__)
        return 2
    shp, listing, out, processes = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
    with open(listing) as f:
        tiles = [tuple(int(v) for v in line.split()) for line in f if line.strip()]
    db = sqlite3.connect(out)
    db.executescript("PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF;"
                     "DROP TABLE IF EXISTS tiles;"
                     "CREATE TABLE tiles (zoom_level INTEGER, tile_column INTEGER, tile_row INTEGER,"
                     " tile_data BLOB);")
    if processes <= 1:
        init(shp)
        results = map(render, tiles)
        pool = None
    else:
        pool = multiprocessing.Pool(processes, initializer=init, initargs=(shp,))
        results = pool.imap_unordered(render, tiles, chunksize=4)
    count = 0
    for z, x, y, png in results:
        db.execute("INSERT INTO tiles VALUES (?, ?, ?, ?)", (z, x, (1 << z) - 1 - y, png))
        count += 1
    db.commit()
    db.close()
    if pool is not None:
        pool.close()
        pool.join()
    print(count)
    return 0


if __name__ == "__main__":
    sys.exit(main())
