#include "model/map_object.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "model/draw_surface.h"
#include "model/pick_test.h"

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kTwoPi = 2.0 * std::numbers::pi;

POINT MapPoint(const CMatrix3& m, std::int32_t x, std::int32_t y)
{
    const CPointD q = m.Apply(x, y);
    return {TruncToInt32(q.x), TruncToInt32(q.y)};
}

// Tenths of a degree added to a font's escapement by a rotation in radians.
std::int32_t RotationTenths(double rotation)
{
    return TruncToInt32(rotation / kPi * 1800.0);
}

// Subtracts 2*pi while the angle is at least 2*pi (negative angles stay). Angles that
// would take many steps (hostile data, infinities) are reduced with fmod instead.
double ReduceAngle(double a)
{
    for (int i = 0; i < 16 && a >= kTwoPi; ++i)
        a -= kTwoPi;
    if (a >= kTwoPi)
        a = std::isfinite(a) ? std::fmod(a, kTwoPi) : 0.0;
    return a;
}

// Depth of nested block expansion on this thread (Transformed and ComputeBounds of
// block references recurse through block contents).
thread_local int blockNesting = 0;

struct NestingScope {
    NestingScope() { ++blockNesting; }
    ~NestingScope() { --blockNesting; }
    NestingScope(const NestingScope&) = delete;
    NestingScope& operator=(const NestingScope&) = delete;
};

}  // namespace

CMapObject::~CMapObject() = default;

void CMapObject::SelectShadedStyle(CDrawSurface& s, const CAttrList* shade, std::uint16_t shadeKey) const
{
    if (!shade) {
        s.SelectStyle(attrs);
        return;
    }
    // One working list per thread, reused: assigning into it keeps its storage, so
    // shaded drawing allocates nothing per object.
    thread_local CAttrList work;
    if (!attrs.IsEmpty())
        work = attrs;
    else
        s.GetDefaultStyle(work);
    CAttrValue colour;
    if (shade->Get(AttrKey::ShadeColor, colour))
        work.Set(shadeKey, colour);
    s.SelectStyle(work);
}

// ---- CMapPoint

std::unique_ptr<CMapObject> CMapPoint::Clone() const
{
    return std::make_unique<CMapPoint>(*this);
}

std::unique_ptr<CMapObject> CMapPoint::Transformed(const CMatrix3& m, const CTransformParams&) const
{
    auto out = std::make_unique<CMapPoint>(*this);
    const POINT q = MapPoint(m, x, y);
    out->x = q.x;
    out->y = q.y;
    out->ComputeBounds();
    return out;
}

void CMapPoint::Draw(CDrawSurface& s, const CAttrList* shade) const
{
    SelectShadedStyle(s, shade, AttrKey::FillColor);
    s.DrawCircle({x, y}, 3);
}

bool CMapPoint::HitTest(const RECT& r) const
{
    return PointPicked(x, y, r);
}

void CMapPoint::ComputeBounds()
{
    SetBounds({x, y, x, y});
}

// ---- CMapRect, CMapRoundRect

std::unique_ptr<CMapObject> CMapRect::Clone() const
{
    return std::make_unique<CMapRect>(*this);
}

RECT CMapRect::TransformedBounds(const CMatrix3& m, const CTransformParams& p) const
{
    const std::int64_t cx0 = (static_cast<std::int64_t>(GetBounds().left) + GetBounds().right) / 2;
    const std::int64_t cy0 = (static_cast<std::int64_t>(GetBounds().top) + GetBounds().bottom) / 2;
    const CPointD c = m.Apply(static_cast<double>(cx0), static_cast<double>(cy0));
    const std::int64_t cx = TruncToInt32(c.x);
    const std::int64_t cy = TruncToInt32(c.y);
    const std::int64_t w =
        TruncToInt32(std::fabs((static_cast<double>(GetBounds().right) - GetBounds().left) * p.scaleX));
    const std::int64_t h =
        TruncToInt32(std::fabs((static_cast<double>(GetBounds().bottom) - GetBounds().top) * p.scaleY));
    return {SaturateToInt32(cx - w / 2), SaturateToInt32(cy - h / 2), SaturateToInt32(cx + w / 2),
            SaturateToInt32(cy + h / 2)};
}

std::unique_ptr<CMapObject> CMapRect::Transformed(const CMatrix3& m, const CTransformParams& p) const
{
    auto out = std::make_unique<CMapRect>(*this);
    out->SetBounds(TransformedBounds(m, p));
    return out;
}

