// Map file decoding on hand-made files: every object type in both forms, the axis
// orientation by quadrant, sectioned objects, styles and the skipping rules.
#include <gtest/gtest.h>
#include <optional>
#include <span>

#include <cmath>
#include <numbers>
#include <typeinfo>

#include "tests/readers/mapinfo/mapinfo_fixtures.h"
#include "tests/vertex_vectors.h"

using namespace mi_test;

namespace {

// Base writer for these tests. Callers change fields on the returned copy before Build(); the
// tests about header counts replace counts entirely, so a new test that relies on a given number
// of objects must set it itself.
MapWriter Plain()
{
    MapWriter w;
    w.maxCoordSize = -1;
    w.counts = {-1, 0, 0, 0};
    return w;
}

// Builds a complete map with a single data block centred on (cx, cy), holding the one object, and
// reads it back. The result is empty when the reader skips the object, so a caller should check
// the size before it indexes [0]. The centre matters to compressed forms stored relative to the
// block; uncompressed ones read the same whatever it is.
std::vector<ReadObject> ReadOne(Obj o, std::int32_t cx = 0, std::int32_t cy = 0, std::uint8_t quadrant = 1)
{
    MapWriter w = Plain();
    w.quadrant = quadrant;
    w.Block(cx, cy);
    w.Add(std::move(o));
    return ReadAll(w.Build());
}

// Argument order is left, top, right, bottom. Top holds the smaller y: a line from (10, 20) to
// (30, 5) is expected as R(10, 5, 30, 20).
RECT R(std::int32_t a, std::int32_t b, std::int32_t c, std::int32_t d)
{
    return RECT{a, b, c, d};
}

// RECT is a plain struct without operator==, so the four edges are compared one by one. A failure
// through EXPECT_TRUE shows no values, so print them at the call where they matter.
bool SameRect(const RECT& a, const RECT& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

}  // namespace

TEST(MapFileObjects, EachTypeInBothForms)
{
    // Compressed forms store int16 offsets from the data block's centre (1000, 2000)
    // or, for polylines and sectioned objects, from their own centre.
    const std::int32_t cx = 1000, cy = 2000;
    // An object as written, with the bounds expected once offsets have been added to their centre.
    struct Case {
        const char* what;
        Obj obj;
        RECT bounds;
    };
    // A mutable vector rather than a const array, because the loop moves the object out of each
    // case.
    std::vector<Case> cases;
    cases.push_back({"symbol", Symbol(1, 1100, 2200, 0), R(1100, 2200, 1100, 2200)});
    cases.push_back({"symbol, compressed", SymbolC(1, 100, 200, 0), R(1100, 2200, 1100, 2200)});
    // The y values run downwards on purpose: the bounds must come out ordered, with 5 as top and
    // 20 as bottom, not in the order of the end points.
    cases.push_back({"line", Line(1, {10, 20}, {30, 5}, 0), R(10, 5, 30, 20)});
    cases.push_back({"line, compressed", LineC(1, {10, 20}, {30, 5}, 0), R(1010, 2005, 1030, 2020)});
    cases.push_back({"polyline", Polyline(1, {{0, 0}, {10, 10}, {20, 0}}, 0), R(0, 0, 20, 10)});
    cases.push_back(
        {"polyline, compressed", PolylineC(1, 500, 500, {{0, 0}, {10, 10}, {20, 0}}, 0), R(500, 500, 520, 510)});
    cases.push_back({"region", Region(1, {Sec{{{0, 0}, {10, 0}, {10, 10}, {0, 0}}}}, 0, 0), R(0, 0, 10, 10)});
    cases.push_back({"region, compressed", RegionC(1, 100, 100, {Sec{{{0, 0}, {10, 0}, {10, 10}, {0, 0}}}}, 0, 0),
                     R(100, 100, 110, 110)});
    // The bounds must cover both parts: the left and top edges come from the first part's (0, 0),
    // the right and bottom ones from the second part's (9, 9).
    cases.push_back({"multi-part polyline", MultiPolyline(1, {Sec{{{0, 0}, {5, 5}}}, Sec{{{6, 6}, {9, 9}, {9, 0}}}}, 0),
                     R(0, 0, 9, 9)});
    // The offsets are counted from the record's own centre (50, 50), so (5, 5) becomes (55, 55).
    // Adding the block centre instead would give (1005, 2005).
    cases.push_back(
        {"multi-part polyline, compressed", MultiPolylineC(1, 50, 50, {Sec{{{0, 0}, {5, 5}}}}, 0), R(50, 50, 55, 55)});
    cases.push_back({"arc", Arc(1, 0, 900, {0, 0, 100, 100}, 0), R(0, 0, 100, 100)});
    cases.push_back({"arc, compressed", ArcC(1, 0, 900, {0, 0, 100, 100}, 0), R(1000, 2000, 1100, 2100)});
    cases.push_back({"text", Text(1, "Label", 0, 40, 0, {0, 0, 200, 40}), R(0, 0, 200, 40)});
    cases.push_back({"text, compressed", TextC(1, "Label", 0, 40, 0, {0, 0, 200, 40}), R(1000, 2000, 1200, 2040)});
    cases.push_back({"rectangle", Rect(1, {1, 2, 3, 4}, 0, 0), R(1, 2, 3, 4)});
    cases.push_back({"rectangle, compressed", RectC(1, {1, 2, 3, 4}, 0, 0), R(1001, 2002, 1003, 2004)});
    cases.push_back({"rounded rectangle", RoundRect(1, 5, 6, {1, 2, 30, 40}, 0, 0), R(1, 2, 30, 40)});
    cases.push_back(
        {"rounded rectangle, compressed", RoundRectC(1, 5, 6, {1, 2, 30, 40}, 0, 0), R(1001, 2002, 1030, 2040)});
    cases.push_back({"ellipse", Ellipse(1, {0, 0, 40, 20}, 0, 0), R(0, 0, 40, 20)});
    cases.push_back({"ellipse, compressed", EllipseC(1, {0, 0, 40, 20}, 0, 0), R(1000, 2000, 1040, 2020)});
    // A point object has bounds of no width or height, lying on its position. The compressed twin
    // below adds the block centre: 1000 + 7 and 2000 + 8.
    cases.push_back({"font symbol", FontSymbol(1, 65, 14, 7, 8, 0), R(7, 8, 7, 8)});
    cases.push_back({"font symbol, compressed", FontSymbolC(1, 65, 14, 7, 8, 0), R(1007, 2008, 1007, 2008)});
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Uncompressed objects are read from a block with the same non-zero centre, which proves
        // that the centre is not added to them.
        auto objects = ReadOne(std::move(c.obj), cx, cy);
        ASSERT_EQ(objects.size(), 1u);
        EXPECT_EQ(objects[0].row, 1);
        const RECT& b = objects[0].object->GetBounds();
        EXPECT_TRUE(SameRect(b, c.bounds)) << b.left << "," << b.top << "," << b.right << "," << b.bottom;
    }
}

