#!/usr/bin/env python3
"""Writes a synthetic table of N polygon regions of ten vertices each, for the render
benchmarks: a shapefile (written directly), the same polygons as a MapInfo table (through
ogr2ogr) and a TSV of user data that names every region.

The regions are irregular decagons laid on a grid over the whole world in longitude and
latitude (360 x 180 degrees), so that at 2000 x 1000 pixels they fill the picture. The
layout is deterministic: the same N gives the same files.

usage: make_regions.py N OUTDIR    (writes OUTDIR/regions-N.{shp,shx,dbf,prj,tab,map,dat,id}
                                    and OUTDIR/regions-N.tsv)
"""
import array
import math
import os
import struct
import subprocess
import sys

VERTICES = 10


def grid_for(n):
    # Twice as many columns as rows, as the picture is twice as wide as high.
    rows = max(1, int(math.sqrt(n / 2.0)))
    cols = max(1, (n + rows - 1) // rows)
    return cols, rows


def region(index, cols, rows):
    """The ring of region `index` (closed: the first point is repeated at the end)."""
    cw = 360.0 / cols
    ch = 180.0 / rows
    col = index % cols
    row = index // cols
    cx = -180.0 + (col + 0.5) * cw
    cy = -90.0 + (row + 0.5) * ch
    ring = []
    for k in range(VERTICES):
        # Radius jitter from a cheap integer hash keeps the shapes irregular but fixed.
        h = (index * 2654435761 + k * 40503) & 0xFFFF
        r = 0.30 + 0.18 * (h / 65535.0)
        a = -2.0 * math.pi * k / VERTICES  # clockwise: the outer ring of a shapefile
        ring.append((cx + r * cw * math.cos(a), cy + r * ch * math.sin(a)))
    ring.append(ring[0])
    return ring


def name_of(index):
    return "R%07d" % index


def write_shapefile(base, n, cols, rows):
    npoints = VERTICES + 1
    content_words = (44 + 4 + 16 * npoints) // 2  # record content, in 16-bit words
    record_bytes = 8 + content_words * 2
    shp_len = 100 + n * record_bytes
    header = lambda length: (struct.pack(">7i", 9994, 0, 0, 0, 0, 0, length // 2)
                             + struct.pack("<2i4d4d", 1000, 5, -180.0, -90.0, 180.0, 90.0,
                                           0.0, 0.0, 0.0, 0.0))
    with open(base + ".shp", "wb") as shp, open(base + ".shx", "wb") as shx:
        shp.write(header(shp_len))
        shx.write(header(100 + n * 8))
        offset = 100
        shx_body = array.array("i")
        for i in range(n):
            ring = region(i, cols, rows)
            xs = [p[0] for p in ring]
            ys = [p[1] for p in ring]
            rec = struct.pack(">2i", i + 1, content_words)
            rec += struct.pack("<i4d2i", 5, min(xs), min(ys), max(xs), max(ys), 1, npoints)
            rec += struct.pack("<i", 0)
            coords = array.array("d")
            for x, y in ring:
                coords.append(x)
                coords.append(y)
            shp.write(rec + coords.tobytes())
            shx_body.append(offset // 2)
            shx_body.append(content_words)
            offset += record_bytes
        shx_body.byteswap()  # big-endian
        shx.write(shx_body.tobytes())
    # dBASE III: one character field "name" of 8 bytes and one numeric field "value".
    with open(base + ".dbf", "wb") as dbf:
        fields = [(b"name", b"C", 8, 0), (b"value", b"N", 9, 0)]
        rec_len = 1 + sum(f[2] for f in fields)
        hdr_len = 32 + 32 * len(fields) + 1
        dbf.write(struct.pack("<4BIHH20x", 3, 126, 1, 1, n, hdr_len, rec_len))
        for fname, ftype, flen, fdec in fields:
            dbf.write(struct.pack("<11sc4xBB14x", fname, ftype, flen, fdec))
        dbf.write(b"\r")
        for i in range(n):
            dbf.write(b" " + name_of(i).encode() + (b"%9d" % value_of(i)))
        dbf.write(b"\x1a")
    with open(base + ".prj", "w") as prj:
        prj.write('GEOGCS["GCS_WGS_1984",DATUM["D_WGS_1984",SPHEROID["WGS_1984",6378137.0,'
                  '298.257223563]],PRIMEM["Greenwich",0.0],UNIT["Degree",0.0174532925199433]]')


def value_of(index):
    return (index * 7919) % 100000


def main():
    if len(sys.argv) != 3:
        sys.stderr.write(__doc__)
        return 2
    n = int(sys.argv[1])
    outdir = sys.argv[2]
    os.makedirs(outdir, exist_ok=True)
    base = os.path.join(outdir, "regions-%d" % n)
    cols, rows = grid_for(n)
    write_shapefile(base, n, cols, rows)
    with open(base + ".tsv", "w") as tsv:
        for i in range(n):
            tsv.write("%s\t%d\n" % (name_of(i), value_of(i)))
    for ext in (".tab", ".map", ".dat", ".id", ".ind"):
        if os.path.exists(base + ext):
            os.remove(base + ext)
    subprocess.run(["ogr2ogr", "-f", "MapInfo File", base + ".tab", base + ".shp"], check=True)
    print(base)
    return 0


if __name__ == "__main__":
    sys.exit(main())