void CMapRect::Draw(CDrawSurface& s, const CAttrList* shade) const
{
    SelectShadedStyle(s, shade, AttrKey::FillColor);
    s.DrawRectangle(GetBounds());
}

bool CMapRect::HitTest(const RECT& r) const
{
    return !IsEmptyRect(GetBounds()) && RectInside(GetBounds(), r);
}

std::unique_ptr<CMapObject> CMapRoundRect::Clone() const
{
    return std::make_unique<CMapRoundRect>(*this);
}

std::unique_ptr<CMapObject> CMapRoundRect::Transformed(const CMatrix3& m, const CTransformParams& p) const
{
    auto out = std::make_unique<CMapRoundRect>(*this);
    out->SetBounds(TransformedBounds(m, p));
    out->cornerWidth = TruncToInt32(cornerWidth * p.scaleX);
    out->cornerHeight = TruncToInt32(cornerHeight * p.scaleY);
    return out;
}

void CMapRoundRect::Draw(CDrawSurface& s, const CAttrList* shade) const
{
    SelectShadedStyle(s, shade, AttrKey::FillColor);
    s.DrawRoundRect(GetBounds(), cornerWidth, cornerHeight);
}

// ---- CMapEllipse

std::unique_ptr<CMapObject> CMapEllipse::Clone() const
{
    return std::make_unique<CMapEllipse>(*this);
}

std::unique_ptr<CMapObject> CMapEllipse::Transformed(const CMatrix3& m, const CTransformParams& p) const
{
    auto out = std::make_unique<CMapEllipse>(*this);
    const POINT c = MapPoint(m, centerX, centerY);
    out->centerX = c.x;
    out->centerY = c.y;
    out->radiusX = TruncToInt32(std::fabs(radiusX * p.scaleX));
    out->radiusY = TruncToInt32(std::fabs(radiusY * p.scaleY));
    out->ComputeBounds();
    return out;
}

void CMapEllipse::Draw(CDrawSurface& s, const CAttrList* shade) const
{
    SelectShadedStyle(s, shade, AttrKey::FillColor);
    s.DrawEllipse(GetBounds());
}

bool CMapEllipse::HitTest(const RECT& r) const
{
    return EllipsePicked(centerX, centerY, radiusX, radiusY, r);
}

void CMapEllipse::ComputeBounds()
{
    SetBounds({SaturateToInt32(static_cast<std::int64_t>(centerX) - radiusX),
               SaturateToInt32(static_cast<std::int64_t>(centerY) - radiusY),
               SaturateToInt32(static_cast<std::int64_t>(centerX) + radiusX),
               SaturateToInt32(static_cast<std::int64_t>(centerY) + radiusY)});
}

// ---- CMapArc

std::unique_ptr<CMapObject> CMapArc::Clone() const
{
    return std::make_unique<CMapArc>(*this);
}

std::unique_ptr<CMapObject> CMapArc::Transformed(const CMatrix3& m, const CTransformParams& p) const
{
    double a0 = startAngle;
    double a1 = endAngle;
    if (p.scaleX < 0) {  // mirrored across the vertical axis: the arc runs the other way
        const double t0 = 3 * kPi - a1;
        a1 = 3 * kPi - a0;
        a0 = t0;
    }
    if (p.scaleY < 0) {
        const double t0 = kTwoPi - a1;
        a1 = kTwoPi - a0;
        a0 = t0;
    }
    a0 += p.rotation;
    a1 += p.rotation;
    a0 = ReduceAngle(a0);
    a1 = ReduceAngle(a1);

    auto out = std::make_unique<CMapArc>(*this);
    out->startAngle = a0;
    out->endAngle = a1;
    const POINT c = MapPoint(m, centerX, centerY);
    out->centerX = c.x;
    out->centerY = c.y;
    out->radius = TruncToInt32(std::fabs(radius * p.scaleX));
    const double r = out->radius;
    out->startX = SaturateToInt32(static_cast<std::int64_t>(c.x) + TruncToInt32(std::cos(a0) * r));
    out->startY = SaturateToInt32(static_cast<std::int64_t>(c.y) + TruncToInt32(std::sin(a0) * r));
    out->endX = SaturateToInt32(static_cast<std::int64_t>(c.x) + TruncToInt32(std::cos(a1) * r));
    out->endY = SaturateToInt32(static_cast<std::int64_t>(c.y) + TruncToInt32(std::sin(a1) * r));
    out->ComputeBounds();
    return out;
}