TEST(MapFileObjects, DetailsOfTheMadeObjects)
{
    // The negative offset checks that the stored 16-bit values are read as signed: 500 - 5 gives
    // 495, whereas an unsigned reading would land far above 65000.
    auto pl = ReadOne(PolylineC(1, 500, 500, {{0, 0}, {10, 10}, {20, -5}}, 0));
    auto* line = As<CMapPolyline>(pl[0]);
    ASSERT_NE(line, nullptr);
    ASSERT_EQ(line->Points().size(), 3u);  // 12 compressed bytes give 3 points
    EXPECT_EQ(line->Points()[2].x, 520);
    EXPECT_EQ(line->Points()[2].y, 495);

    auto rr = ReadOne(RoundRectC(1, 5, 6, {0, 0, 30, 40}, 0, 0));
    auto* round = As<CMapRoundRect>(rr[0]);
    ASSERT_NE(round, nullptr);
    EXPECT_EQ(round->cornerWidth, 5);
    EXPECT_EQ(round->cornerHeight, 6);  // the int16 at offset 7

    // The odd width shows the rounding: 41 / 2 is cut to 20 for both the centre and the radius,
    // while the height of 20 halves exactly to 10.
    auto el = ReadOne(Ellipse(1, {0, 0, 41, 20}, 0, 0));
    auto* ellipse = As<CMapEllipse>(el[0]);
    ASSERT_NE(ellipse, nullptr);
    EXPECT_EQ(ellipse->centerX, 20);
    EXPECT_EQ(ellipse->centerY, 10);
    EXPECT_EQ(ellipse->radiusX, 20);
    EXPECT_EQ(ellipse->radiusY, 10);

    // Angles are stored in tenths of a degree and come back in radians, so 900 is pi / 2. With
    // centre 50 and radius 50 the arc starts at x = 50 + 50 * cos 0 = 100 and ends at y = 50 + 50
    // * sin 90 = 100.
    auto ar = ReadOne(Arc(1, 0, 900, {0, 0, 100, 100}, 0));
    auto* arc = As<CMapArc>(ar[0]);
    ASSERT_NE(arc, nullptr);
    EXPECT_EQ(arc->centerX, 50);
    EXPECT_EQ(arc->radius, 50);
    EXPECT_DOUBLE_EQ(arc->startAngle, 0.0);
    EXPECT_DOUBLE_EQ(arc->endAngle, std::numbers::pi / 2);
    EXPECT_EQ(arc->startX, 100);
    EXPECT_EQ(arc->endY, 100);

    // The font angle stays in tenths of a degree, unlike the arc's angles. The colour is given as
    // red, green, blue, and red ends up in the lowest byte, so {0, 0, 255} reads as 0xFF0000.
    auto tx = ReadOne(Text(1, "Hello", 900, 40, 0, {0, 0, 200, 40}, {0, 0, 255}));
    auto* text = As<CMapText>(tx[0]);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text, "Hello");
    EXPECT_EQ(text->height, 40);
    EXPECT_EQ(text->font.faceName, "Ariel");  // font number 0
    EXPECT_EQ(text->font.angle, 900);
    EXPECT_EQ(text->font.color, 0xFF0000u);
    EXPECT_EQ(text->font.vAlign, vaBottom);
    EXPECT_EQ(text->font.hAlign, haCenter);
    // Anchor: centre (100, 20) moved by sin(90 deg) * 40 / 2 in x.
    EXPECT_EQ(text->x, 120);
    EXPECT_EQ(text->y, 20);

    // No symbol definition is written here, so character, size, colour and font are the reader's
    // defaults. Custom symbols without a usable definition fall back to the same ones.
    auto sy = ReadOne(Symbol(1, 5, 6, 0));
    auto* symbol = As<CMapSymbolText>(sy[0]);
    ASSERT_NE(symbol, nullptr);
    EXPECT_EQ(symbol->text, std::string(1, '\x18'));  // character 24 without a definition
    EXPECT_EQ(symbol->pointSize, 12);
    EXPECT_EQ(symbol->font.color, 0u);
    EXPECT_EQ(symbol->font.faceName, "MapInfo Symbols");

    // Here the character comes from the record itself: code 65 gives "A", and 450 tenths of a
    // degree are kept as the font angle.
    auto fs = ReadOne(FontSymbol(1, 65, 14, 7, 8, 0, 450));
    auto* fontSymbol = As<CMapSymbolText>(fs[0]);
    ASSERT_NE(fontSymbol, nullptr);
    EXPECT_EQ(fontSymbol->text, "A");
    EXPECT_EQ(fontSymbol->pointSize, 14);
    EXPECT_EQ(fontSymbol->font.angle, 450);
    EXPECT_EQ(fontSymbol->font.color, 0xFF0000u);
    EXPECT_EQ(fontSymbol->font.faceName, "MapInfo Symbols");
}

