// The rules of the drawing source on small drawings made for each case: rounding and
// scale, the colour table, layer styles, the name rule, polylines with bulges, polyface
// edges, texts, blocks and the merge of named regions.
#include <gtest/gtest.h>
#include <span>

#include <cmath>
#include <cstdio>
#include <limits>
#include <numbers>
#include <stdexcept>

#include "readers/autocad/autocad_source.h"
#include "tests/readers/autocad/autocad_test_util.h"
#include "tests/vertex_vectors.h"

using namespace autocad_test;

namespace {

constexpr double kPi = std::numbers::pi;
// Texts of colour 7 carry the foreground colour, which the surface resolves.
constexpr std::uint32_t kForeground = static_cast<std::uint32_t>(kForegroundColor);

// Writes points as "(x,y)(x,y)" without separators, so a case can state its expected points as one
// string and a mismatch prints the whole list instead of a single coordinate.
std::string Show(std::span<const POINT> pts)
{
    std::string s;
    for (const POINT& p : pts)
        s += "(" + std::to_string(p.x) + "," + std::to_string(p.y) + ")";
    return s;
}

// Throws instead of returning null when the object is of another class. GoogleTest reports the
// exception as a failure of the running test, with the actual kind in its text, so callers use the
// returned reference unchecked. The reference points into the caller's object and lives no longer
// than that.
template <class T>
const T& As(const CMapObject* o)
{
    const T* t = dynamic_cast<const T*>(o);
    if (!t)
        throw std::runtime_error("object is a " + KindOf(o));
    return *t;
}

// Header extents that make the scale 1: (0, 0)-(200000000, 0).
const char* kUnitScale = "9\n$EXTMIN\n10\n0\n20\n0\n9\n$EXTMAX\n10\n200000000\n20\n0\n";

// Throws with the reader's own reason when the drawing does not open, so the pointer returned is
// not null and the tests dereference it directly.
std::unique_ptr<CAutoCadSource> Open(const std::string& dxf)
{
    auto src = std::make_unique<CAutoCadSource>();
    if (!src->Open(WriteTemp("case.dxf", dxf)))
        throw std::runtime_error("did not open: " + src->FailureReason());
    return src;
}

// The features of layer L of a drawing holding the given entities at scale 1.
std::vector<CFeatureEntry> FeaturesOf(const std::string& entities, std::string_view tables = {})
{
    auto src = Open(MinimalDxf(entities, kUnitScale, tables));
    // The features are moved out of a source that is destroyed on return, so this suits objects
    // that stand on their own. Tests that look at blocks, layers or the scale keep the source from
    // Open instead.
    for (std::size_t i = 0; i < src->Layers().size(); ++i)
        if (src->Layers()[i].name == "L")
            return std::move(src->EditLayer(i).features);
    // A drawing without a layer L gives the same empty list as a layer L without features. Callers
    // that expect an object therefore check the size before they index.
    return {};
}

// Seventeen significant digits are enough to read a double back unchanged, so a bulge such as
// tan(pi/8) reaches the reader as the same value that the expected angles were worked out from.
// The longest such text has 24 characters and fits the buffer.
std::string Num(double v)
{
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.17g", v);
    return buf;
}

// A bulge or flags of zero are left out of the text, so plain vertices also exercise the reader's
// defaults for groups 42 and 70. The vertex lies on layer L, like the polyline that holds it.
std::string Vertex(double x, double y, double bulge = 0, int flags = 0)
{
    std::string s = "0\nVERTEX\n8\nL\n10\n" + Num(x) + "\n20\n" + Num(y) + "\n";
    if (bulge != 0)
        s += "42\n" + Num(bulge) + "\n";
    if (flags != 0)
        s += "70\n" + std::to_string(flags) + "\n";
    return s;
}

// The extra groups go between the flags and the first vertex, which makes them part of the
// polyline itself; after the vertices they would belong to the last vertex. Flag 1 closes the
// polyline and flag 64 makes it a polyface mesh.
std::string Polyline(int flags, const std::string& vertices, const std::string& extra = {})
{
    return "0\nPOLYLINE\n8\nL\n66\n1\n70\n" + std::to_string(flags) + "\n" + extra + vertices + "0\nSEQEND\n8\nL\n";
}

// Extended data: group 1001 names the application and group 1000 holds its string. In DXF it
// follows the ordinary groups of an entity, so a colour has to be put before it. The application
// should be listed in the APPID table, which is why drawings with names also pass kAppTable.
std::string Named(const std::string& name)
{
    return "1001\nACAD\n1000\nNAME='" + name + "'\n";
}
const char* kAppTable = "0\nTABLE\n2\nAPPID\n0\nAPPID\n2\nACAD\n70\n0\n0\nENDTAB\n";

TEST(AutoCadRules, RoundingHalfAwayFromZero)
{
    struct Case {
        double v;
        std::int32_t want;
    };
    // The halves tell this rule from its neighbours: rounding to even would turn 2.5 into 2, and
    // floor(v + 0.5) would turn -2.5 into -2. The values of 1e20 are far outside 32 bits, where a
    // plain cast is undefined in C++, so they must be clamped to the limits first; a NaN becomes
    // 0.
    const Case cases[] = {{0.5, 1},
                          {-0.5, -1},
                          {2.5, 3},
                          {-2.5, -3},
                          {2.4999, 2},
                          {-2.4999, -2},
                          {0.0, 0},
                          {1e20, std::numeric_limits<std::int32_t>::max()},
                          {-1e20, std::numeric_limits<std::int32_t>::min()},
                          {std::nan(""), 0}};
    for (const Case& c : cases)
        EXPECT_EQ(c.want, DwgRound(c.v)) << c.v;
}

TEST(AutoCadRules, ScaleMakesTheLargestCoordinateNineDigits)
{
    struct Case {
        double min[3], max[3];
        double scale;
    };
    // The scale is the smallest power of ten, from 1 up, that brings the largest magnitude M to at
    // least 100000000. For M = 420 that is 1e6, giving 420000000; for 99999999 it is 10, giving
    // 999999990. Nine digits still fit a 32-bit coordinate, whose limit is 2147483647. An M that
    // is zero or infinite leaves the scale at 1.
    const Case cases[] = {
        {{0, 0, 0}, {420, 297, 0}, 1e6},
        {{0, 0, 0}, {0, 0, 0}, 1},                // M = 0
        {{-91.5, 34.5, 0}, {-78.5, 44, 0}, 1e7},  // |min.x| is the largest
        {{1000, 1000, 0}, {1000.5, 1000.5, 0}, 1e5},
        {{0, 0, 0}, {100000000, 0, 0}, 1},  // already nine digits
        {{0, 0, 0}, {5e12, 0, 0}, 1},       // larger: kept
        {{0, 0, 0}, {99999999, 0, 0}, 10},
        {{0, 0, 0}, {0.5, 0, 0}, 1e9},
        {{-3, 0, 0}, {2, 0, 0}, 1e8},  // the width 5 counts too
        {{0, 0, 0}, {std::numeric_limits<double>::infinity(), 0, 0}, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.scale, DwgScaleForExtents(c.min, c.max)) << c.max[0];
    // A denormal extent stops at a finite scale.
    const double tiny[3] = {std::numeric_limits<double>::denorm_min(), 0, 0}, zero[3] = {0, 0, 0};
    // The smallest denormal is about 4.9e-324, so nine digits would need a factor near 1e332,
    // beyond the largest double. Multiplying by ten without a stop would end at infinity and spoil
    // the coordinates scaled by it.
    EXPECT_TRUE(std::isfinite(DwgScaleForExtents(zero, tiny)));
}

TEST(AutoCadRules, ColourTable)
{
    struct Case {
        int c;
        std::uint32_t rrggbb;
    };
    const Case cases[] = {
        {0, 0x000000},   {1, 0xFF0000},   {2, 0xFFFF00},   {3, 0x00FF00},   {4, 0x00FFFF},   {5, 0x0000FF},
        {6, 0xFF00FF},   {7, 0xFFFFFF},   {8, 0x000000},   {9, 0xFFFFFF},   {10, 0xFF0000},  {11, 0xFF8080},
        {12, 0xA60000},  {20, 0xFF4000},  {28, 0x244C00},  {30, 0xFF8000},  {79, 0x1C2412},  {80, 0x40FFFF},
        {81, 0x9EFF80},  {90, 0x00FF00},  {171, 0x8080FF}, {249, 0x241217}, {250, 0x545454}, {251, 0x757575},
        {252, 0x969696}, {253, 0xBABABA}, {254, 0xDBDBDB}, {255, 0xFFFFFF}, {-1, 0},         {256, 0},
        {300, 0},
    };
    for (const Case& c : cases) {
        // The cases are written as RRGGBB, while the function returns blue in the high byte and
        // red in the low one, so the two are swapped here. Colour 20 is written 0xFF4000 and
        // expected as 0x0040FF. Indices outside 0 to 255 are expected to give 0.
        const std::uint32_t bgr = ((c.rrggbb & 0xFF) << 16) | (c.rrggbb & 0xFF00) | (c.rrggbb >> 16);
        EXPECT_EQ(bgr, DwgColorRgb(c.c)) << c.c;
    }
}

TEST(AutoCadRules, NameRule)
{
    struct Case {
        const char* text;
        const char* name;
    };
    // Quoted parts are joined and the text between them is dropped, so "X='a' , 'b'" gives "ab". A
    // quote left open runs to the end of the text. Without quotes the name is what follows the
    // equals sign, or the whole text if there is none. Leading blanks go, even those inside the
    // quotes.
    const Case cases[] = {
        {"NAME='Ohio'", "Ohio"},
        {"'A','B'", "AB"},
        {"whole text", "whole text"},
        {" \t padded", "padded"},
        {"NAME=plain", "plain"},
        {"NAME=`back`", "back"},
        {"NAME=\"dq\"", "dq"},
        {"NAME=' spaced'", "spaced"},
        {"NAME='open", "open"},
        {"X='a' , 'b'", "ab"},
        {"", ""},
        {"NAME=", ""},
        {"K=\"it's\"", "s\""},  // the single quote is looked for first
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.name, DwgNameFromString(c.text)) << c.text;
}

TEST(AutoCadRules, NameFromExtendedDataOfTheNamingApplication)
{
    // Builds the binary records that the name is read from: a string is code 0, one length byte
    // and the characters; an application is code 1 and a two-byte id in the machine's byte order.
    // The single length byte limits a test string to 255 characters.
    auto str = [](const std::string& s) { return std::string(1, '\0') + static_cast<char>(s.size()) + s; };
    auto app = [](std::int16_t id) { return std::string(1, '\x01') + std::string(reinterpret_cast<char*>(&id), 2); };
    // Code 2 with 0 opens a nested list and with 1 closes it. The lengths are given explicitly
    // because the first literal contains a zero byte, at which a string built from the bare
    // pointer would end.
    const std::string open("\x02\x00", 2), close("\x02\x01", 2);
    struct Case {
        const char* what;
        std::string eed;
        const char* name;
    };
    // Only strings that belong to application 3 and stand outside nested lists count, and the
    // first of them wins. The cut string claims 9 characters where 3 follow, so it must give no
    // name instead of reading past the data. After an unknown code the length of the value is
    // unknown too, so the scan stops there and does not reach 'A'.
    const Case cases[] = {
        {"first string", app(3) + str("'A'") + str("'B'"), "A"},
        {"other application first", app(1) + str("'X'") + app(3) + str("'Y'"), "Y"},
        {"nested strings skipped", app(3) + open + str("'In'") + close + str("'Out'"), "Out"},
        {"ends at the next application", app(3) + std::string("\x46\x05\x00", 3) + app(4) + str("'Z'"), ""},
        {"no data", "", ""},
        {"cut string", app(3) + std::string("\x00\x09'A'", 5), ""},
        {"unknown code ends", app(3) + std::string("\x63", 1) + str("'A'"), ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.name, DwgFeatureName(c.eed, 3)) << c.what;
}

TEST(AutoCadRules, CoordinatesRoundHalvesAwayFromZero)
{
    // Extents of M = 10000000 give scale 10: -0.25 becomes -3 and 0.25 becomes 3.
    auto src = Open(MinimalDxf("0\nLINE\n8\nL\n10\n-0.25\n20\n0.25\n11\n-0.35\n21\n0.34\n",
                               "9\n$EXTMIN\n10\n0\n20\n0\n9\n$EXTMAX\n10\n10000000\n20\n0\n"));
    EXPECT_EQ(10.0, src->scale);
    const auto& line = As<CMapPolyline>(src->Layers().back().features.at(0).object.get());
    // The far end tells a half from less than a half: -0.35 * 10 = -3.5 goes to -4, while 0.34 *
    // 10 = 3.4 stays at 3.
    EXPECT_EQ("(-3,3)(-4,3)", Show(line.Points()));
}

TEST(AutoCadRules, HeaderExtentsStandWithoutEntitiesAndGrowToEntitiesOutside)
{
    auto empty = Open(MinimalDxf("", "9\n$EXTMIN\n10\n0\n20\n0\n9\n$EXTMAX\n10\n420\n20\n297\n"));
    EXPECT_EQ(1e6, empty->scale);
    EXPECT_EQ((RECT{0, 0, 420000000, 297000000}), empty->extent);
    // Extents saved before the last edit: a line ends far outside them. The scale
    // follows the grown extents, so the line is not pushed past the integer range.
    auto stale = Open(MinimalDxf("0\nLINE\n8\nL\n10\n0\n20\n0\n11\n5000\n21\n0\n",
                                 "9\n$EXTMIN\n10\n0\n20\n0\n9\n$EXTMAX\n10\n1\n20\n1\n"));
    // The line ends at 5000, and 5000 * 1e5 = 500000000 has nine digits. The header's extents of 1
    // alone would give a scale of 1e8 and put that end at 5e11, far beyond 32 bits. The bottom of
    // the extent is 0 and not 100000, so once there are entities the extent is theirs and the
    // header's height of 1 does not remain in it.
    EXPECT_EQ(1e5, stale->scale);
    EXPECT_EQ((RECT{0, 0, 500000000, 0}), stale->extent);
}

TEST(AutoCadRules, LayerStylesAndVisibility)
{
    // A negative colour in group 62 means that the layer is off, and its colour is the absolute
    // value: -3 is hidden and green. In the flags of group 70, 1 is frozen, 2 is frozen in new
    // viewports and 4 is locked. Colour 300 is outside the table, which gives black but leaves the
    // layer visible.
    const std::string tables = "0\nTABLE\n2\nLAYER\n"
                               "0\nLAYER\n2\nOFF\n70\n0\n62\n-3\n0\nLAYER\n2\nODD\n70\n0\n62\n300\n"
                               "0\nLAYER\n2\nLOCKED\n70\n4\n62\n1\n0\nLAYER\n2\nTHAWED\n70\n0\n62\n1\n"
                               "0\nLAYER\n2\nFROZEN\n70\n1\n62\n1\n0\nLAYER\n2\nVPFROZEN\n70\n2\n62\n1\n0\nENDTAB\n";
    auto src = Open(MinimalDxf("", kUnitScale, tables));
    struct Case {
        const char* name;
        bool visible;
        std::int32_t rgb;
    };
    // Locked layers and layers frozen only in new viewports are drawn, as AutoCAD shows
    // them in model space.
    const Case cases[] = {{"OFF", false, 0x00FF00},    {"ODD", true, 0},
                          {"LOCKED", true, 0x0000FF},  {"THAWED", true, 0x0000FF},
                          {"FROZEN", false, 0x0000FF}, {"VPFROZEN", true, 0x0000FF}};
    ASSERT_EQ(6u, src->Layers().size());
    // The layers are compared by position, so they must come out in the order of the table,
    // including the hidden ones. Pen and fill both take the layer's colour.
    for (std::size_t i = 0; i < 6; ++i) {
        const CMapLayer& l = src->Layers()[i];
        EXPECT_EQ(cases[i].name, l.name);
        EXPECT_EQ(cases[i].visible, l.visible != FALSE) << l.name;
        CAttrValue pen, fill;
        ASSERT_TRUE(l.style.Get(AttrKey::PenColor, pen));
        ASSERT_TRUE(l.style.Get(AttrKey::FillColor, fill));
        EXPECT_EQ(cases[i].rgb, pen.AsLong()) << l.name;
        EXPECT_EQ(cases[i].rgb, fill.AsLong()) << l.name;
    }
}

TEST(AutoCadRules, PolylineRunsAndArcs)
{
    struct Case {
        const char* what;
        std::string vertices;
        const char* kind;    // of the feature's object
        std::string points;  // of the polyline (the group's last child)
        std::vector<std::int32_t> parts;
        std::size_t arcs;
    };
    // A bulge belongs to the segment that starts at its vertex, so it ends the straight run before
    // it and the next vertex starts a new one. With the bulge at (10,0) the runs are (0,0)-(10,0)
    // and (20,0)-(30,0), parts {2, 2}. With bulges at (10,0) and (20,0), the points (20,0) and
    // (30,0) are left alone and dropped. A single run has no part counts.
    const Case cases[] = {
        {"straight", Vertex(0, 0) + Vertex(10, 0) + Vertex(10, 10), "polyline", "(0,0)(10,0)(10,10)", {}, 0},
        {"bulge in the middle",
         Vertex(0, 0) + Vertex(10, 0, 1) + Vertex(20, 0) + Vertex(30, 0),
         "group",
         "(0,0)(10,0)(20,0)(30,0)",
         {2, 2},
         1},
        {"starts with a bulge",
         Vertex(0, 0, 1) + Vertex(10, 0) + Vertex(20, 0) + Vertex(30, 0),
         "group",
         "(10,0)(20,0)(30,0)",
         {},
         1},
        {"one arc only", Vertex(0, 0, 1) + Vertex(10, 0), "arc", "", {}, 1},
        {"bulge at the last vertex is ignored", Vertex(0, 0) + Vertex(10, 0, 1), "polyline", "(0,0)(10,0)", {}, 0},
        {"run of one point dropped",
         Vertex(0, 0) + Vertex(10, 0, 1) + Vertex(20, 0, 1) + Vertex(30, 0),
         "group",
         "(0,0)(10,0)",
         {},
         2},
        {"a single vertex gives nothing", Vertex(5, 5), "null", "", {}, 0},
    };
    for (const Case& c : cases) {
        auto features = FeaturesOf(Polyline(0, c.vertices));
        if (std::string(c.kind) == "null") {
            EXPECT_TRUE(features.empty()) << c.what;
            continue;
        }
        ASSERT_EQ(1u, features.size()) << c.what;
        const CMapObject* o = features[0].object.get();
        ASSERT_EQ(c.kind, KindOf(o)) << c.what;
        if (std::string(c.kind) == "arc")
            continue;
        const CMapPolyline* line = nullptr;
        if (std::string(c.kind) == "group") {
            const auto& g = As<CMapGroup>(o);
            // The arcs come first, in one child each, and the straight runs share a single
            // polyline as the last child. This is why the run points are read from the back of the
            // group.
            ASSERT_EQ(c.arcs + 1, g.children.size()) << c.what;
            for (std::size_t k = 0; k < c.arcs; ++k)
                EXPECT_EQ("arc", KindOf(g.children[k].get())) << c.what;
            line = &As<CMapPolyline>(g.children.back().get());
        } else {
            line = &As<CMapPolyline>(o);
        }
        EXPECT_EQ(c.points, Show(line->Points())) << c.what;
        EXPECT_EQ(c.parts, Vec(line->PartCounts())) << c.what;
    }
}

TEST(AutoCadRules, BulgeArcGeometry)
{
    struct Case {
        double bulge;
        std::int32_t cx, cy, r, sx, ex;
        double a0, a1;
    };
    // The bulge is the tangent of a quarter of the arc's angle, positive for counterclockwise. The
    // angles are measured from the centre, so a quarter with centre (5, 5) starts at (0, 0),
    // direction (-5, -5), -3/4 pi, and ends at (10, 0), direction (5, -5), -1/4 pi. The end angle
    // may be smaller than the start: pi to 0 runs counterclockwise through the bottom.
    const Case cases[] = {
        // Half circle to the right of the way from (0, 0) to (10, 0): below the chord.
        {1, 5, 0, 5, 0, 10, kPi, 0},
        // Negative bulge: the ends swap, the arc still runs counterclockwise.
        {-1, 5, 0, 5, 10, 0, 0, kPi},
        // A quarter: theta = pi/2, radius 5 * sqrt 2, centre (5, 5).
        {std::tan(kPi / 8), 5, 5, 7, 0, 10, -3 * kPi / 4, -kPi / 4},
    };
    for (const Case& c : cases) {
        auto features = FeaturesOf(Polyline(0, Vertex(0, 0, c.bulge) + Vertex(10, 0)));
        ASSERT_EQ(1u, features.size());
        const auto& arc = As<CMapArc>(features[0].object.get());
        EXPECT_EQ(c.cx, arc.centerX) << c.bulge;
        EXPECT_EQ(c.cy, arc.centerY) << c.bulge;
        EXPECT_EQ(c.r, arc.radius) << c.bulge;
        EXPECT_EQ(c.sx, arc.startX) << c.bulge;
        EXPECT_EQ(c.ex, arc.endX) << c.bulge;
        EXPECT_NEAR(c.a0, arc.startAngle, 1e-9) << c.bulge;
        EXPECT_NEAR(c.a1, arc.endAngle, 1e-9) << c.bulge;
    }
}

TEST(AutoCadRules, PolyfaceEdges)
{
    // A face record is a VERTEX with flag 128 alone; groups 71 to 74 hold vertex numbers counted
    // from 1, and a negative number hides the edge that starts there. The vertices that carry
    // positions have flags 128 + 64 = 192. A fourth number of 0 is left out and makes a triangle.
    auto face = [](int a, int b, int c, int d) {
        std::string s = "0\nVERTEX\n8\nL\n10\n0\n20\n0\n70\n128\n71\n" + std::to_string(a) + "\n72\n" +
                        std::to_string(b) + "\n73\n" + std::to_string(c) + "\n";
        if (d != 0)
            s += "74\n" + std::to_string(d) + "\n";
        return s;
    };
    const std::string square =
        Vertex(0, 0, 0, 192) + Vertex(10, 0, 0, 192) + Vertex(10, 10, 0, 192) + Vertex(0, 10, 0, 192);
    struct Case {
        const char* what;
        std::string vertices;
        std::string points;
        std::vector<std::int32_t> parts;
    };
    // Faces are broken into edges, an edge shared by two faces is drawn by neither, and the rest
    // are chained. The triangles 1-2-3 and 1-3-4 share 1-3, so only the square's outline remains.
    // Vertex 5 has the position of vertex 2, so 2-3 counts as shared there as well. With vertex 9
    // missing, the edges 2-9 and 9-4 fall away, leaving 1-2 and 4-1 as two parts.
    const Case cases[] = {
        {"one square", square + face(1, 2, 3, 4), "(0,0)(10,0)(10,10)(0,10)(0,0)", {}},
        {"hidden edge from vertex 2", square + face(1, -2, 3, 4), "(0,0)(10,0)(10,10)(0,10)(0,0)", {2, 3}},
        {"two triangles of one square",
         square + face(1, 2, 3, 0) + face(1, 3, 4, 0),
         "(0,0)(10,0)(10,10)(0,10)(0,0)",
         {}},
        {"a repeated vertex merges with the first",
         square + Vertex(10, 0, 0, 192) + Vertex(20, 0, 0, 192) + Vertex(20, 10, 0, 192) + face(1, 2, 3, 4) +
             face(5, 6, 7, 3),
         "(0,0)(10,0)(20,0)(20,10)(10,10)(0,10)(0,0)",
         {}},
        {"numbers outside the vertices", square + face(1, 2, 9, 4), "(0,0)(10,0)(0,10)(0,0)", {2, 2}},
    };
    for (const Case& c : cases) {
        auto features = FeaturesOf(Polyline(64, c.vertices));
        ASSERT_EQ(1u, features.size()) << c.what;
        const auto& line = As<CMapPolyline>(features[0].object.get());
        EXPECT_EQ(c.points, Show(line.Points())) << c.what;
        EXPECT_EQ(c.parts, Vec(line.PartCounts())) << c.what;
    }
}

TEST(AutoCadRules, NamedRegionsMergeOnlyWithAreasOfTheSameNameAndLayer)
{
    const std::string sq = Vertex(0, 0) + Vertex(1, 0) + Vertex(1, 1);
    const std::string solid = "0\nSOLID\n8\nL\n10\n0\n20\n0\n11\n1\n21\n0\n12\n0\n22\n1\n13\n1\n23\n1\n";
    // The replacement changes the first layer group only, which is the polyline's own; its
    // vertices still say L. The region must nevertheless arrive on M, so the layer of the polyline
    // decides.
    const std::string entities =
        Polyline(1, sq, Named("Ohio")) + Polyline(1, sq, Named("ohio")) + Polyline(1, sq, Named("Ohio")) + solid +
        Named("Erie") + Polyline(1, sq, Named("Erie")) + Polyline(0, sq, Named("Erie")) +
        "0\nLINE\n8\nM\n10\n0\n20\n0\n11\n1\n21\n1\n" +
        Polyline(1, sq, Named("Ohio")).replace(Polyline(1, sq, Named("Ohio")).find("8\nL"), 3, "8\nM");
    auto src = Open(MinimalDxf(entities, kUnitScale, kAppTable));
    const CMapLayer* l = nullptr;
    const CMapLayer* m = nullptr;
    for (const CMapLayer& layer : src->Layers()) {
        if (layer.name == "L")
            l = &layer;
        if (layer.name == "M")
            m = &layer;
    }
    ASSERT_TRUE(l && m);
    // Ohio (two rings), ohio (case matters), the Erie solid with the Erie ring appended,
    // the open Erie polyline.
    ASSERT_EQ(4u, l->features.size());
    EXPECT_EQ("Ohio", l->features[0].name);
    EXPECT_EQ((std::vector<std::int32_t>{4, 4}), Vec(As<CMapRegion>(l->features[0].object.get()).PartCounts()));
    EXPECT_EQ("ohio", l->features[1].name);
    EXPECT_TRUE(As<CMapRegion>(l->features[1].object.get()).PartCounts().empty());
    EXPECT_EQ("Erie", l->features[2].name);
    EXPECT_EQ((std::vector<std::int32_t>{5, 4}), Vec(As<CMapRegion>(l->features[2].object.get()).PartCounts()));
    EXPECT_EQ("polyline", KindOf(l->features[3].object.get()));
    // Another layer keeps its own Ohio.
    ASSERT_EQ(2u, m->features.size());
    EXPECT_EQ("region", KindOf(m->features[1].object.get()));
}

TEST(AutoCadRules, PolylineStyleFromTheFirstVertexColour)
{
    struct Case {
        const char* what;
        std::string polylineColour;  // groups after the flags
        std::string vertexColour;    // groups of the first vertex
        std::int32_t pen;            // -999: no style
    };
    // A first vertex without a colour takes the polyline's, so red comes through; a vertex colour
    // of its own wins over a polyline by layer. A polyline colour outside the table leaves the
    // object without any style, even though the vertex is green.
    const Case cases[] = {
        {"both by layer", "", "", -999},
        {"polyline red, vertices follow it", "62\n1\n", "", 0x0000FF},
        {"vertex with its own colour", "", "62\n3\n", 0x00FF00},
        {"polyline colour beyond the table", "62\n300\n", "62\n3\n", -999},
    };
    for (const Case& c : cases) {
        // Written out by hand because Vertex has no place for a colour; the other two vertices
        // carry none, so the colour can come only from this one or the polyline.
        const std::string first = "0\nVERTEX\n8\nL\n" + c.vertexColour + "10\n0\n20\n0\n";
        auto features =
            FeaturesOf(Polyline(1, first + Vertex(5, 0) + Vertex(5, 5), c.polylineColour + Named("P")), kAppTable);
        ASSERT_EQ(1u, features.size()) << c.what;
        const CMapObject* o = features[0].object.get();
        ASSERT_EQ("region", KindOf(o)) << c.what;
        CAttrValue pen, fill;
        if (c.pen == -999) {
            EXPECT_TRUE(o->attrs.IsEmpty()) << c.what;
            continue;
        }
        ASSERT_TRUE(o->attrs.Get(AttrKey::PenColor, pen)) << c.what;
        EXPECT_EQ(c.pen, pen.AsLong()) << c.what;
        ASSERT_TRUE(o->attrs.Get(AttrKey::FillColor, fill)) << c.what;
        EXPECT_EQ(-1, fill.AsLong()) << c.what;
    }
}

TEST(AutoCadRules, ByBlockInsideABlockIsTheBlocksColour)
{
    // A red block start; its polyline and line by block, a polyline of its own green
    // and one by layer.
    const std::string blocks = "0\nSECTION\n2\nBLOCKS\n0\nBLOCK\n8\n0\n62\n1\n2\nB\n10\n0\n20\n0\n" +
                               Polyline(0, Vertex(0, 0) + Vertex(5, 0), "62\n0\n") +
                               Polyline(0, Vertex(0, 1) + Vertex(5, 1), "62\n3\n") +
                               Polyline(0, Vertex(0, 2) + Vertex(5, 2)) +
                               "0\nLINE\n8\nL\n62\n0\n10\n0\n20\n3\n11\n5\n21\n3\n" + "0\nENDBLK\n0\nENDSEC\n";
    std::string dxf = MinimalDxf("0\nINSERT\n8\nL\n2\nB\n10\n0\n20\n0\n", kUnitScale);
    // The BLOCKS section has to stand before ENTITIES, where the insert refers to it. If the
    // marker were not in the text, find would return npos and insert would throw, so a changed
    // MinimalDxf fails loudly here.
    dxf.insert(dxf.find("0\nSECTION\n2\nENTITIES"), blocks);
    auto src = Open(dxf);
    ASSERT_EQ(1u, src->blocks.size());
    const auto& content = src->blocks[0]->content->children;
    ASSERT_EQ(4u, content.size());
    // In the order of the block's entities. Colour 0 means by block and becomes the red of the
    // block's own group 62; the polyline without a colour is by layer and gets no pen, so the
    // layer's style can still apply to it.
    const std::int32_t expected[] = {0x0000FF, 0x00FF00, -999, 0x0000FF};  // -999: no style
    for (std::size_t i = 0; i < 4; ++i) {
        CAttrValue pen;
        if (expected[i] == -999) {
            EXPECT_FALSE(content[i]->attrs.Has(AttrKey::PenColor)) << i;
            continue;
        }
        ASSERT_TRUE(content[i]->attrs.Get(AttrKey::PenColor, pen)) << i;
        EXPECT_EQ(expected[i], pen.AsLong()) << i;
    }
}

TEST(AutoCadRules, TextColoursAndJustification)
{
    struct Case {
        std::string groups;
        std::int32_t x, y;
        std::int16_t vAlign, hAlign;
        std::uint32_t color;
        std::int32_t angle = 0;
    };
    // Insertion point (1, 2), alignment point (30, 40), height 10. Once group 72 or 73 is set the
    // text is placed by the alignment point, except for aligned and fitted texts, which use both:
    // (1 + 30) / 2 = 15.5 becomes 16 and (2 + 40) / 2 = 21.
    const std::string base = "10\n1\n20\n2\n11\n30\n21\n40\n40\n10\n";
    // Middle texts are stored with a baseline alignment, so their point is moved by half the
    // height, 5, across the text: from (30, 40) to (30, 35) unturned, to (35, 40) at 90 degrees
    // and to (25, 40) at -90. Angles are in tenths of a degree, so 12.39 gives 123 and -0.05 gives
    // 0.
    const Case cases[] = {
        {"10\n1\n20\n2\n40\n10\n62\n1\n", 1, 2, vaBaseline, haLeft, 0x020000FF},
        {base + "72\n1\n73\n1\n", 30, 40, vaBottom, haCenter, kForeground},  // by layer: colour 7, the foreground
        {base + "72\n2\n73\n3\n", 30, 40, vaTop, haRight, kForeground},
        {base + "72\n4\n", 30, 35, vaBaseline, haCenter, kForeground},  // middle: down half the height
        {base + "73\n2\n", 30, 35, vaBaseline, haLeft, kForeground},
        // Fitted and aligned: centred halfway along the baseline from (1, 2) to (30, 40).
        {base + "72\n5\n62\n999\n", 16, 21, vaBaseline, haCenter, 0x02000000},  // beyond the table: black
        {base + "72\n3\n", 16, 21, vaBaseline, haCenter, kForeground},
        // Middle, turned a quarter: the baseline lies half the height to the right.
        {base + "72\n4\n50\n90\n", 35, 40, vaBaseline, haCenter, kForeground, 900},
        {base + "73\n2\n50\n-90\n", 25, 40, vaBaseline, haLeft, kForeground, -900},
        // Tenths of a degree are truncated toward zero.
        {"10\n1\n20\n2\n40\n10\n50\n-0.05\n", 1, 2, vaBaseline, haLeft, kForeground, 0},
        {"10\n1\n20\n2\n40\n10\n50\n12.39\n", 1, 2, vaBaseline, haLeft, kForeground, 123},
    };
    for (const Case& c : cases) {
        auto features = FeaturesOf("0\nTEXT\n8\nL\n" + c.groups + "1\nT\n");
        ASSERT_EQ(1u, features.size()) << c.groups;
        const auto& t = As<CMapText>(features[0].object.get());
        EXPECT_EQ(c.x, t.x) << c.groups;
        EXPECT_EQ(c.y, t.y) << c.groups;
        EXPECT_EQ(c.vAlign, t.font.vAlign) << c.groups;
        EXPECT_EQ(c.hAlign, t.font.hAlign) << c.groups;
        EXPECT_EQ(c.color, t.font.color) << c.groups;
        EXPECT_EQ(c.angle, t.font.angle) << c.groups;
        EXPECT_EQ(13, t.height) << c.groups;  // R(10 * 1.33)
    }
}

TEST(AutoCadRules, OnlyTheAttributesAutoCadShowsAreDrawn)
{
    // Definitions of flags 0 (plain), 1 (invisible), 2 (constant), 3 (invisible
    // constant); attributes of flags 0 and 1.
    std::string blocks = "0\nSECTION\n2\nBLOCKS\n0\nBLOCK\n8\n0\n2\nB\n10\n0\n20\n0\n";
    // The flag value is also the y coordinate, the digit in the text and the digit in the tag, so
    // the text found in the block tells which definition was drawn.
    for (int flags = 0; flags < 4; ++flags)
        blocks += "0\nATTDEF\n8\n0\n10\n0\n20\n" + std::to_string(flags) + "\n40\n1\n1\nd" + std::to_string(flags) +
                  "\n3\nprompt\n2\nT" + std::to_string(flags) + "\n70\n" + std::to_string(flags) + "\n";
    blocks += "0\nENDBLK\n0\nENDSEC\n";
    const std::string entities = "0\nINSERT\n8\nL\n66\n1\n2\nB\n10\n0\n20\n0\n"
                                 "0\nATTRIB\n8\nL\n10\n0\n20\n0\n40\n1\n1\nshown\n2\nT0\n70\n0\n"
                                 "0\nATTRIB\n8\nL\n10\n0\n20\n0\n40\n1\n1\nhidden\n2\nT1\n70\n1\n0\nSEQEND\n8\nL\n";
    std::string dxf = MinimalDxf(entities, kUnitScale);
    dxf.insert(dxf.find("0\nSECTION\n2\nENTITIES"), blocks);
    auto src = Open(dxf);
    ASSERT_EQ(1u, src->blocks.size());
    const auto& content = *src->blocks[0]->content;
    ASSERT_EQ(1u, content.children.size());
    // Only the visible constant definition belongs to the block's picture. A definition that is
    // not constant is a template whose value comes from the attributes of the insert, so drawing
    // it too would show "d0" along with "shown".
    EXPECT_EQ("d2", As<CMapTaggedText>(content.children[0].get()).text);
    const CFeatureEntry& insert = src->Layers().back().features.at(0);
    const auto& ref = As<CMapBlockRef>(insert.object.get());
    ASSERT_EQ(1u, ref.children.size());
    EXPECT_EQ("shown", As<CMapTaggedText>(ref.children[0].get()).text);
}

TEST(AutoCadRules, BlocksThatCannotBePlacedStillLoad)
{
    // The block SELF holds an insert of itself at (1, 1) and a line from (0, 0) to (2, 0).
    // Followed without a check, the insert would recurse without end.
    const std::string blocks =
        "0\nSECTION\n2\nBLOCKS\n0\nBLOCK\n8\n0\n2\nSELF\n10\n0\n20\n0\n0\nINSERT\n8\n0\n2\nSELF\n10\n1\n20\n1\n"
        "0\nLINE\n8\n0\n62\n0\n10\n0\n20\n0\n11\n2\n21\n0\n0\nENDBLK\n0\nENDSEC\n";
    const std::string entities = "0\nINSERT\n8\nL\n2\nSELF\n10\n5\n20\n5\n0\nINSERT\n8\nL\n2\nMISSING\n10\n7\n20\n7\n";
    std::string dxf = MinimalDxf(entities, kUnitScale);
    dxf.insert(dxf.find("0\nSECTION\n2\nENTITIES"), blocks);
    auto src = Open(dxf);
    ASSERT_EQ(1u, src->blocks.size());
    const CMapLayer* l = nullptr;
    for (const CMapLayer& layer : src->Layers())
        if (layer.name == "L")
            l = &layer;
    ASSERT_NE(nullptr, l);
    ASSERT_EQ(2u, l->features.size());
    const auto& self = As<CMapBlockRef>(l->features[0].object.get());
    EXPECT_EQ(src->blocks[0].get(), self.GetBlock());
    // The insert inside the block that would place the block in itself has no block.
    const auto& inner = As<CMapBlockRef>(self.GetBlock()->content->children.at(0).get());
    EXPECT_EQ(nullptr, inner.GetBlock());
    // Only the line counts: placed at (5, 5) it runs to (7, 5). The inner insert has no block and
    // adds nothing, not even its own point at (6, 6).
    EXPECT_EQ((RECT{5, 5, 7, 5}), self.GetBounds());
    // An insert of an unknown block is kept as a feature with a null block, so code that walks the
    // features must test GetBlock before using it.
    const auto& missing = As<CMapBlockRef>(l->features[1].object.get());
    EXPECT_EQ(nullptr, missing.GetBlock());
    // Drawing both is safe.
    self.Transformed(CMatrix3::Identity(), CTransformParams{});
    missing.Transformed(CMatrix3::Identity(), CTransformParams{});
}

}  // namespace