void CMapArc::Draw(CDrawSurface& s, const CAttrList* shade) const
{
    SelectShadedStyle(s, shade, AttrKey::PenColor);
    s.DrawArc(GetBounds(), {startX, startY}, {endX, endY});
}

bool CMapArc::HitTest(const RECT& r) const
{
    return ArcPicked(centerX, centerY, startX, startY, endX, endY, r);
}

void CMapArc::ComputeBounds()
{
    SetBounds({SaturateToInt32(static_cast<std::int64_t>(centerX) - radius),
               SaturateToInt32(static_cast<std::int64_t>(centerY) - radius),
               SaturateToInt32(static_cast<std::int64_t>(centerX) + radius),
               SaturateToInt32(static_cast<std::int64_t>(centerY) + radius)});
}

// ---- CMapVertexObject, CMapPolyline, CMapRegion

void CMapVertexObject::AssignPoints(std::span<const POINT> pts, std::span<const std::int32_t> parts)
{
    vertices_ = CVertexRef::Store(pts, parts);
}

void CMapVertexObject::MapVertices(const CMatrix3& m)
{
    std::vector<POINT> mapped(Points().begin(), Points().end());
    for (POINT& q : mapped)
        q = MapPoint(m, q.x, q.y);
    AssignPoints(mapped, PartCounts());
    ComputeBounds();
}

RECT CMapVertexObject::BoundsOfVertices() const
{
    RECT b = kEmptyRect;
    for (const POINT& q : Points())
        GrowRect(b, q.x, q.y);
    return b;
}

std::unique_ptr<CMapObject> CMapPolyline::Clone() const
{
    return std::make_unique<CMapPolyline>(*this);
}

std::unique_ptr<CMapObject> CMapPolyline::Transformed(const CMatrix3& m, const CTransformParams&) const
{
    auto out = std::make_unique<CMapPolyline>(*this);
    out->MapVertices(m);
    return out;
}

void CMapPolyline::Draw(CDrawSurface& s, const CAttrList* shade) const
{
    SelectShadedStyle(s, shade, AttrKey::PenColor);
    if (PartCounts().empty())
        s.DrawPolyline(Points());
    else
        s.DrawPolyPolyline(Points(), PartCounts());
}

bool CMapPolyline::HitTest(const RECT& r) const
{
    return PolylinePicked(Points(), PartCounts(), GetBounds(), r);
}

void CMapPolyline::ComputeBounds()
{
    SetBounds(BoundsOfVertices());
}

std::unique_ptr<CMapObject> CMapRegion::Clone() const
{
    return std::make_unique<CMapRegion>(*this);
}

std::unique_ptr<CMapObject> CMapRegion::Transformed(const CMatrix3& m, const CTransformParams&) const
{
    auto out = std::make_unique<CMapRegion>(*this);
    out->MapVertices(m);
    return out;
}

void CMapRegion::Draw(CDrawSurface& s, const CAttrList* shade) const
{
    SelectShadedStyle(s, shade, AttrKey::FillColor);
    if (PartCounts().empty())
        s.DrawPolygon(Points());
    else
        s.DrawPolyPolygon(Points(), PartCounts());
}

bool CMapRegion::HitTest(const RECT& r) const
{
    return RegionPicked(Points(), PartCounts(), GetBounds(), r);
}

void CMapRegion::ComputeBounds()
{
    SetBounds(BoundsOfVertices());
}

void CMapRegion::AppendRegion(const CMapRegion& other)
{
    GrowBounds(other.GetBounds());
    std::vector<POINT> points(Points().begin(), Points().end());
    std::vector<std::int32_t> counts(PartCounts().begin(), PartCounts().end());
    if (counts.empty())
        counts.push_back(static_cast<std::int32_t>(points.size()));
    points.insert(points.end(), other.Points().begin(), other.Points().end());
    if (other.PartCounts().empty())
        counts.push_back(static_cast<std::int32_t>(other.Points().size()));
    else
        counts.insert(counts.end(), other.PartCounts().begin(), other.PartCounts().end());
    AssignPoints(points, counts);
}

// ---- CMapGroup

CMapGroup::CMapGroup() : CMapObject(kEmptyRect) {}