TEST(MapFileObjects, RegionSectionsAcceptedByVertexCount)
{
    // The triangle is left open with 3 vertices; the square repeats its first vertex and so counts
    // 5. The cases below turn on these counts, so closing the triangle would change what they
    // test.
    const Sec tri{{{0, 0}, {10, 0}, {0, 10}}};
    const Sec quad{{{0, 0}, {20, 0}, {20, 20}, {0, 20}, {0, 0}}};
    struct Case {
        const char* what;
        std::vector<Sec> sections;
        std::vector<std::int32_t> parts;
    };
    // A section needs at least 4 vertices, except that a region's sole section is kept with 3. Two
    // triangles therefore leave a region with no parts, while a single one survives.
    const Case cases[] = {
        {"one 3-vertex section is kept", {tri}, {3}},
        {"a 3-vertex section among others is dropped", {tri, quad}, {5}},
        {"holes and parts keep their order", {quad, quad, quad}, {5, 5, 5}},
        {"no section of 4 vertices: an empty region", {tri, tri}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // With its centre at (0, 0) the compressed form describes the same geometry as the plain
        // one, so a single list of expected part sizes serves both.
        for (bool compressed : {false, true}) {
            auto objects = ReadOne(compressed ? RegionC(1, 0, 0, c.sections, 0, 0) : Region(1, c.sections, 0, 0));
            // Holds for the last case too: a region that lost its sections is still returned as an
            // object, just without parts.
            ASSERT_EQ(objects.size(), 1u);
            auto* region = As<CMapRegion>(objects[0]);
            ASSERT_NE(region, nullptr);
            EXPECT_EQ(PartsOf(*region), c.parts);
        }
    }
}

TEST(MapFileObjects, CompressedSectionsReadWhicheverSizeTheRecordStores)
{
    // GDAL stores the bytes actually stored; the other convention stores the
    // expanded size. Both read the same, sections and vertices alike.
    const std::vector<Sec> sections{Sec{{{0, 0}, {100, 0}, {100, 100}, {0, 100}, {0, 0}}},
                                    Sec{{{10, 10}, {10, 90}, {90, 90}, {90, 10}, {10, 10}}}};
    for (bool expanded : {false, true}) {
        SCOPED_TRACE(expanded ? "expanded size" : "stored size");
        auto regions = ReadOne(RegionC(1, 1000, 1000, sections, 0, 0, expanded));
        ASSERT_EQ(regions.size(), 1u);
        auto* region = As<CMapRegion>(regions[0]);
        ASSERT_NE(region, nullptr);
        EXPECT_EQ(Vec(region->PartCounts()), (std::vector<std::int32_t>{5, 5}));
        // Points of the parts lie one after another, so index 6 is the second vertex of the second
        // section (5 + 1). Its offset (10, 90) from the centre (1000, 1000) gives (1010, 1090). A
        // wrong guess at the size convention would shift the second part, which the part counts
        // alone might not show.
        EXPECT_EQ(region->Points()[6].x, 1010);
        EXPECT_EQ(region->Points()[6].y, 1090);
        // The same sections go through the polyline reader, since the two section types must agree
        // on both size conventions.
        auto lines = ReadOne(MultiPolylineC(1, 1000, 1000, sections, 0, expanded));
        ASSERT_EQ(lines.size(), 1u);
        auto* line = As<CMapPolyline>(lines[0]);
        ASSERT_NE(line, nullptr);
        EXPECT_EQ(Vec(line->PartCounts()), (std::vector<std::int32_t>{5, 5}));
    }
}

TEST(MapFileObjects, CompressedVertexOffsetsCountInTheExpandedLayout)
{
    // One section of 4 vertices around the centre (1000, 2000). Its vertex offset, in
    // the expanded layout of 24-byte headers and 8-byte vertices, is patched.
    const Sec quad{{{0, 0}, {20, 0}, {20, 20}, {0, 20}}};
    // A patched vertex offset and the vertices it must yield.
    struct Case {
        const char* what;
        std::int32_t offset;
        std::vector<POINT> points;  // empty: the object is skipped
    };
    // The expanded data is 24 + 4 * 8 = 56 bytes long, and four vertices take 32. Offset 24 ends
    // exactly at 56 and 16 ends at 48, so both fit; 28 would end at 60 and 32 at 64, so those
    // objects are dropped. At 16 the header's last two 32-bit values pair up as the vertex (2020,
    // 16), and the count of four then leaves out the last real vertex.
    const Case cases[] = {
        {"the first vertex", 24, {{1000, 2000}, {1020, 2000}, {1020, 2020}, {1000, 2020}}},
        {"inside the header: its maximum Y and the offset itself, then the vertices",
         16,
         {{2020, 16}, {1000, 2000}, {1020, 2000}, {1020, 2020}}},
        {"half a vertex on: beyond the data", 28, {}},
        {"a vertex on: beyond the data", 32, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Obj o = RegionC(1, 1000, 2000, {quad}, 0, 0);
        // The compressed section header is 16 bytes long and its last four hold the vertex offset.
        // They are written low byte first, so 28 becomes 28, 0, 0, 0. The header's other fields
        // stay as the writer made them.
        for (int i = 0; i < 4; ++i)
            o.coords[static_cast<std::size_t>(12 + i)] = static_cast<std::uint8_t>(c.offset >> (8 * i));
        auto objects = ReadOne(std::move(o));
        // An empty list means the whole object must be missing, not merely that it has no points.
        if (c.points.empty()) {
            EXPECT_TRUE(objects.empty());
            continue;
        }
        ASSERT_EQ(objects.size(), 1u);
        auto* region = As<CMapRegion>(objects[0]);
        ASSERT_NE(region, nullptr);
        ASSERT_EQ(region->Points().size(), c.points.size());
        for (std::size_t i = 0; i < c.points.size(); ++i) {
            EXPECT_EQ(region->Points()[i].x, c.points[i].x) << i;
            EXPECT_EQ(region->Points()[i].y, c.points[i].y) << i;
        }
    }
}

TEST(MapFileObjects, CoordinatesContinueAcrossTheBlocksOfTheChain)
{
    // 300 vertices (2400 bytes) span five coordinate blocks.
    std::vector<Pt> pts;
    // y is twice x, so no two vertices are equal and a vertex lost, repeated or swapped at a block
    // boundary shows up at its index.
    for (int i = 0; i < 300; ++i)
        pts.push_back({i, i * 2});
    auto objects = ReadOne(Polyline(1, pts, 0));
    ASSERT_EQ(objects.size(), 1u);
    auto* line = As<CMapPolyline>(objects[0]);
    ASSERT_EQ(line->Points().size(), 300u);
    // ASSERT stops at the first wrong vertex; after a slip at a block boundary the rest would be
    // wrong as well and flood the output.
    for (int i = 0; i < 300; ++i) {
        ASSERT_EQ(line->Points()[static_cast<std::size_t>(i)].x, i);
        ASSERT_EQ(line->Points()[static_cast<std::size_t>(i)].y, i * 2);
    }
}

TEST(MapFileObjects, AxisOrientationFollowsTheQuadrant)
{
    // The quadrant alone says which axes are stored negated; the X reflection byte
    // (0x162) changes nothing, or a table that set both would be mirrored twice.
    struct Case {
        std::uint8_t quadrant;
        std::uint8_t reflectX;
        POINT symbol;  // stored (-100, 40)
        RECT rect;     // stored (-120, 30, -110, 40)
    };
    // Quadrant 1 leaves the axes alone, 2 negates X, 4 negates Y, 3 negates both, and 0 behaves
    // like 3. Negation swaps the edges, so they have to be put back in order: x from -120 to -110
    // becomes 120 to 110 and is expected as 110 to 120.
    const Case cases[] = {
        {1, 0, {-100, 40}, R(-120, 30, -110, 40)}, {2, 0, {100, 40}, R(110, 30, 120, 40)},
        {3, 0, {100, -40}, R(110, -40, 120, -30)}, {4, 0, {-100, -40}, R(-120, -40, -110, -30)},
        {0, 0, {100, -40}, R(110, -40, 120, -30)}, {1, 1, {-100, 40}, R(-120, 30, -110, 40)},
        {2, 1, {100, 40}, R(110, 30, 120, 40)},
    };
    for (const Case& c : cases) {
        // Both inputs in one number: 21 means quadrant 2 with the reflection byte set to 1.
        SCOPED_TRACE(static_cast<int>(c.quadrant) * 10 + c.reflectX);
        MapWriter w = Plain();
        w.quadrant = c.quadrant;
        w.projection = 1;
        // The header bounds equal the rectangle added below, so one expected rectangle checks that
        // header and objects are mirrored alike.
        w.bounds = {-120, 30, -110, 40};
        w.Block();
        w.Add(Symbol(1, -100, 40, 0));
        w.Add(Rect(2, {-120, 30, -110, 40}, 0, 0));
        Bytes map = w.Build();
        // Patched into the finished bytes, so it has to come after Build() and before either read.
        map[0x162] = c.reflectX;
        CMapFile file;
        ASSERT_TRUE(file.ReadHeader(map));
        EXPECT_TRUE(SameRect(file.Bounds(), c.rect));
        auto objects = ReadAll(map);
        ASSERT_EQ(objects.size(), 2u);
        auto* symbol = As<CMapSymbolText>(objects[0]);
        EXPECT_EQ(symbol->x, c.symbol.x);
        EXPECT_EQ(symbol->y, c.symbol.y);
        EXPECT_TRUE(SameRect(objects[1].object->GetBounds(), c.rect));
    }
}

TEST(MapFileObjects, ArcAnglesMirrorWithTheNegatedAxis)
{
    // Stored 0..90 degrees. Negating X (quadrant 2) turns it into 90..180, negating Y
    // (quadrant 4) into 270..360, both (quadrant 3) into 180..270.
    struct Case {
        std::uint8_t quadrant;
        double start, end;  // degrees
    };
    // Negating X maps an angle a to 180 - a, so 0 and 90 become 180 and 90; negating Y maps it to
    // 360 - a, giving 360 and 270. Each single mirror reverses the direction, so start and end
    // must be swapped to keep the start the smaller. Negating both is a half turn, a + 180, and
    // needs no swap.
    const Case cases[] = {{1, 0, 90}, {2, 90, 180}, {4, 270, 360}, {3, 180, 270}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.quadrant));
        auto objects = ReadOne(Arc(1, 0, 900, {0, 0, 100, 100}, 0), 0, 0, c.quadrant);
        auto* arc = As<CMapArc>(objects[0]);
        ASSERT_NE(arc, nullptr);
        EXPECT_NEAR(arc->startAngle * 180 / std::numbers::pi, c.start, 1e-9);
        EXPECT_NEAR(arc->endAngle * 180 / std::numbers::pi, c.end, 1e-9);
    }
}

