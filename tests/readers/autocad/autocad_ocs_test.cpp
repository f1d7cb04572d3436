// 2D entities given in an object coordinate system (extrusion (0, 0, -1): object x is
// world -x, object y is world y), on a drawing written by ezdxf (make_cad_fixtures.py).
// Expected world coordinates are worked out by hand; GDAL's ogrinfo reads the same
// points (it keeps a text's object angle, where the reader draws the readable text
// that fills the box of the mirrored one).
// The reader's scale is 100000 data units per drawing unit.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <stdexcept>

#include "readers/autocad/autocad_source.h"
#include "readers/autocad/dxf_ocs.h"
#include "tests/readers/autocad/autocad_test_util.h"

using namespace autocad_test;

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kScale = 100000.0;

void ExpectAt(double x, double y, std::int32_t px, std::int32_t py)
{
    EXPECT_NEAR(x * kScale, px, 2.0);
    EXPECT_NEAR(y * kScale, py, 2.0);
}

class ObjectSystems : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(src.Open(FixturePath("ocs-r2000.dxf").string())) << src.FailureReason();
        ASSERT_EQ(kScale, src.scale);
    }
    template <class T>
    const T& Only(const std::string& layer)
    {
        return OnlyFeature<T>(src, layer);
    }
    CAutoCadSource src;
};

TEST_F(ObjectSystems, CircleAndArcLandWhereTheDrawingShowsThem)
{
    // Circle at object (-100, 50): world (100, 50).
    const auto& circle = Only<CMapEllipse>("CIRCLE");
    ExpectAt(100, 50, circle.centerX, circle.centerY);
    EXPECT_EQ(500000, circle.radiusX);
    // Arc at object (-200, 50), radius 10, object angles 0 to 90: object 0 is world 180
    // and object 90 world 90, so the world arc runs counterclockwise from 90 to 180, from
    // (200, 60) to (190, 50).
    const auto& arc = Only<CMapArc>("ARC");
    ExpectAt(200, 50, arc.centerX, arc.centerY);
    ExpectAt(200, 60, arc.startX, arc.startY);
    ExpectAt(190, 50, arc.endX, arc.endY);
    EXPECT_NEAR(kPi / 2, arc.startAngle, 1e-9);
    EXPECT_NEAR(kPi, arc.endAngle, 1e-9);
}

TEST_F(ObjectSystems, TextsSeenFromBelowAreDrawnReadableInTheBoxTheyFill)
{
    // Seen from below a text reads backwards; it is drawn as the readable text that
    // fills the same box. The texts are 2 high.
    //
    // At object (-300, 50) along object 30 degrees, left-aligned: the mirrored text runs
    // from world (300, 50) along the world direction (-cos 30, sin 30), 150 degrees,
    // its glyphs on the side of (sin 30, cos 30), 60 degrees. The readable text in
    // that box runs along -30 degrees (whose glyphs stand on the 60-degree side) and
    // ends at (300, 50): right-aligned there.
    const auto& text = Only<CMapText>("TEXT");
    ExpectAt(300, 50, text.x, text.y);
    EXPECT_NEAR(-300, text.font.angle, 1);
    EXPECT_EQ(haRight, text.font.hAlign);
    EXPECT_EQ(vaBaseline, text.font.vAlign);

    // At object (-300, 80) along object 150 degrees: the mirrored text runs from world
    // (300, 80) along 30 degrees, its glyphs on the side of (sin 150, cos 150) =
    // (0.5, -0.866), -60 degrees: below its baseline. The readable text keeps the
    // direction and hangs from the baseline: top-aligned at (300, 80).
    const auto& hanging = Only<CMapText>("TEXTLEFT");
    ExpectAt(300, 80, hanging.x, hanging.y);
    EXPECT_NEAR(300, hanging.font.angle, 1);
    EXPECT_EQ(haLeft, hanging.font.hAlign);
    EXPECT_EQ(vaTop, hanging.font.vAlign);

    // Aligned between object (-300, 100) and (-320, 100), along object 180 degrees: in
    // the world from (300, 100) to (320, 100) along 0 degrees, its glyphs below
    // (object -y is world -y): centred between the two points and hanging from them.
    const auto& aligned = Only<CMapText>("TEXTALIGNED");
    ExpectAt(310, 100, aligned.x, aligned.y);
    EXPECT_NEAR(0, aligned.font.angle, 1);
    EXPECT_EQ(haCenter, aligned.font.hAlign);
    EXPECT_EQ(vaTop, aligned.font.vAlign);
}