CMapGroup::CMapGroup(const CMapGroup& o) : CMapObject(o)
{
    children.reserve(o.children.size());
    for (const auto& c : o.children)
        children.push_back(c ? c->Clone() : nullptr);
}

CMapGroup& CMapGroup::operator=(const CMapGroup& o)
{
    if (this != &o) {
        CMapGroup copy(o);
        *this = std::move(copy);
    }
    return *this;
}

std::unique_ptr<CMapObject> CMapGroup::Clone() const
{
    return std::make_unique<CMapGroup>(*this);
}

std::unique_ptr<CMapObject> CMapGroup::Transformed(const CMatrix3& m, const CTransformParams& p) const
{
    auto out = std::make_unique<CMapGroup>();
    for (const auto& c : children)
        if (c)
            out->AddChild(c->Transformed(m, p));
    return out;
}

void CMapGroup::Draw(CDrawSurface& s, const CAttrList* shade) const
{
    for (const auto& c : children)
        if (c)
            c->Draw(s, shade);
}

bool CMapGroup::HitTest(const RECT& r) const
{
    for (const auto& c : children)
        if (c && c->HitTest(r))
            return true;
    return false;
}

void CMapGroup::ComputeBounds()
{
    SetBounds(kEmptyRect);
    for (const auto& c : children) {
        if (!c)
            continue;
        c->ComputeBounds();
        GrowBounds(c->GetBounds());
    }
}

void CMapGroup::AddChild(std::unique_ptr<CMapObject> child)
{
    if (child)
        GrowBounds(child->GetBounds());
    children.push_back(std::move(child));
}

void CMapGroup::AppendGroup(const CMapGroup& other)
{
    GrowBounds(other.GetBounds());
    children.reserve(children.size() + other.children.size());
    for (const auto& c : other.children)
        children.push_back(c ? c->Clone() : nullptr);
}

// ---- CMapBlockRef

CMapBlock::~CMapBlock() = default;

std::unique_ptr<CMapObject> CMapBlockRef::Clone() const
{
    return std::make_unique<CMapBlockRef>(*this);
}

namespace {

// The 2 x 2 linear part of a placement: x' = a x + b y, y' = c x + d y.
struct CLinear2 {
    double a = 1.0, b = 0.0, c = 0.0, d = 1.0;

    static CLinear2 Of(const CMatrix3& m) { return {m.r0.x, m.r0.y, m.r1.x, m.r1.y}; }
    static CLinear2 RotationScale(double rot, double sx, double sy)
    {
        const CMatrix3 m = CMatrix3::Rotation(0, 0, rot / kPi * 180.0) * CMatrix3::Scale(sx, sy);
        return Of(m);
    }
    CLinear2 operator*(const CLinear2& o) const
    {
        return {a * o.a + b * o.c, a * o.b + b * o.d, c * o.a + d * o.c, c * o.b + d * o.d};
    }
    CMatrix3 WithOrigin(double x, double y) const { return {{a, b, x}, {c, d, y}, {0.0, 0.0, 1.0}}; }
    bool Near(const CLinear2& o) const
    {
        const double size = std::max({std::fabs(a), std::fabs(b), std::fabs(c), std::fabs(d)});
        const double diff = std::max({std::fabs(a - o.a), std::fabs(b - o.b), std::fabs(c - o.c), std::fabs(d - o.d)});
        return diff <= 1e-9 * size;
    }
};

// Where the cell (col, row) of a reference's array lies in the coordinates of the block
// holding the reference: the insertion point moved along the reference's turned axes.
CPointD CellOrigin(const CMapBlockRef& ref, std::int32_t col, std::int32_t row)
{
    const double ox = col * ref.columnSpacing;
    const double oy = row * ref.rowSpacing;
    if (ox == 0.0 && oy == 0.0)
        return {static_cast<double>(ref.insertX), static_cast<double>(ref.insertY)};
    const double cs = std::cos(ref.rotation), sn = std::sin(ref.rotation);
    return {ref.insertX + (cs * ox - sn * oy), ref.insertY + (sn * ox + cs * oy)};
}

}  // namespace

