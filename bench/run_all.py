#!/usr/bin/env python3
"""The reporting half of bench/run-all.sh: every headline figure against its peer, in one
run, on all cores and on two cores, printed as ratios.

  - `tintara render` (file to 2000x1000 PNG, whole process) of the 1 M grid, the 100 k grid
    and the world sample against Mapnik rendering the same polygons from a shapefile;
  - `tintara info --summary` of the 1 M grid against GDAL's read loop (bench/gdal) over the
    same MapInfo table, with the peak memory of both and tintara's bytes per vertex (peak
    resident memory / the vertex count GDAL reads);
  - the control's full shaded redraw (and the redraw alone) of the 1 M grid against one thread of direct QPainter
    drawing of the same polygons, and the cached repaint of the world and of the 1 M grid.

"Two cores" runs every command under `taskset -c 0,1` with TINTARA_THREADS=2. Times are
the fastest of REPEATS runs (default 3); peak memory is the largest maximum resident set
that /usr/bin/time -v reports over them.

usage: run_all.py BUILD_DIR DATA_DIR
"""
import json
import os
import re
import subprocess
import sys
import tempfile
import time

WIDTH, HEIGHT = 2000, 1000
REPEATS = int(os.environ.get("REPEATS", "3"))
MAPNIK_PYTHON = "/usr/bin/python3"
HERE = os.path.dirname(os.path.abspath(__file__))
UNITS = {"s": 1.0, "ms": 1e3, "us": 1e6, "ns": 1e9}
CONFIGS = [("all cores (%d)" % os.cpu_count(), [], {}),
           ("two cores (taskset -c 0,1, TINTARA_THREADS=2)", ["taskset", "-c", "0,1"], {"TINTARA_THREADS": "2"})]


