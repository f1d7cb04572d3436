// Reads and flattens the boundary loops of a HATCH entity, group by group with no
// allocation beyond the groups that are there.
#include "readers/autocad/dxf_hatch.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kDegree = kPi / 180.0;

struct Point2 {
    double x = 0.0, y = 0.0;
};

struct Loop {
    std::int64_t flags = 0;  // 1 external, 2 polyline, 16 outermost
    std::vector<Point2> points;
};

class BoundaryReader {
public:
    BoundaryReader(const std::vector<CDxfGroup>& groups, std::size_t end, std::uint64_t& budget)
        : g_(groups),
          end_(std::min(end, groups.size())),
          budget_(budget)
    {}

    void Read(CDxfHatchBoundary& out);

private:
    int CodeAt(std::size_t k) const { return k < end_ ? g_[k].code : -1; }
    bool Is(int code) const { return CodeAt(i_) == code; }
    // The value of the group at the reading position when it has code; ok turns
    // false (and stays so) when it has another.
    double Real(int code)
    {
        if (!Is(code)) {
            ok_ = false;
            return 0.0;
        }
        return g_[i_++].real;
    }
    std::int64_t Integer(int code)
    {
        if (!Is(code)) {
            ok_ = false;
            return 0;
        }
        return g_[i_++].integer;
    }
    Point2 Pair(int codeX)
    {
        const double x = Real(codeX);
        const double y = Real(codeX + 10);
        return {x, y};
    }
    // The start and end angles (50, 51, degrees) of an arc or ellipse edge, in radians,
    // and whether it runs counterclockwise (73, counterclockwise when absent). Clockwise
    // edges store the angles of their mirror image, so theirs are negated.
    bool EdgeAngles(double& start, double& end)
    {
        start = Real(50) * kDegree;
        end = Real(51) * kDegree;
        const bool ccw = !Is(73) || g_[i_].integer != 0;
        if (Is(73))
            ++i_;
        if (!ccw) {
            start = -start;
            end = -end;
        }
        return ccw;
    }

    bool PolylineLoop(Loop& loop);
    bool EdgeLoop(Loop& loop);
    void Spline(Loop& loop);
    // Appends the points of the curve c(t) for t from t0 over sweep (radians, signed),
    // its start and end included.
    template <class Curve>
    void Sweep(Loop& loop, double t0, double sweep, Curve c);
    static void Add(Loop& loop, Point2 p);

    const std::vector<CDxfGroup>& g_;
    std::size_t end_;
    std::size_t i_ = 0;
    bool ok_ = true;
    std::uint64_t& budget_;
};

void BoundaryReader::Add(Loop& loop, Point2 p)
{
    if (!std::isfinite(p.x) || !std::isfinite(p.y))
        return;
    if (!loop.points.empty() && loop.points.back().x == p.x && loop.points.back().y == p.y)
        return;
    loop.points.push_back(p);
}

template <class Curve>
void BoundaryReader::Sweep(Loop& loop, double t0, double sweep, Curve c)
{
    if (!std::isfinite(t0) || !std::isfinite(sweep))
        return;
    double steps = std::ceil(std::fabs(sweep) / kDxfCurveStepRadians);
    steps = std::clamp(steps, 1.0, 72.0);
    auto n = static_cast<std::uint64_t>(steps);
    if (n - 1 > budget_)
        n = 1;  // the drawing's allowance is spent: the chord
    budget_ -= n - 1;
    for (std::uint64_t k = 0; k <= n; ++k)
        Add(loop, c(t0 + sweep * static_cast<double>(k) / static_cast<double>(n)));
}

// The sweep from start to end (radians) in the direction asked: in (0, 2 pi] either
// way, so that equal angles give the whole turn.
double SweepBetween(double start, double end, bool counterclockwise)
{
    const double turn = 2.0 * kPi;
    double sweep = std::fmod(counterclockwise ? end - start : start - end, turn);
    if (!(sweep > 1e-12))
        sweep += turn;
    return counterclockwise ? sweep : -sweep;
}

bool BoundaryReader::PolylineLoop(Loop& loop)
{
    if (Is(72))
        ++i_;  // has bulges
    if (Is(73))
        ++i_;  // closed: a hatch loop always is
    const std::int64_t count = Integer(93);
    struct Vertex {
        Point2 p;
        double bulge = 0.0;
    };
    std::vector<Vertex> vertices;
    for (std::int64_t k = 0; ok_ && k < count && Is(10); ++k) {
        Vertex v{Pair(10)};
        if (Is(42))
            v.bulge = g_[i_++].real;
        vertices.push_back(v);
    }
    if (!ok_)
        return false;
    for (std::size_t k = 0; k < vertices.size(); ++k) {
        const Vertex& a = vertices[k];
        const Vertex& b = vertices[(k + 1) % vertices.size()];
        Add(loop, a.p);
        const double dx = b.p.x - a.p.x, dy = b.p.y - a.p.y;
        const double d = std::sqrt(dx * dx + dy * dy);
        if (a.bulge == 0.0 || !std::isfinite(a.bulge) || !(d > 0.0) || !std::isfinite(d))
            continue;
        // The bulge is the tangent of a quarter of the arc's sweep, positive
        // counterclockwise; the centre lies off the chord's middle by
        // (d / 2) / tan(sweep / 2), to the left for a positive sweep.
        const double sweep = 4.0 * std::atan(a.bulge);
        const double h = (d / 2.0) / std::tan(sweep / 2.0);
        const Point2 c{(a.p.x + b.p.x) / 2.0 - dy / d * h, (a.p.y + b.p.y) / 2.0 + dx / d * h};
        const double r = std::hypot(a.p.x - c.x, a.p.y - c.y);
        const double t0 = std::atan2(a.p.y - c.y, a.p.x - c.x);
        Sweep(loop, t0, sweep, [&](double t) { return Point2{c.x + r * std::cos(t), c.y + r * std::sin(t)}; });
    }
    return true;
}

