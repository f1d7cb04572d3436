#!/usr/bin/env python3
"""The reporting half of bench/render/run.sh: runs the benchmarks and the whole-process
renders, then prints every figure with its ratio to the baselines.

usage: compare.py BUILD_DIR DATA_DIR N...
"""
import json
import os
import subprocess
import sys
import time

WIDTH, HEIGHT = 2000, 1000
REPEATS = 3
MAPNIK_PYTHON = "/usr/bin/python3"
UNITS = {"s": 1.0, "ms": 1e3, "us": 1e6, "ns": 1e9}


def run_benchmark(exe, filter_regex):
    if not os.path.exists(exe):
        return {}
    out = subprocess.run([exe, "--benchmark_format=json", "--benchmark_filter=" + filter_regex,
                          "--benchmark_min_time=1", "--benchmark_repetitions=%d" % REPEATS],
                         check=True, capture_output=True, text=True).stdout
    results = {}
    for b in json.loads(out)["benchmarks"]:
        if b.get("error_occurred") or b.get("run_type", "iteration") != "iteration":
            continue
        name = b["name"].replace("/real_time", "")
        seconds = b["real_time"] / UNITS[b["time_unit"]]
        # The fastest repetition: the least disturbed by whatever else the machine runs.
        results[name] = min(results.get(name, seconds), seconds)
    return results  # seconds per picture


def wall_seconds(cmd):
    times = []
    for _ in range(REPEATS):
        start = time.perf_counter()
        subprocess.run(cmd, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        times.append(time.perf_counter() - start)
    return min(times)


def have_mapnik():
    return subprocess.run([MAPNIK_PYTHON, "-c", "import mapnik"], capture_output=True).returncode == 0


def fmt_ms(seconds):
    return "%9.1f ms" % (seconds * 1000.0)


def main():
    build, data, counts = sys.argv[1], sys.argv[2], sys.argv[3:]
    sets = [("world", "world", 177)] + [(label_of(n), "regions-%s" % n, int(n)) for n in counts]
    wanted = "|".join(s[0] for s in sets)
    base = run_benchmark(os.path.join(build, "bench/render/render_baseline_bench"), "/(%s)(/|$)" % wanted)
    ctrl = run_benchmark(os.path.join(build, "bench/render/render_bench"), "/(%s)(/|$)" % wanted)
    tintara = os.path.join(build, "hosts/cli/tintara")
    mapnik = have_mapnik()
    here = os.path.dirname(os.path.abspath(__file__))

    print("Render figures at %dx%d, one run (%s)" % (WIDTH, HEIGHT, time.strftime("%Y-%m-%d %H:%M")))
    print()
    print("In-process (Google Benchmark, fastest of %d repetitions per picture; ratio to the direct QPainter"
          " drawing):" % REPEATS)
    for label, _, n in sets:
        direct = base.get("DirectQPainter/" + label)
        print("  %-6s %8d regions" % (label, n))
        if direct is None:
            print("    direct QPainter: not measured")
            continue
        print("    direct QPainter            %s  %6.2f us/region" % (fmt_ms(direct), direct / n * 1e6))
        pre = base.get("DirectQPainterPremapped/" + label)
        if pre is not None:
            print("    direct QPainter, premapped %s  %5.2fx" % (fmt_ms(pre), pre / direct))
        for key, title in (("FullRedraw", "control full redraw"),
                           ("ShadedRedraw", "control redraw + shading"),
                           ("CachedRepaint", "control cached repaint")):
            t = ctrl.get(key + "/" + label)
            if t is not None:
                print("    %-26s %s  %5.2fx" % (title, fmt_ms(t), t / direct))

    print()
    print("Whole process, file to PNG (fastest of %d; ratio = tintara / Mapnik, below 0.5 meets the goal):" % REPEATS)
    if not os.path.exists(tintara):
        print("  tintara was not built")
        return 1
    for label, stem, n in sets:
        out_t = os.path.join(data, "out-tintara-%s.png" % label)
        cmd = [tintara, "render", os.path.join(data, stem + ".tab"), "--data", os.path.join(data, stem + ".tsv"),
               "--size", "%dx%d" % (WIDTH, HEIGHT), "-o", out_t]
        try:
            t = wall_seconds(cmd)
        except subprocess.CalledProcessError as e:
            print("  %-6s tintara render failed: %s" % (label, e.stderr.decode(errors="replace").strip()))
            continue
        line = "  %-6s tintara render %s" % (label, fmt_ms(t))
        if mapnik:
            out_m = os.path.join(data, "out-mapnik-%s.png" % label)
            m = wall_seconds([MAPNIK_PYTHON, os.path.join(here, "mapnik_render.py"), os.path.join(data, stem + ".shp"),
                              out_m, str(WIDTH), str(HEIGHT)])
            line += "   Mapnik %s   ratio %.2f (%.1fx faster)" % (fmt_ms(m), t / m, m / t)
        else:
            line += "   (Mapnik not installed: apt-get install python3-mapnik)"
        print(line)
    return 0


def label_of(n):
    n = int(n)
    if n % 1000000 == 0:
        return "%dM" % (n // 1000000)
    if n % 1000 == 0:
        return "%dk" % (n // 1000)
    return str(n)


if __name__ == "__main__":
    sys.exit(main())
