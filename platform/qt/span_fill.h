// Solid polygon fills written straight into 32-bit pixels, giving exactly the pixels of
// the raster engine's aliased fill of the same integer points (QPainter::drawPolygon
// with a solid opaque brush on an RGB32 image, no transform, a rectangular clip).
//
// The raster engine samples every row at its centre: an edge from (x0, y0) to (x1, y1),
// y0 < y1, covers the rows y0 .. y1 - 1, and its crossing of a row is a 16.16 fixed-point
// x that starts half a pixel right of x0 and steps by the slope truncated to 16.16 (a
// double quotient times 65536, truncated toward zero). A row is filled from each crossing
// (the integer part of its x) up to the next where the winding count says inside: odd for
// alternate fill, non-zero for winding fill. With integer vertices that inside x's
// fixed-point range, the walk gives the same crossings at any clip top, so a band drawn
// alone gets the rows that one drawing of the whole gives it.
//
// Fill declines (draws nothing, returns false) what it does not reproduce: points
// outside the clip's columns or beyond +-kLimit, more than kMaxPoints points, an empty
// clip, and polygons shaped like axis-aligned boxes (the engine fills those as
// rectangles).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/gdi/gdi_types.h"

class CSpanFiller {
public:
    static constexpr std::int32_t kLimit = 16383;
    static constexpr int kMaxPoints = 65535;

    // Fills the polygon points[0 .. count) (closed by the edge from the last point to
    // the first) into pixels, `stride` pixels per row, within clip (left and top
    // inclusive, right and bottom exclusive, inside the pixels), with value. winding
    // selects winding fill, else alternate. True when the fill is done (possibly
    // without any pixel); false when it declined and drew nothing.
    bool Fill(std::uint32_t* pixels, std::size_t stride, const RECT& clip, const POINT* points, int count, bool winding,
              std::uint32_t value);

private:
    struct Edge {
        std::int64_t x;      // 16.16 crossing of the current row
        std::int64_t delta;  // added per row
        int top, bottom;     // rows covered, inclusive
        int winding;         // +1 downward, -1 upward
    };
    std::vector<Edge> edges;    // reused: no allocation once grown
    std::vector<Edge*> active;  // edges crossing the current row, by x
};
