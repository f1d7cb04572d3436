// The drawing source over drawings written by ezdxf in the R12 and R2000 forms, ASCII
// and binary: layers, names, conversion by type, polylines, blocks and the merge of
// named regions. Expected values are worked out by hand from make_fixtures.py; the
// drawings' extents (0, 0)-(420, 297) give a million data units per drawing unit.
#include <gtest/gtest.h>
#include <span>

#include <cmath>
#include <numbers>
#include <stdexcept>

#include "readers/autocad/autocad_source.h"
#include "tests/readers/autocad/autocad_test_util.h"
#include "tests/vertex_vectors.h"

using namespace autocad_test;

namespace {

constexpr double kPi = std::numbers::pi;

const CMapLayer& LayerNamed(const CAutoCadSource& src, const std::string& name)
{
    for (const CMapLayer& l : src.Layers())
        if (l.name == name)
            return l;
    throw std::runtime_error("no layer " + name);
}

template <class T>
const T& As(const CMapObject* o)
{
    const T* t = dynamic_cast<const T*>(o);
    if (!t)
        throw std::runtime_error("object is a " + KindOf(o));
    return *t;
}

std::vector<POINT> Pts(std::initializer_list<std::pair<double, double>> xy, double scale = 1e6)
{
    std::vector<POINT> out;
    for (auto [x, y] : xy)
        out.push_back(
            {static_cast<std::int32_t>(std::lround(x * scale)), static_cast<std::int32_t>(std::lround(y * scale))});
    return out;
}

std::string Show(std::span<const POINT> pts)
{
    std::string s;
    for (const POINT& p : pts)
        s += "(" + std::to_string(p.x) + "," + std::to_string(p.y) + ")";
    return s;
}

std::string Show(const std::vector<POINT>& pts)
{
    return Show(std::span<const POINT>(pts));
}

std::int32_t Color(const CAttrList& a, std::uint16_t key)
{
    CAttrValue v;
    return a.Get(key, v) ? v.AsLong() : -999;
}
constexpr std::int32_t kNone = -999;

constexpr std::int32_t kRed = 0x0000FF, kGreen = 0x00FF00, kBlue = 0xFF0000, kYellow = 0x00FFFF, kCyan = 0xFFFF00,
                       kMagenta = 0xFF00FF, kOrange = 0x0080FF;

struct Form {
    const char* file;
    bool lightweight;  // the R2000 forms hold two lightweight polylines as well
};

void PrintTo(const Form& f, std::ostream* os)
{
    *os << f.file;
}

class EntityDrawings : public ::testing::TestWithParam<Form> {
protected:
    void SetUp() override { ASSERT_TRUE(src.Open(FixturePath(GetParam().file).string())) << src.FailureReason(); }
    const CFeatureEntry& F(const std::string& layer, std::size_t i)
    {
        const CMapLayer& l = LayerNamed(src, layer);
        if (i >= l.features.size())
            throw std::runtime_error(layer + " has " + std::to_string(l.features.size()) + " features");
        return l.features[i];
    }
    CAutoCadSource src;
};

TEST_P(EntityDrawings, LayersCarryColoursVisibilityAndCounts)
{
    struct Case {
        const char* name;
        bool visible;
        std::int32_t rgb;
        std::size_t features;
    };
    const bool lw = GetParam().lightweight;
    const Case cases[] = {
        {"ROADS", true, kRed, lw ? 3u : 2u}, {"PARCELS", true, kGreen, lw ? 9u : 8u}, {"LABELS", true, kBlue, 3},
        {"OFFLAYER", false, kCyan, 1},       {"FROZEN", false, kMagenta, 1},          {"SHAPES", true, kOrange, 10},
        {"MESH", true, 0xFFFF40, 2},  // colour 80 is 40FFFF in the program's table
    };
    for (const Case& c : cases) {
        const CMapLayer& l = LayerNamed(src, c.name);
        EXPECT_EQ(c.visible, l.visible != FALSE) << c.name;
        EXPECT_EQ(c.rgb, Color(l.style, AttrKey::PenColor)) << c.name;
        EXPECT_EQ(c.rgb, Color(l.style, AttrKey::FillColor)) << c.name;
        EXPECT_EQ(c.features, l.features.size()) << c.name;
        EXPECT_TRUE(l.shadable && l.pickable) << c.name;
    }
    EXPECT_EQ("0", src.Layers().front().name);
}

TEST_P(EntityDrawings, ScaleAndExtent)
{
    EXPECT_EQ(1e6, src.scale);
    // The extent is that of what was read: the line's start at y -0.75, the insert on
    // the off layer reaching x 352, the solids' top at y 270.
    EXPECT_EQ(0, src.extent.left);
    EXPECT_EQ(-750000, src.extent.top);
    EXPECT_EQ(352000000, src.extent.right);
    EXPECT_EQ(270000000, src.extent.bottom);
}

TEST_P(EntityDrawings, NamesFromExtendedData)
{
    struct Case {
        const char* layer;
        std::size_t index;
        const char* name;
    };
    const Case cases[] = {
        {"ROADS", 0, "Main St"},  // NAME='Main St'
        {"ROADS", 1, "Bend"},
        {"SHAPES", 5, "AB"},           // ADE wins over ACAD; 'A','B' joins
        {"SHAPES", 6, ""},             // only ACAD data while ADE is registered
        {"SHAPES", 7, "plain words"},  // no quotes: the whole text after the blanks
        {"SHAPES", 8, "Outer"},        // the string inside braces is not the name
        {"SHAPES", 9, "Items"},
        {"SHAPES", 0, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.name, F(c.layer, c.index).name) << c.layer << " " << c.index;
    EXPECT_EQ(std::string(), F("PARCELS", 0).name);
}

TEST_P(EntityDrawings, LinePointCircleArc)
{
    const auto& line = As<CMapPolyline>(F("ROADS", 0).object.get());
    EXPECT_EQ(Show({{1250000, -750000}, {100000000, 10000000}}), Show(line.Points()));
    EXPECT_EQ(kRed, Color(line.attrs, AttrKey::PenColor));  // by layer
    EXPECT_EQ(kNone, Color(line.attrs, AttrKey::FillColor));

    const auto& point = As<CMapPoint>(F("PARCELS", 0).object.get());
    EXPECT_EQ(50000000, point.x);
    EXPECT_EQ(50000000, point.y);
    EXPECT_TRUE(point.attrs.IsEmpty());

    const auto& circle = As<CMapEllipse>(F("PARCELS", 1).object.get());
    EXPECT_EQ(200000000, circle.centerX);
    EXPECT_EQ(100000000, circle.centerY);
    EXPECT_EQ(25000000, circle.radiusX);
    EXPECT_EQ(25000000, circle.radiusY);
    EXPECT_EQ(kYellow, Color(circle.attrs, AttrKey::PenColor));  // its own colour 2

    const auto& arc = As<CMapArc>(F("SHAPES", 0).object.get());
    EXPECT_EQ(300000000, arc.centerX);
    EXPECT_EQ(100000000, arc.centerY);
    EXPECT_EQ(10000000, arc.radius);
    EXPECT_EQ(310000000, arc.startX);
    EXPECT_EQ(100000000, arc.startY);
    EXPECT_EQ(300000000, arc.endX);
    EXPECT_EQ(110000000, arc.endY);
    EXPECT_DOUBLE_EQ(0.0, arc.startAngle);
    EXPECT_DOUBLE_EQ(kPi / 2, arc.endAngle);
    EXPECT_EQ(kOrange, Color(arc.attrs, AttrKey::PenColor));
}

TEST_P(EntityDrawings, TraceSolidAndFaceOutlines)
{
    struct Case {
        std::size_t index;
        const char* kind;
        std::vector<POINT> outline;
        std::int32_t pen, fill;
    };
    const Case cases[] = {
        // TRACE and SOLID run through corners 1, 2, 4, 3, as AutoCAD fills them.
        {1, "polyline", Pts({{0, 250}, {20, 250}, {20, 260}, {0, 260}, {0, 250}}), kOrange, kNone},
        {2, "region", Pts({{40, 250}, {60, 250}, {60, 270}, {40, 270}, {40, 250}}), kRed, kRed},
        // Three corners: the fourth repeats the third and is left out.
        {3, "region", Pts({{70, 250}, {90, 250}, {80, 270}, {70, 250}}), kOrange, kOrange},
        // A 3DFACE keeps its record order.
        {4, "region", Pts({{100, 250}, {120, 250}, {120, 270}, {100, 270}, {100, 250}}), kOrange, kOrange},
    };
    for (const Case& c : cases) {
        const CMapObject* o = F("SHAPES", c.index).object.get();
        ASSERT_EQ(c.kind, KindOf(o)) << c.index;
        const auto& pts = c.kind == std::string("region") ? As<CMapRegion>(o).Points() : As<CMapPolyline>(o).Points();
        EXPECT_EQ(Show(c.outline), Show(pts)) << c.index;
        EXPECT_EQ(c.pen, Color(o->attrs, AttrKey::PenColor)) << c.index;
        EXPECT_EQ(c.fill, Color(o->attrs, AttrKey::FillColor)) << c.index;
    }
}

TEST_P(EntityDrawings, TextsAnchorsAndAlignment)
{
    struct Case {
        std::size_t index;
        const char* text;
        std::int32_t x, y, height;
        std::int16_t vAlign, hAlign;
        std::int32_t angle;
    };
    const Case cases[] = {
        {0, "Left", 10000000, 200000000, 3990000, vaBaseline, haLeft, 0},
        // Middle: the alignment point moved down half the height to the baseline.
        {1, "Middle", 100000000, 198000000, 5320000, vaBaseline, haCenter, 0},
        // Top right, turned a quarter: the alignment point itself.
        {2, "Right", 150000000, 200000000, 2660000, vaTop, haRight, 900},
    };
    for (const Case& c : cases) {
        const auto& t = As<CMapText>(F("LABELS", c.index).object.get());
        EXPECT_EQ("text", KindOf(&t));
        EXPECT_EQ(c.text, t.text);
        EXPECT_EQ(c.x, t.x) << c.text;
        EXPECT_EQ(c.y, t.y) << c.text;
        EXPECT_EQ(c.height, t.height) << c.text;
        EXPECT_EQ(c.vAlign, t.font.vAlign) << c.text;
        EXPECT_EQ(c.hAlign, t.font.hAlign) << c.text;
        EXPECT_EQ(c.angle, t.font.angle) << c.text;
        EXPECT_EQ(0x02000000u | kBlue, t.font.color) << c.text;
        EXPECT_EQ((RECT{c.x, c.y, c.x, c.y}), t.GetBounds()) << c.text;
    }
}

TEST_P(EntityDrawings, NamedClosedPolylinesMergeIntoOneRegion)
{
    const CFeatureEntry& ohio = F("PARCELS", 4);
    EXPECT_EQ("Ohio", ohio.name);
    const auto& r = As<CMapRegion>(ohio.object.get());
    EXPECT_EQ(Show(Pts({{0, 0}, {20, 0}, {20, 20}, {0, 20}, {0, 0}, {30, 0}, {50, 0}, {50, 20}, {30, 20}, {30, 0}})),
              Show(r.Points()));
    EXPECT_EQ((std::vector<std::int32_t>{5, 5}), Vec(r.PartCounts()));
    EXPECT_EQ((RECT{0, 0, 50000000, 20000000}), r.GetBounds());
    // By-layer vertices: no own style, the layer's applies.
    EXPECT_TRUE(r.attrs.IsEmpty());

    // Unnamed closed polylines stay apart and are drawn open.
    for (std::size_t i : {5u, 6u}) {
        const CFeatureEntry& f = F("PARCELS", i);
        EXPECT_EQ("", f.name);
        const auto& l = As<CMapPolyline>(f.object.get());
        double x = i == 5 ? 60 : 90;
        EXPECT_EQ(Show(Pts({{x, 0}, {x + 20, 0}, {x + 20, 20}, {x, 20}})), Show(l.Points()));
        EXPECT_TRUE(l.PartCounts().empty());
    }

    // A closed polyline of its own colour: outlined in it, not filled.
    const auto& red = As<CMapRegion>(F("PARCELS", 7).object.get());
    EXPECT_EQ(Show(Pts({{120, 0}, {140, 0}, {140, 20}, {120, 0}})), Show(red.Points()));
    EXPECT_EQ(kRed, Color(red.attrs, AttrKey::PenColor));
    EXPECT_EQ(-1, Color(red.attrs, AttrKey::FillColor));

    if (GetParam().lightweight) {
        const CFeatureEntry& lot = F("PARCELS", 8);
        EXPECT_EQ("LightLot", lot.name);
        EXPECT_EQ(Show(Pts({{200, 0}, {220, 0}, {220, 20}, {200, 0}})),
                  Show(As<CMapRegion>(lot.object.get()).Points()));
    }
}

TEST_P(EntityDrawings, OpenPolylineWithBulgeBecomesArcAndRuns)
{
    // (0, y), (10, y) with bulge 1, (20, y), (30, y): an arc of centre (15, y), radius 5
    // from angle pi to 0, then the runs (0, y)-(10, y) and (20, y)-(30, y).
    std::vector<std::pair<std::size_t, double>> cases = {{1, 150.0}};
    if (GetParam().lightweight)
        cases.push_back({2, 100.0});
    for (auto [index, y] : cases) {
        const auto& g = As<CMapGroup>(F("ROADS", index).object.get());
        ASSERT_EQ(2u, g.children.size());
        const auto& arc = As<CMapArc>(g.children[0].get());
        EXPECT_EQ(15000000, arc.centerX);
        EXPECT_EQ(static_cast<std::int32_t>(std::lround(y * 1e6)), arc.centerY);
        EXPECT_EQ(5000000, arc.radius);
        EXPECT_EQ(10000000, arc.startX);
        EXPECT_EQ(20000000, arc.endX);
        EXPECT_NEAR(kPi, arc.startAngle, 1e-12);
        EXPECT_NEAR(0.0, arc.endAngle, 1e-12);
        const auto& runs = As<CMapPolyline>(g.children[1].get());
        EXPECT_EQ(Show(Pts({{0, y}, {10, y}, {20, y}, {30, y}})), Show(runs.Points()));
        EXPECT_EQ((std::vector<std::int32_t>{2, 2}), Vec(runs.PartCounts()));
        const auto cy = static_cast<std::int32_t>(std::lround(y * 1e6));
        EXPECT_EQ((RECT{0, cy - 5000000, 30000000, cy + 5000000}), g.GetBounds());
    }
}

TEST_P(EntityDrawings, PolyfaceMeshOutlines)
{
    // Two squares sharing a side: one part around both.
    const auto& two = As<CMapPolyline>(F("MESH", 0).object.get());
    EXPECT_EQ(Show(Pts({{0, 0}, {1, 0}, {2, 0}, {2, 1}, {1, 1}, {0, 1}, {0, 0}})), Show(two.Points()));
    EXPECT_TRUE(two.PartCounts().empty());
    EXPECT_TRUE(two.attrs.IsEmpty());
    // A face of three vertices is closed by its edge from the third back to the first.
    const auto& tri = As<CMapPolyline>(F("MESH", 1).object.get());
    EXPECT_EQ(Show(Pts({{10, 0}, {12, 0}, {11, 2}, {10, 0}})), Show(tri.Points()));
}

TEST_P(EntityDrawings, InsertsPlaceBlocksWithAttributes)
{
    const auto& ref = As<CMapBlockRef>(F("PARCELS", 2).object.get());
    ASSERT_NE(nullptr, ref.GetBlock());
    EXPECT_EQ("TREE", ref.GetBlock()->name);
    EXPECT_EQ(250000000, ref.insertX);
    EXPECT_EQ(200000000, ref.insertY);
    EXPECT_DOUBLE_EQ(2.0, ref.scaleX);
    EXPECT_DOUBLE_EQ(3.0, ref.scaleY);
    EXPECT_NEAR(kPi / 6, ref.rotation, 1e-12);
    EXPECT_EQ(kGreen, Color(ref.attrs, AttrKey::PenColor));
    EXPECT_EQ(kGreen, Color(ref.attrs, AttrKey::FillColor));
    // The invisible ID attribute is not shown.
    ASSERT_EQ(1u, ref.children.size());
    const auto& attrib = As<CMapTaggedText>(ref.children[0].get());
    EXPECT_EQ("elm", attrib.text);
    EXPECT_EQ("SPECIES", attrib.tagText);
    EXPECT_EQ(250000000, attrib.x);
    EXPECT_EQ(224000000, attrib.y);
    EXPECT_EQ(2660000, attrib.height);
    // Block content (-2, -5)-(2, 2) scaled by 2 and 3 to (-4, -15)-(4, 6), turned 30
    // degrees (cos 0.8660254, sin 0.5): corners (4.0359, -14.9904), (10.9641, -10.9904),
    // (-6.4641, 3.1962) and (0.4641, 7.1962); around the insertion point (250, 200),
    // x from 243.535898 to 260.964102 and y from 185.009619, grown to the attribute's
    // anchor at y 224; cut to whole data units.
    EXPECT_EQ((RECT{243535898, 185009618, 260964101, 224000000}), ref.GetBounds());

    // The block: base point (5, 5); the circle by block takes the block's colour (by
    // layer on layer 0: colour 7, the foreground), the line its own yellow. Of the attribute definitions
    // only the constant one is shown: SPECIES comes with each insert's attribute.
    const auto& tree = static_cast<const CDwgBlock&>(*ref.GetBlock());
    ASSERT_NE(nullptr, tree.content);
    ASSERT_EQ(3u, tree.content->children.size());
    const auto& circle = As<CMapEllipse>(tree.content->children[0].get());
    EXPECT_EQ(0, circle.centerX);
    EXPECT_EQ(0, circle.centerY);
    EXPECT_EQ(2000000, circle.radiusX);
    EXPECT_EQ(kForegroundColor, Color(circle.attrs, AttrKey::PenColor));
    const auto& line = As<CMapPolyline>(tree.content->children[1].get());
    EXPECT_EQ(Show(Pts({{0, -2}, {0, -5}})), Show(line.Points()));
    EXPECT_EQ(kYellow, Color(line.attrs, AttrKey::PenColor));
    const auto& attdef = As<CMapTaggedText>(tree.content->children[2].get());
    EXPECT_EQ("tree", attdef.text);
    EXPECT_EQ("KIND", attdef.tagText);
    EXPECT_EQ(2, attdef.tagWord);
    EXPECT_EQ(0, attdef.x);
    EXPECT_EQ(2000000, attdef.y);
    EXPECT_EQ(665000, attdef.height);

    // On the layer that is off (colour -4), "by layer" is the layer's colour 4.
    const auto& hidden = As<CMapBlockRef>(F("OFFLAYER", 0).object.get());
    EXPECT_EQ(kCyan, Color(hidden.attrs, AttrKey::PenColor));

    // A block that places the first one.
    const auto& grove = As<CMapBlockRef>(F("PARCELS", 3).object.get());
    ASSERT_NE(nullptr, grove.GetBlock());
    EXPECT_EQ("GROVE", grove.GetBlock()->name);
    ASSERT_EQ(1u, grove.GetBlock()->content->children.size());
    const auto& inner = As<CMapBlockRef>(grove.GetBlock()->content->children[0].get());
    EXPECT_EQ(&tree, inner.GetBlock());
    EXPECT_EQ(10000000, inner.insertX);
    EXPECT_EQ(0, inner.insertY);
    EXPECT_TRUE(grove.children.empty());

    // Drawing through Transformed places the content: the circle's centre lands on the
    // insertion point.
    auto placed = ref.Transformed(CMatrix3::Identity(), CTransformParams{});
    const auto& group = As<CMapGroup>(placed.get());
    ASSERT_EQ(4u, group.children.size());  // the attribute, then the block's three
    EXPECT_EQ(250000000, As<CMapEllipse>(group.children[1].get()).centerX);
    EXPECT_EQ(200000000, As<CMapEllipse>(group.children[1].get()).centerY);
}

INSTANTIATE_TEST_SUITE_P(Forms, EntityDrawings,
                         ::testing::Values(Form{"entities-r12.dxf", false}, Form{"entities-r2000.dxf", true},
                                           Form{"entities-r12-binary.dxf", false},
                                           Form{"entities-r2000-binary.dxf", true}));

TEST(AutoCadSource, ArcAnglesStayCounterclockwiseUnderClockwiseAngleSettings)
{
    CAutoCadSource src;
    ASSERT_TRUE(src.Open(FixturePath("angles-clockwise-r12.dxf").string()));
    EXPECT_EQ(1, src.angleClockwise);
    EXPECT_EQ(1, src.angleUnits);
    EXPECT_DOUBLE_EQ(kPi / 2, src.angleBase);
    ASSERT_EQ(1u, src.Layers().front().features.size());
    const auto& arc = As<CMapArc>(src.Layers().front().features[0].object.get());
    // Stored from 0 to 90 degrees counterclockwise; swapping would draw the other 270.
    EXPECT_DOUBLE_EQ(0.0, arc.startAngle);
    EXPECT_DOUBLE_EQ(kPi / 2, arc.endAngle);
    EXPECT_EQ(60000000, arc.startX);
    EXPECT_EQ(50000000, arc.startY);
    EXPECT_EQ(50000000, arc.endX);
    EXPECT_EQ(60000000, arc.endY);
}

TEST(AutoCadSource, ExtentsComputedWhenTheHeaderLeavesThemUnset)
{
    // Entities span (-5, 2)-(15, 12.5): M = 20, so ten million units per drawing unit.
    CAutoCadSource src;
    ASSERT_TRUE(src.Open(FixturePath("extents-unset-r2000.dxf").string()));
    EXPECT_EQ(1e7, src.scale);
    EXPECT_EQ((RECT{-50000000, 20000000, 150000000, 125000000}), src.extent);
}

TEST(AutoCadSource, CurrentReleaseStringsBecomeTheAnsiCodePage)
{
    CAutoCadSource src;
    ASSERT_TRUE(src.Open(FixturePath("unicode-r2018.dxf").string()));
    const CMapLayer& l = LayerNamed(src, "ST\xC4"
                                         "DTE");
    ASSERT_EQ(2u, l.features.size());
    EXPECT_EQ("Z\xFCrich", l.features[0].name);
    EXPECT_EQ("region", KindOf(l.features[0].object.get()));
    EXPECT_EQ("Gen\xE8ve", As<CMapText>(l.features[1].object.get()).text);
}

TEST(AutoCadSource, OpenFailsCleanly)
{
    struct Case {
        const char* what;
        std::string path;
        const char* reason;
    };
    const std::string dwg =
        WriteTemp("plan.dwg", std::string("AC1032\0\0\0\0\0\x01\x02\x03", 14) + std::string(200, '\x7f'));
    const std::string text = WriteTemp("notes.dxf", "hello\nworld\n");
    const std::string empty = WriteTemp("empty.dxf", "");
    const Case cases[] = {
        {"empty path", "", "no drawing named"},
        {"missing", "/nonexistent/plan.dxf", "cannot be opened"},
        {"DWG", dwg, "is a DWG drawing; this build reads AutoCAD drawings saved as DXF"},
        {"not DXF", text, "not a DXF drawing"},
        {"empty file", empty, "not a DXF drawing"},
    };
    for (const Case& c : cases) {
        CAutoCadSource src;
        EXPECT_FALSE(src.Open(c.path)) << c.what;
        EXPECT_FALSE(src.IsOpen()) << c.what;
        EXPECT_TRUE(src.Layers().empty()) << c.what;
        EXPECT_EQ(nullptr, src.drawing) << c.what;
        EXPECT_NE(std::string::npos, src.FailureReason().find(c.reason)) << c.what << ": " << src.FailureReason();
    }
    CAutoCadSource src;
    EXPECT_FALSE(src.Open(dwg));
    EXPECT_EQ(dwg + " is a DWG drawing; this build reads AutoCAD drawings saved as DXF", src.FailureReason());
}

TEST(AutoCadSource, DrawingWrittenByGdal)
{
    // An R2004 drawing whose header and tables come from GDAL's template; extents
    // (0, -5)-(40, 30) give M = 40 and ten million units per drawing unit.
    CAutoCadSource src;
    ASSERT_TRUE(src.Open(FixturePath("gdal-r2004.dxf").string())) << src.FailureReason();
    EXPECT_EQ(1e7, src.scale);
    EXPECT_EQ((RECT{0, -50000000, 400000000, 300000000}), src.extent);
    struct Case {
        const char* layer;
        const char* kind;
        std::vector<POINT> points;
    };
    const Case cases[] = {
        // Closed but unnamed: drawn open through the vertices GDAL wrote (it repeats the first).
        {"PARCELS", "polyline", Pts({{0, 0}, {20, 0}, {20, 10}, {0, 10}, {0, 0}}, 1e7)},
        {"ROADS", "polyline", Pts({{0, -5}, {40, -5}, {40, 30}}, 1e7)},
        {"WELLS", "point", Pts({{12.5, 7.5}}, 1e7)},
    };
    for (const Case& c : cases) {
        const CMapLayer& l = LayerNamed(src, c.layer);
        ASSERT_EQ(1u, l.features.size()) << c.layer;
        const CMapObject* o = l.features[0].object.get();
        ASSERT_EQ(c.kind, KindOf(o)) << c.layer;
        if (std::string(c.kind) == "point") {
            EXPECT_EQ(c.points[0].x, As<CMapPoint>(o).x);
            EXPECT_EQ(c.points[0].y, As<CMapPoint>(o).y);
        } else {
            EXPECT_EQ(Show(c.points), Show(As<CMapPolyline>(o).Points())) << c.layer;
        }
    }
}

TEST(AutoCadSource, QuotedPathOpens)
{
    CAutoCadSource src;
    EXPECT_TRUE(src.Open("\"" + FixturePath("sample-r12.dxf").string() + "\""));
    CAutoCadSource quotesOnly;
    EXPECT_FALSE(quotesOnly.Open("\"\""));
    EXPECT_EQ("no drawing named", quotesOnly.FailureReason());
}

TEST(AutoCadSource, CloseDiscardsEverything)
{
    CAutoCadSource src;
    ASSERT_TRUE(src.Open(FixturePath("entities-r12.dxf").string()));
    ASSERT_NE(nullptr, src.drawing);
    src.Close();
    EXPECT_FALSE(src.IsOpen());
    EXPECT_TRUE(src.Layers().empty());
    EXPECT_TRUE(src.blocks.empty());
    EXPECT_TRUE(src.layerRecords.empty());
    EXPECT_EQ(nullptr, src.drawing);
    EXPECT_TRUE(IsEmptyRect(src.extent));
    src.Close();  // twice is harmless
    ASSERT_TRUE(src.Open(FixturePath("entities-r2000.dxf").string()));
    EXPECT_TRUE(src.IsOpen());
    // Opening another drawing without Close replaces the first: no layer is left whose
    // inserts point at blocks of the first.
    ASSERT_TRUE(src.Open(FixturePath("sample-r12.dxf").string()));
    EXPECT_EQ(4u, src.Layers().size());
    EXPECT_EQ(2u, src.blocks.size());
}

}  // namespace
