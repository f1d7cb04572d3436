/*
 * Converts map data to device pixels through a 3x3 matrix and issues the matching GDI calls on the
 * device context given to Begin. SetMapping or SetGridMapping sets the matrix, its inverse and the
 * home centre; Pan, Zoom and SetCenter then multiply further transforms onto it. SelectStyle and
 * SelectFont choose pen, brush and font, keeping recent ones in small slot arrays and remembering
 * what is selected to spare repeated calls. The line and polygon methods map into one shared point
 * buffer, drop a figure that fails the 16-bit guard and, in a grid mapping, split long edges
 * before drawing. Without a device context the drawing and selecting methods do nothing.
 */
#include "model/gdi_draw_surface.h"

#include "model/geometry.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace {

// A truncated device coordinate less the grid shift, saturating like the truncation.
std::int32_t Shifted(std::int32_t v, std::int32_t shift)
{
    // The difference is taken in 64 bits: -2147483648 less a shift of 1 would overflow 32 bits,
    // and here it stays at -2147483648.
    return SaturateToInt32(static_cast<std::int64_t>(v) - shift);
}

std::int64_t Abs64(std::int32_t v)
{
    // Widened first because the magnitude of the lowest int32, 2147483648, has no int32 value.
    return std::llabs(static_cast<std::int64_t>(v));
}

// The limit itself still passes; the first value beyond it on either side fails.
bool OutOf16(std::int32_t v)
{
    return Abs64(v) > CGdiDrawSurface::kLimit16;
}

// TruncToInt32 (NaN to 0, saturating at the int32 range) as selects rather than
// branches, so that loops of it need no jumps.
std::int32_t TruncClamped(double v)
{
    // A NaN passes through both max and min unchanged with this argument order, so the select on v
    // == v must come before the conversion, which is undefined for NaN.
    const double c = std::min(std::max(v, -2147483648.0), 2147483647.0);
    return static_cast<std::int32_t>(v == v ? c : 0.0);
}

// Colours of pens, brushes and text are matched against the control's palette.
COLORREF ToPalette(std::int32_t colour)
{
    return PaletteRelative(static_cast<COLORREF>(colour));
}

// Whether the matrix keeps W at 1, so that mapping needs no division.
bool IsAffine(const CMatrix3& m)
{
    // Exact comparison is enough: a matrix that is off by rounding merely takes the general route
    // with the division.
    return m.r2.x == 0.0 && m.r2.y == 0.0 && m.r2.z == 1.0;
}

}  // namespace

CGdiDrawSurface::CGdiDrawSurface() = default;

// The foreground marker is replaced by the surface's own colour before palette matching; other
// values go straight to it.
COLORREF CGdiDrawSurface::DeviceColour(std::int32_t colour) const
{
    return ToPalette(colour == kForegroundColor ? static_cast<std::int32_t>(foreground) : colour);
}

CGdiDrawSurface::~CGdiDrawSurface() = default;

// ---- view mapping

bool CGdiDrawSurface::SetMapping(const RECT& d, const RECT& r)
{
    // Subtracting as doubles keeps the spans right for rectangles that reach across the whole
    // int32 range.
    const double spanX = static_cast<double>(d.right) - d.left;
    const double spanY = static_cast<double>(d.bottom) - d.top;
    const double devW = static_cast<double>(r.right) - r.left;
    const double devH = static_cast<double>(r.bottom) - r.top;
    homeCenter = {d.left + spanX * 0.5, d.top + spanY * 0.5};

    // A span that is zero (or negative, an extent holding nothing) cannot be divided by:
    // such an axis borrows the other axis's scale and is centred on the device; with
    // both spans zero the point is shown at the centre, one device unit per data unit.
    const bool hasX = spanX > 0.0;
    const bool hasY = spanY > 0.0;
    double sx = hasX ? devW / spanX : 0.0;
    double sy = hasY ? devH / spanY : 0.0;
    if (!hasX)
        sx = hasY ? sy : 1.0;
    if (!hasY)
        sy = hasX ? sx : 1.0;
    const double cdx = (static_cast<double>(r.left) + r.right) / 2.0;
    const double cdy = (static_cast<double>(r.top) + r.bottom) / 2.0;
    // Chosen so that the left data edge lands on the left device edge. Data 100 to 300 on device 0
    // to 400 gives sx 2 and tx -200, so 100 maps to 0 and 300 to 400. Without a span, the home
    // centre lands on the device centre instead.
    const double tx = hasX ? r.left - d.left * sx : cdx - homeCenter.x * sx;
    // Y grows upward in data and downward on the device, hence the negative scale. The top member
    // of the data rectangle is its lowest Y: data 0 to 100 on device 0 to 200 gives ty 200, so 0
    // maps to 200 and 100 to 0.
    const double ty = hasY ? d.top * sy + r.bottom : cdy + homeCenter.y * sy;
    SetMatrix(CMatrix3({sx, 0, tx}, {0, -sy, ty}, {0, 0, 1}));

    deviceRect = r;
    dataRect = d;
    center = homeCenter;
    zoom = 1.0;
    // An ordinary mapping puts device coordinates directly into the matrix, so a shift left by an
    // earlier grid mapping has to go.
    gridShift = POINT{0, 0};
    gridded = false;
    mapped = true;
    return true;
}