TEST(MapFileObjects, SkippingRules)
{
    // Each inner vector of blocks becomes one data block; rows lists the objects expected back, in
    // file order.
    struct Case {
        const char* what;
        std::vector<std::vector<Obj>> blocks;
        std::vector<std::int32_t> rows;
    };
    // A record from bare bytes, without coordinates: the type byte first, then the row number, low
    // byte first. It lets a case hold types the writer has no function for.
    auto raw = [](std::vector<std::uint8_t> bytes) { return Obj{std::move(bytes), {}, -1, 0}; };
    std::vector<Case> cases;
    cases.push_back({"a deleted object is skipped, the next one read",
                     {{Symbol(1, 0, 0, 0), Deleted(Symbol(2, 0, 0, 0)), Symbol(3, 0, 0, 0)}},
                     {1, 3}});
    // The length of an unlisted type is unknown, so there is no way to find where the next record
    // starts. Row 3 is lost with the rest of the block, and reading resumes with row 4 in the next
    // one.
    cases.push_back({"an unlisted type byte skips the rest of its block",
                     {{Symbol(1, 0, 0, 0), raw({3, 2, 0, 0, 0}), Symbol(3, 0, 0, 0)}, {Symbol(4, 0, 0, 0)}},
                     {1, 4}});
    // Single-vertex lines and font symbols with codes 20 and 200 yield nothing, yet their record
    // lengths are known. Row 8 at the end proves that each was stepped over by the right number of
    // bytes.
    cases.push_back({"objects without a map object are stepped over; custom symbols are points",
                     {{Polyline(1, {{0, 0}}, 0), Symbol(2, 0, 0, 0), FontSymbol(3, 20, 10, 0, 0, 0),
                       FontSymbol(4, 200, 10, 0, 0, 0), CustomSymbol(5, 0, 0), CustomSymbolC(6, 0, 0),
                       MultiPolyline(7, {Sec{{{0, 0}}}}, 0), Symbol(8, 0, 0, 0)}},
                     {2, 5, 6, 8}});
    cases.push_back({"type byte 0 skips the rest of the block",
                     {{Symbol(1, 0, 0, 0), raw({0, 0, 0, 0, 0}), Symbol(3, 0, 0, 0)}, {Symbol(4, 0, 0, 0)}},
                     {1, 4}});
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        MapWriter w = Plain();
        for (auto& block : c.blocks) {
            w.Block();
            for (Obj& o : block)
                w.Add(std::move(o));
        }
        EXPECT_EQ(Rows(ReadAll(w.Build())), c.rows);
    }
}

