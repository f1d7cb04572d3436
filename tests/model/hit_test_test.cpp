/*
 * Pins down how a pick rectangle decides whether it hits a map object. The geometric helpers Ccw,
 * SegmentsCross and AnySegment are checked directly first, then HitTest is checked for one kind of
 * object after another, with expected results in tables. Objects whose shape is filled in after
 * construction get ComputeBounds before HitTest is asked. The tests share no state, so they can
 * run in any order, and a failing row prints its name or coordinates while the remaining rows
 * still run.
 */
#include <gtest/gtest.h>

#include "model/map_object.h"
#include "model/pick_test.h"

namespace {

// Builds a polyline or region ready for HitTest. Bounds are computed last because they depend on
// the assigned points. Leaving out the parts means no part counts at all, which regions treat as
// one closed ring.
template <class T>
T WithPoints(std::vector<POINT> pts, std::vector<std::int32_t> parts = {})
{
    T o;
    o.AssignPoints(std::move(pts), std::move(parts));
    o.ComputeBounds();
    return o;
}

// A pick square of half width 3 around (x, y).
RECT PickAt(std::int32_t x, std::int32_t y)
{
    return {x - 3, y - 3, x + 3, y + 3};
}

// Off the line, the sign gives the turn. On the line, the result orders the third point against
// the segment: -1 before its start, 0 within it with the end included, 1 past its end. The
// vertical row has equal x values throughout, so only y can show that (0, -1) lies behind.
TEST(Ccw, OrientationAndCollinearOrder)
{
    struct Case {
        const char* name;
        double p0x, p0y, p1x, p1y, p2x, p2y;
        int expected;
    };
    const Case cases[] = {
        {"left turn", 0, 0, 10, 0, 5, 5, 1},
        {"right turn", 0, 0, 10, 0, 5, -5, -1},
        {"behind the start", 0, 0, 10, 0, -5, 0, -1},
        {"beyond the end", 0, 0, 10, 0, 15, 0, 1},
        {"between", 0, 0, 10, 0, 5, 0, 0},
        {"on the end", 0, 0, 10, 0, 10, 0, 0},
        {"vertical behind", 0, 0, 0, 10, 0, -1, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Ccw(c.p0x, c.p0y, c.p1x, c.p1y, c.p2x, c.p2y), c.expected) << c.name;
}

TEST(SegmentsCross, TouchingAndOverlappingCount)
{
    struct Case {
        const char* name;
        double a[4], b[4];
        bool cross;
    };
    // The last row has lines that would meet at (5, 5), but the segments stop at (4, 4) and (6,
    // 4), so crossing lines alone are not enough.
    const Case cases[] = {
        {"proper crossing", {0, 0, 10, 10}, {0, 10, 10, 0}, true},
        {"touching at an end", {0, 0, 10, 0}, {10, 0, 10, 10}, true},
        {"T junction", {0, 0, 10, 0}, {5, 0, 5, 10}, true},
        {"collinear overlap", {0, 0, 10, 0}, {5, 0, 15, 0}, true},
        {"collinear apart", {0, 0, 10, 0}, {11, 0, 15, 0}, false},
        {"parallel", {0, 0, 10, 0}, {0, 1, 10, 1}, false},
        {"short of each other", {0, 0, 4, 4}, {10, 0, 6, 4}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SegmentsCross(c.a[0], c.a[1], c.a[2], c.a[3], c.b[0], c.b[1], c.b[2], c.b[3]), c.cross) << c.name;
        // Swapping the two segments must not change the answer.
        EXPECT_EQ(SegmentsCross(c.b[0], c.b[1], c.b[2], c.b[3], c.a[0], c.a[1], c.a[2], c.a[3]), c.cross) << c.name;
    }
}

TEST(AnySegment, SkipsTheJumpsBetweenParts)
{
    std::vector<POINT> pts;
    for (std::int32_t i = 0; i < 10; ++i)
        pts.push_back({i, 0});
    std::vector<std::int32_t> starts;
    const std::vector<std::int32_t> parts = {2, 5, 3};
    // Returning false keeps the walk going, so each visited segment records its start. Counts 2,
    // 5, 3 cover points 0-1, 2-6 and 7-9. Closing is requested here, yet several parts get no
    // closing edge.
    AnySegment(pts, parts, true, [&](const POINT& p, const POINT&) {
        starts.push_back(p.x);
        return false;
    });
    EXPECT_EQ(starts, (std::vector<std::int32_t>{0, 2, 3, 4, 5, 7, 8})) << "1-2 and 6-7 skipped, no closing edge";

    starts.clear();
    // Without part counts the four points form one ring, so the start at 3 belongs to the edge
    // back to point 0.
    AnySegment(std::span(pts).first(4), {}, true, [&](const POINT& p, const POINT&) {
        starts.push_back(p.x);
        return false;
    });
    EXPECT_EQ(starts, (std::vector<std::int32_t>{0, 1, 2, 3})) << "a single ring closes";
}

TEST(AnySegment, BadPartCountsStayWithinThePoints)
{
    const std::vector<POINT> pts = {{0, 0}, {1, 0}, {2, 0}};
    // Counts that are too large, negative, zero, more numerous than the points, or whose sum
    // overflows 32 bits.
    const std::vector<std::vector<std::int32_t>> bad = {
        {100}, {-5, 2}, {0, 0, 0}, {1, 1, 1, 1, 1}, {INT32_MAX, INT32_MAX}};
    for (const auto& parts : bad) {
        int visited = 0;
        AnySegment(pts, parts, true, [&](const POINT&, const POINT&) {
            ++visited;
            return false;
        });
        EXPECT_LE(visited, 3) << "two segments and at most the closing edge";
    }
}

TEST(HitTest, Point)
{
    const RECT r{10, 10, 20, 20};
    struct Case {
        std::int32_t x, y;
        bool hit;
    };
    // The edges are half open in opposite ways: left is included and right excluded, while top is
    // excluded and bottom included. So (15, 20) hits but (15, 10) does not.
    const Case cases[] = {
        {15, 15, true}, {10, 15, true}, {20, 15, false}, {15, 20, true}, {15, 10, false}, {9, 15, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CMapPoint(c.x, c.y).HitTest(r), c.hit) << c.x << "," << c.y;
}

TEST(HitTest, RectanglesOnlyWhenWhollyInside)
{
    EXPECT_TRUE(CMapRect(RECT{1, 1, 4, 4}).HitTest(PickAt(2, 2)));
    EXPECT_TRUE(CMapRect(RECT{-3, -3, 3, 3}).HitTest(PickAt(0, 0))) << "inclusive";
    // The pick spans 47 to 53 and lies inside the rectangle, but containment is required the other
    // way round.
    EXPECT_FALSE(CMapRect(RECT{0, 0, 100, 100}).HitTest(PickAt(50, 50))) << "larger than the pick";
    EXPECT_FALSE(CMapRoundRect(RECT{0, 0, 100, 100}, 5, 5).HitTest(PickAt(0, 0)));
    EXPECT_TRUE(CMapRoundRect(RECT{0, 0, 2, 2}, 1, 1).HitTest(PickAt(1, 1)));
}

TEST(HitTest, EllipseNearItsOutlineOnly)
{
    CMapEllipse e;
    e.radiusX = e.radiusY = 100;
    e.ComputeBounds();
    struct Case {
        RECT r;
        bool hit;
    };
    // Only the outline counts: the centre misses, and so does the pick from 50 to 56, well inside
    // the radius of 100.
    const Case cases[] = {
        {{97, -3, 103, 3}, true}, {{-3, -3, 3, 3}, false},    {{-3, 97, 3, 103}, true},
        {{50, -3, 56, 3}, false}, {{110, -3, 116, 3}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(e.HitTest(c.r), c.hit) << c.r.left << "," << c.r.top;
}

TEST(HitTest, Arc)
{
    // Quarter circle of radius 100 from (100, 0) to (0, 100).
    CMapArc a;
    a.radius = 100;
    a.startX = 100;
    a.endY = 100;
    a.ComputeBounds();
    struct Case {
        const char* name;
        RECT r;
        bool hit;
    };
    // (70, 71) is about 99.7 from the centre, so its pick straddles the curve. (-100, 0) is on the
    // full circle but outside the drawn quarter, so distance from the centre alone cannot decide.
    const Case cases[] = {
        {"on the start point", PickAt(100, 0), true},
        {"on the end point", PickAt(0, 100), true},
        {"on the curve between", PickAt(70, 71), true},
        {"at the centre", PickAt(0, 0), false},
        {"outside the circle", PickAt(120, 120), false},
        {"on the circle, both ends to one side", PickAt(-100, 0), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(a.HitTest(c.r), c.hit) << c.name;
}

TEST(HitTest, PolylineCrossingAndSkippedSegments)
{
    // Three parts of 2, 5 and 3 points along y = 0, x = 0..90 step 10.
    std::vector<POINT> pts;
    for (std::int32_t i = 0; i < 10; ++i)
        pts.push_back({i * 10, 0});
    const auto line = WithPoints<CMapPolyline>(pts, {2, 5, 3});
    struct Case {
        const char* name;
        std::int32_t x;
        bool hit;
    };
    // Each pick is 6 wide between points 10 apart, so it can reach only one segment. At 15 it
    // spans 12 to 18, inside the gap between points 1 and 2.
    const Case cases[] = {
        {"segment 0-1", 5, true},   {"skipped 1-2", 15, false}, {"segment 3-4", 35, true},
        {"skipped 6-7", 65, false}, {"segment 7-8", 75, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(line.HitTest(PickAt(c.x, 0)), c.hit) << c.name;
    // Both points lie within the pick, so the line crosses none of its sides and must be caught by
    // containment.
    const auto small = WithPoints<CMapPolyline>({{0, 0}, {1, 1}});
    EXPECT_TRUE(small.HitTest(PickAt(0, 0))) << "wholly inside";
    EXPECT_FALSE(WithPoints<CMapPolyline>({}).HitTest(PickAt(0, 0)));
}

TEST(HitTest, RegionParityAndClosingEdges)
{
    const std::vector<POINT> ring = {{0, 0}, {100, 0}, {100, 100}, {0, 100}};
    struct Case {
        const char* name;
        std::vector<std::int32_t> parts;
        RECT r;
        bool hit;
    };
    // With parts {2, 2} only the sides at y = 0 and y = 100 remain. The side at x = 100 is the
    // jump between parts and the one at x = 0 would be the closing edge.
    const Case cases[] = {
        {"inside one ring", {}, PickAt(50, 50), true},
        {"on an edge", {}, PickAt(100, 50), true},
        {"outside", {}, PickAt(150, 50), false},
        {"two open parts have no closing edges", {2, 2}, PickAt(50, 50), false},
        {"two open parts still cross where they run", {2, 2}, PickAt(50, 0), true},
        {"the edge between parts is skipped", {2, 2}, PickAt(100, 50), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WithPoints<CMapRegion>(ring, c.parts).HitTest(c.r), c.hit) << c.name;

    // A ring with a hole, each ring repeating its first point.
    const auto holed = WithPoints<CMapRegion>(
        {{0, 0}, {100, 0}, {100, 100}, {0, 100}, {0, 0}, {40, 40}, {60, 40}, {60, 60}, {40, 60}, {40, 40}}, {5, 5});
    EXPECT_TRUE(holed.HitTest(PickAt(20, 20)));
    // Going right from the hole at y = 50 crosses x = 60 and x = 100, an even count, so outside.
    // From (20, 20) only x = 100 is crossed.
    EXPECT_FALSE(holed.HitTest({48, 48, 52, 52})) << "inside the hole";

    // A triangle whose closing edge is its hypotenuse: a pick above the hypotenuse lies
    // outside only if that edge is counted, with no part counts or with just one.
    const std::vector<POINT> triangle = {{0, 0}, {100, 0}, {100, 100}};
    struct Ring {
        const char* name;
        std::vector<std::int32_t> parts;
        RECT r;
        bool hit;
    };
    // Going right from (20, 80) crosses the hypotenuse at x = 80 and the side at x = 100, which is
    // even; without the closing edge the count would be one and the pick would wrongly hit. With
    // {2, 1} the last point stands alone and adds no segment.
    const Ring rings[] = {
        {"no part counts: above the hypotenuse", {}, PickAt(20, 80), false},
        {"one part count: above the hypotenuse", {3}, PickAt(20, 80), false},
        {"one part count: below it", {3}, PickAt(80, 20), true},
        {"one part count: on the closing edge", {3}, PickAt(50, 50), true},
        {"two parts: no closing edge", {2, 1}, PickAt(50, 50), false},
    };
    for (const Ring& c : rings)
        EXPECT_EQ(WithPoints<CMapRegion>(triangle, c.parts).HitTest(c.r), c.hit) << c.name;
}

TEST(HitTest, TextsNeverSymbolsAlways)
{
    CMapText t;
    EXPECT_FALSE(t.HitTest({-10, -10, 10, 10}));
    CMapTaggedText tt;
    EXPECT_FALSE(tt.HitTest({-10, -10, 10, 10}));
    // The symbol was given no position, yet a distant pick hits, so its HitTest result means
    // something only after a bounds check.
    CMapSymbolText s;
    EXPECT_TRUE(s.HitTest({100, 100, 110, 110})) << "the caller culls by bounds first";
}

}  // namespace
