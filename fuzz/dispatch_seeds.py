#!/usr/bin/env python3
# Writes the seeds of fuzz_dispatch (sessions of automation calls, in the encoding of
# fuzz/dispatch_script.h) into the folder given: a drawing's layers, features and
# aliases; a MapInfo table bound to a cursor, shaded, picked and moved; an AtlasGIS
# set's layers and manual bins with text set and dropped; values of the wrong types;
# text pasted every way and copied back. fuzz/make_corpus.sh runs it.
import struct, sys, os
out = sys.argv[1]
os.makedirs(out, exist_ok=True)
# Indices of the known texts of fuzz/dispatch_script.cpp.
T = {n: i for i, n in enumerate([
    "", "MapInfo", "AtlasGIS", "AutoCAD", "autocad", "world", "points", "polygons+lines", "polygons",
    "states.agf", "counties.agf", "states.dxf", "entities.dxf", "inserts.dxf", "nothing", "folder",
    "Name", "Value", "pop", "NAME", "Ohio", "Indiana", "Fiji", "Canada", "tsv", "header-tsv", "crlf-tsv",
    "12.5", "-3", "1e308", "nan", "True", "#FF8000", "0x0080FF", "&H80000005", "4294967295", "0", "1",
    "16", "17", "2", " 9 ", "0b", "States", "Areas", "x", "grid", "neutral", "nogeom", "world.agf",
    "sample.dxf", "hatch.dxf", "unicode.dxf", "binary.dxf"])}

def text(t):
    if isinstance(t, bytes):
        return bytes([224, len(t)]) + t
    return bytes([T[t]])

def long(v):
    return bytes([v + 8]) if -8 <= v < 232 else bytes([240]) + struct.pack("<i", v)

# Arguments as values of a given type (K = 7 + 8 * kind), whatever the declared type:
# Invoke converts them.
def a(kind, payload=b""): return bytes([7 + 8 * kind]) + payload
def s(t): return a(6, text(t))
def l(v): return a(3, long(v))
def d(i): return a(5, bytes([i]))          # index into kDoubles, or 255 + 8 bytes
def draw(x): return a(5, b"\xff" + struct.pack("<d", x))
def b(v): return a(7, bytes([1 if v else 0]))
def obj(i): return a(10, bytes([i]))
def missing(): return b"\6"
vl, vs = l, s
def anyarg(kind, payload=b""): return a(kind, payload)
GET, PUT, BOTH = 0, 1, 2
def call(o, name, access=GET, *args):
    return bytes([1, o, access]) + text(name if name in T else name.encode()) + b"".join(args)
def put(o, name, arg): return call(o, name, PUT, arg)
def paint(w=40, h=30, kind=0): return bytes([3, w - 1, h - 1, kind])
def textop(mode, t):  # mode 2 drops the text at a point
    return bytes([4, mode]) + struct.pack("<H", len(t)) + t + (bytes([10, 10]) if mode % 4 == 2 else b"")
def rowset(cols, rows):
    r = bytes([len(cols)])
    for c in cols:
        r += text(c) + b"\0"
    r += bytes([len(rows)])
    for row in rows:
        for cell in row:
            r += b"\0" if cell is None else b"\2" + text(cell)
    return r
def bind(cols, rows): return b"\5" + rowset(cols, rows)
# The data control tells of a change: the set of rows changed, for a refresh (the event
# byte: 0x80 for a new rowset, % 5 the event, / 8 % 4 the reason).
def notify(cols=None, rows=None):
    return b"\6" + (bytes([154]) + rowset(cols, rows) if cols is not None else bytes([24]))
def enum(which, action, count=0): return bytes([7, which, action, count])
def mouse(kind, x, y, flags=0): return bytes([8, kind, x + 8, y + 8, flags])
def command(item): return bytes([9, item])
def copy(formats=0x1F): return bytes([10, formats])
NEW = b"\x0c"
UNBIND = b"\x0d"
def key(k): return bytes([14, k])
def menu(x, y, item): return bytes([15, x, y, item])

