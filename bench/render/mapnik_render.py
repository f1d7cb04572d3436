#!/usr/bin/python3
"""Renders a polygon shapefile with Mapnik (the reference peer of the render benchmarks):
fill plus a one-pixel outline over the whole extent, written as PNG.

usage: mapnik_render.py FILE.shp OUT.png WIDTH HEIGHT
Needs Debian's python3-mapnik; it is a measuring tool, never a dependency of the build.
"""
import sys

import mapnik


def make_map(shp, width, height):
    """The map of the shapefile's polygons in the benchmarks' style (also used by
    bench/tiles/mapnik_tiles.py)."""
    m = mapnik.Map(width, height, "+proj=longlat +datum=WGS84 +no_defs")
    m.background = mapnik.Color("white")
    style = mapnik.Style()
    rule = mapnik.Rule()
    fill = mapnik.PolygonSymbolizer()
    fill.fill = mapnik.Color("#ed0000")
    rule.symbols.append(fill)
    line = mapnik.LineSymbolizer()
    line.stroke = mapnik.Color("black")
    line.stroke_width = 1.0
    rule.symbols.append(line)
    style.rules.append(rule)
    m.append_style("regions", style)
    layer = mapnik.Layer("regions", m.srs)
    layer.datasource = mapnik.Shapefile(file=shp)
    layer.styles.append("regions")
    m.layers.append(layer)
    return m


def main():
    if len(sys.argv) != 5:
        sys.stderr.write(__doc__)
        return 2
    shp, out, width, height = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
    m = make_map(shp, width, height)
    m.zoom_to_box(m.layers[0].envelope())
    mapnik.render_to_file(m, out, "png")
    return 0


if __name__ == "__main__":
    sys.exit(main())