TEST_F(ObjectSystems, SolidAndTraceCorners)
{
    // Corners (-500, 50), (-510, 50), (-500, 60), (-510, 60) are world (500, 50),
    // (510, 50), (500, 60), (510, 60), outlined 1, 2, 4, 3; the trace likewise at 600.
    const auto& solid = Only<CMapRegion>("SOLID");
    ASSERT_EQ(5u, solid.Points().size());
    const double xs[5] = {500, 510, 510, 500, 500}, ys[5] = {50, 50, 60, 60, 50};
    for (std::size_t i = 0; i < 5; ++i)
        ExpectAt(xs[i], ys[i], solid.Points()[i].x, solid.Points()[i].y);
    const auto& trace = Only<CMapPolyline>("TRACE");
    ASSERT_EQ(5u, trace.Points().size());
    for (std::size_t i = 0; i < 5; ++i)
        ExpectAt(xs[i] + 100, ys[i], trace.Points()[i].x, trace.Points()[i].y);
}

TEST_F(ObjectSystems, InsertIsTurnedAndMirroredIntoTheWorld)
{
    // BAR (0, 0)-(10, 0)-(10, 2) at object (-400, 50): the block's x axis is world -x,
    // its y axis world y: (400, 50)-(390, 50) and (390, 50)-(390, 52).
    const auto& ref = Only<CMapBlockRef>("INSERT");
    const auto placed = ref.Transformed(CMatrix3::Identity(), {});
    const auto& g = dynamic_cast<const CMapGroup&>(*placed);
    ASSERT_EQ(2u, g.children.size());
    const auto& a = dynamic_cast<const CMapPolyline&>(*g.children[0]);
    const auto& b = dynamic_cast<const CMapPolyline&>(*g.children[1]);
    ExpectAt(400, 50, a.Points()[0].x, a.Points()[0].y);
    ExpectAt(390, 50, a.Points()[1].x, a.Points()[1].y);
    ExpectAt(390, 50, b.Points()[0].x, b.Points()[0].y);
    ExpectAt(390, 52, b.Points()[1].x, b.Points()[1].y);
    EXPECT_NEAR(389 * kScale, ref.GetBounds().left, 1e5);
    EXPECT_NEAR(400 * kScale, ref.GetBounds().right, 2.0);
    EXPECT_NEAR(52 * kScale, ref.GetBounds().bottom, 2.0);
}

TEST_F(ObjectSystems, PolylinesWithBulges)
{
    // A semicircle counterclockwise in the object system from (-700, 50) to (-710, 50)
    // through (-705, 55) is clockwise in the world, from (700, 50) through (705, 55) to
    // (710, 50): the arc of centre (705, 50) counterclockwise from 0 to 180 degrees; then
    // the run (710, 50)-(710, 60). The lightweight polyline likewise at 800.
    for (auto [layer, x] : {std::pair{"POLYLINE", 700.0}, std::pair{"LWPOLYLINE", 800.0}}) {
        SCOPED_TRACE(layer);
        const auto& g = Only<CMapGroup>(layer);
        ASSERT_EQ(2u, g.children.size());
        const auto& arc = dynamic_cast<const CMapArc&>(*g.children[0]);
        ExpectAt(x + 5, 50, arc.centerX, arc.centerY);
        EXPECT_EQ(500000, arc.radius);
        EXPECT_NEAR(0.0, arc.startAngle, 1e-9);
        EXPECT_NEAR(kPi, arc.endAngle, 1e-9);
        ExpectAt(x + 10, 50, arc.startX, arc.startY);
        ExpectAt(x, 50, arc.endX, arc.endY);
        const auto& run = dynamic_cast<const CMapPolyline&>(*g.children[1]);
        ASSERT_EQ(2u, run.Points().size());
        ExpectAt(x + 10, 50, run.Points()[0].x, run.Points()[0].y);
        ExpectAt(x + 10, 60, run.Points()[1].x, run.Points()[1].y);
    }
}