std::unique_ptr<CMapObject> CMapBlockRef::Transformed(const CMatrix3& m, const CTransformParams& p) const
{
    // The plain group copy: attribute texts cloned unchanged.
    auto out = std::make_unique<CMapGroup>(static_cast<const CMapGroup&>(*this));
    if (!block || !block->content || blockNesting >= kMaxNesting)
        return out;

    // Scales multiply and rotations add while the holding block's placement is a
    // rotation with even scales (or no placement at all); otherwise (a mirrored or
    // unevenly scaled block holding a turned reference) the composed matrix stands and
    // its scales and rotation are taken from it.
    double sx = scaleX * p.scaleX;
    double sy = scaleY * p.scaleY;
    double rot = rotation + p.rotation;
    CLinear2 linear = CLinear2::RotationScale(rot, sx, sy);
    const CLinear2 exact = CLinear2::Of(m) * CLinear2::RotationScale(rotation, scaleX, scaleY);
    if (!exact.Near(linear)) {
        const double len = std::hypot(exact.a, exact.c);
        if (len > 0.0 && std::isfinite(len)) {
            const bool flip = sx < 0;  // keep the mirror on the x axis where it was
            rot = std::atan2(exact.c, exact.a) + (flip ? kPi : 0.0);
            sx = flip ? -len : len;
            sy = (exact.a * exact.d - exact.b * exact.c) / len * (flip ? -1.0 : 1.0);
        }
        linear = exact;
    }

    NestingScope scope;
    const std::size_t cells = static_cast<std::size_t>(columns) * static_cast<std::size_t>(rows);
    out->children.reserve(out->children.size() + cells * block->content->children.size());
    for (std::int32_t row = 0; row < rows; ++row) {
        for (std::int32_t col = 0; col < columns; ++col) {
            const CPointD at = m.Apply(CellOrigin(*this, col, row));
            const POINT origin{TruncToInt32(at.x), TruncToInt32(at.y)};
            const CMatrix3 place = linear.WithOrigin(origin.x, origin.y);
            const CTransformParams params{origin, sx, sy, rot};
            std::unique_ptr<CMapObject> t = block->content->Transformed(place, params);
            if (auto* g = dynamic_cast<CMapGroup*>(t.get())) {
                // The placed copy is ours: its children move over rather than being copied.
                RECT grown = out->GetBounds();
                GrowRect(grown, g->GetBounds());
                out->SetBounds(grown);
                for (auto& c : g->children)
                    out->children.push_back(std::move(c));
            }
        }
    }
    return out;
}

void CMapBlockRef::Draw(CDrawSurface& s, const CAttrList* shade) const
{
    const std::unique_ptr<CMapObject> placed = Transformed(CMatrix3::Identity(), CTransformParams{});
    placed->Draw(s, shade);
}

void CMapBlockRef::ComputeBounds()
{
    if (!block || !block->content || blockNesting >= kMaxNesting)
        return;
    NestingScope scope;
    block->content->ComputeBounds();
    const RECT b = block->content->GetBounds();
    if (IsEmptyRect(b))
        return;
    if (rotation == 0.0 && columns == 1 && rows == 1) {
        const std::int64_t x0 = static_cast<std::int64_t>(TruncToInt32(b.left * scaleX)) + insertX;
        const std::int64_t y0 = static_cast<std::int64_t>(TruncToInt32(b.top * scaleY)) + insertY;
        const std::int64_t x1 = static_cast<std::int64_t>(TruncToInt32(b.right * scaleX)) + insertX;
        const std::int64_t y1 = static_cast<std::int64_t>(TruncToInt32(b.bottom * scaleY)) + insertY;
        // A negative scale mirrors the box; keep it normalised so that it still meets the view.
        const RECT placed{SaturateToInt32(std::min(x0, x1)), SaturateToInt32(std::min(y0, y1)),
                          SaturateToInt32(std::max(x0, x1)), SaturateToInt32(std::max(y0, y1))};
        GrowBounds(placed);
        return;
    }
    // The corners of the box, turned and scaled, at the four corner cells of the array
    // (the other cells lie between them), cut to whole units as placed points are.
    const CLinear2 own = CLinear2::RotationScale(rotation, scaleX, scaleY);
    double minX = HUGE_VAL, minY = HUGE_VAL, maxX = -HUGE_VAL, maxY = -HUGE_VAL;
    for (std::int32_t row : {0, rows - 1}) {
        for (std::int32_t col : {0, columns - 1}) {
            const CPointD at = CellOrigin(*this, col, row);
            for (double x : {static_cast<double>(b.left), static_cast<double>(b.right)}) {
                for (double y : {static_cast<double>(b.top), static_cast<double>(b.bottom)}) {
                    const double px = at.x + own.a * x + own.b * y;
                    const double py = at.y + own.c * x + own.d * y;
                    minX = std::min(minX, px);
                    maxX = std::max(maxX, px);
                    minY = std::min(minY, py);
                    maxY = std::max(maxY, py);
                }
            }
        }
    }
    if (!(minX <= maxX) || !(minY <= maxY))
        return;  // NaN from a hostile scale: nothing to bound
    GrowBounds({TruncToInt32(minX), TruncToInt32(minY), TruncToInt32(maxX), TruncToInt32(maxY)});
}