void CGdiDrawSurface::SetGridMapping(CPointD origin, double unitsPerPixel, POINT gridOffset, const RECT& r,
                                     double unitsPerPixelY)
{
    const double ux = unitsPerPixel;
    // A zero, negative or non-finite Y resolution means square pixels. The X resolution has no
    // such fallback and must be finite and non-zero, since it is divided by.
    const double uy = unitsPerPixelY > 0.0 && std::isfinite(unitsPerPixelY) ? unitsPerPixelY : unitsPerPixel;
    const double sx = 1.0 / ux;
    const double sy = 1.0 / uy;
    // The matrix leads to pixels of a grid fixed at origin, not to the device. Two views with the
    // same origin and resolution but different offsets therefore round a point alike. With origin
    // 1000 and 2 units per pixel, 1100 is grid pixel 50 in both.
    SetMatrix(CMatrix3({sx, 0, -origin.x * sx}, {0, -sy, origin.y * sy}, {0, 0, 1}));
    // Grid pixel gridOffset falls on the top left corner of r. With an offset of 30 and r.left 0,
    // grid pixel 50 is drawn at device pixel 20.
    gridShift = POINT{static_cast<std::int32_t>(static_cast<std::int64_t>(gridOffset.x) - r.left),
                      static_cast<std::int32_t>(static_cast<std::int64_t>(gridOffset.y) - r.top)};
    const double w = static_cast<double>(r.right) - r.left;
    const double h = static_cast<double>(r.bottom) - r.top;
    // The data position of the device's left edge: origin 1000, offset 30 and 2 units per pixel
    // give 1060. A width of 100 pixels then puts the home centre at 1160.
    const double left = origin.x + gridOffset.x * ux;
    const double top = origin.y - gridOffset.y * uy;
    homeCenter = {left + w * 0.5 * ux, top - h * 0.5 * uy};
    center = homeCenter;
    panOffset = {0.0, 0.0};
    deviceRect = r;
    // As in SetMapping, the top member takes the lower Y, here that of the bottom device edge.
    dataRect = RECT{TruncToInt32(left), TruncToInt32(top - h * uy), TruncToInt32(left + w * ux), TruncToInt32(top)};
    zoom = 1.0;
    zoomedIn = false;
    gridded = true;
    mapped = true;
}

void CGdiDrawSurface::SetMatrix(const CMatrix3& m)
{
    // The inverse and the affine flag are derived from the matrix, so each change of it goes
    // through here; otherwise device-to-data conversion or the fast mapping would use stale
    // values.
    matrix = m;
    inverse = m.Inverse();
    affine = IsAffine(m);
}

void CGdiDrawSurface::Pan(CPointD o)
{
    if (!mapped)
        return;
    // Multiplied on the right, the translation acts on the data before scaling, so o is in data
    // units. Moving the data by 20 shows a centre 20 lower: home 500 becomes 480.
    SetMatrix(matrix * CMatrix3::Translation(o.x, o.y));
    center = {homeCenter.x - o.x, homeCenter.y - o.y};
}

void CGdiDrawSurface::Zoom(double z)
{
    if (!mapped)
        return;
    zoom = z;
    zoomedIn = z > 100.0;
    const double cdx = (static_cast<double>(deviceRect.left) + deviceRect.right) / 2.0;
    const double cdy = (static_cast<double>(deviceRect.top) + deviceRect.bottom) / 2.0;
    // Multiplied on the left, this acts on already mapped positions: the device centre is moved to
    // the origin, scaled and moved back, so the point shown there stays put. The factor applies to
    // the current matrix, so two zooms by 2 enlarge four times.
    SetMatrix(CMatrix3::Translation(cdx, cdy) * CMatrix3::Scale(z, z) * CMatrix3::Translation(-cdx, -cdy) * matrix);
}

void CGdiDrawSurface::SetCenter(CPointD& offset, CPointD c)
{
    if (mapped) {
        // The earlier pan is taken out first, so that centres replace one another and do not add
        // up. With home 500, a centre of 480 pans by 20; a following centre of 490 removes the 20
        // and pans by 10. The offset argument is purely an output, and without a mapping it
        // receives the stored pan.
        SetMatrix(matrix * CMatrix3::Translation(-panOffset.x, -panOffset.y));
        panOffset = {homeCenter.x - c.x, homeCenter.y - c.y};
        Pan(panOffset);
    }
    offset = panOffset;
}

void CGdiDrawSurface::GetDeviceRect(RECT* rect) const
{
    if (rect)
        *rect = deviceRect;
}

void CGdiDrawSurface::ResetView()
{
    center = homeCenter;
    panOffset = {0.0, 0.0};
    // Until a new mapping is set, Pan and Zoom do nothing and the conversions between data and
    // device return their input unchanged.
    mapped = false;
}

POINT CGdiDrawSurface::Map(const POINT& p) const
{
    // Truncation comes before the grid shift, and the order matters: 10.7 with a shift of 12 gives
    // 10 - 12 = -2, while shifting first gives -1.3 and so -1. Two views of one grid would then
    // differ by a pixel.
    if (affine) {
        const double x = p.x, y = p.y;
        return {Shifted(TruncToInt32(matrix.r0.x * x + matrix.r0.y * y + matrix.r0.z), gridShift.x),
                Shifted(TruncToInt32(matrix.r1.x * x + matrix.r1.y * y + matrix.r1.z), gridShift.y)};
    }
    const CPointD q = matrix.Apply(p.x, p.y);
    return {Shifted(TruncToInt32(q.x), gridShift.x), Shifted(TruncToInt32(q.y), gridShift.y)};
}

