// Rectangles and points of the model (the platform's RECT and POINT) and the small
// helpers on them that every layer of the model shares.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

#include "platform/gdi/gdi_types.h"

// The empty rectangle: minima at INT32_MAX, maxima at INT32_MIN; it meets nothing.
inline constexpr RECT kEmptyRect{std::numeric_limits<std::int32_t>::max(), std::numeric_limits<std::int32_t>::max(),
                                 std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::min()};

inline bool IsEmptyRect(const RECT& r)
{
    return r.left > r.right || r.top > r.bottom;
}

// Grows r to include g (data units: left/top are the minima).
inline void GrowRect(RECT& r, const RECT& g)
{
    if (g.left < r.left)
        r.left = g.left;
    if (g.top < r.top)
        r.top = g.top;
    if (g.right > r.right)
        r.right = g.right;
    if (g.bottom > r.bottom)
        r.bottom = g.bottom;
}

inline void GrowRect(RECT& r, std::int32_t x, std::int32_t y)
{
    if (x < r.left)
        r.left = x;
    if (y < r.top)
        r.top = y;
    if (x > r.right)
        r.right = x;
    if (y > r.bottom)
        r.bottom = y;
}

// Inclusive intersection test in data units: rectangles that share only an edge meet.
inline bool RectsMeet(const RECT& a, const RECT& b)
{
    return !(a.right < b.left || b.top > a.bottom || b.right < a.left || a.top > b.bottom);
}

// True if inner lies wholly inside outer (inclusive).
inline bool RectInside(const RECT& inner, const RECT& outer)
{
    return inner.left >= outer.left && inner.right <= outer.right && inner.top >= outer.top &&
           inner.bottom <= outer.bottom;
}

// A wider integer held to the int32 range: sums and differences of coordinates thus
// never wrap.
inline constexpr std::int32_t SaturateToInt32(std::int64_t v)
{
    if (v > std::numeric_limits<std::int32_t>::max())
        return std::numeric_limits<std::int32_t>::max();
    if (v < std::numeric_limits<std::int32_t>::min())
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(v);
}

// Truncation toward zero to int32, saturating at the int32 range; NaN gives 0. Mapped
// coordinates of extreme zooms and hostile data thus never overflow.
inline std::int32_t TruncToInt32(double v)
{
    if (std::isnan(v))
        return 0;
    if (v >= 2147483647.0)
        return std::numeric_limits<std::int32_t>::max();
    if (v <= -2147483648.0)
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(v);
}