void BoundaryReader::Spline(Loop& loop)
{
    for (int code : {94, 73, 74, 95, 96})
        if (Is(code))
            ++i_;
    while (Is(40))
        ++i_;  // knots
    std::vector<Point2> control;
    while (ok_ && Is(10)) {
        control.push_back(Pair(10));
        if (Is(42))
            ++i_;  // weight
    }
    std::vector<Point2> fit;
    // Releases from 2010 on write the fit points' count (group 97) even when it is 0;
    // a 97 that the boundary objects' count could be is taken as that count.
    const int after = CodeAt(i_ + 1);
    if (Is(97) && (after == 11 || after == 12 || after == 72 || after == 97)) {
        ++i_;
        while (ok_ && Is(11))
            fit.push_back(Pair(11));
        if (Is(12))
            Pair(12);
        if (Is(13))
            Pair(13);
    }
    for (const Point2& p : fit.empty() ? control : fit)
        Add(loop, p);
}

bool BoundaryReader::EdgeLoop(Loop& loop)
{
    const std::int64_t edges = Integer(93);
    for (std::int64_t k = 0; ok_ && k < edges && Is(72); ++k) {
        const std::int64_t type = Integer(72);
        switch (type) {
        case 1: {
            const Point2 a = Pair(10), b = Pair(11);
            Add(loop, a);
            Add(loop, b);
            break;
        }
        case 2: {
            const Point2 c = Pair(10);
            const double r = Real(40);
            double start = 0, end = 0;
            const bool ccw = EdgeAngles(start, end);
            if (ok_)
                Sweep(loop, start, SweepBetween(start, end, ccw), [&](double t) {
                    return Point2{c.x + r * std::cos(t), c.y + r * std::sin(t)};
                });
            break;
        }
        case 3: {
            const Point2 c = Pair(10), major = Pair(11);
            const double ratio = Real(40);
            double start = 0, end = 0;
            const bool ccw = EdgeAngles(start, end);
            // The angles are parameters: the point is centre + major cos t + minor sin t.
            const Point2 minor{-major.y * ratio, major.x * ratio};
            if (ok_)
                Sweep(loop, start, SweepBetween(start, end, ccw), [&](double t) {
                    return Point2{c.x + major.x * std::cos(t) + minor.x * std::sin(t),
                                  c.y + major.y * std::cos(t) + minor.y * std::sin(t)};
                });
            break;
        }
        case 4: Spline(loop); break;
        default: ok_ = false; break;
        }
    }
    return ok_;
}

void BoundaryReader::Read(CDxfHatchBoundary& out)
{
    out = CDxfHatchBoundary{};
    // The common groups and the elevation point come before the loops' count (91).
    bool haveElevation = false;
    while (i_ < end_ && !Is(91)) {
        if (Is(70))
            out.solid = g_[i_].integer != 0;
        if (Is(30) && !haveElevation) {
            out.elevation = g_[i_].real;
            haveElevation = true;
        }
        ++i_;
    }
    if (!Is(91))
        return;
    const std::int64_t count = Integer(91);
    std::vector<Loop> loops;
    for (std::int64_t n = 0; n < count && Is(92) && loops.size() < 65535; ++n) {
        Loop loop;
        loop.flags = Integer(92);
        if (!((loop.flags & 2) != 0 ? PolylineLoop(loop) : EdgeLoop(loop)))
            break;
        // The source boundary objects: their count and handles.
        if (Is(97)) {
            ++i_;
            while (Is(330))
                ++i_;
        }
        // The run closes by itself.
        if (loop.points.size() > 1 && loop.points.front().x == loop.points.back().x &&
            loop.points.front().y == loop.points.back().y)
            loop.points.pop_back();
        if (loop.points.size() >= 3)
            loops.push_back(std::move(loop));
    }
    std::int64_t style = 0;
    for (std::size_t k = i_; k < end_; ++k) {
        if (g_[k].code == 75) {
            style = g_[k].integer;
            break;
        }
    }
    const std::int64_t keep = style == 1 ? (1 | 16) : style == 2 ? 1 : 0;
    const bool filter =
        keep != 0 && std::any_of(loops.begin(), loops.end(), [&](const Loop& l) { return (l.flags & keep) != 0; });
    for (const Loop& loop : loops) {
        if (filter && (loop.flags & keep) == 0)
            continue;
        ++out.loops;
        for (const Point2& p : loop.points)
            out.points.push_back({p.x, p.y, out.loops});
    }
}

}  // namespace

void ReadHatchBoundary(const std::vector<CDxfGroup>& groups, std::size_t end, CDxfHatchBoundary& boundary,
                       std::uint64_t& curveBudget)
{
    BoundaryReader(groups, end, curveBudget).Read(boundary);
}