TEST(MapFileObjects, ZeroLengthTypeEndsItsBlockInsteadOfLooping)
{
    MapWriter w = Plain();
    // The length table starts at type 1, so type 2, the uncompressed symbol, sits at index 1.
    // Stepping by a length of 0 would stay on the same record for good, hence the reader must give
    // up the block.
    w.lengths[2 - 1] = 0;  // symbols have no length
    w.Block();
    w.Add(Symbol(1, 0, 0, 0));
    // The line needs a block of its own: in the symbol's block it would be lost along with the
    // symbol.
    w.Block();
    w.Add(Line(2, {0, 0}, {1, 1}, 0));
    EXPECT_EQ(Rows(ReadAll(w.Build())), (std::vector<std::int32_t>{2}));
}

TEST(MapFileObjects, RecordRowNumberKeepsItsFlagBits)
{
    MapWriter w = Plain();
    w.Block();
    // The stored value is bit 29 set plus row 5. It must come back whole, not cut down to 5.
    w.Add(Symbol(0x20000005, 0, 0, 0));
    EXPECT_EQ(Rows(ReadAll(w.Build())), (std::vector<std::int32_t>{0x20000005}));
}

TEST(MapFileHeader, FailsWithoutMagicOrDataBlockAndSkipsOddBlocks)
{
    MapWriter w = Plain();
    w.Block();
    w.Add(Symbol(1, 0, 0, 0));
    Bytes good = w.Build();
    bool ok = false;
    ReadAll(good, &ok);
    EXPECT_TRUE(ok);

    Bytes badMagic = good;
    // One flipped bit is enough to spoil the magic number while the rest of the file stays valid.
    badMagic[0x100] ^= 1;
    ReadAll(badMagic, &ok);
    EXPECT_FALSE(ok);

    // One byte short of the 512-byte header block.
    ReadAll(Bytes(good.begin(), good.begin() + 511), &ok);
    EXPECT_FALSE(ok);

    // Without a data block the file holds no objects when its header counts none, and
    // is refused when it counts some.
    MapWriter toolsOnly = Plain();
    toolsOnly.pens.push_back({});
    toolsOnly.counts = {0, 0, 0, 0};
    EXPECT_TRUE(ReadAll(toolsOnly.Build(), &ok).empty());
    EXPECT_TRUE(ok) << "a map file with tool blocks, no data block and no objects counted";
    // Without the zero block there is nothing after the header, which is the shortest file that
    // must still be accepted. It reports HasNoObjects(), so a caller can tell it from a failed
    // read.
    MapWriter headerOnly = Plain();
    headerOnly.counts = {0, 0, 0, 0};
    headerOnly.zeroBlockAfterHeader = false;
    {
        CMapFile file;
        EXPECT_TRUE(file.ReadHeader(headerOnly.Build())) << "a bare header block";
        EXPECT_TRUE(file.HasNoObjects());
    }
    // The writer is reused with just the count changed, so the same layout that was accepted above
    // is now refused because of the count alone.
    toolsOnly.counts = {1, 0, 0, 0};
    {
        CMapFile file;
        EXPECT_FALSE(file.ReadHeader(toolsOnly.Build())) << "objects counted, no data block";
        EXPECT_EQ(file.Failure(), "no data block");
    }

    // An unknown block type before the data is skipped when the block size is 512,
    // and ends the scan otherwise.
    MapWriter odd = Plain();
    // The stray block carries type 9 and stands between the header and the data block; the symbol
    // behind it must still be found.
    odd.extraBlocksBeforeData.push_back(Bytes{9, 0});
    odd.Block();
    odd.Add(Symbol(1, 0, 0, 0));
    EXPECT_EQ(ReadAll(odd.Build(), &ok).size(), 1u);
    // Same content with larger blocks: the scan now stops at the stray block, the data block is
    // not reached, and the header read fails.
    odd.blockSize = 1024;
    ReadAll(odd.Build(), &ok);
    EXPECT_FALSE(ok);
}