def measure(cmd, prefix, env_extra, repeats=REPEATS):
    """(fastest wall seconds, peak KB, stdout of the last run) of a whole process."""
    env = dict(os.environ, **env_extra)
    best, peak, out = None, 0, ""
    with tempfile.NamedTemporaryFile("r", suffix=".time") as stats:
        for _ in range(repeats):
            start = time.perf_counter()
            done = subprocess.run(prefix + ["/usr/bin/time", "-v", "-o", stats.name] + cmd, env=env,
                                  stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
            seconds = time.perf_counter() - start
            if done.returncode != 0:
                raise RuntimeError("%s failed: %s" % (os.path.basename(cmd[0]), done.stderr.strip()[-400:]))
            stats.seek(0)
            m = re.search(r"Maximum resident set size \(kbytes\): (\d+)", stats.read())
            peak = max(peak, int(m.group(1)) if m else 0)
            best = seconds if best is None else min(best, seconds)
            out = done.stdout
    return best, peak, out


def benchmarks(exe, filter_regex, prefix, env_extra):
    if not os.path.exists(exe):
        return {}
    env = dict(os.environ, **env_extra)
    out = subprocess.run(prefix + [exe, "--benchmark_format=json", "--benchmark_filter=" + filter_regex,
                                   "--benchmark_min_time=1", "--benchmark_repetitions=%d" % REPEATS],
                         check=True, capture_output=True, text=True, env=env).stdout
    results = {}
    for b in json.loads(out)["benchmarks"]:
        if b.get("error_occurred") or b.get("run_type", "iteration") != "iteration":
            continue
        name = b["name"].replace("/real_time", "")
        seconds = b["real_time"] / UNITS[b["time_unit"]]
        results[name] = min(results.get(name, seconds), seconds)
    return results


def have_mapnik():
    return subprocess.run([MAPNIK_PYTHON, "-c", "import mapnik"], capture_output=True).returncode == 0


def row(work, ours, peer, goal=None):
    """One line: our time and memory, the peer's, and the speed ratio (peer / ours)."""
    (t, m), name = ours, work
    line = "  %-34s %8.3f s %6.0f MB" % (name, t, m / 1024.0)
    if peer is None:
        return line + "   (peer not measured)"
    (pt, pm) = peer
    line += "   peer %8.3f s %6.0f MB   %5.2fx faster, %4.2fx the memory" % (pt, pm / 1024.0, pt / t, m / pm)
    if goal:
        line += "   goal %s: %s" % (goal[0], "met" if goal[1](pt / t, m / pm) else "NOT met")
    return line


def main():
    build, data = sys.argv[1], sys.argv[2]
    tintara = os.path.join(build, "hosts/cli/tintara")
    gdal = os.path.join(build, "bench/gdal/gdal_read_loop")
    mapnik = have_mapnik()
    load = os.getloadavg()
    print("Figures in one run, %s, %d cores, load average %.1f %.1f %.1f, fastest of %d"
          % (time.strftime("%Y-%m-%d %H:%M"), os.cpu_count(), load[0], load[1], load[2], REPEATS))
    if not mapnik:
        print("  (Mapnik not installed: scripts/setup.sh --bench installs python3-mapnik)")
    if not os.path.exists(gdal):
        print("  (GDAL's read loop not built: scripts/setup.sh --bench installs libgdal-dev; reconfigure)")
    sets = [("1M", "regions-1000000"), ("100k", "regions-100000"), ("world", "world")]
    for title, prefix, env in CONFIGS:
        print()
        print(title + ":")
        for label, stem in sets:
            out = os.path.join(data, "out-all-%s.png" % label)
            cmd = [tintara, "render", os.path.join(data, stem + ".tab"), "--data", os.path.join(data, stem + ".tsv"),
                   "--size", "%dx%d" % (WIDTH, HEIGHT), "-o", out]
            t, m, _ = measure(cmd, prefix, env)
            peer = None
            if mapnik:
                pt, pm, _ = measure([MAPNIK_PYTHON, os.path.join(HERE, "render/mapnik_render.py"),
                                     os.path.join(data, stem + ".shp"), os.path.join(data, "out-all-mapnik-%s.png" % label),
                                     str(WIDTH), str(HEIGHT)], prefix, env)
                peer = (pt, pm)
            goal = None
            if label == "1M":
                want = 5.0 if not prefix else 3.0
                goal = ("%gx faster, less memory" % want, lambda r, mr, w=want: r >= w and mr < 1.0)
            elif label == "world":
                goal = ("2.5x faster", lambda r, mr: r >= 2.5)
            print(row("render %s vs Mapnik" % label, (t, m), peer, goal))
        table = os.path.join(data, "regions-1000000.tab")
        t, m, _ = measure([tintara, "info", "--summary", table], prefix, env)
        peer, vertices = None, None
        if os.path.exists(gdal):
            pt, pm, out = measure([gdal, table], prefix, env)
            peer = (pt, pm)
            vertices = int(re.search(r"vertices (\d+)", out).group(1))
        print(row("info --summary 1M vs GDAL loop", (t, m), peer,
                  ("10x faster", lambda r, mr: r >= 10.0)))
        if vertices:
            bpv = m * 1024.0 / vertices
            print("  %-34s %8.1f bytes per vertex (%d vertices)   goal 12: %s"
                  % ("info --summary 1M peak memory", bpv, vertices, "met" if bpv <= 12.0 else "NOT met"))
        base = benchmarks(os.path.join(build, "bench/render/render_baseline_bench"), "^DirectQPainter/1M(/|$)", prefix, env)
        ctrl = benchmarks(os.path.join(build, "bench/render/render_bench"),
                          "^((Full|Shaded)Redraw/1M|CachedRepaint/(world|1M))(/|$)", prefix, env)
        direct, shaded = base.get("DirectQPainter/1M"), ctrl.get("ShadedRedraw/1M")
        full = ctrl.get("FullRedraw/1M")
        if direct and full:
            # The drawing alone (the shading is current), beside the goal's shaded redraw.
            print("  %-34s %8.3f s            direct QPainter %8.3f s   %5.2fx faster"
                  % ("control full redraw 1M", full, direct, direct / full))
        if direct and shaded:
            print("  %-34s %8.3f s            direct QPainter %8.3f s   %5.2fx faster   goal 3x: %s"
                  % ("control shaded redraw 1M", shaded, direct, direct / shaded,
                     "met" if direct / shaded >= 3.0 else "NOT met"))
        else:
            print("  control shaded redraw 1M: not measured (render_bench or render_baseline_bench missing)")
        cw, cm = ctrl.get("CachedRepaint/world"), ctrl.get("CachedRepaint/1M")
        if cw and cm:
            print("  %-34s %8.3f ms world, %8.3f ms 1M (ratio %.2f)"
                  % ("control cached repaint", cw * 1e3, cm * 1e3, cm / cw))
    return 0


if __name__ == "__main__":
    sys.exit(main())