namespace {

RECT MapRectCorners(const CMatrix3& m, const RECT& r)
{
    // All four corners are mapped because the Y axis is flipped and a general matrix may turn the
    // rectangle. The smallest and largest values then give an ordered result, with left at most
    // right and top at most bottom.
    const CPointD c[4] = {m.Apply(r.left, r.top), m.Apply(r.right, r.top), m.Apply(r.left, r.bottom),
                          m.Apply(r.right, r.bottom)};
    double x0 = c[0].x, y0 = c[0].y, x1 = c[0].x, y1 = c[0].y;
    for (const CPointD& q : c) {
        // fmin and fmax pass over a NaN operand, so one corner that cannot be mapped does not
        // spoil the others.
        x0 = std::fmin(x0, q.x);
        y0 = std::fmin(y0, q.y);
        x1 = std::fmax(x1, q.x);
        y1 = std::fmax(y1, q.y);
    }
    return {TruncToInt32(x0), TruncToInt32(y0), TruncToInt32(x1), TruncToInt32(y1)};
}

}  // namespace

void CGdiDrawSurface::DeviceToDataRect(RECT& rect) const
{
    if (mapped) {
        // The negated shift leads from device pixels back to grid pixels, the frame in which the
        // inverse matrix works.
        const RECT grid{Shifted(rect.left, -gridShift.x), Shifted(rect.top, -gridShift.y),
                        Shifted(rect.right, -gridShift.x), Shifted(rect.bottom, -gridShift.y)};
        rect = MapRectCorners(inverse, grid);
    }
}

void CGdiDrawSurface::DeviceToData(POINT& point) const
{
    if (!mapped)
        return;
    // The shift is added in double, so a point near the edge of the int32 range cannot overflow.
    const CPointD q =
        inverse.Apply(static_cast<double>(point.x) + gridShift.x, static_cast<double>(point.y) + gridShift.y);
    point = {TruncToInt32(q.x), TruncToInt32(q.y)};
}

void CGdiDrawSurface::DataToDevice(POINT& out, const POINT& in) const
{
    // The mapped point is complete before the assignment, so in and out may be the same object.
    out = mapped ? Map(in) : in;
}

void CGdiDrawSurface::DataToDeviceRect(RECT& rect) const
{
    if (mapped) {
        // The corners are truncated in grid pixels and then shifted, in the same order as in Map,
        // so rectangles and single points agree.
        rect = MapRectCorners(matrix, rect);
        rect = RECT{Shifted(rect.left, gridShift.x), Shifted(rect.top, gridShift.y), Shifted(rect.right, gridShift.x),
                    Shifted(rect.bottom, gridShift.y)};
    }
}

// ---- GDI state and styles

void CGdiDrawSurface::Begin(CDC* d)
{
    // Stored even when null: that detaches the surface and turns later drawing calls into no-ops.
    dc = d;
    if (!dc)
        return;
    dc->SelectStockObject(NULL_PEN);
    dc->SelectStockObject(NULL_BRUSH);
    pen = PenFor(PS_SOLID, 1, 0);
    penColorCache = 0;
    brush = BrushFor(true, 0, 0x02C0C0C0);
    // The cache has to name the brush really selected, because SelectStyle skips the device calls
    // when the wanted colour equals it.
    brushColorCache = 0x02C0C0C0;
    dc->SelectObject(pen);
    dc->SelectObject(brush);
    font.reset();
    dc->SelectStockObject(SYSTEM_FONT);
    fontSelected = false;
    dc->SetBkMode(TRANSPARENT);
    dc->SetTextColor(0x020000FF);
    // SelectFont refuses heights below 8, so a height of 0 matches no request it accepts. The
    // first usable font after this call is thus always selected.
    currentFont.height = 0;
    currentFont.angle = 0;
    currentFont.faceName.clear();
}

// Pens and brushes are immutable: one made for the same description a moment ago is
// selected again rather than made anew, so that features alternating between a few
// styles cost the heap nothing. The device sees the same calls either way.
HPEN CGdiDrawSurface::PenFor(int style, int width, COLORREF colour)
{
    for (const PenSlot& slot : penSlots)
        if (slot.pen && slot.style == style && slot.width == width && slot.colour == colour)
            return slot.pen;
    // With no match the slots are overwritten in turn, regardless of how recently each was used. A
    // slot without a pen cannot match, so an unused one is not mistaken for a description of
    // zeros.
    PenSlot& slot = penSlots[nextPenSlot];
    nextPenSlot = (nextPenSlot + 1) % penSlots.size();
    slot = {style, width, colour, CreatePen(style, width, colour)};
    return slot.pen;
}

HBRUSH CGdiDrawSurface::BrushFor(bool solid, int hatch, COLORREF colour)
{
    // The hatch number is compared for hatched brushes alone, as it has no effect on a solid one.
    for (const BrushSlot& slot : brushSlots)
        if (slot.brush && slot.solid == solid && (solid || slot.hatch == hatch) && slot.colour == colour)
            return slot.brush;
    BrushSlot& slot = brushSlots[nextBrushSlot];
    nextBrushSlot = (nextBrushSlot + 1) % brushSlots.size();
    slot = {solid, hatch, colour, solid ? CreateSolidBrush(colour) : CreateHatchBrush(hatch, colour)};
    return slot.brush;
}