TEST(MapFileHeader, DataBlockWithTooManyUsedBytesEndsTheObjects)
{
    MapWriter w = Plain();
    w.Block();
    w.Add(Symbol(1, 0, 0, 0));
    // Block() returns the block just added, so the override applies to the second one. Its
    // used-byte count of 493 is over what the reader accepts, so row 2 is not returned, while row
    // 1, read before it, stands.
    w.Block().usedOverride = 493;
    w.Add(Symbol(2, 0, 0, 0));
    EXPECT_EQ(Rows(ReadAll(w.Build())), (std::vector<std::int32_t>{1}));
}

TEST(MapFileHeader, CoordinateSystemCountsAndScaleRatio)
{
    MapWriter w = Plain();
    w.projection = 8;
    w.xScale = 2.0;
    w.yScale = 4.0;
    w.params = {15.0, 0.0, 0.9996, 500000.0, 0.0, 0.0};
    // The object count is the sum of the four: 3 + 4 + 5 + 6 = 18. Four different values make a
    // left-out or doubled one visible.
    w.counts = {3, 4, 5, 6};
    w.Block();
    w.Add(Symbol(1, 0, 0, 0));
    CMapFile file;
    ASSERT_TRUE(file.ReadHeader(w.Build()));
    EXPECT_EQ(file.CoordSys().projectionCode, 8);
    // Exact comparison is fine here, as the parameters are stored as doubles and read back without
    // arithmetic. The scale factor is the third parameter and the false easting the fourth.
    EXPECT_EQ(file.CoordSys().scaleFactor, 0.9996);
    EXPECT_EQ(file.CoordSys().falseEasting, 500000.0);
    EXPECT_EQ(file.ObjectCount(), 18);
    // X scale over Y scale, 2 / 4; the inverse would give 2.
    EXPECT_DOUBLE_EQ(file.ScaleRatio(), 0.5);
}

TEST(MapFileObjects, SmoothFlagInTheCoordinateSizeIsMasked)
{
    // The high bit of the coordinate size (record bytes 9..12) marks a smoothed line;
    // the object reads as its stored vertices.
    auto smooth = [](Obj o) {
        o.record[12] |= 0x80;
        return o;
    };
    struct Case {
        const char* what;
        Obj obj;
        std::vector<POINT> points;
    };
    std::vector<Case> cases;
    cases.push_back({"polyline", smooth(Polyline(1, {{0, 0}, {10, 10}, {20, 0}}, 0)), {{0, 0}, {10, 10}, {20, 0}}});
    cases.push_back({"polyline, compressed",
                     smooth(PolylineC(1, 500, 500, {{0, 0}, {10, 10}, {20, 0}}, 0)),
                     {{500, 500}, {510, 510}, {520, 500}}});
    cases.push_back({"multi-part polyline", smooth(MultiPolyline(1, {Sec{{{0, 0}, {5, 5}}}}, 0)), {{0, 0}, {5, 5}}});
    cases.push_back({"multi-part polyline, compressed",
                     smooth(MultiPolylineC(1, 50, 50, {Sec{{{0, 0}, {5, 5}}}}, 0)),
                     {{50, 50}, {55, 55}}});
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto objects = ReadOne(std::move(c.obj));
        ASSERT_EQ(objects.size(), 1u);
        auto* line = As<CMapPolyline>(objects[0]);
        ASSERT_NE(line, nullptr);
        ASSERT_EQ(line->Points().size(), c.points.size());
        for (std::size_t i = 0; i < c.points.size(); ++i) {
            EXPECT_EQ(line->Points()[i].x, c.points[i].x) << i;
            EXPECT_EQ(line->Points()[i].y, c.points[i].y) << i;
        }
    }
}

TEST(MapFileObjects, CompressedRegionOfOneSectionOfFourVerticesWherever)
{
    // The 32 bytes of a one-section region of four vertices (16-byte header, 4-byte
    // vertices, size field 32) read the same wherever they fall in the coordinate chain:
    // a compressed polyline of k points before it moves them 4k bytes on, across the
    // end of the first coordinate block too.
    const Sec tri{{{0, 0}, {10, 0}, {10, 10}, {0, 0}}};
    // Moving on by one 4-byte vertex at a time puts the block boundary at each vertex-sized step
    // through the region's header and vertices. At k = 260 the polyline alone takes 1040 bytes,
    // more than two blocks of 512.
    for (int k = 0; k <= 260; ++k) {
        SCOPED_TRACE(k);
        MapWriter w = Plain();
        w.Block();
        // A polyline of fewer than 2 points yields no object, so for k = 0 and 1 the region stands
        // alone at the start of the coordinates.
        if (k >= 2) {
            std::vector<Pt> pts(static_cast<std::size_t>(k), Pt{1, 1});
            w.Add(PolylineC(1, 0, 0, pts, 0));
        }
        Obj region = RegionC(2, 1000, 2000, {tri}, 0, 0);
        // Checks the fixture, not the reader: 16 header bytes plus 4 * 4 vertex bytes are 32. With
        // the expanded size, 24 + 4 * 8 = 56, the test would no longer cover the stored-size
        // convention.
        ASSERT_EQ(region.record[9], 32);
        w.Add(std::move(region));
        auto objects = ReadAll(w.Build());
        ASSERT_FALSE(objects.empty());
        // The region is added last, so back() finds it whether or not a polyline comes first.
        auto* r = As<CMapRegion>(objects.back());
        ASSERT_NE(r, nullptr);
        const std::vector<POINT> expected{{1000, 2000}, {1010, 2000}, {1010, 2010}, {1000, 2000}};
        ASSERT_EQ(r->Points().size(), expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i) {
            EXPECT_EQ(r->Points()[i].x, expected[i].x) << i;
            EXPECT_EQ(r->Points()[i].y, expected[i].y) << i;
        }
    }
}