// ---- texts

void CMapTextBase::ComputeBounds()
{
    SetBounds({x, y, x, y});
}

std::unique_ptr<CMapObject> CMapText::Clone() const
{
    return std::make_unique<CMapText>(*this);
}

namespace {

// A mirrored placement would make a text read backwards, which the drawing surface
// does not draw. The text becomes the readable one that fills the same box, as CAD
// programs mirror texts (with MIRRTEXT 0): the image of its baseline direction angle
// (tenths of a degree; mirrored across the placement's y axis when acrossY, else
// across its x axis, then turned by rotation) is taken; a baseline that runs from
// right to left turns half a turn and the text is anchored by its other end (left and
// right alignment swap); one that runs from left to right keeps its direction and the
// text hangs from it (baseline and bottom alignment become top, top becomes bottom).
void UnmirrorFont(CFontSpec& font, std::int32_t angle, bool acrossY, std::int32_t rotation)
{
    std::int64_t image = (acrossY ? 1800 - static_cast<std::int64_t>(angle) : -static_cast<std::int64_t>(angle)) +
                         static_cast<std::int64_t>(rotation);
    image %= 3600;  // into (-1800, 1800]
    if (image > 1800)
        image -= 3600;
    if (image <= -1800)
        image += 3600;
    if (image > 900 || image < -900) {
        image += image > 0 ? -1800 : 1800;
        if (font.hAlign == haLeft)
            font.hAlign = haRight;
        else if (font.hAlign == haRight)
            font.hAlign = haLeft;
    } else if (font.vAlign == vaTop) {
        font.vAlign = vaBottom;
    } else if (font.vAlign == vaBaseline || font.vAlign == vaBottom) {
        font.vAlign = vaTop;
    }
    font.angle = static_cast<std::int32_t>(image);
}

}  // namespace

std::unique_ptr<CMapObject> CMapText::Transformed(const CMatrix3& m, const CTransformParams& p) const
{
    // A tagged text yields a plain text: the tag is not carried into placed copies.
    auto out = std::make_unique<CMapText>(static_cast<const CMapText&>(*this));
    const POINT q = MapPoint(m, x, y);
    out->x = q.x;
    out->y = q.y;
    out->height = TruncToInt32(std::fabs(height * p.scaleY));
    if ((p.scaleX < 0) == (p.scaleY < 0)) {
        out->font.angle = SaturateToInt32(static_cast<std::int64_t>(font.angle) + RotationTenths(p.rotation));
    } else {
        UnmirrorFont(out->font, font.angle, p.scaleX < 0, RotationTenths(p.rotation));
    }
    out->ComputeBounds();  // the bounds follow the moved anchor
    return out;
}

void CMapText::Draw(CDrawSurface& s, const CAttrList*) const
{
    if (s.SelectScaledFont(*this, kTextFallbackFace))
        s.DrawText({x, y}, text);
}

std::unique_ptr<CMapObject> CMapTaggedText::Clone() const
{
    return std::make_unique<CMapTaggedText>(*this);
}

std::unique_ptr<CMapObject> CMapSymbolText::Clone() const
{
    return std::make_unique<CMapSymbolText>(*this);
}

std::unique_ptr<CMapObject> CMapSymbolText::Transformed(const CMatrix3& m, const CTransformParams& p) const
{
    auto out = std::make_unique<CMapSymbolText>(*this);
    const POINT q = MapPoint(m, x, y);
    out->x = q.x;
    out->y = q.y;
    out->font.angle = SaturateToInt32(static_cast<std::int64_t>(font.angle) + RotationTenths(p.rotation));
    out->ComputeBounds();
    return out;
}

void CMapSymbolText::Draw(CDrawSurface& s, const CAttrList*) const
{
    if (s.SelectSymbolFont(*this, kTextFallbackFace))
        s.DrawText({x, y}, text);
}