void CGdiDrawSurface::SelectStyle(const CAttrList& style)
{
    if (!dc)
        return;
    // An empty list is replaced by the default style as a whole; a list with any entry gets
    // nothing from the default. Entries are then applied in a fixed order, so PenColor overrides
    // Pen and Hatch overrides FillColor.
    const CAttrList& l = style.IsEmpty() ? defaultStyle : style;

    // The device has one background mode for both lines and hatches. It starts transparent for
    // each style, and when pen and hatch both name a background, the hatch's wins because it is
    // set later.
    dc->SetBkMode(TRANSPARENT);

    dc->SelectStockObject(NULL_PEN);
    // Marks that no PenColor pen is selected. The Pen record below leaves this at -1 although it
    // selects a pen, which is why a negative PenColor needs the extra branch further down.
    penColorCache = -1;
    const CAttrValue* penRecord = l.Find(AttrKey::Pen);
    if (const CAttrValue* v = penRecord) {
        const CPenRecord p = v->AsPen();
        pen = PenFor(p.style, p.width, DeviceColour(p.color));
        dc->SelectObject(pen);
        if (p.background != -1) {
            dc->SetBkMode(OPAQUE);
            dc->SetBkColor(static_cast<COLORREF>(p.background));
        }
    }
    if (const CAttrValue* v = l.Find(AttrKey::PenColor)) {
        const std::int32_t c = v->AsLong();
        // Held in 64 bits so that -1, for no colour, differs from every 32-bit colour; 0xFFFFFFFF
        // becomes 4294967295.
        const std::int64_t wanted = c >= 0 ? static_cast<std::int64_t>(DeviceColour(c)) : -1;
        if (wanted != penColorCache) {
            dc->SelectStockObject(NULL_PEN);
            if (c >= 0) {
                pen = PenFor(PS_SOLID, 1, DeviceColour(c));
                dc->SelectObject(pen);
                penColorCache = wanted;
            } else {
                penColorCache = -1;
            }
        } else if (c < 0 && penRecord) {
            // A PenColor present always replaces the Pen record: a negative one leaves
            // no outline rather than the record's pen.
            dc->SelectStockObject(NULL_PEN);
        }
    }

    if (const CAttrValue* v = l.Find(AttrKey::FillColor)) {
        const std::int32_t c = v->AsLong();
        const std::int64_t wanted = c >= 0 ? static_cast<std::int64_t>(DeviceColour(c)) : -1;
        // Unlike the pen's, this cache lives on from one style to the next, so a run of features
        // with the same fill colour makes no brush calls.
        if (wanted != brushColorCache) {
            dc->SelectStockObject(NULL_BRUSH);
            if (c >= 0) {
                brushColorCache = wanted;
                brush = BrushFor(true, 0, DeviceColour(c));
                dc->SelectObject(brush);
            } else {
                brushColorCache = -1;
            }
        }
    } else {
        dc->SelectStockObject(NULL_BRUSH);
        brushColorCache = -1;
    }

    if (const CAttrValue* v = l.Find(AttrKey::Hatch)) {
        const CHatchRecord h = v->AsHatch();
        dc->SelectStockObject(NULL_BRUSH);
        // The hatch brush is not in the colour cache; clearing it makes a later solid fill of any
        // non-negative colour select its brush again.
        brushColorCache = -1;
        brush = BrushFor(false, h.style, h.color == kForegroundColor ? foreground : static_cast<COLORREF>(h.color));
        dc->SelectObject(brush);
        if (h.background != -1) {
            dc->SetBkMode(OPAQUE);
            dc->SetBkColor(static_cast<COLORREF>(h.background));
        }
    }
}

// ---- fonts

HFONT CGdiDrawSurface::FontFor(std::int32_t height, std::int32_t angle, const std::string& face)
{
    for (const FontSlot& slot : fontSlots)
        if (slot.font && slot.height == height && slot.angle == angle && slot.face == face)
            return slot.font;
    FontSlot& slot = fontSlots[nextFontSlot];
    nextFontSlot = (nextFontSlot + 1) % fontSlots.size();
    slot.height = height;
    slot.angle = angle;
    slot.face = face;
    // The angle is the escapement in tenths of a degree, so 900 turns the text a quarter turn
    // anticlockwise. A width of 0 leaves the proportions to the font mapper.
    slot.font = CreateFont(height, 0, angle, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, OUT_TT_PRECIS, CLIP_DEFAULT_PRECIS,
                           PROOF_QUALITY, 4, face);
    return slot.font;
}

bool CGdiDrawSurface::SelectSymbolFont(const CMapSymbolText& text, const std::string& fallbackFace)
{
    if (!dc)
        return false;
    // One scratch specification is reused for every label, so that copying face names can reuse
    // the string's storage.
    CFontSpec& r = fontScratch;
    r = text.font;
    if (r.faceName.empty())
        r.faceName = defaultLabelStyle.font.faceName;
    const std::int64_t dpi = dc->GetDeviceCaps(LOGPIXELSY);
    // There are 72 points to the inch: 12 points at 96 dots per inch make 16 pixels. At that
    // resolution 5 points make 6 pixels, which SelectFont refuses as too small.
    r.height = SaturateToInt32(dpi * text.pointSize / 72);
    return SelectFont(r, fallbackFace);
}