TEST(MapFileObjects, CustomSymbolsArePointsWithTheirSymbolStyle)
{
    // Custom symbols at (1100, 2200) in a block centred on (1000, 2000): the default
    // symbol character, in the size and colour of the symbol definition they name.
    struct Case {
        const char* what;
        Obj obj;
        int pointSize;
        std::uint32_t color;
    };
    std::vector<Case> cases;
    cases.push_back({"uncompressed, definition 1", CustomSymbol(1, 1100, 2200, 1, 1), 18, 0x030201u});
    cases.push_back({"compressed, definition 1", CustomSymbolC(1, 100, 200, 1, 1), 18, 0x030201u});
    cases.push_back({"no definition: the default size and colour", CustomSymbol(1, 1100, 2200, 0, 0), 12, 0u});
    // The list holds one definition and numbering starts at 1, so 9 points past its end. The
    // reader must fall back to the defaults rather than drop the symbol.
    cases.push_back({"a definition beyond the list: the defaults", CustomSymbol(1, 1100, 2200, 9, 0), 12, 0u});
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        MapWriter w = Plain();
        // Symbol number 50, size 18, then red 1, green 2, blue 3, which read back as 0x030201 with
        // red in the lowest byte.
        w.symbols = {{50, 18, 1, 2, 3}};
        w.fonts = {"PIN1-32.BMP"};
        w.Block(1000, 2000);
        w.Add(std::move(c.obj));
        auto objects = ReadAll(w.Build());
        ASSERT_EQ(objects.size(), 1u);
        auto* symbol = As<CMapSymbolText>(objects[0]);
        ASSERT_NE(symbol, nullptr);
        EXPECT_EQ(symbol->x, 1100);
        EXPECT_EQ(symbol->y, 2200);
        // Character 24 is expected even where definition 1 applies: its number 50 is not used for
        // custom symbols, whereas multipoints turn it into character 51.
        EXPECT_EQ(symbol->text, std::string(1, static_cast<char>(24)));
        EXPECT_EQ(symbol->pointSize, c.pointSize);
        EXPECT_EQ(symbol->font.color, c.color);
        EXPECT_EQ(symbol->font.faceName, "MapInfo Symbols");
    }
}

// Multipoints in both forms: a group of symbol points at the stored places (compressed:
// offsets from the record's own origin, not the block's centre), each in the size and
// colour of the symbol definition and its character (number 50 + 1); a count beyond the
// coordinates present makes no object.
TEST(MapFileObjects, MultipointsAreGroupsOfSymbolPoints)
{
    // An empty list of points means that no group may be returned for the record.
    struct Case {
        const char* what;
        Obj obj;
        std::vector<std::pair<std::int32_t, std::int32_t>> points;
    };
    std::vector<Case> cases;
    cases.push_back({"uncompressed", MultiPoint(1, {{10, 20}, {30, 40}, {-5, 7}}, 1), {{10, 20}, {30, 40}, {-5, 7}}});
    // Own origin plus signed offsets: 5000 - 3 = 4997 and 6000 + 4 = 6004. The block centre (1000,
    // 2000) set below must not enter into it.
    cases.push_back({"compressed", MultiPointC(1, 5000, 6000, {{1, 2}, {-3, 4}}, 1), {{5001, 6002}, {4997, 6004}}});
    Obj lying = MultiPoint(1, {{1, 1}, {2, 2}}, 1);
    // Byte 9 is the lowest byte of the point count. Raising it leaves the stored coordinates as
    // they were, so the count asks for far more than is there.
    lying.record[9] = 200;  // 200 points, two stored
    cases.push_back({"a count beyond the coordinates", std::move(lying), {}});
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        MapWriter w = Plain();
        w.symbols = {{50, 18, 1, 2, 3}};
        w.Block(1000, 2000);
        w.Add(std::move(c.obj));
        // A plain symbol follows so that the refused multipoint is seen to be skipped by itself,
        // without ending the block.
        w.Add(Symbol(2, 0, 0, 0));
        auto objects = ReadAll(w.Build());
        if (c.points.empty()) {
            EXPECT_EQ(Rows(objects), (std::vector<std::int32_t>{2}));
            continue;
        }
        ASSERT_EQ(Rows(objects), (std::vector<std::int32_t>{1, 2}));
        auto* group = As<CMapGroup>(objects[0]);
        ASSERT_NE(group, nullptr);
        std::vector<std::pair<std::int32_t, std::int32_t>> at;
        for (const auto& child : group->children) {
            auto* symbol = dynamic_cast<const CMapSymbolText*>(child.get());
            ASSERT_NE(symbol, nullptr);
            at.emplace_back(symbol->x, symbol->y);
            EXPECT_EQ(symbol->text, std::string(1, static_cast<char>(51)));
            EXPECT_EQ(symbol->pointSize, 18);
            EXPECT_EQ(symbol->font.color, 0x030201u);
        }
        // Compares the order as well: the children must come in the order in which the points were
        // stored.
        EXPECT_EQ(at, c.points);
        // Tests that the group's bounds contain the points, edges included, but not that they fit
        // tightly.
        const RECT b = group->GetBounds();
        for (const auto& [x, y] : c.points)
            EXPECT_TRUE(x >= b.left && x <= b.right && y >= b.top && y <= b.bottom);
    }
}

