/*
 * Decides whether a pick rectangle hits a point, ellipse, arc, polyline or region. Polylines and
 * regions rest on Ccw, which SegmentsCross applies to stored segments, either against the
 * rectangle's edges or against a horizontal ray for parity. Ellipses and arcs compare the
 * truncated distance between the two centres with the radii, allowing half the rectangle's width
 * either way. The functions work on their arguments alone.
 */
#include "model/pick_test.h"

#include <cmath>

int Ccw(double p0x, double p0y, double p1x, double p1y, double p2x, double p2y)
{
    const double dx1 = p1x - p0x;
    const double dy1 = p1y - p0y;
    const double dx2 = p2x - p0x;
    const double dy2 = p2y - p0y;
    if (dx1 * dy2 > dy1 * dx2)
        return 1;
    if (dx1 * dy2 < dy1 * dx2)
        return -1;
    // Collinear from here on. With p0 (0,0) and p1 (4,0), p2 (-1,0) gives -4 and so -1, (6,0)
    // gives 16 < 36 and so 1, and (2,0) gives 0.
    if (dx1 * dx2 < 0 || dy1 * dy2 < 0)
        return -1;
    if (dx1 * dx1 + dy1 * dy1 < dx2 * dx2 + dy2 * dy2)
        return 1;
    return 0;
}

bool SegmentsCross(double a1x, double a1y, double a2x, double a2y, double b1x, double b1y, double b2x, double b2y)
{
    // A product of 0 or less means the two ends lie on different sides or one touches; both
    // segments must pass this against each other.
    return Ccw(a1x, a1y, a2x, a2y, b1x, b1y) * Ccw(a1x, a1y, a2x, a2y, b2x, b2y) <= 0 &&
           Ccw(b1x, b1y, b2x, b2y, a1x, a1y) * Ccw(b1x, b1y, b2x, b2y, a2x, a2y) <= 0;
}

bool RectEdgesCrossSegments(const RECT& r, std::span<const POINT> pts, std::span<const std::int32_t> parts,
                            bool closeSinglePart)
{
    const double x0 = r.left, y0 = r.top, x1 = r.right, y1 = r.bottom;
    const double edges[4][4] = {{x0, y0, x1, y0}, {x1, y0, x1, y1}, {x1, y1, x0, y1}, {x0, y1, x0, y0}};
    return AnySegment(pts, parts, closeSinglePart, [&](const POINT& p, const POINT& q) {
        for (const auto& e : edges)
            if (SegmentsCross(e[0], e[1], e[2], e[3], p.x, p.y, q.x, q.y))
                return true;
        return false;
    });
}

bool PointInRegion(std::int32_t qx, std::int32_t qy, std::int32_t boundsMaxX, std::span<const POINT> pts,
                   std::span<const std::int32_t> parts)
{
    // Adding in double keeps a bound near the 32-bit limit from overflowing.
    const double farX = static_cast<double>(boundsMaxX) + 10.0;
    int count = 0;
    AnySegment(pts, parts, true, [&](const POINT& p, const POINT& q) {
        if (SegmentsCross(qx, qy, farX, qy, p.x, p.y, q.x, q.y))
            ++count;
        // Returning true would end the walk before all edges are counted.
        return false;
    });
    return (count & 1) != 0;
}

bool PointPicked(std::int32_t x, std::int32_t y, const RECT& r)
{
    // Left and bottom edges are included, right and top are not: for a rectangle from 0 to 10,
    // (0,10) is picked and (10,0) is not.
    return r.left <= x && x < r.right && r.top < y && y <= r.bottom;
}

namespace {

struct PickCentre {
    std::int64_t hw, mx, my;
};

PickCentre CentreOf(const RECT& r)
{
    // Widened to 64 bits first, because the sum or difference of two 32-bit edges can overflow.
    return {(static_cast<std::int64_t>(r.right) - r.left) / 2, (static_cast<std::int64_t>(r.left) + r.right) / 2,
            (static_cast<std::int64_t>(r.top) + r.bottom) / 2};
}

double TruncDistance(double ax, double ay, double bx, double by)
{
    return std::trunc(std::sqrt((ay - by) * (ay - by) + (ax - bx) * (ax - bx)));
}

int Outcode(std::int32_t x, std::int32_t y, const RECT& r)
{
    int code = 0;
    if (x < r.left)
        code |= 1;
    else if (x > r.right)
        code |= 2;
    if (y < r.top)
        code |= 4;
    else if (y > r.bottom)
        code |= 8;
    return code;
}

bool Inside(std::int32_t x, std::int32_t y, const RECT& r)
{
    return x >= r.left && x <= r.right && y >= r.top && y <= r.bottom;
}

}  // namespace

bool EllipsePicked(std::int32_t cx, std::int32_t cy, std::int32_t radiusX, std::int32_t radiusY, const RECT& r)
{
    const PickCentre c = CentreOf(r);
    const double d = TruncDistance(cx, cy, static_cast<double>(c.mx), static_cast<double>(c.my));
    const double hw = static_cast<double>(c.hw);
    if (d - hw > radiusX)
        return false;
    // With radii 100 and 60 and hw 5, d from 55 to 105 is picked.
    return d + hw >= radiusY;
}

bool ArcPicked(std::int32_t cx, std::int32_t cy, std::int32_t sx, std::int32_t sy, std::int32_t ex, std::int32_t ey,
               const RECT& r)
{
    if (Inside(sx, sy, r) || Inside(ex, ey, r))
        return true;
    const PickCentre c = CentreOf(r);
    const double d = TruncDistance(cx, cy, static_cast<double>(c.mx), static_cast<double>(c.my));
    const double radius = TruncDistance(cx, cy, sx, sy);
    const double hw = static_cast<double>(c.hw);
    if (d - hw > radius || d + hw < radius)
        return false;
    // A shared bit means both ends lie beyond the same side: codes 5 and 1 share the left bit, so
    // the arc is not picked.
    return (Outcode(sx, sy, r) & Outcode(ex, ey, r)) == 0;
}

bool PolylinePicked(std::span<const POINT> pts, std::span<const std::int32_t> parts, const RECT& bounds, const RECT& r)
{
    if (pts.empty())
        return false;
    if (RectInside(bounds, r))
        return true;
    return RectEdgesCrossSegments(r, pts, parts, false);
}

bool RegionPicked(std::span<const POINT> pts, std::span<const std::int32_t> parts, const RECT& bounds, const RECT& r)
{
    if (pts.empty())
        return false;
    if (RectInside(bounds, r))
        return true;
    // One corner is enough: if no edges cross, all corners of r lie on the same side of the
    // region's outline.
    if (PointInRegion(r.left, r.top, bounds.right, pts, parts))
        return true;
    return RectEdgesCrossSegments(r, pts, parts, true);
}