bool CGdiDrawSurface::SelectScaledFont(const CMapText& text, const std::string& fallbackFace)
{
    if (!dc)
        return false;
    CFontSpec& r = fontScratch;
    r = text.font;
    const CPointD top = matrix.Apply(text.x, static_cast<double>(text.y) + text.height);
    const CPointD base = matrix.Apply(text.x, text.y);
    // The top of the text has the smaller device Y, so the height comes out negative, which GDI
    // reads as character height. At 2 pixels per unit a height of 10 may map to 280 and 300,
    // giving -20. The grid shift would cancel in the difference and is left out.
    r.height = SaturateToInt32(static_cast<std::int64_t>(TruncToInt32(top.y)) - TruncToInt32(base.y));
    return SelectFont(r, fallbackFace);
}

bool CGdiDrawSurface::SelectFont(const CFontSpec& r, const std::string& fallbackFace)
{
    if (!dc)
        return false;
    dc->SetBkMode(TRANSPARENT);
    // Compared here because currentFont is overwritten further down.
    bool alignChanged = r.vAlign != currentFont.vAlign || r.hAlign != currentFont.hAlign;

    // Text under 8 pixels is not drawn. The return comes before currentFont changes, so the record
    // still describes the font on the device.
    if (Abs64(r.height) < 8)
        return false;

    // currentFont holds the resolved face name, so a request without a face is compared by the
    // fallback it would get.
    const bool sameFace = r.faceName.empty() ? currentFont.faceName == fallbackFace
                                             : (!currentFont.faceName.empty() && r.faceName == currentFont.faceName);
    const bool unchanged = r.height == currentFont.height && r.angle == currentFont.angle && sameFace;
    if (unchanged) {
        if (!fontSelected)
            return false;
        currentFont.vAlign = r.vAlign;
        currentFont.hAlign = r.hAlign;
        currentFont.color = r.color;
    } else {
        // The old font is taken off the device before its handle is dropped, because GDI must not
        // lose an object that is still selected.
        dc->SelectStockObject(SYSTEM_FONT);
        font.reset();
        fontSelected = false;
        currentFont = r;
        if (currentFont.faceName.empty())
            currentFont.faceName = fallbackFace;
        font = FontFor(currentFont.height, currentFont.angle, currentFont.faceName);
        dc->SelectObject(font);
        dc->SetBkMode(TRANSPARENT);
        fontSelected = true;
        // A new font always sets the alignment too, since after Begin the device's alignment need
        // not match the stored one.
        alignChanged = true;
    }

    if (alignChanged) {
        // Middle alignment has no GDI flag here and stays at top; DrawText makes up the difference
        // by moving the text. Left alignment is the zero flag, so it needs no branch.
        UINT align = TA_TOP;
        if (currentFont.vAlign == vaBaseline)
            align = TA_BASELINE;
        else if (currentFont.vAlign == vaBottom)
            align = TA_BOTTOM;
        if (currentFont.hAlign == haRight)
            align |= TA_RIGHT;
        else if (currentFont.hAlign == haCenter)
            align |= TA_CENTER;
        dc->SetTextAlign(align);
    }
    // Set on every success, because an otherwise unchanged font may come with a new colour.
    dc->SetTextColor(DeviceColour(static_cast<std::int32_t>(currentFont.color)));
    return true;
}

// ---- primitives

bool CGdiDrawSurface::RectFailsGuard(const RECT& r) const
{
    // The sum of both magnitudes is tested because the width cannot exceed it: this keeps the
    // sides as well as the edges within the limit.
    return GuardActive() && (Abs64(r.left) + Abs64(r.right) > kLimit16 || Abs64(r.top) + Abs64(r.bottom) > kLimit16);
}

bool CGdiDrawSurface::MapIntoBuffer(std::span<const POINT> points)
{
    const std::size_t n = points.size();
    // The buffer grows but does not shrink, so it may hold points of an earlier figure at its end.
    // Callers must use the count they passed in and not the buffer's size.
    if (pointBuffer.size() < n)
        pointBuffer.resize(n);
    POINT* out = pointBuffer.data();
    if (affine && gridShift.x == 0 && gridShift.y == 0) {
        // The ordinary view: no shift to take off, and truncation without branches.
        const double a = matrix.r0.x, b = matrix.r0.y, c = matrix.r0.z;
        const double d = matrix.r1.x, e = matrix.r1.y, f = matrix.r1.z;
        for (std::size_t i = 0; i < n; ++i) {
            const double x = points[i].x, y = points[i].y;
            out[i] = {TruncClamped(a * x + b * y + c), TruncClamped(d * x + e * y + f)};
        }
    } else if (affine) {
        // The same arithmetic and order as Map, written out for the loop. The two must stay in
        // step, or lines would part by a pixel from the arcs, circles and texts placed through
        // Map.
        const double a = matrix.r0.x, b = matrix.r0.y, c = matrix.r0.z;
        const double d = matrix.r1.x, e = matrix.r1.y, f = matrix.r1.z;
        for (std::size_t i = 0; i < n; ++i) {
            const double x = points[i].x, y = points[i].y;
            out[i] = {Shifted(TruncToInt32(a * x + b * y + c), gridShift.x),
                      Shifted(TruncToInt32(d * x + e * y + f), gridShift.y)};
        }
    } else {
        for (std::size_t i = 0; i < n; ++i)
            out[i] = Map(points[i]);
    }
    if (!GuardActive())
        return true;
    // One point outside the limit rejects the whole figure, as leaving out that point alone would
    // change its shape.
    for (std::size_t i = 0; i < n; ++i)
        if (OutOf16(out[i].x) || OutOf16(out[i].y))
            return false;
    return true;
}