seeds = {}
# A drawing: its layers, features and aliases, pasted data, the bins, enumerators.
seeds["drawing"] = b"".join([
    put(0, "SpatialDataType", s("AutoCAD")), put(0, "SpatialDataName", s("states.dxf")),
    call(0, "Layers"),                      # 1
    call(1, "Count"), call(1, "Item", BOTH, vl(3)),            # 2: a layer
    call(2, "Name"), call(2, "Features"),   # 3
    call(3, "Count"), call(3, "Item", BOTH, vl(1)),  # 4: a feature
    call(4, "Name"), put(4, "Alias", s("Ohio")), call(4, "Alias"),
    textop(0, b"Ohio\t11.8\nIndiana\t6.8\nIowa\t3.2\nKansas\t2.9\n"), call(0, "Paste", BOTH),
    call(0, "Bins"),                        # 5
    call(5, "Item", BOTH, l(2)),            # 6: a bin
    call(6, "Value"), call(6, "Color"),
    paint(48, 32), call(3, "_NewEnum"), enum(0, 0, 3), enum(0, 1, 1), enum(0, 3), enum(1, 0, 4),
    call(0, "DataFieldType"), call(0, "TotalDataExtent"), paint(20, 10, 1),
])
# A MapInfo table bound to a cursor, shaded, picked and moved.
seeds["bound"] = b"".join([
    put(0, "SpatialDataName", s("world")),
    bind(["Name", "pop"], [["Fiji", "12.5"], ["Canada", "-3"], [None, "1"]]),
    put(0, "NameField", s("Name")), put(0, "DataField", s("pop")), call(0, "ReloadUserData", BOTH),
    put(0, "BinAlgorithm", l(2)), put(0, "BinCount", l(5)), put(0, "ColorAlgorithm", l(1)),
    paint(48, 32), mouse(3, 24, 16), call(0, "PickedFeatures"),   # 1
    call(1, "Count"), call(1, "Item", BOTH, vl(1)),                 # 2
    call(2, "Name"), call(2, "LayerName"),
    call(0, "Center"),                                             # 3
    put(3, "x", d(21)), put(3, "y", d(24)), put(0, "Center", obj(3)),
    call(0, "RegionOfInterest"),                                   # 4
    put(4, "MinX", d(23)), put(4, "MaxX", d(22)), put(0, "RegionOfInterest", obj(4)),
    put(0, "ZoomAmount", d(4)), put(0, "ScaleFactor", d(5)), put(0, "KeepAspect", b(True)),
    put(0, "BackColor", s("#FF8000")), put(0, "ReverseColorOrder", b(True)),
    notify(["Name", "pop"], [["Fiji", "1"]]), paint(30, 20),
    copy(), UNBIND, call(0, "FlushUserData", BOTH), paint(16, 16, 2),
    NEW, call(1, "Count"), call(2, "Name"), call(0, "Refresh", BOTH),
])
# An AtlasGIS set: layers by name, their flags, manual bins, text set and dropped.
seeds["atlas"] = b"".join([
    put(0, "SpatialDataType", s("AtlasGIS")), put(0, "SpatialDataName", s("states.agf")),
    call(0, "Layers"), call(1, "Count"), call(1, "Item", BOTH, vs("States")),  # 2
    put(2, "Visible", b(False)), put(2, "Pickable", b(False)), put(2, "Shadable", b(True)), call(2, "Visible"),
    call(1, "_NewEnum"), enum(0, 0, 2),
    textop(1, b"Ohio\t1\nIndiana\t2\nIowa\t3\n"),
    put(0, "BinAlgorithm", l(4)), put(0, "ColorAlgorithm", l(7)), put(0, "BinCount", l(3)),
    call(0, "Bins"), call(5, "Item", BOTH, l(1)),
    put(6, "Value", vs("12.5")), put(6, "Color", s("#FF8000")), call(6, "Value"),
    textop(2, b"Ohio\t9\nIowa\t1\n"), paint(40, 30), menu(10, 10, 0), command(1), key(0), key(7),
    mouse(0, 5, 5), mouse(2, 30, 20), mouse(1, 30, 20), paint(40, 30, 2),
    put(2, "Visible", b(True)), call(0, "SpatialDataName"),
])
# Values of the wrong types and odd calls.
seeds["wrong"] = b"".join([
    put(0, "SpatialDataName", s("polygons+lines")),
    put(0, "BinCount", s("x")), put(0, "BinCount", draw(1e12)), put(0, "BinCount", missing()),
    put(0, "Center", l(1)), call(0, "Layers"), put(0, "Center", obj(1)),
    call(1, "Item", BOTH, anyarg(7, b"\1")), call(1, "Item", BOTH, anyarg(1)), call(1, "Item", BOTH, vl(0)),
    put(0, "ZoomAmount", d(2)), put(0, "ScaleFactor", d(14)), put(0, "ScaleFactor", d(254)),
    put(0, "BackColor", s("-3")), put(0, "BackColor", draw(1.5)),
    call(0, "Paste", PUT, b(True)), call(0, "CurDataX", PUT, d(1)),
    call(0, "Layers", 0x13), call(0, "Bins", 0x33, l(1)),
    bytes([2, 0]) + struct.pack("<i", -4) + bytes([2, 0]), bytes([2, 0]) + struct.pack("<i", 999) + bytes([1, 1, 0]),
    call(0, "NoSuchMember"), put(0, "DataSource", anyarg(11, b"\0")),
    put(0, "SpatialDataName", s("nothing")), put(0, "SpatialDataName", s("folder")), paint(8, 8),
])
# Text pasted in every way, then copied back.
seeds["paste"] = b"".join([
    put(0, "SpatialDataName", s("points")),
    textop(0, b"Name\tValue\n\"Ohio\"\t12\tthird\nTexas\t7\t\n\nLater\t1\n"), call(0, "Paste", BOTH),
    textop(3, b"BinCount=3\nZoomAmount=2\n"), textop(2, b"A\t1\r\r\nB\t2\n"),
    copy(0x1F), paint(24, 24, 1), call(0, "Bins"), call(1, "_NewEnum"), enum(0, 0, 4), enum(0, 2), enum(0, 0, 1),
])
def handler(filter, ops): return bytes([16, filter, len(ops)]) + ops
# A host that calls back into the control from its event handlers: another drawing
# opened on Change, the data replaced on a click, the binding dropped on a property
# change while the data control notifies.
seeds["handlers"] = b"".join([
    put(0, "SpatialDataName", s("states.agf")), put(0, "SpatialDataType", s("AtlasGIS")),
    handler(1, put(0, "SpatialDataType", s("AutoCAD")) + put(0, "SpatialDataName", s("states.dxf")) + call(0, "Layers")),
    textop(1, b"Ohio\t1\nIowa\t2\n"), paint(32, 24), call(1, "Count"),
    handler(2, textop(0, b"Ohio\t5\n") + call(0, "Paste", BOTH) + put(0, "SpatialDataName", s("world"))),
    mouse(3, 16, 12), call(0, "PickedFeatures"), call(2, "Count"), paint(32, 24),
    handler(6, UNBIND + call(0, "ReloadUserData", BOTH)),
    bind(["Name", "pop"], [["Ohio", "1"], [b"Iowa", "2"]]), notify(["Name", "pop"], [["Ohio", "1"]]),
    handler(0, paint(16, 16) + call(0, "Refresh", BOTH)), mouse(3, 5, 5), textop(2, b"Iowa\t4\n"), paint(16, 16),
])
# Every other fixture opened, shaded from pasted text and painted.
seeds["fixtures"] = b"".join(
    put(0, "SpatialDataType", s(kind)) + put(0, "SpatialDataName", s(name)) + call(0, "Layers") +
    textop(0, b"Ohio\t1\nFiji\t2\n1\t3\n") + call(0, "Paste", BOTH) + paint(24, 16)
    for kind, name in [("MapInfo", "grid"), ("MapInfo", "neutral"), ("MapInfo", "nogeom"),
                       ("AtlasGIS", "world.agf"), ("AutoCAD", "sample.dxf"), ("AutoCAD", "hatch.dxf"),
                       ("AutoCAD", "unicode.dxf"), ("AutoCAD", "binary.dxf")])
for name, data in seeds.items():
    open(os.path.join(out, name), "wb").write(data)