// A collection (type 55 or 56, 61 bytes in the length table) without parts makes no
// object but is stepped over by its length: the symbol after it is read.
TEST(MapFileObjects, CollectionsWithoutPartsAreSteppedOver)
{
    for (int type : {55, 56}) {
        SCOPED_TRACE(type);
        MapWriter w = Plain();
        w.Block();
        w.Add(Symbol(1, 0, 0, 0));
        Obj collection;
        // The zero fill leaves the collection without parts; apart from that just the type and the
        // row number 2 are set. The length must match the 61 bytes of the table, or the symbol
        // behind it would be read from the wrong place.
        collection.record.assign(61, 0);
        collection.record[0] = static_cast<std::uint8_t>(type);
        collection.record[1] = 2;
        w.Add(std::move(collection));
        w.Add(Symbol(3, 0, 0, 0));
        const Bytes map = w.Build();
        // Read through CMapFile directly because the warnings are checked as well.
        CMapFile file;
        ASSERT_TRUE(file.ReadHeader(map));
        std::vector<std::int32_t> rows;
        CFeatureEntry entry;
        // ReadNextObject fills in the entry and the row and returns false at the end, so the loop
        // has no step of its own.
        for (std::int32_t row = 0; file.ReadNextObject(entry, row);)
            rows.push_back(row);
        EXPECT_EQ(rows, (std::vector<std::int32_t>{1, 3}));
        // Leaving out an empty collection is normal and must not be reported as a problem.
        EXPECT_TRUE(file.Warnings().empty());
    }
}

// The test writer's table of points, long polylines and regions (their coordinates
// running over several coordinate blocks) laid out in blocks of 512, 1024 and 32256
// bytes: every size reads the same objects. Sizes that are not a positive multiple of
// 512 are refused, saying so.
TEST(MapFileHeader, BlockSizeFromTheHeaderAddressesEveryBlock)
{
    // Writes the same content for a given block size. Objects and their order must not depend on
    // the size, since the results are compared with each other.
    auto build = [](std::int16_t blockSize) {
        MapWriter w;
        w.blockSize = blockSize;
        w.zeroBlockAfterHeader = false;  // as GDAL writes larger blocks: data at the second block
        w.counts = {-1, 0, 0, 0};
        // The offsets reach 299 * 7 = 2093 and -299 * 3 = -897, well within the signed 16 bits
        // that the compressed region below needs.
        std::vector<Pt> many;
        for (int i = 0; i < 300; ++i)
            many.push_back({i * 7, -i * 3});
        // Rows are numbered in writing order: three rounds of three objects in the first block,
        // then two in the second, 11 altogether.
        int row = 0;
        w.Block(50, 50);
        for (int k = 0; k < 3; ++k) {
            w.Add(Symbol(++row, k, k, 0));
            w.Add(Polyline(++row, many, 0));
            w.Add(RegionC(++row, 5, 5, {Sec{many}, Sec{{{0, 0}, {9, 0}, {9, 9}, {0, 0}}}}, 0, 0));
        }
        w.Block(-50, -50);
        w.Add(MultiPolyline(++row, {Sec{many}, Sec{many}}, 0));
        w.Add(Text(++row, "label", 0, 5, 0, {0, 0, 9, 9}));
        return w.Build();
    };
    // Turns each object into one string of row, class and vertices, so that whole reads can be
    // compared with ==. The class name from typeid varies between compilers, which is harmless
    // because both sides come from the same run.
    auto shape = [](const std::vector<ReadObject>& objects) {
        std::vector<std::string> out;
        for (const ReadObject& o : objects) {
            std::string s = std::to_string(o.row) + ":" + typeid(*o.object).name();
            // Stays empty for symbols and texts, which are then compared by row and class alone.
            // The span refers to points owned by the object, which outlives it here.
            std::optional<std::span<const POINT>> p;
            if (auto* r = As<CMapRegion>(o))
                p = r->Points();
            else if (auto* l = As<CMapPolyline>(o))
                p = l->Points();
            if (p) {
                s += ":" + std::to_string(p->size());
                for (const POINT& q : *p)
                    s += "," + std::to_string(q.x) + " " + std::to_string(q.y);
            }
            out.push_back(s);
        }
        return out;
    };
    const std::vector<std::string> in512 = shape(ReadAll(build(512)));
    // Makes sure that the reference read is complete; otherwise equal but short results would pass
    // below.
    ASSERT_EQ(in512.size(), 11u);
    // 32256 is 63 * 512, the largest multiple of 512 that a signed 16-bit field can hold.
    for (std::int16_t size : {std::int16_t{1024}, std::int16_t{32256}}) {
        SCOPED_TRACE(size);
        const Bytes map = build(size);
        CMapFile file;
        ASSERT_TRUE(file.ReadHeader(map));
        EXPECT_EQ(file.BlockSize(), static_cast<std::size_t>(size));
        EXPECT_EQ(shape(ReadAll(map)), in512);
    }
    // These cover zero, a negative multiple, a value below 512, one between multiples, and 16383,
    // one less than 32 * 512.
    for (std::int16_t size :
         {std::int16_t{0}, std::int16_t{-512}, std::int16_t{256}, std::int16_t{1000}, std::int16_t{16383}}) {
        SCOPED_TRACE(size);
        MapWriter w;
        w.blockSize = size;
        w.Block();
        w.Add(Symbol(1, 0, 0, 0));
        CMapFile file;
        EXPECT_FALSE(file.ReadHeader(w.Build()));
        // The whole message is compared, so a change of wording in the reader has to be made here
        // too. The size appears as a signed number, for instance -512.
        EXPECT_EQ(file.Failure(),
                  "its block size " + std::to_string(size) + " is not a positive multiple of 512 bytes");
    }
}