bool CGdiDrawSurface::SplitForGrid(std::span<const std::int32_t> parts, bool closed)
{
    densePoints.clear();
    denseParts.clear();
    // Reads what MapIntoBuffer left, so it has to run directly after it and with part counts that
    // fit those points.
    const POINT* run = pointBuffer.data();
    for (const std::int32_t count : parts) {
        const std::size_t start = densePoints.size();
        for (std::int32_t i = 0; i < count; ++i) {
            densePoints.push_back(run[i]);
            if (i + 1 < count)
                AddGridSplits(run[i], run[i + 1]);
            else if (closed && count > 2)
                AddGridSplits(run[i], run[0]);
        }
        // Checked before the narrowing below, because split points can push the total beyond what
        // a device call can count.
        if (densePoints.size() > static_cast<std::size_t>(std::numeric_limits<int>::max()))
            return false;
        denseParts.push_back(static_cast<std::int32_t>(densePoints.size() - start));
        run += count;
    }
    return true;
}

void CGdiDrawSurface::AddGridSplits(POINT a, POINT b)
{
    // In the grid's frame, where both pictures that must agree have the same points.
    const std::int64_t ax = std::int64_t{a.x} + gridShift.x, ay = std::int64_t{a.y} + gridShift.y;
    const std::int64_t dx = std::int64_t{b.x} + gridShift.x - ax, dy = std::int64_t{b.y} + gridShift.y - ay;
    // The longer axis decides the number of pieces, none longer than kGridPiece along it. If that
    // were 100, a length of 250 would make 3 pieces, 100 would make 2, and 99 would make 1 and add
    // nothing. The two ends are the caller's to add.
    const std::int64_t n = std::max(std::llabs(dx), std::llabs(dy)) / kGridPiece + 1;
    if (n <= 1)
        return;
    // The split points kept: those within one piece of the device rectangle.
    const std::int64_t left = std::int64_t{deviceRect.left} + gridShift.x - kGridPiece;
    const std::int64_t top = std::int64_t{deviceRect.top} + gridShift.y - kGridPiece;
    const std::int64_t right = std::int64_t{deviceRect.right} + gridShift.x + kGridPiece;
    const std::int64_t bottom = std::int64_t{deviceRect.bottom} + gridShift.y + kGridPiece;
    // The range of the line's parameter within that box (clipped with a margin of one
    // step, then every point tested exactly), so that long lines cost only what shows.
    double t0 = 0.0, t1 = 1.0;
    // Narrows t0 to t1 to the part satisfying p * t <= q for one side of the box. A negative p
    // raises the start and a positive one lowers the end. A zero p means the line runs parallel to
    // that side and is wholly within or outside it. False means nothing is left.
    auto clip = [&t0, &t1](double p, double q) {
        if (p == 0.0)
            return q >= 0.0;
        const double r = q / p;
        if (p < 0.0)
            t0 = std::max(t0, r);
        else
            t1 = std::min(t1, r);
        return t0 <= t1;
    };
    const double fx = static_cast<double>(dx), fy = static_cast<double>(dy);
    if (!clip(-fx, static_cast<double>(ax - left)) || !clip(fx, static_cast<double>(right - ax)) ||
        !clip(-fy, static_cast<double>(ay - top)) || !clip(fy, static_cast<double>(bottom - ay)))
        return;
    const double nd = static_cast<double>(n);
    // The ends 0 and n are excluded, and a step of margin on each side absorbs rounding. With n 10
    // and a range of 0.35 to 0.62, k runs from 3 - 1 = 2 to 7 + 1 = 8.
    const std::int64_t k0 = std::max<std::int64_t>(1, static_cast<std::int64_t>(std::floor(t0 * nd)) - 1);
    const std::int64_t k1 = std::min<std::int64_t>(n - 1, static_cast<std::int64_t>(std::ceil(t1 * nd)) + 1);
    for (std::int64_t k = k0; k <= k1; ++k) {
        // Each point is computed from the start and not from the previous point, so errors do not
        // build up and skipping hidden points leaves the others where they were.
        const std::int64_t x = ax + dx * k / n;
        const std::int64_t y = ay + dy * k / n;
        if (x < left || x > right || y < top || y > bottom)
            continue;
        densePoints.push_back(
            POINT{static_cast<std::int32_t>(x - gridShift.x), static_cast<std::int32_t>(y - gridShift.y)});
    }
}

std::span<const std::int32_t> CGdiDrawSurface::UsableParts(std::span<const std::int32_t> parts, std::size_t n)
{
    // Counts adding up to less than n are accepted, and the points left over are not drawn. The
    // result views either the caller's array or partBuffer, so it must be used before the next
    // call.
    std::int64_t sum = 0;
    bool valid = true;
    for (const std::int32_t c : parts) {
        if (c <= 0 || (sum += c) > static_cast<std::int64_t>(n)) {
            valid = false;
            break;
        }
    }
    if (valid)
        return parts;
    // Counts that do not fit the points: empty parts are dropped and the last part that
    // overruns is cut at the end of the points.
    partBuffer.clear();
    std::int64_t left = static_cast<std::int64_t>(n);
    for (const std::int32_t c : parts) {
        if (left == 0)
            break;
        if (c <= 0)
            continue;
        // With 10 points and counts 4, 0 and 8, the zero is dropped and the last is cut to the 6
        // points remaining, giving 4 and 6.
        const std::int64_t take = c < left ? c : left;
        partBuffer.push_back(static_cast<std::int32_t>(take));
        left -= take;
    }
    return partBuffer;
}

