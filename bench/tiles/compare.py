#!/usr/bin/env python3
"""The reporting half of bench/tiles/run.sh: times `tintara tiles` and Mapnik over the
same tiles and prints tiles per second with their ratios.

usage: compare.py BUILD_DIR DATA_DIR
"""
import os
import sqlite3
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "render"))
import compare as render_compare  # noqa: E402  (its timing of whole processes)

MAPNIK_PYTHON = render_compare.MAPNIK_PYTHON
REPEATS = int(os.environ.get("REPEATS", str(render_compare.REPEATS)))
render_compare.REPEATS = REPEATS
wall_seconds = render_compare.wall_seconds
SETS = [("world", "world", "0-5"), ("100k regions", "regions-100000", "0-4")]


def tile_list(mbtiles, listing):
    db = sqlite3.connect(mbtiles)
    rows = db.execute("SELECT zoom_level, tile_column, tile_row FROM tiles").fetchall()
    db.close()
    with open(listing, "w") as f:
        for z, x, tms in rows:
            f.write("%d %d %d\n" % (z, x, (1 << z) - 1 - tms))
    return len(rows)


def copies_seconds(cmd_for_core, n):
    """Wall time of n independent copies of a one-core run, copy i pinned to core i: the
    rate a program that scaled perfectly would reach on this machine as loaded now."""
    times = []
    for _ in range(REPEATS):
        start = time.perf_counter()
        procs = [subprocess.Popen(cmd_for_core(i), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
                 for i in range(n)]
        if any(p.wait() != 0 for p in procs):
            raise RuntimeError("a copy of %s failed" % " ".join(cmd_for_core(0)))
        times.append(time.perf_counter() - start)
    return min(times)


def core_counts(cores):
    counts = [n for n in (1, 2, 4, 8) if n < cores] + [cores]
    return sorted(set(counts))


def scaling(label, base, n_tiles, cores, out):
    """Tiles per second of tintara on 1, 2, 4, 8 and all cores (pinned to the first n with
    taskset, --jobs n), against linear (n times the one-core rate) and against n copies
    of the one-core run side by side."""
    rows = []
    one = None
    for n in core_counts(cores):
        pin = ["taskset", "-c", "0" if n == 1 else "0-%d" % (n - 1)]
        t = wall_seconds(pin + base + ["--jobs", str(n)])
        if one is None:
            one = t
        copies = copies_seconds(
            lambda i: ["taskset", "-c", str(i)] + base[:-1] + [os.path.join(out, "copy-%d.mbtiles" % i), "--jobs", "1"],
            n) if n > 1 else t
        rate = n_tiles / t
        rows.append((n, rate, 100.0 * one / (t * n), n * n_tiles / copies, 100.0 * (copies / t) / n))
    print("  %s: %-6s %12s %9s %14s %9s" % (label, "cores", "tiles/s", "of linear", "n copies t/s", "of copies"))
    for n, rate, linear, copies_rate, of_copies in rows:
        print("  %s  %-6d %12.0f %8.0f%% %14.0f %8.0f%%" % (" " * len(label), n, rate, linear, copies_rate, of_copies))


def main():
    build, data = sys.argv[1], sys.argv[2]
    tintara = os.path.join(build, "hosts/cli/tintara")
    mapnik = os.path.join(os.path.dirname(os.path.abspath(__file__)), "mapnik_tiles.py")
    cores = len(os.sched_getaffinity(0)) or 1
    out = os.path.join(data, "out")
    os.makedirs(out, exist_ok=True)
    print("tiles per second, %d runs each (fastest), %d cores, 256-pixel PNG tiles into MBTiles"
          % (REPEATS, cores))
    print("%-14s %-6s %6s | %12s %12s %7s | %12s %12s %7s | %s"
          % ("data", "zooms", "tiles", "tintara 1", "mapnik 1", "ratio", "tintara all", "mapnik all",
             "ratio", "scaling (all / (1 x cores))"))
    for label, table, zooms in SETS:
        tab = os.path.join(data, table + ".tab")
        tsv = os.path.join(data, table + ".tsv")
        shp = os.path.join(data, table + "-ogr.shp")
        t_out = os.path.join(out, table + ".mbtiles")
        m_out = os.path.join(out, table + "-mapnik.mbtiles")
        listing = os.path.join(out, table + ".tiles")
        base = [tintara, "tiles", tab, "--data", tsv, "--color-algorithm", "reds", "--zoom", zooms, "-o", t_out]
        t_all = wall_seconds(base)
        t_one = wall_seconds(["taskset", "-c", "0"] + base + ["--jobs", "1"])
        n = tile_list(t_out, listing)
        m_one = wall_seconds(["taskset", "-c", "0", MAPNIK_PYTHON, mapnik, shp, listing, m_out, "1"])
        m_all = wall_seconds([MAPNIK_PYTHON, mapnik, shp, listing, m_out, str(cores)])
        rate = lambda s: n / s
        print("%-14s %-6s %6d | %12.0f %12.0f %6.2fx | %12.0f %12.0f %6.2fx | tintara %3.0f%%, mapnik %3.0f%%"
              % (label, zooms, n, rate(t_one), rate(m_one), m_one / t_one, rate(t_all), rate(m_all),
                 m_all / t_all, 100.0 * t_one / (t_all * cores), 100.0 * m_one / (m_all * cores)))
    print()
    print("scaling of tintara (the fastest of %d runs each; n copies: n one-core runs side by side, one a core,"
          " what the machine gives as loaded now)" % REPEATS)
    for label, table, zooms in SETS:
        tab = os.path.join(data, table + ".tab")
        tsv = os.path.join(data, table + ".tsv")
        t_out = os.path.join(out, table + ".mbtiles")
        base = [tintara, "tiles", tab, "--data", tsv, "--color-algorithm", "reds", "--zoom", zooms, "-o", t_out]
        n = tile_list(t_out, os.path.join(out, table + ".tiles"))
        scaling(label, base, n, cores, out)
    return 0


if __name__ == "__main__":
    sys.exit(main())