// Hatches in object coordinate systems (ocs-hatch-r2000.dxf). Boundaries are flattened
// in the object system and then brought into the world, so a curve seen from below
// bends the way the drawing shows it. ogrinfo (GDAL 3.6.2) reads the same corners and
// the same extents (within its coarser flattening of curves).
class HatchObjectSystems : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(src.Open(FixturePath("ocs-hatch-r2000.dxf").string())) << src.FailureReason();
        ASSERT_EQ(kScale, src.scale);
    }
    const CMapRegion& Region(const std::string& layer) { return OnlyFeature<CMapRegion>(src, layer); }
    static bool Has(const CMapRegion& r, double x, double y)
    {
        for (const POINT& p : r.Points()) {
            if (std::fabs(p.x - x * kScale) <= 2.0 && std::fabs(p.y - y * kScale) <= 2.0)
                return true;
        }
        return false;
    }
    static RECT Box(double left, double top, double right, double bottom)
    {
        return {static_cast<std::int32_t>(left * kScale), static_cast<std::int32_t>(top * kScale),
                static_cast<std::int32_t>(right * kScale), static_cast<std::int32_t>(bottom * kScale)};
    }
    // Every point of r that lies beyond the line x = edge (in the direction of sign)
    // is on the circle of centre (cx, cy) and radius.
    static void ExpectArcBeyond(const CMapRegion& r, double edge, double sign, double cx, double cy, double radius)
    {
        std::size_t onArc = 0;
        for (const POINT& p : r.Points()) {
            if (sign * (p.x - edge * kScale) <= 2.0)
                continue;
            ++onArc;
            EXPECT_NEAR(radius * kScale, std::hypot(p.x - cx * kScale, p.y - cy * kScale), 2.0);
        }
        EXPECT_GT(onArc, 30u);  // a half circle in steps of 5 degrees
    }
    CAutoCadSource src;
};

TEST_F(HatchObjectSystems, CurvesSeenFromBelowBendAsTheDrawingShows)
{
    // Extrusion (0, 0, -1): object (x, y) is world (-x, y).
    // Corners (-100, 0), (-120, 0), (-120, 20), (-100, 20) are world (100, 0), (120, 0),
    // (120, 20), (100, 20); the bulge of -1 bends the object side x = -120 out to
    // (-130, 10), in the world out to (130, 10), away from the rest of the hatch.
    const CMapRegion& poly = Region("DOWNPOLY");
    EXPECT_EQ(Box(100, 0, 130, 20), poly.GetBounds());
    for (auto [x, y] : {std::pair{100.0, 0.0}, {120.0, 0.0}, {130.0, 10.0}, {120.0, 20.0}, {100.0, 20.0}})
        EXPECT_TRUE(Has(poly, x, y)) << x << ", " << y;
    ExpectArcBeyond(poly, 120, 1, 120, 10, 10);

    // The counterclockwise arc of object centre (-220, 10) from 90 to 270 degrees passes
    // (-230, 10): in the world, centre (220, 10) through (230, 10), closed over (200, 0)
    // and (200, 20).
    const CMapRegion& edge = Region("DOWNEDGE");
    EXPECT_EQ(Box(200, 0, 230, 20), edge.GetBounds());
    for (auto [x, y] : {std::pair{230.0, 10.0}, {220.0, 0.0}, {200.0, 0.0}, {200.0, 20.0}, {220.0, 20.0}})
        EXPECT_TRUE(Has(edge, x, y)) << x << ", " << y;
    ExpectArcBeyond(edge, 220, 1, 220, 10, 10);

    // The elliptic arc of object centre (-300, 10) over (-300, 15) runs in the world
    // from (290, 10) over (300, 15) to (310, 10).
    const CMapRegion& ellipse = Region("DOWNELLIPSE");
    EXPECT_EQ(Box(290, 10, 310, 15), ellipse.GetBounds());
    for (auto [x, y] : {std::pair{290.0, 10.0}, {300.0, 15.0}, {310.0, 10.0}})
        EXPECT_TRUE(Has(ellipse, x, y)) << x << ", " << y;
}