namespace {

// Device calls take int counts; larger arrays are beyond any device.
bool CountFits(std::size_t n)
{
    // Zero is refused too, so that empty figures end before any mapping.
    return n > 0 && n <= static_cast<std::size_t>(std::numeric_limits<int>::max());
}

}  // namespace

void CGdiDrawSurface::DrawPolyline(std::span<const POINT> points)
{
    if (!dc || !CountFits(points.size()) || !MapIntoBuffer(points))
        return;
    if (gridded) {
        // A single line is handed to the splitter as one part, which must stay alive during the
        // call because the span refers to it.
        const std::int32_t count = static_cast<std::int32_t>(points.size());
        if (SplitForGrid(std::span<const std::int32_t>(&count, 1), false))
            dc->Polyline(densePoints.data(), static_cast<int>(densePoints.size()));
        return;
    }
    dc->Polyline(pointBuffer.data(), static_cast<int>(points.size()));
}

void CGdiDrawSurface::DrawPolyPolyline(std::span<const POINT> points, std::span<const std::int32_t> partCounts)
{
    if (!dc || !CountFits(points.size()) || !MapIntoBuffer(points))
        return;
    // Repaired after mapping, so every point passed in has been mapped and has passed the guard,
    // including points that no part uses.
    const std::span<const std::int32_t> parts = UsableParts(partCounts, points.size());
    if (parts.empty() || !CountFits(parts.size()))
        return;
    if (gridded) {
        if (SplitForGrid(parts, false))
            dc->PolyPolyline(densePoints.data(), denseParts.data(), static_cast<int>(denseParts.size()));
        return;
    }
    if (dc->GetDeviceCaps(TECHNOLOGY) == DT_METAFILE) {
        // Metafiles replay PolyPolyline poorly on old systems: one Polyline per part.
        const POINT* run = pointBuffer.data();
        // The parts lie one after another in the buffer, so run moves on by each count.
        for (const std::int32_t c : parts) {
            dc->Polyline(run, c);
            run += c;
        }
        return;
    }
    dc->PolyPolyline(pointBuffer.data(), parts.data(), static_cast<int>(parts.size()));
}

void CGdiDrawSurface::DrawPolygon(std::span<const POINT> points)
{
    if (!dc || !CountFits(points.size()) || !MapIntoBuffer(points))
        return;
    if (gridded) {
        const std::int32_t count = static_cast<std::int32_t>(points.size());
        // Passing true also splits the edge from the last point back to the first, which Polygon
        // draws by itself.
        if (SplitForGrid(std::span<const std::int32_t>(&count, 1), true))
            dc->Polygon(densePoints.data(), static_cast<int>(densePoints.size()));
        return;
    }
    dc->Polygon(pointBuffer.data(), static_cast<int>(points.size()));
}

void CGdiDrawSurface::DrawPolyPolygon(std::span<const POINT> points, std::span<const std::int32_t> partCounts)
{
    if (!dc || !CountFits(points.size()) || !MapIntoBuffer(points))
        return;
    const std::span<const std::int32_t> parts = UsableParts(partCounts, points.size());
    if (parts.empty() || !CountFits(parts.size()))
        return;
    if (gridded) {
        if (SplitForGrid(parts, true))
            dc->PolyPolygon(densePoints.data(), denseParts.data(), static_cast<int>(denseParts.size()));
        return;
    }
    dc->PolyPolygon(pointBuffer.data(), parts.data(), static_cast<int>(parts.size()));
}

void CGdiDrawSurface::DrawEllipse(const RECT& rect)
{
    if (!dc)
        return;
    RECT r = rect;
    DataToDeviceRect(r);
    if (RectFailsGuard(r))
        return;
    // Ellipses are outlined with the current pen and not filled. Putting the former brush back
    // keeps brushColorCache true for the next SelectStyle.
    const HGDIOBJ previous = dc->SelectStockObject(NULL_BRUSH);
    dc->Ellipse(r.left, r.top, r.right, r.bottom);
    dc->SelectGdiObject(previous);
}

void CGdiDrawSurface::DrawEllipseOutline(const RECT& rect)
{
    // DrawEllipse already leaves the interior empty, so both names draw the same.
    DrawEllipse(rect);
}

void CGdiDrawSurface::DrawCircle(const POINT& c, int radius)
{
    if (!dc)
        return;
    const POINT p = Map(c);
    // The centre is mapped but the radius is taken in device pixels, so a circle keeps its size at
    // any zoom: centre 50 and radius 5 span 45 to 55. Unlike DrawEllipse, this fills with the
    // current brush.
    const RECT r{SaturateToInt32(static_cast<std::int64_t>(p.x) - radius),
                 SaturateToInt32(static_cast<std::int64_t>(p.y) - radius),
                 SaturateToInt32(static_cast<std::int64_t>(p.x) + radius),
                 SaturateToInt32(static_cast<std::int64_t>(p.y) + radius)};
    if (RectFailsGuard(r))
        return;
    dc->Ellipse(r.left, r.top, r.right, r.bottom);
}

