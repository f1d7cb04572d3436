// Collections (a region, a polyline and a multipoint part in one object, each in its own
// style) and the longer forms of regions, multi-part polylines and multipoints that
// versions 450 and 800 of the map file write, in both coordinate forms. The tables are
// laid out by the test writer; every coordinate expected is worked out by hand. The
// writer's tables of these cases (with an .id file added) were listed by ogrinfo (GDAL
// 3.6) with the same coordinates, parts and styles, except collections of version 800,
// which GDAL 3.6 does not read: its reader leaves out the section count copy that starts
// their region and polyline parts (GDAL's own writer puts it there), and reads them
// when the writer leaves it out.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>

#include "tests/readers/mapinfo/mapinfo_fixtures.h"

using namespace mi_test;

namespace {

using Points = std::vector<std::pair<std::int32_t, std::int32_t>>;

template <typename T>
Points VerticesOf(const T& o)
{
    Points out;
    for (const POINT& p : o.Points())
        out.emplace_back(p.x, p.y);
    return out;
}

// Every coordinate moved by (dx, dy).
Points Moved(Points points, std::int32_t dx, std::int32_t dy)
{
    for (auto& [x, y] : points) {
        x += dx;
        y += dy;
    }
    return points;
}

std::vector<Pt> Offsets(const Points& points)
{
    std::vector<Pt> out;
    for (const auto& [x, y] : points)
        out.push_back({x, y});
    return out;
}

bool SameRect(const RECT& a, const RECT& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

CPenRecord PenOf(const CMapObject& o)
{
    CAttrValue pen;
    EXPECT_TRUE(o.attrs.Get(AttrKey::Pen, pen));
    return pen.AsPen();
}

// The parts used throughout: a square with a triangular hole, a polyline of two
// sections and three points (absolute, or offsets from the origin when compressed).
const Points kOuter{{0, 0}, {100, 0}, {100, 100}, {0, 100}, {0, 0}};
const Points kHole{{20, 20}, {40, 20}, {40, 40}, {20, 20}};
const Points kLineA{{200, 0}, {300, 50}};
const Points kLineB{{200, 100}, {250, 150}, {300, 100}};
const Points kPoints{{400, 10}, {410, 20}, {420, -30}};

CollectionParts AllParts()
{
    CollectionParts parts;
    parts.region = {Sec{Offsets(kOuter)}, Sec{Offsets(kHole)}};
    parts.polyline = {Sec{Offsets(kLineA)}, Sec{Offsets(kLineB)}};
    parts.points = Offsets(kPoints);
    parts.regionPen = 1;
    parts.regionBrush = 1;
    parts.polylinePen = 2;
    parts.symbol = 1;
    return parts;
}

// Red 3-pixel and blue 2-pixel solid pens, a green solid brush, symbol 40 (character
// 41) of 9 points in colour (1, 2, 3).
MapWriter Styled()
{
    MapWriter w;
    w.maxCoordSize = -1;
    w.counts = {-1, 0, 0, 0};
    w.pens = {{3, 2, 255, 0, 0}, {2, 2, 0, 0, 255}};
    w.brushes = {{2, 0, 0, 128, 0}};
    w.symbols = {{40, 9, 1, 2, 3}};
    return w;
}

}  // namespace

// Each form of collection: its parts in the order stored, each in its style, and the
// symbol after it read (so the record length is right).
TEST(MapFileCollections, EachFormReadsItsPartsWithTheirStyles)
{
    struct Case {
        int version;
        bool compressed;
    };
    for (const Case c : {Case{650, false}, Case{650, true}, Case{800, false}, Case{800, true}}) {
        SCOPED_TRACE(std::to_string(c.version) + (c.compressed ? " compressed" : ""));
        // Compressed coordinates are offsets from the collection's origin (5000, -3000).
        const std::int32_t ox = c.compressed ? 5000 : 0, oy = c.compressed ? -3000 : 0;
        MapWriter w = Styled();
        w.version = static_cast<std::int16_t>(c.version);
        w.Block(70000, 70000);  // a block centre the collection's coordinates do not use
        w.Add(c.compressed ? CollectionC(1, ox, oy, AllParts(), c.version) : Collection(1, AllParts(), c.version));
        w.Add(Symbol(2, 7, 8, 0));
        auto objects = ReadAll(w.Build());
        ASSERT_EQ(Rows(objects), (std::vector<std::int32_t>{1, 2}));
        auto* group = As<CMapGroup>(objects[0]);
        ASSERT_NE(group, nullptr);
        ASSERT_EQ(group->children.size(), 3u);

        auto* region = dynamic_cast<const CMapRegion*>(group->children[0].get());
        ASSERT_NE(region, nullptr);
        Points ring = Moved(kOuter, ox, oy);
        const Points hole = Moved(kHole, ox, oy);
        ring.insert(ring.end(), hole.begin(), hole.end());
        EXPECT_EQ(VerticesOf(*region), ring);
        EXPECT_EQ(PartsOf(*region), (std::vector<std::int32_t>{5, 4}));
        EXPECT_TRUE(SameRect(region->GetBounds(), {ox, oy, ox + 100, oy + 100}));
        EXPECT_EQ(PenOf(*region).color, 0x0000FF);
        EXPECT_EQ(PenOf(*region).width, 3);
        CAttrValue fill;
        EXPECT_TRUE(region->attrs.Get(AttrKey::FillColor, fill));
        EXPECT_EQ(fill.AsLong(), 0x008000);

        auto* line = dynamic_cast<const CMapPolyline*>(group->children[1].get());
        ASSERT_NE(line, nullptr);
        Points lines = Moved(kLineA, ox, oy);
        const Points second = Moved(kLineB, ox, oy);
        lines.insert(lines.end(), second.begin(), second.end());
        EXPECT_EQ(VerticesOf(*line), lines);
        EXPECT_EQ(PartsOf(*line), (std::vector<std::int32_t>{2, 3}));
        EXPECT_EQ(PenOf(*line).color, 0xFF0000);
        EXPECT_EQ(PenOf(*line).width, 2);

        auto* points = dynamic_cast<const CMapGroup*>(group->children[2].get());
        ASSERT_NE(points, nullptr);
        Points at;
        for (const auto& child : points->children) {
            auto* symbol = dynamic_cast<const CMapSymbolText*>(child.get());
            ASSERT_NE(symbol, nullptr);
            at.emplace_back(symbol->x, symbol->y);
            EXPECT_EQ(symbol->text, std::string(1, static_cast<char>(41)));
            EXPECT_EQ(symbol->pointSize, 9);
            EXPECT_EQ(symbol->font.color, 0x030201u);
        }
        EXPECT_EQ(at, Moved(kPoints, ox, oy));

        const RECT b = group->GetBounds();
        EXPECT_TRUE(b.left <= ox && b.right >= ox + 420 && b.top <= oy - 30 && b.bottom >= oy + 150);
        auto* after = As<CMapSymbolText>(objects[1]);
        ASSERT_NE(after, nullptr);
        EXPECT_EQ(after->x, 7);
        EXPECT_EQ(after->y, 8);
    }
}

// A collection holds any of its parts: each alone, and none (no object; the symbol
// after it is read and nothing is warned of).
TEST(MapFileCollections, PartsThatAreMissingAreLeftOut)
{
    const CollectionParts all = AllParts();
    struct Case {
        const char* what;
        CollectionParts parts;
        std::vector<std::string> kinds;  // the children's classes
    };
    CollectionParts region = all, line = all, points = all, none;
    region.polyline.clear();
    region.points.clear();
    line.region.clear();
    line.points.clear();
    points.region.clear();
    points.polyline.clear();
    const std::vector<Case> cases{{"a region", region, {"region"}},
                                  {"a polyline", line, {"polyline"}},
                                  {"points", points, {"group"}},
                                  {"nothing", none, {}}};
    for (int version : {650, 800}) {
        for (bool compressed : {false, true}) {
            for (const Case& c : cases) {
                SCOPED_TRACE(std::string(c.what) + " " + std::to_string(version) + (compressed ? " compressed" : ""));
                MapWriter w = Styled();
                w.Block();
                w.Add(compressed ? CollectionC(1, 10, 20, c.parts, version) : Collection(1, c.parts, version));
                w.Add(Symbol(2, 0, 0, 0));
                CMapFile file;
                ASSERT_TRUE(file.ReadHeader(w.Build()));
                std::vector<ReadObject> objects;
                CFeatureEntry entry;
                for (std::int32_t row = 0; file.ReadNextObject(entry, row);)
                    objects.push_back({row, std::move(entry.object)});
                EXPECT_TRUE(file.Warnings().empty());
                if (c.kinds.empty()) {
                    EXPECT_EQ(Rows(objects), (std::vector<std::int32_t>{2}));
                    continue;
                }
                ASSERT_EQ(Rows(objects), (std::vector<std::int32_t>{1, 2}));
                auto* group = As<CMapGroup>(objects[0]);
                ASSERT_NE(group, nullptr);
                ASSERT_EQ(group->children.size(), 1u);
                const CMapObject* part = group->children[0].get();
                const std::string kind = dynamic_cast<const CMapRegion*>(part)     ? "region"
                                         : dynamic_cast<const CMapPolyline*>(part) ? "polyline"
                                         : dynamic_cast<const CMapGroup*>(part)    ? "group"
                                                                                   : "other";
                EXPECT_EQ(std::vector<std::string>{kind}, c.kinds);
            }
        }
    }
}

// The parts follow one another through the coordinate chain: a polyline of k points
// before the collection moves its parts across every position of a block's end.
TEST(MapFileCollections, PartsAreFollowedAcrossCoordinateBlocks)
{
    for (int version : {650, 800}) {
        for (bool compressed : {false, true}) {
            for (int k = 2; k < 140; ++k) {
                SCOPED_TRACE(std::to_string(version) + (compressed ? " compressed, " : ", ") + std::to_string(k));
                std::vector<Pt> before;
                for (int i = 0; i < k; ++i)
                    before.push_back({i, i});
                MapWriter w = Styled();
                w.Block();
                w.Add(PolylineC(1, 0, 0, before, 0));
                w.Add(compressed ? CollectionC(2, 100, 200, AllParts(), version) : Collection(2, AllParts(), version));
                auto objects = ReadAll(w.Build());
                ASSERT_EQ(Rows(objects), (std::vector<std::int32_t>{1, 2}));
                auto* group = As<CMapGroup>(objects[1]);
                ASSERT_NE(group, nullptr);
                ASSERT_EQ(group->children.size(), 3u);
                const std::int32_t ox = compressed ? 100 : 0, oy = compressed ? 200 : 0;
                auto* line = dynamic_cast<const CMapPolyline*>(group->children[1].get());
                ASSERT_NE(line, nullptr);
                ASSERT_EQ(VerticesOf(*line).size(), 5u);
                EXPECT_EQ(VerticesOf(*line)[4], (std::pair<std::int32_t, std::int32_t>{300 + ox, 100 + oy}));
                auto* points = dynamic_cast<const CMapGroup*>(group->children[2].get());
                ASSERT_NE(points, nullptr);
                ASSERT_EQ(points->children.size(), 3u);
                auto* last = dynamic_cast<const CMapSymbolText*>(points->children[2].get());
                ASSERT_NE(last, nullptr);
                EXPECT_EQ(last->x, 420 + ox);
                EXPECT_EQ(last->y, -30 + oy);
            }
        }
    }
}

// Damaged collections: parts that cannot be read are left out and warned of, the parts
// before them kept; a collection none of whose parts reads makes no object. Nothing
// after it in the block is lost.
TEST(MapFileCollections, PartsThatCannotBeReadAreWarnedOf)
{
    struct Case {
        const char* what;
        std::function<void(Obj&)> damage;
        std::size_t parts;  // kept
    };
    const std::vector<Case> cases{
        // The point count (at 9) beyond the coordinates stored.
        {"too many points", [](Obj& o) { o.record[9] = 200; }, 2},
        // The coordinates cut after the region part (the polyline and points lost).
        {"coordinates cut", [](Obj& o) { o.coords.resize(o.coords.size() - 60); }, 1},
        // The coordinate offset beyond the chain: nothing is read.
        {"offset beyond the chain", [](Obj& o) { o.coordOffsetBias = 4000; }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MapWriter w = Styled();
        w.Block();
        Obj collection = Collection(1, AllParts(), 650);
        c.damage(collection);
        w.Add(std::move(collection));
        w.Add(Symbol(2, 0, 0, 0));
        CMapFile file;
        ASSERT_TRUE(file.ReadHeader(w.Build()));
        std::vector<ReadObject> objects;
        CFeatureEntry entry;
        for (std::int32_t row = 0; file.ReadNextObject(entry, row);)
            objects.push_back({row, std::move(entry.object)});
        ASSERT_EQ(file.Warnings().size(), 1u);
        EXPECT_EQ(file.Warnings()[0].reason, "a collection object could not be read whole; the parts read were kept");
        if (c.parts == 0) {
            EXPECT_EQ(Rows(objects), (std::vector<std::int32_t>{2}));
            continue;
        }
        ASSERT_EQ(Rows(objects), (std::vector<std::int32_t>{1, 2}));
        auto* group = As<CMapGroup>(objects[0]);
        ASSERT_NE(group, nullptr);
        EXPECT_EQ(group->children.size(), c.parts);
        auto* region = dynamic_cast<const CMapRegion*>(group->children[0].get());
        ASSERT_NE(region, nullptr);
        EXPECT_EQ(PartsOf(*region), (std::vector<std::int32_t>{5, 4}));
    }
}

// Regions and multi-part polylines of versions 450 and 800 and multipoints of version
// 800, in both forms: the same vertices as the version 300 forms.
TEST(MapFileCollections, LongerFormsOfSectionedObjectsAndMultipoints)
{
    const std::vector<Sec> sections{Sec{Offsets(kOuter)}, Sec{Offsets(kHole)}};
    Points both = kOuter;
    both.insert(both.end(), kHole.begin(), kHole.end());
    for (int version : {450, 800}) {
        for (bool compressed : {false, true}) {
            SCOPED_TRACE(std::to_string(version) + (compressed ? " compressed" : ""));
            const std::int32_t ox = compressed ? -7000 : 0, oy = compressed ? 9000 : 0;
            MapWriter w = Styled();
            w.version = static_cast<std::int16_t>(version);
            w.Block();
            w.Add(compressed ? RegionVC(version, 1, ox, oy, sections, 1, 1) : RegionV(version, 1, sections, 1, 1));
            w.Add(compressed ? MultiPolylineVC(version, 2, ox, oy, sections, 2)
                             : MultiPolylineV(version, 2, sections, 2));
            w.Add(compressed ? MultiPointC(3, ox, oy, Offsets(kPoints), 1, version)
                             : MultiPoint(3, Offsets(kPoints), 1, version));
            w.Add(Symbol(4, 0, 0, 0));
            auto objects = ReadAll(w.Build());
            // Version 450 has no multipoint of its own: the writer gives version 650's.
            ASSERT_EQ(Rows(objects), (std::vector<std::int32_t>{1, 2, 3, 4}));
            auto* region = As<CMapRegion>(objects[0]);
            ASSERT_NE(region, nullptr);
            EXPECT_EQ(VerticesOf(*region), Moved(both, ox, oy));
            EXPECT_EQ(PartsOf(*region), (std::vector<std::int32_t>{5, 4}));
            EXPECT_EQ(PenOf(*region).color, 0x0000FF);
            auto* line = As<CMapPolyline>(objects[1]);
            ASSERT_NE(line, nullptr);
            EXPECT_EQ(VerticesOf(*line), Moved(both, ox, oy));
            EXPECT_EQ(PenOf(*line).color, 0xFF0000);
            auto* points = As<CMapGroup>(objects[2]);
            ASSERT_NE(points, nullptr);
            Points at;
            for (const auto& child : points->children) {
                auto* symbol = dynamic_cast<const CMapSymbolText*>(child.get());
                ASSERT_NE(symbol, nullptr);
                at.emplace_back(symbol->x, symbol->y);
            }
            EXPECT_EQ(at, Moved(kPoints, ox, oy));
        }
    }
}

// A section of more vertices than an int16 holds, which is why version 450 exists.
TEST(MapFileCollections, SectionsBeyond32767Vertices)
{
    std::vector<Pt> ring;
    for (int i = 0; i < 40000; ++i)
        ring.push_back({i % 200, i / 200});
    ring.push_back(ring.front());
    for (bool compressed : {false, true}) {
        SCOPED_TRACE(compressed);
        MapWriter w = Styled();
        w.version = 450;
        w.Block();
        w.Add(compressed ? RegionVC(450, 1, 10, 10, {Sec{ring}}, 1, 1) : RegionV(450, 1, {Sec{ring}}, 1, 1));
        auto objects = ReadAll(w.Build());
        ASSERT_EQ(objects.size(), 1u);
        auto* region = As<CMapRegion>(objects[0]);
        ASSERT_NE(region, nullptr);
        const Points v = VerticesOf(*region);
        ASSERT_EQ(v.size(), 40001u);
        const std::int32_t o = compressed ? 10 : 0;
        EXPECT_EQ(v[39999], (std::pair<std::int32_t, std::int32_t>{199 + o, 199 + o}));
        EXPECT_EQ(v[40000], (std::pair<std::int32_t, std::int32_t>{o, o}));
    }
}

// Written by GDAL 3.6 (circle.tab): a compressed region of version 450 (type 46) of
// 33001 vertices, vertex i at angle 2 pi i / 33000 on a circle of 0.03 degrees around
// (2, 48), and a small compressed region of version 300. ogrinfo lists 33001 vertices,
// vertex 8250 at (2.0 48.03) and vertex 16500 at (1.97 48.0). Data units are
// millionths of a degree.
TEST(MapFileCollections, GdalRegionOfVersion450)
{
    CMapInfoSource source;
    ASSERT_TRUE(source.Open(Quoted(GdalDir() / "circle.tab")));
    ASSERT_EQ(source.Layers().size(), 1u);
    const CMapLayer& layer = source.Layers()[0];
    EXPECT_EQ(FeatureNames(layer), (std::vector<std::string>{"Circle", "Triangle"}));
    EXPECT_TRUE(source.Warnings().empty());
    auto* circle = dynamic_cast<const CMapRegion*>(layer.features.at(0).object.get());
    ASSERT_NE(circle, nullptr);
    const Points v = VerticesOf(*circle);
    ASSERT_EQ(v.size(), 33001u);
    EXPECT_EQ(v[0], (std::pair<std::int32_t, std::int32_t>{2030000, 48000000}));
    EXPECT_EQ(v[8250], (std::pair<std::int32_t, std::int32_t>{2000000, 48030000}));
    EXPECT_EQ(v[16500], (std::pair<std::int32_t, std::int32_t>{1970000, 48000000}));
    EXPECT_EQ(v[24750], (std::pair<std::int32_t, std::int32_t>{2000000, 47970000}));
    EXPECT_EQ(v[33000], v[0]);
    auto* triangle = dynamic_cast<const CMapRegion*>(layer.features.at(1).object.get());
    ASSERT_NE(triangle, nullptr);
    EXPECT_EQ(VerticesOf(*triangle),
              (Points{{2100000, 48000000}, {2110000, 48000000}, {2110000, 48010000}, {2100000, 48000000}}));
}

// The same map file cut at many offsets: never more objects than the whole file, and a
// file that yields fewer says so.
TEST(MapFileCollections, GdalRegionOfVersion450CutShort)
{
    const Bytes whole = [] {
        Bytes b;
        std::ifstream in(GdalDir() / "circle.map", std::ios::binary);
        b.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        return b;
    }();
    ASSERT_EQ(ReadAll(whole).size(), 2u);
    for (std::size_t cut = 0; cut < whole.size(); cut += whole.size() / 97 + 1) {
        SCOPED_TRACE(cut);
        CMapFile file;
        if (!file.ReadHeader(Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut))))
            continue;
        std::size_t objects = 0;
        CFeatureEntry entry;
        for (std::int32_t row = 0; file.ReadNextObject(entry, row);)
            ++objects;
        EXPECT_LT(objects, 2u);
        EXPECT_FALSE(file.Warnings().empty());
    }
}
