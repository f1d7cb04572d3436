#include "platform/qt/span_fill.h"

#include <algorithm>

namespace {

constexpr std::int64_t kOne = 65536;  // 1.0 in 16.16
constexpr std::int64_t kHalf = kOne / 2;

// Whether the points could form an axis-aligned box: four or five points, each on a
// corner of their bounds. The raster engine draws such polygons as rectangles; this
// test holds for every polygon it treats so (and a few more), which are left to it.
bool BoxLike(const POINT* p, int count, std::int32_t minX, std::int32_t maxX, std::int32_t minY, std::int32_t maxY)
{
    if (count != 4 && count != 5)
        return false;
    for (int i = 0; i < count; ++i)
        if ((p[i].x != minX && p[i].x != maxX) || (p[i].y != minY && p[i].y != maxY))
            return false;
    return true;
}

}  // namespace

bool CSpanFiller::Fill(std::uint32_t* pixels, std::size_t stride, const RECT& clip, const POINT* points, int count,
                       bool winding, std::uint32_t value)
{
    if (pixels == nullptr || points == nullptr || count < 2 || count > kMaxPoints || clip.left >= clip.right ||
        clip.top >= clip.bottom)
        return false;
    std::int32_t minX = points[0].x, maxX = points[0].x, minY = points[0].y, maxY = points[0].y;
    for (int i = 0; i < count; ++i) {
        const POINT& p = points[i];
        if (p.x < -kLimit || p.x > kLimit || p.y < -kLimit || p.y > kLimit)
            return false;
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    // Crossings lie between x0 + 1/2 and x1 + 1/2 of their edge, so within the clip's
    // columns when the points are: no edge needs cutting at a side of the clip.
    if (minX < clip.left || maxX >= clip.right || BoxLike(points, count, minX, maxX, minY, maxY))
        return false;
    const int rowTop = std::max(clip.top, minY);
    const int rowBottom = std::min(clip.bottom - 1, maxY - 1);
    if (rowTop > rowBottom)
        return true;

    edges.clear();
    for (int i = 0; i < count; ++i) {
        POINT a = points[i];
        POINT b = points[i + 1 < count ? i + 1 : 0];
        int direction = 1;
        if (a.y > b.y) {
            std::swap(a, b);
            direction = -1;
        }
        const int top = std::max(rowTop, a.y);
        const int bottom = std::min(rowBottom, b.y - 1);
        if (top > bottom)
            continue;
        Edge e{kHalf + std::int64_t{a.x} * kOne, 0, top, bottom, direction};
        if (b.x != a.x) {
            // The slope in pixels per row, truncated to 16.16; the crossing of the first
            // row's centre from the start point (the product floored to 16.16).
            const double slope = static_cast<double>(b.x - a.x) / static_cast<double>(b.y - a.y);
            e.delta = static_cast<std::int64_t>(slope * static_cast<double>(kOne));
            e.x += (e.delta * (std::int64_t{top - a.y} * kOne + kHalf)) >> 16;
        }
        edges.push_back(e);
    }
    if (edges.empty())
        return true;
    std::sort(edges.begin(), edges.end(), [](const Edge& l, const Edge& r) { return l.top < r.top; });

    const int mask = winding ? ~0 : 1;
    active.clear();
    std::size_t next = 0;
    for (int y = edges.front().top; y <= rowBottom; ++y) {
        while (next < edges.size() && edges[next].top == y)
            active.push_back(&edges[next++]);
        if (active.empty()) {
            if (next == edges.size())
                break;
            y = edges[next].top - 1;
            continue;
        }
        // Insertion sort: the order of the row before is nearly the order of this one.
        for (std::size_t i = 1; i < active.size(); ++i) {
            Edge* e = active[i];
            std::size_t j = i;
            for (; j > 0 && e->x < active[j - 1]->x; --j)
                active[j] = active[j - 1];
            active[j] = e;
        }
        std::uint32_t* row = pixels + static_cast<std::size_t>(y) * stride;
        int from = 0;
        int inside = 0;
        std::size_t kept = 0;
        for (std::size_t i = 0; i < active.size(); ++i) {
            Edge* e = active[i];
            const int x = static_cast<int>(e->x >> 16);
            if ((inside & mask) != 0) {
                const int x0 = std::max(from, static_cast<int>(clip.left));
                const int x1 = std::min(x, static_cast<int>(clip.right));
                if (x1 > x0)
                    std::fill(row + x0, row + x1, value);
            }
            from = x;
            inside += e->winding;
            if (e->bottom != y) {
                e->x += e->delta;
                active[kept++] = e;
            }
        }
        active.resize(kept);
    }
    return true;
}
