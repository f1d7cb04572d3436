// The geometric tests behind HitTest: segment enumeration of multi-part point lists,
// the segment crossing test and the parity test for a point in a region. Coordinates
// are integer data units; distances and orientations are computed in doubles.
#pragma once

#include <cstdint>
#include <span>

#include "model/geometry.h"

struct CPointD;

// Orientation of p2 relative to the directed line p0 -> p1: +1 counterclockwise, -1
// clockwise; for collinear points -1 when p2 lies behind p0, +1 beyond p1, 0 between.
int Ccw(double p0x, double p0y, double p1x, double p1y, double p2x, double p2y);

// True if the segments (a1, a2) and (b1, b2) cross; touching and overlapping collinear
// segments count as crossing.
bool SegmentsCross(double a1x, double a1y, double a2x, double a2y, double b1x, double b1y, double b2x, double b2y);

// Calls visit(p, q) for each segment of a point list, skipping the segment from the last
// point of one part to the first of the next; closeSinglePart adds the closing edge of a
// single-part ring (no part counts, or just one). Stops and returns true as soon as visit returns true. Part counts
// that do not add up to the number of points never lead outside the points.
template <class Visit>
bool AnySegment(std::span<const POINT> pts, std::span<const std::int32_t> parts, bool closeSinglePart, Visit visit)
{
    const std::size_t n = pts.size();
    if (n == 0)
        return false;
    std::size_t k = 0;
    std::int64_t start = 0;
    auto skipEmptyParts = [&] {
        while (k < parts.size() && parts[k] <= 0)
            ++k;
    };
    skipEmptyParts();
    for (std::size_t i = 0; i + 1 < n; ++i) {
        if (k < parts.size() && static_cast<std::int64_t>(i) == start + parts[k] - 1) {
            start += parts[k];
            ++k;
            skipEmptyParts();
            continue;
        }
        if (visit(pts[i], pts[i + 1]))
            return true;
    }
    if (closeSinglePart && parts.size() <= 1 && n > 1)
        return visit(pts[n - 1], pts[0]);
    return false;
}

// True if any edge of r crosses any segment (see AnySegment).
bool RectEdgesCrossSegments(const RECT& r, std::span<const POINT> pts, std::span<const std::int32_t> parts,
                            bool closeSinglePart);

// Parity test: counts the region's edges (closing edge for a single part) crossing the
// segment from (qx, qy) to (boundsMaxX + 10, qy); inside when the count is odd.
bool PointInRegion(std::int32_t qx, std::int32_t qy, std::int32_t boundsMaxX, std::span<const POINT> pts,
                   std::span<const std::int32_t> parts);

// The per-class tests on plain values (r is the pick rectangle).
bool PointPicked(std::int32_t x, std::int32_t y, const RECT& r);
bool EllipsePicked(std::int32_t cx, std::int32_t cy, std::int32_t radiusX, std::int32_t radiusY, const RECT& r);
bool ArcPicked(std::int32_t cx, std::int32_t cy, std::int32_t sx, std::int32_t sy, std::int32_t ex, std::int32_t ey,
               const RECT& r);
bool PolylinePicked(std::span<const POINT> pts, std::span<const std::int32_t> parts, const RECT& bounds, const RECT& r);
bool RegionPicked(std::span<const POINT> pts, std::span<const std::int32_t> parts, const RECT& bounds, const RECT& r);