void CGdiDrawSurface::DrawText(const POINT& anchor, const std::string& text)
{
    if (!dc)
        return;
    // Uses the alignment, height and angle of the last SelectFont, which has to come first for
    // each text whose font differs.
    POINT p = Map(anchor);
    if (currentFont.vAlign == vaMiddle) {
        // Drawn top-aligned, then moved by half the height toward the top of the text.
        // Map-scaled texts carry a negative height (the character height): the move is
        // by half its magnitude, so that they too end up centred on the anchor.
        const std::int32_t half = SaturateToInt32(Abs64(currentFont.height) / 2);
        // Angles turned by placed blocks may lie outside 0..360 degrees: the side the
        // top of the text faces is taken from the angle reduced into that range.
        const std::int32_t a = (currentFont.angle / 10 % 360 + 360) % 360;
        // An upright text of height 16 moves up by 8. At 900 tenths a is 90, the text reads upward
        // with its top facing left, and it moves left. At -900 a becomes 270 and it moves right.
        // Exactly 45 and 135 count as left, 315 as right.
        if (a < 45 || a > 315)
            p.y = SaturateToInt32(static_cast<std::int64_t>(p.y) - half);
        else if (a <= 135)
            p.x = SaturateToInt32(static_cast<std::int64_t>(p.x) - half);
        else if (a <= 225)
            p.y = SaturateToInt32(static_cast<std::int64_t>(p.y) + half);
        else
            p.x = SaturateToInt32(static_cast<std::int64_t>(p.x) + half);
    }
    // Tested after the move, since these are the coordinates that reach the device.
    if (GuardActive() && (OutOf16(p.x) || OutOf16(p.y)))
        return;
    dc->TextOut(p.x, p.y, text);
}

void CGdiDrawSurface::DrawRectangle(const RECT& rect)
{
    if (!dc)
        return;
    RECT r = rect;
    DataToDeviceRect(r);
    if (RectFailsGuard(r))
        return;
    dc->Rectangle(r.left, r.top, r.right, r.bottom);
}

void CGdiDrawSurface::DrawRoundRect(const RECT& rect, std::int32_t cornerWidth, std::int32_t cornerHeight)
{
    if (!dc)
        return;
    RECT r = rect;
    DataToDeviceRect(r);
    // The corner size is mapped as a small rectangle set at the figure's own corner, so it is
    // scaled like the figure and comes out non-negative despite the flipped Y axis. At 2 pixels
    // per unit a corner of 10 becomes about 20.
    RECT corner{rect.left, rect.top, SaturateToInt32(static_cast<std::int64_t>(rect.left) + cornerWidth),
                SaturateToInt32(static_cast<std::int64_t>(rect.top) + cornerHeight)};
    DataToDeviceRect(corner);
    const std::int32_t cw = SaturateToInt32(static_cast<std::int64_t>(corner.right) - corner.left);
    const std::int32_t ch = SaturateToInt32(static_cast<std::int64_t>(corner.bottom) - corner.top);
    if (RectFailsGuard(r) || (GuardActive() && (OutOf16(cw) || OutOf16(ch))))
        return;
    dc->RoundRect(r.left, r.top, r.right, r.bottom, cw, ch);
}

void CGdiDrawSurface::DrawArc(const RECT& rect, const POINT& start, const POINT& end)
{
    if (!dc)
        return;
    RECT r = rect;
    DataToDeviceRect(r);
    const POINT s = Map(start);
    const POINT e = Map(end);
    if (RectFailsGuard(r) || (GuardActive() && (OutOf16(s.x) || OutOf16(s.y) || OutOf16(e.x) || OutOf16(e.y))))
        return;
    // Arc takes its ends as directions from this centre, so an end that falls on the centre gives
    // no direction; the test below needs the centre for that.
    const POINT c{SaturateToInt32((static_cast<std::int64_t>(r.left) + r.right) / 2),
                  SaturateToInt32((static_cast<std::int64_t>(r.top) + r.bottom) / 2)};
    const POINT segment[2] = {s, e};
    const bool thin =
        static_cast<std::int64_t>(r.right) - r.left <= 2 || static_cast<std::int64_t>(r.bottom) - r.top <= 2;
    // Where GDI would draw a degenerate arc, the chord is drawn instead.
    if (s == c || e == c || thin) {
        dc->Polyline(segment, 2);
        return;
    }
    // Two different data points have met in one pixel. Arc would read equal ends as a full
    // ellipse, so a chord of no length is drawn in place of a tiny arc.
    if (!(start == end) && s == e) {
        dc->Polyline(segment, 2);
        return;
    }
    // Equal start and end in data units: GDI draws the whole ellipse.
    dc->Arc(r.left, r.top, r.right, r.bottom, s.x, s.y, e.x, e.y);
}

void CGdiDrawSurface::DrawAngleArc(const POINT& start, const POINT& center, double startAngle, double sweepAngle)
{
    if (!dc)
        return;
    const POINT s = Map(start);
    const POINT c = Map(center);
    const double dx = static_cast<double>(s.x) - c.x;
    const double dy = static_cast<double>(s.y) - c.y;
    // The radius is measured between the mapped points, so it follows the scale of the view
    // without a value of its own.
    const double radius = std::trunc(std::sqrt(dx * dx + dy * dy));
    // AngleArc first draws a line from the current position to the beginning of the arc. Moving to
    // the start point keeps a stray line from the previous figure out of the picture.
    dc->MoveTo(s.x, s.y);
    // Two int32 points can lie about 6.07 billion apart, more than a DWORD holds, so the radius is
    // capped before conversion. The angles pass unchanged, in degrees anticlockwise from the X
    // axis.
    dc->AngleArc(c.x, c.y, static_cast<DWORD>(std::fmin(radius, 4294967295.0)), static_cast<float>(startAngle),
                 static_cast<float>(sweepAngle));
}