TEST_F(HatchObjectSystems, TurnedSystemAndElevation)
{
    // Extrusion (0.6, 0, 0.8): Ax = Wz x N = (0, 0.6, 0), unit (0, 1, 0); Ay = N x Ax =
    // (-0.8, 0, 0.6). At elevation 10 the object point (x, y) is world
    // (-0.8 y + 0.6 * 10, x): the elevation moves the hatch 6 along world x.
    // Corners (300, -100), (340, -100), (340, -80), (300, -80): world (86, 300),
    // (86, 340), (70, 340), (70, 300), as ogrinfo reads them.
    const CMapRegion& poly = Region("TURNEDPOLY");
    ASSERT_EQ(5u, poly.Points().size());
    const double xs[5] = {86, 86, 70, 70, 86}, ys[5] = {300, 340, 340, 300, 300};
    for (std::size_t i = 0; i < 5; ++i)
        ExpectAt(xs[i], ys[i], poly.Points()[i].x, poly.Points()[i].y);

    // The elliptic arc of object centre (320, -40), major axis (10, 0), ratio 0.5, from
    // (330, -40) over (320, -35) to (310, -40): world (38, 330) over (34, 320) to
    // (38, 310).
    const CMapRegion& ellipse = Region("TURNEDELLIPSE");
    EXPECT_EQ(Box(34, 310, 38, 330), ellipse.GetBounds());
    for (auto [x, y] : {std::pair{38.0, 330.0}, {34.0, 320.0}, {38.0, 310.0}})
        EXPECT_TRUE(Has(ellipse, x, y)) << x << ", " << y;
}

TEST(DxfOcs, ArbitraryAxisAlgorithm)
{
    struct Case {
        const char* what;
        DwgPoint3 extrusion;
        DwgPoint3 ax, ay;
    };
    // (0, 0, -1): near the z axis, so Ax = Wy x N = (-1, 0, 0) and Ay = N x Ax = (0, 1, 0).
    // (1, 0, 0): Ax = Wz x N = (0, 1, 0), Ay = N x Ax = (0, 0, 1).
    // (0, -1, 0): Ax = Wz x N = (1, 0, 0), Ay = N x Ax = (0, 0, 1).
    const Case cases[] = {
        {"from below", {0, 0, -1}, {-1, 0, 0}, {0, 1, 0}},
        {"along x, not unit", {2, 0, 0}, {0, 1, 0}, {0, 0, 1}},
        {"along -y", {0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const CDxfOcs o = CDxfOcs::Of(c.extrusion);
        EXPECT_FALSE(o.identity);
        EXPECT_NEAR(c.ax.x, o.ax.x, 1e-12);
        EXPECT_NEAR(c.ax.y, o.ax.y, 1e-12);
        EXPECT_NEAR(c.ax.z, o.ax.z, 1e-12);
        EXPECT_NEAR(c.ay.x, o.ay.x, 1e-12);
        EXPECT_NEAR(c.ay.y, o.ay.y, 1e-12);
        EXPECT_NEAR(c.ay.z, o.ay.z, 1e-12);
    }
    for (DwgPoint3 world : {DwgPoint3{0, 0, 1}, DwgPoint3{0, 0, 0}, DwgPoint3{0, 0, std::nan("")}})
        EXPECT_TRUE(CDxfOcs::Of(world).identity);
    const DwgPoint3 p = CDxfOcs::Of({0, 0, -1}).ToWorld({3, 4, 5});
    EXPECT_DOUBLE_EQ(-3, p.x);
    EXPECT_DOUBLE_EQ(4, p.y);
    EXPECT_DOUBLE_EQ(-5, p.z);
}

}  // namespace
