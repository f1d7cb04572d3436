/*
 * Draws GDI-style calls through a QPainter, or straight into bitmap pixels where Pixels() supplies
 * them and the operation allows it. BeginPaint or AttachPainter has to provide an active painter
 * first; without one the drawing calls draw nothing, while selections and colours are still
 * recorded by the base class. Selecting a pen or brush only marks the cached Qt object dirty, and
 * PrepareShape rebuilds it at the next shape if its ShapeKey has changed. Shapes then run through
 * DrawShape, with FillSpans and HatchByLines as other ways to fill. Code that sets the painter's
 * pen or brush itself must clear painterHoldsShape, or the next shape would be drawn with the
 * wrong ones.
 */
#include "platform/qt/qt_dc.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QString>
#include <QTransform>
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <numbers>

#include "platform/com/bstr.h"
#include "platform/gdi/metafile_dc.h"
#include "platform/qt/qt_memory_dc.h"

// LoadPoints copies POINT arrays into QPoint storage byte for byte, which needs both types to have
// the same size.
static_assert(sizeof(POINT) == sizeof(QPoint));

namespace {
// Widest pen drawn; wider requests (from hostile styles) are drawn at this width.
constexpr int kMaxPenWidth = 4096;
// Tallest font made; taller requests are drawn at this height.
constexpr int kMaxFontHeight = 4096;

// GDI's hatch patterns: 8 rows, bit 0x80 is the leftmost pixel.
constexpr std::uint8_t kHatchRows[6][8] = {
    {0x00, 0x00, 0x00, 0xFF, 0x00, 0x00, 0x00, 0x00},  // HS_HORIZONTAL
    {0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08},  // HS_VERTICAL
    {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01},  // HS_FDIAGONAL
    {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80},  // HS_BDIAGONAL
    {0x08, 0x08, 0x08, 0xFF, 0x08, 0x08, 0x08, 0x08},  // HS_CROSS
    {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81},  // HS_DIAGCROSS
};

// The path of a GDI box (right and bottom edges excluded) for Qt, in doubles so that
// no coordinates overflow. With a pen, the one-pixel outline runs through the centres
// of the box's outermost pixels; without one, the fill covers the pixels whose centres
// lie inside, which leaves out one more column and row, as GDI does. Empty when the
// box has no pixels.
QRectF GdiPathBox(int left, int top, int right, int bottom, bool pen)
{
    // For the box (0, 0, 10, 5), w is 9 and h is 4: the distances between the centres of the first
    // and last pixels, not the pixel counts 10 and 5.
    const RECT r = NormalizedRect(RECT{left, top, right, bottom});
    const double w = static_cast<double>(r.right) - r.left - 1.0;
    const double h = static_cast<double>(r.bottom) - r.top - 1.0;
    // Zero is a valid size here, a box one pixel wide or high. Only a negative size means empty,
    // and that is what the callers test for.
    if (w < 0 || h < 0)
        return QRectF(0, 0, -1, -1);
    // With the box (0, 0, 10, 5) the path runs from 0.5 to 9.5, so a stroke one unit wide covers
    // the columns 0 to 9 exactly.
    if (pen)
        return QRectF(r.left + 0.5, r.top + 0.5, w, h);
    // The same box without a pen spans 0 to 9, which fills the columns 0 to 8.
    return QRectF(r.left, r.top, w, h);
}

// The rectangle at (x, y) of width x height, its far edges kept within int32.
RECT RectAt(int x, int y, int width, int height)
{
    // The sums are made in 64 bits and then cut to range: x = 2147483000 with a width of 1000 ends
    // at 2147483647 instead of wrapping to a negative edge.
    auto clamp = [](std::int64_t v) {
        return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
    };
    return RECT{x, y, clamp(std::int64_t{x} + width), clamp(std::int64_t{y} + height)};
}

// A device rectangle of the pixels of r that lie in bounds; empty when none do.
QRect PixelsIn(const RECT& r, const RECT& bounds)
{
    // Cutting to bounds comes before the conversion because QRect works with a width and height in
    // int, which a rectangle spanning the whole int32 range would overflow.
    RECT c{};
    if (!IntersectRect(&c, NormalizedRect(r), bounds))
        return QRect();
    return QRect(c.left, c.top, c.right - c.left, c.bottom - c.top);
}

QString AnsiToQString(std::string_view text)
{
    // QString::fromStdString reads its input as UTF-8, so the text has to be converted first.
    return QString::fromStdString(AnsiToUtf8(text));
}

// The angle, in degrees counterclockwise on the device, of the parameter on the
// ellipse with half axes a and b where the radial from the centre to (dx, dy) meets it
// (dy grows downward). Qt's arc angles are parametric.
double ParametricAngle(double dx, double dy, double a, double b)
{
    // A point on the centre has no direction; 0 degrees is chosen for it.
    if (dx == 0 && dy == 0)
        return 0;
    // A point of the ellipse is (a cos t, b sin t), so the radial's slope has to be scaled by a /
    // b to give t. With a = 20, b = 10 and the point (10, -10) this is atan2(200, 100), about 63.4
    // degrees, although the radial itself rises at 45. The minus sign turns the downward y axis
    // into counterclockwise angles.
    return std::atan2(-dy * a, dx * b) * 180.0 / std::numbers::pi;
}
}  // namespace

// What CurrentFontInfo derives from the selected font, kept until another serial is selected or
// the cache is dropped. The metrics sit behind a pointer because QFontMetricsF has no default
// constructor.
struct CQtDC::FontInfo {
    std::uint64_t serial = 0;
    QFont font;
    double ascent = 0;
    double descent = 0;
    int escapement = 0;  // tenths of a degree
    std::unique_ptr<QFontMetricsF> metrics;
};

CQtDC::CQtDC() = default;

CQtDC::~CQtDC()
{
    EndPaint();
}

void CQtDC::SetAntialiasing(bool on)
{
    // The setting is kept even with no painter active; AttachPainter applies it to the next one.
    antialiasing = on;
    if (IsPainting()) {
        painter->setRenderHint(QPainter::Antialiasing, on);
        painter->setRenderHint(QPainter::TextAntialiasing, on);
    }
    // The font's smoothing strategy depends on this setting, but its serial does not change with
    // it, so the cached font has to be dropped by hand.
    fontInfo.reset();
}

bool CQtDC::BeginPaint(QPaintDevice* device)
{
    EndPaint();
    // The painter stays local until begin succeeds, so after a failure the context simply has no
    // painter.
    auto p = std::make_unique<QPainter>();
    if (!p->begin(device))
        return false;
    ownedPainter = std::move(p);
    return AttachPainter(ownedPainter.get());
}

bool CQtDC::AttachPainter(QPainter* p)
{
    // BeginPaint passes the owned painter itself, which must not be ended here. A painter from
    // outside replaces the owned one, which is ended first.
    if (p != ownedPainter.get())
        EndPaint();
    painter = p;
    // A null or inactive painter is stored all the same; the drawing methods ask IsPainting again
    // before they use it.
    if (!IsPainting())
        return false;
    painter->setRenderHint(QPainter::Antialiasing, antialiasing);
    painter->setRenderHint(QPainter::TextAntialiasing, antialiasing);
    // Hatch tiles repeat from the brush origin. Fixing it at the device origin makes the patterns
    // of neighbouring shapes line up.
    painter->setBrushOrigin(0, 0);
    // The new painter has not been given the cached pen and brush, whatever was drawn before, so
    // the next shape has to look at both again and hand them over.
    penDirty = brushDirty = true;
    penKey = brushKey = ShapeKey{};
    painterHoldsShape = false;
    fontInfo.reset();
    // The clip rectangle belongs to the context's state and may have been set before this painter
    // existed.
    ApplyClip();
    return true;
}

void CQtDC::EndPaint()
{
    // Only an owned painter is ended. One attached from outside is just forgotten and stays active
    // for its owner.
    painter = nullptr;
    if (ownedPainter) {
        if (ownedPainter->isActive())
            ownedPainter->end();
        ownedPainter.reset();
    }
}

bool CQtDC::IsPainting() const
{
    // The second test matters for attached painters, which their owner can end while this context
    // still points to them.
    return painter != nullptr && painter->isActive();
}

void CQtDC::OnStateRestored()
{
    // Restoring can change the pen, brush, colours and clip without passing through the selects
    // below, so the caches are all treated as stale. The keys are kept: if the same pen comes
    // back, PrepareShape compares once and rebuilds nothing.
    penDirty = brushDirty = true;
    painterHoldsShape = false;
    fontInfo.reset();
    ApplyClip();
}

HGDIOBJ CQtDC::SelectStockObject(int index)
{
    // Through the virtual selects, so that the caches notice. Pens and brushes (null
    // ones for every feature drawn) go straight to their select.
    if (index == DEFAULT_PALETTE)
        return SelectPalette(GetStockPalette(), FALSE);
    if (HPEN pen = GetStockPen(index))
        return SelectObject(pen);
    if (HBRUSH brush = GetStockBrush(index))
        return SelectObject(brush);
    return SelectGdiObject(GetStockObject(index));
}

HPEN CQtDC::SelectObject(const HPEN& pen)
{
    // The base class holds the selection; the override adds the mark that makes PrepareShape
    // compare keys before the next shape.
    HPEN old = CDC::SelectObject(pen);
    if (pen)
        penDirty = true;
    return old;
}

HBRUSH CQtDC::SelectObject(const HBRUSH& brush)
{
    HBRUSH old = CDC::SelectObject(brush);
    if (brush)
        brushDirty = true;
    return old;
}

HFONT CQtDC::SelectObject(const HFONT& font)
{
    // No mark is needed for fonts, because CurrentFontInfo compares the serial of the selected
    // font on each use.
    return CDC::SelectObject(font);
}

std::unique_ptr<CDC> CQtDC::CreateCompatibleDC()
{
    // Smoothing is the one setting handed over, so that a picture prepared in the new context
    // matches drawing done directly in this one.
    auto dc = std::make_unique<CQtMemoryDC>();
    dc->SetAntialiasing(antialiasing);
    return dc;
}

HPALETTE CQtDC::SelectPalette(const HPALETTE& palette, BOOL forceBackground)
{
    HPALETTE old = CDC::SelectPalette(palette, forceBackground);
    // Pen and brush colours are resolved through the palette, so both may come out different
    // although the same objects stay selected.
    if (palette)
        penDirty = brushDirty = true;
    return old;
}

int CQtDC::SetBkMode(int mode)
{
    const int old = CDC::SetBkMode(mode);
    // The background mode decides whether the gaps of dashes and hatches are painted, so a real
    // change affects the pen and the brush. An old mode of 0 is not taken as a change.
    if (old != 0 && old != mode)
        penDirty = brushDirty = true;
    return old;
}

COLORREF CQtDC::SetBkColor(COLORREF color)
{
    const COLORREF old = CDC::SetBkColor(color);
    // The background colour is baked into the gap pen and into opaque hatch tiles.
    if (old != color)
        penDirty = brushDirty = true;
    return old;
}

COLORREF CQtDC::SetTextColor(COLORREF color)
{
    // The text colour enters neither the cached pen nor the brush; DrawText reads it afresh each
    // time.
    return CDC::SetTextColor(color);
}

QColor CQtDC::Color(COLORREF c) const
{
    // The result depends on the palette selected now, which is why anything that stores it is
    // keyed by the palette's serial as well.
    const COLORREF rgb = ResolveColor(c);
    return QColor(GetRValue(rgb), GetGValue(rgb), GetBValue(rgb));
}

QPen CQtDC::MakePen(const CPen& pen) const
{
    if (pen.Style() == PS_NULL)
        return QPen(Qt::NoPen);
    // A width of 0 or less becomes a line of one pixel.
    const int width = std::clamp(pen.Width(), 1, kMaxPenWidth);
    QPen q(Color(pen.Color()));
    // The dash styles are looked at only below this branch, so a dashed pen of width 3 comes out
    // solid and OpaqueGaps stays false for it.
    if (width > 1) {
        // Wide pens are solid with round ends and joins.
        q.setWidth(width);
        q.setCapStyle(Qt::RoundCap);
        q.setJoinStyle(Qt::RoundJoin);
        return q;
    }
    q.setWidth(1);
    // Flat caps keep each dash at its stated length; other caps would extend it by half a pen
    // width at both ends and eat into the gaps.
    q.setCapStyle(Qt::FlatCap);
    q.setJoinStyle(Qt::MiterJoin);
    // Qt measures dash patterns in pen widths, here pixels, alternating drawn and skipped lengths:
    // PS_DASH draws 18 and skips 6. Setting a pattern also turns the pen's style into
    // CustomDashLine, which OpaqueGaps and PrepareShape use to recognise a styled pen.
    switch (pen.Style()) {
    case PS_DASH: q.setDashPattern({18, 6}); break;
    case PS_DOT: q.setDashPattern({3, 3}); break;
    case PS_DASHDOT: q.setDashPattern({9, 6, 3, 6}); break;
    case PS_DASHDOTDOT: q.setDashPattern({9, 3, 3, 3, 3, 3}); break;
    default: break;
    }
    return q;
}

QBrush CQtDC::MakeBrush(const CBrush& brush) const
{
    switch (brush.Style()) {
    case BS_NULL: return QBrush(Qt::NoBrush);
    case BS_HATCHED: {
        // The clamp keeps the value within the six rows of kHatchRows.
        const int hatch = std::clamp(brush.Hatch(), HS_HORIZONTAL, HS_DIAGCROSS);
        QImage tile(8, 8, QImage::Format_ARGB32_Premultiplied);
        const QRgb ink = Color(brush.Color()).rgba();
        // In transparent mode the gaps are 0, fully transparent premultiplied pixels, so what lies
        // under the shape shows through. Ink and background are opaque, so their values are the
        // same with and without premultiplication.
        const QRgb gap = GetBkMode() == OPAQUE ? Color(GetBkColor()).rgba() : 0u;
        for (int y = 0; y < 8; ++y) {
            auto* line = reinterpret_cast<QRgb*>(tile.scanLine(y));
            // Column x is tested with the bit 0x80 >> x. In row 1 of HS_FDIAGONAL, 0x40, only x =
            // 1 gets ink, one pixel to the right of row 0.
            for (int x = 0; x < 8; ++x)
                line[x] = (kHatchRows[hatch][y] & (0x80 >> x)) ? ink : gap;
        }
        return QBrush(tile);
    }
    default: return QBrush(Color(brush.Color()));
    }
}

bool CQtDC::OpaqueGaps() const
{
    // This reads the cached pen, so it is meaningful only after PrepareShape has brought that pen
    // up to date.
    return GetBkMode() == OPAQUE && shapePen.style() == Qt::CustomDashLine;
}

CQtDC::ShapeKey CQtDC::CurrentKey(const CGdiObject* object) const
{
    // The key holds what a built pen, brush or fill value depends on: the object, the palette that
    // resolves its colour, and the background mode and colour used for gaps. An absent object or
    // palette counts as 0.
    const HPALETTE& palette = GetCurrentPalette();
    return ShapeKey{object ? object->Serial() : 0, palette ? palette->Serial() : 0, GetBkMode(), GetBkColor()};
}

void CQtDC::PrepareShape(bool filled)
{
    // Selections that come back to the pen and brush drawn with last (a style that
    // selects a null pen and then its pen again) rebuild nothing. The brush is looked
    // at only for filled shapes.
    if (penDirty) {
        const HPEN& pen = GetCurrentPen();
        const ShapeKey key = CurrentKey(pen.get());
        if (!(key == penKey)) {
            shapePen = pen ? MakePen(*pen) : QPen(Qt::NoPen);
            // The gap pen keeps the width, caps and joins of the dashed pen, so its solid stroke
            // covers the same pixels as the dashes and the spaces between them.
            if (shapePen.style() == Qt::CustomDashLine) {
                gapPen = shapePen;
                gapPen.setStyle(Qt::SolidLine);
                gapPen.setColor(Color(GetBkColor()));
            }
            penKey = key;
            // The cached pen is new, but the painter still has the old one.
            painterHoldsShape = false;
        }
        penDirty = false;
    }
    bool brushChanged = false;
    // For an unfilled shape brushDirty stays set, so the change of brush is picked up by the next
    // filled shape instead of being lost.
    if (filled && brushDirty) {
        const HBRUSH& brush = GetCurrentBrush();
        const ShapeKey key = CurrentKey(brush.get());
        if (!(key == brushKey)) {
            shapeBrush = brush ? MakeBrush(*brush) : QBrush(Qt::NoBrush);
            brushKey = key;
            brushChanged = true;
        }
        brushDirty = false;
    }
    // Setting a pen or brush on the painter costs time, so it is done only when needed: both after
    // the painter has lost them, or just the brush when a filled shape follows an unfilled one,
    // the reverse, or the brush itself was rebuilt.
    if (!painterHoldsShape) {
        painter->setPen(shapePen);
        painter->setBrush(filled ? shapeBrush : QBrush());
        painterHoldsShape = true;
        painterFillsShape = filled;
    } else if (painterFillsShape != filled || (filled && brushChanged)) {
        painter->setBrush(filled ? shapeBrush : QBrush());
        painterFillsShape = filled;
    }
}

// Fills a hatched shape on an SVG device and returns true, after which the caller draws only the
// outline. On false the caller fills through the painter. makePath runs only when the fill really
// is done here, so other devices do not pay for building the path.
template <class MakePath>
bool CQtDC::HatchByLines(const HBRUSH& brush, MakePath&& makePath)
{
    if (!brush || brush->Style() != BS_HATCHED)
        return false;
    const QPaintEngine* engine = painter->paintEngine();
    if (engine == nullptr || engine->type() != QPaintEngine::SVG)
        return false;
    QPainterPath path;
    makePath(path);
    DrawHatchLines(path, *brush);
    return true;
}

void CQtDC::DrawHatchLines(const QPainterPath& path, const CBrush& brush)
{
    // The lines of GDI's 8 x 8 patterns, one unit wide through the centres of their
    // pixels, as areas cut out of the shape (SVG here has neither texture brushes nor
    // clipping).
    const RECT bounds = DeviceBounds();
    // Cutting the box to the device bounds limits the number of lines made, however large the
    // shape is.
    const QRectF box = path.boundingRect().intersected(
        QRectF(bounds.left, bounds.top, bounds.right - bounds.left, bounds.bottom - bounds.top));
    if (box.isEmpty())
        return;
    // The start is a multiple of 8 at least one tile before the box, which keeps the lines in step
    // with the device origin. For a left edge of 13, floor(13 / 8) * 8 - 8 gives 0.
    const double x0 = std::floor(box.left() / 8) * 8 - 8, y0 = std::floor(box.top() / 8) * 8 - 8;
    const double x1 = std::ceil(box.right()) + 8, y1 = std::ceil(box.bottom()) + 8;
    const int hatch = brush.Hatch();
    QPainterPath lines;
    // The full row of the horizontal pattern in kHatchRows is row 3, hence the offset 3 from a
    // tile's top.
    if (hatch == HS_HORIZONTAL || hatch == HS_CROSS)
        for (double y = y0 + 3; y <= y1; y += 8)
            lines.addRect(QRectF(x0, y, x1 - x0, 1));
    // Bit 0x08 of the vertical pattern is column 4, hence the offset 4.
    if (hatch == HS_VERTICAL || hatch == HS_CROSS)
        for (double x = x0 + 4; x <= x1; x += 8)
            lines.addRect(QRectF(x, y0, 1, y1 - y0));
    auto band = [&](double xTop, double xBottom) {
        // A band one unit wide from (xTop, y0) to (xBottom, y1).
        lines.moveTo(xTop, y0);
        lines.lineTo(xTop + 1, y0);
        lines.lineTo(xBottom + 1, y1);
        lines.lineTo(xBottom, y1);
        lines.closeSubpath();
    };
    if (hatch == HS_FDIAGONAL || hatch == HS_DIAGCROSS)  // pixels with x - y = 0 (mod 8)
        for (double c = x0 - y1; c <= x1 - y0; c += 8)
            band(y0 + c, y1 + c);
    // Here c is x + y along the band, so x falls as y grows. With x0 = y0 = 0 the first band
    // starts at x = 7 on the top edge, like the 0x01 in row 0 of HS_BDIAGONAL.
    if (hatch == HS_BDIAGONAL || hatch == HS_DIAGCROSS)  // pixels with x + y = 7 (mod 8)
        for (double c = x0 + y0 + 7; c <= x1 + y1; c += 8)
            band(c - y0, c - y1);
    // With the winding rule the crossings of two sets of lines stay filled; the odd-even rule
    // would punch holes where they overlap.
    lines.setFillRule(Qt::WindingFill);
    QPainterPath area = path;
    // In opaque mode the whole shape gets the background colour first, so the hatch lines have to
    // come second.
    if (GetBkMode() == OPAQUE)
        painter->fillPath(area, Color(GetBkColor()));
    painter->fillPath(area.intersected(lines), Color(brush.Color()));
    // The painter was used outside PrepareShape, so the next shape hands over its pen and brush
    // again.
    painterHoldsShape = false;
}

// The common end of the outline and fill methods. draw may run twice, so it must only issue
// painter calls and leave the points and paths it reads unchanged.
template <class Draw>
void CQtDC::DrawShape(bool filled, Draw&& draw)
{
    PrepareShape(filled);
    // Neither fill nor pen: the painter would draw nothing.
    if (!filled && shapePen.style() == Qt::NoPen)
        return;
    if (OpaqueGaps()) {
        // The gaps of a styled pen show the background colour: a solid stroke in that
        // colour first, the dashes over it.
        painter->setPen(gapPen);
        draw();
        painter->setPen(shapePen);
        // The first pass has filled the shape already. Filling again would paint over the gap
        // stroke along the inside of the outline.
        painter->setBrush(Qt::NoBrush);
        draw();
        // The painter is left without a brush, whatever painterFillsShape says.
        painterHoldsShape = false;
        return;
    }
    draw();
}

bool CQtDC::LoadPoints(const POINT* points, long count)
{
    // Zero points count as failure, so the methods that call this return FALSE for them.
    if (points == nullptr || count <= 0)
        return false;
    const auto n = static_cast<std::size_t>(count);
    // The buffer only grows, to spare allocations, so it can hold stale points past the current
    // ones. Callers must go by their own count and not by its size, and must finish with the
    // points before the next load.
    if (pointBuffer.size() < n)
        pointBuffer.resize(n);
    std::memcpy(static_cast<void*>(pointBuffer.data()), points, n * sizeof(POINT));
    return true;
}

BOOL CQtDC::LineTo(int x, int y)
{
    // The start has to be read before the position moves. The move happens even with no painter
    // active, so FALSE here does not mean that the position is unchanged.
    const POINT from = GetCurrentPosition();
    SetCurrentPosition(POINT{x, y});
    if (!IsPainting())
        return FALSE;
    const QPoint a(from.x, from.y), b(x, y);
    DrawShape(false, [&] { painter->drawLine(a, b); });
    return TRUE;
}

BOOL CQtDC::Polyline(const POINT* points, int count)
{
    if (count < 2 || !IsPainting() || !LoadPoints(points, count))
        return FALSE;
    DrawShape(false, [&] { painter->drawPolyline(pointBuffer.data(), count); });
    return TRUE;
}

BOOL CQtDC::PolyPolyline(const POINT* points, const int* counts, int parts)
{
    if (parts <= 0 || counts == nullptr || !IsPainting())
        return FALSE;
    long total = 0;
    // A negative count is refused because it would step the point pointer backwards below, and the
    // running total is bounded before the points are copied. If every count is 0 the total is 0
    // and LoadPoints makes the call fail.
    for (int i = 0; i < parts; ++i) {
        if (counts[i] < 0 || total > (1L << 30))
            return FALSE;
        total += counts[i];
    }
    if (!LoadPoints(points, total))
        return FALSE;
    DrawShape(false, [&] {
        const QPoint* p = pointBuffer.data();
        for (int i = 0; i < parts; ++i) {
            // A part of fewer than two points draws nothing, but its points are still stepped
            // over: with the counts 3, 1 and 2 the last part starts at point 4.
            if (counts[i] >= 2)
                painter->drawPolyline(p, counts[i]);
            p += counts[i];
        }
    });
    return TRUE;
}

// The fill takes one of three routes: FillSpans writes bitmap pixels directly, HatchByLines serves
// hatches on SVG, and otherwise the painter fills along with the outline. After either of the
// first two, DrawShape is told not to fill.
BOOL CQtDC::Polygon(const POINT* points, int count)
{
    if (count < 2 || !IsPainting() || !LoadPoints(points, count))
        return FALSE;
    const Qt::FillRule rule = GetPolyFillMode() == WINDING ? Qt::WindingFill : Qt::OddEvenFill;
    if (FillSpans(points, count, rule == Qt::WindingFill)) {
        // Filled already: the painter draws the outline (the same pixels as its outline
        // of a filled polygon, drawn after the fill as it draws them).
        DrawShape(false, [&] { painter->drawPolygon(pointBuffer.data(), count, rule); });
        return TRUE;
    }
    const bool hatched = HatchByLines(GetCurrentBrush(), [&](QPainterPath& path) {
        path.setFillRule(rule);
        path.moveTo(pointBuffer[0]);
        for (int k = 1; k < count; ++k)
            path.lineTo(pointBuffer[static_cast<std::size_t>(k)]);
        path.closeSubpath();
    });
    DrawShape(!hatched, [&] { painter->drawPolygon(pointBuffer.data(), count, rule); });
    return TRUE;
}

// True means that the fill is settled, including the case of nothing to fill; false leaves it to
// the painter. Bitmap pixels are written behind the painter's back here, so the clip has to be
// applied by hand.
bool CQtDC::FillSpans(const POINT* points, int count, bool winding)
{
    CBitmap* target = Pixels();
    // The span filler is given a single pixel value, so smoothed edges, and the two-coloured
    // hatches below, are left to the painter.
    if (target == nullptr || antialiasing)
        return false;
    const HBRUSH& brush = GetCurrentBrush();
    if (brush && brush->Style() == BS_HATCHED)
        return false;
    if (!brush || brush->Style() == BS_NULL)
        return true;  // nothing to fill
    // The resolved colour is cached apart from the brush cache, under the same kind of key, so a
    // run of polygons with one brush resolves it once.
    const ShapeKey key = CurrentKey(brush.get());
    if (!(key == fillKey)) {
        fillValue = Color(brush->Color()).rgba();
        fillKey = key;
    }
    // The painter's clip: the device, or the part of it in the clip rectangle.
    const RECT bounds = DeviceBounds();
    RECT clip = bounds;
    // When the clip rectangle misses the device there are no pixels to write, and the painter's
    // route takes over.
    if (const std::optional<RECT>& c = GetClipRect(); c && !IntersectRect(&clip, NormalizedRect(*c), bounds))
        return false;
    return spanFiller.Fill(target->Bits(), static_cast<std::size_t>(target->Width()), clip, points, count, winding,
                           fillValue);
}

BOOL CQtDC::PolyPolygon(const POINT* points, const int* counts, int parts)
{
    if (parts <= 0 || counts == nullptr || !IsPainting())
        return FALSE;
    long total = 0;
    for (int i = 0; i < parts; ++i) {
        if (counts[i] < 0 || total > (1L << 30))
            return FALSE;
        total += counts[i];
    }
    if (!LoadPoints(points, total))
        return FALSE;
    // A single part goes to Polygon, which loads its points again but can fill by spans.
    if (parts == 1)
        return Polygon(points, counts[0]);
    // Clearing lets the path reuse its memory from one call to the next.
    pathBuffer.clear();
    // The parts share one path, so the fill rule works across them: under the odd-even rule a
    // square inside a larger one becomes a hole, while under winding it depends on their
    // directions.
    pathBuffer.setFillRule(GetPolyFillMode() == WINDING ? Qt::WindingFill : Qt::OddEvenFill);
    const QPoint* p = pointBuffer.data();
    for (int i = 0; i < parts; ++i) {
        // Parts of fewer than two points add nothing to the path, though p still moves past them.
        if (counts[i] >= 2) {
            pathBuffer.moveTo(p[0]);
            for (int k = 1; k < counts[i]; ++k)
                pathBuffer.lineTo(p[k]);
            pathBuffer.closeSubpath();
        }
        p += counts[i];
    }
    const bool hatched = HatchByLines(GetCurrentBrush(), [&](QPainterPath& path) { path = pathBuffer; });
    DrawShape(!hatched, [&] { painter->drawPath(pathBuffer); });
    return TRUE;
}

BOOL CQtDC::Ellipse(int left, int top, int right, int bottom)
{
    return BoxShape(left, top, right, bottom, true);
}

BOOL CQtDC::Rectangle(int left, int top, int right, int bottom)
{
    return BoxShape(left, top, right, bottom, false);
}

BOOL CQtDC::BoxShape(int left, int top, int right, int bottom, bool ellipse)
{
    if (!IsPainting())
        return FALSE;
    const bool pen = GetCurrentPen() && GetCurrentPen()->Style() != PS_NULL;
    const QRectF box = ShapeBox(left, top, right, bottom);
    // A box without pixels is a success with nothing to draw.
    if (box.width() < 0)
        return TRUE;
    // Width or height 0 stands for a single column or row of pixels, which ThinBox paints as a
    // filled strip. Without a pen such a box goes on to the ordinary drawing below.
    if (pen && (box.width() == 0 || box.height() == 0))
        return ThinBox(box);
    const bool hatched = HatchByLines(GetCurrentBrush(), [&](QPainterPath& p) {
        if (ellipse)
            p.addEllipse(box);
        else
            p.addRect(box);
    });
    DrawShape(!hatched, [&] {
        if (ellipse)
            painter->drawEllipse(box);
        else
            painter->drawRect(box);
    });
    return TRUE;
}

BOOL CQtDC::RoundRect(int left, int top, int right, int bottom, int cornerWidth, int cornerHeight)
{
    if (!IsPainting())
        return FALSE;
    const bool pen = GetCurrentPen() && GetCurrentPen()->Style() != PS_NULL;
    const QRectF path = ShapeBox(left, top, right, bottom);
    if (path.width() < 0)
        return TRUE;
    if (pen && (path.width() == 0 || path.height() == 0))
        return ThinBox(path);
    // The corners are quarters of a cornerWidth x cornerHeight ellipse, at most the box.
    const double rx = std::min(std::abs(static_cast<double>(cornerWidth)), path.width()) / 2.0;
    // A corner larger than the box is cut to it before halving: a cornerHeight of 30 on a path 20
    // high gives a radius of 10, so the curves meet in the middle. The sign of the corner sizes is
    // ignored.
    const double ry = std::min(std::abs(static_cast<double>(cornerHeight)), path.height()) / 2.0;
    const bool hatched =
        HatchByLines(GetCurrentBrush(), [&](QPainterPath& p) { p.addRoundedRect(path, rx, ry, Qt::AbsoluteSize); });
    DrawShape(!hatched, [&] { painter->drawRoundedRect(path, rx, ry, Qt::AbsoluteSize); });
    return TRUE;
}

BOOL CQtDC::Arc(int left, int top, int right, int bottom, int xStart, int yStart, int xEnd, int yEnd)
{
    if (!IsPainting())
        return FALSE;
    // An arc has no fill, so the box is taken in its outline form whichever pen is selected.
    const QRectF r = GdiPathBox(left, top, right, bottom, true);
    if (r.width() < 0)
        return TRUE;
    const QPointF c = r.center();
    const double a = r.width() / 2.0, b = r.height() / 2.0;
    // The start and end points need not lie on the ellipse; only their directions from the centre
    // count.
    const double start = ParametricAngle(xStart - c.x(), yStart - c.y(), a, b);
    const double end = ParametricAngle(xEnd - c.x(), yEnd - c.y(), a, b);
    if (!std::isfinite(start) || !std::isfinite(end))
        return TRUE;
    // Both angles lie between -180 and 180, so adding 720 keeps the sum positive for fmod. From
    // 170 to -170 this gives fmod(380, 360) = 20, the short way counterclockwise across 180.
    double span = std::fmod(end - start + 720.0, 360.0);
    if (span <= 1e-9)
        span = 360.0;  // the same radial: the whole ellipse
    // Qt takes arc angles in sixteenths of a degree, so 90 degrees becomes 1440.
    const int start16 = static_cast<int>(std::lround(start * 16.0));
    const int span16 = static_cast<int>(std::lround(span * 16.0));
    DrawShape(false, [&] { painter->drawArc(r, start16, span16); });
    return TRUE;
}

BOOL CQtDC::AngleArc(int x, int y, DWORD radius, float startAngle, float sweepAngle)
{
    // Bad arguments are refused before the current position is touched.
    if (radius > 0x7FFFFFFFu || !std::isfinite(startAngle) || !std::isfinite(sweepAngle))
        return FALSE;
    // The old position is kept for the line that leads to the arc. As in LineTo, the position
    // moves even when nothing can be drawn.
    const POINT from = GetCurrentPosition();
    SetCurrentPosition(AngleArcEnd(x, y, radius, startAngle, sweepAngle));
    if (!IsPainting())
        return FALSE;
    const double r = static_cast<double>(radius);
    const QRectF box(x - r, y - r, 2 * r, 2 * r);
    // Sweeps beyond one turn draw the circle once more at most.
    const double sweep = std::clamp(static_cast<double>(sweepAngle), -720.0, 720.0);
    pathBuffer.clear();
    // arcTo joins the path's last point to the start of the arc with a straight line, so starting
    // at the old position draws that line too.
    pathBuffer.moveTo(from.x, from.y);
    pathBuffer.arcTo(box, static_cast<double>(startAngle), sweep);
    DrawShape(false, [&] { painter->drawPath(pathBuffer); });
    return TRUE;
}

void CQtDC::FillRect(const RECT& rect, const HBRUSH& brush)
{
    if (!brush || !IsPainting())
        return;
    const QRect r = PixelsIn(rect, DeviceBounds());
    if (r.isEmpty())
        return;
    if (HatchByLines(brush, [&](QPainterPath& p) { p.addRect(r); }))
        return;
    // The brush is an argument and not the selected one, so it is built for this call alone and
    // the cached shape brush is left as it is.
    painter->fillRect(r, MakeBrush(*brush));
}

QRectF CQtDC::ShapeBox(int left, int top, int right, int bottom) const
{
    const HPEN& pen = GetCurrentPen();
    const bool stroked = pen && pen->Style() != PS_NULL;
    QRectF box = GdiPathBox(left, top, right, bottom, stroked);
    if (!stroked || pen->Style() != PS_INSIDEFRAME || pen->Width() <= 1 || box.width() < 0)
        return box;
    // An inside-frame pen keeps its whole width within the box.
    const double inset = (std::min(pen->Width(), kMaxPenWidth) - 1) / 2.0;
    // A box too small for the inset shrinks onto its centre. Its size becomes 0 and not negative,
    // so callers do not mistake it for a box without pixels.
    if (box.width() < 2 * inset || box.height() < 2 * inset)
        return box.adjusted(box.width() / 2, box.height() / 2, -box.width() / 2, -box.height() / 2);
    return box.adjusted(inset, inset, -inset, -inset);
}

BOOL CQtDC::ThinBox(const QRectF& path)
{
    // A box one pixel wide or high is all outline: a line of pen pixels.
    PrepareShape(false);
    // Rounding down takes off the half-pixel offset and the added 1 turns centre distances into
    // pixel counts: the path (3.5, 2.5) of size 0 x 4 fills the pixels from (3, 2), 1 wide and 5
    // high.
    painter->fillRect(QRectF(std::floor(path.x()), std::floor(path.y()), path.width() + 1, path.height() + 1),
                      shapePen.color());
    return TRUE;
}

// The result stays within the device, which lets RasterBlt and DrawFocusRect index pixels directly
// with the points inside it.
RECT CQtDC::ClipBox() const
{
    RECT box{};
    GetClipBox(&box);
    RECT bounds = DeviceBounds();
    RECT r{};
    IntersectRect(&r, box, bounds);
    return r;
}

BOOL CQtDC::RasterBlt(CBitmap& target, int x, int y, int width, int height, const CBitmap* source, int xSrc, int ySrc,
                      DWORD rop)
{
    // The destination rectangle, clipped to the clip box and, through the offsets, to
    // the source bitmap; in 64 bits, then within the device.
    auto clamp = [](std::int64_t v) {
        return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
    };
    const RECT dest = RectAt(x, y, width, height);
    RECT clipped{};
    if (!IntersectRect(&clipped, dest, ClipBox()))
        return TRUE;
    if (source != nullptr) {
        // (ox, oy) is where the source's first pixel would land. With x = 100, xSrc = 10 and a
        // source 32 wide, the source covers 90 to 122, so a copy starting at 100 has at most 22
        // columns to take.
        const std::int64_t ox = std::int64_t{x} - xSrc, oy = std::int64_t{y} - ySrc;
        const RECT srcInDest{clamp(ox), clamp(oy), clamp(ox + source->Width()), clamp(oy + source->Height())};
        if (!IntersectRect(&clipped, clipped, srcInDest))
            return TRUE;
    }
    std::vector<std::uint32_t> copy;  // the source rows when source and target are one bitmap
    const std::uint32_t* src = nullptr;
    std::size_t srcStride = 0;
    if (source != nullptr) {
        src = source->Bits();
        srcStride = static_cast<std::size_t>(source->Width());
        // Within one bitmap the two areas may overlap, and rows already written would be read
        // again as source. The copy keeps the original pixels.
        if (source == &target) {
            copy.assign(src, src + srcStride * static_cast<std::size_t>(source->Height()));
            src = copy.data();
        }
    }
    const std::size_t stride = static_cast<std::size_t>(target.Width());
    for (int dy = clipped.top; dy < clipped.bottom; ++dy) {
        std::uint32_t* d = target.Bits() + static_cast<std::size_t>(dy) * stride;
        // Source row and column of the destination pixel dx: dx - x + xSrc, within bounds
        // by the clipping above.
        const std::uint32_t* s =
            src ? src + static_cast<std::size_t>(std::int64_t{dy} - y + ySrc) * srcStride : nullptr;
        // Added to a destination column this gives the source column: for x = 100 and xSrc = 10
        // the shift is -90, so column 100 reads column 10.
        const std::int64_t shift = std::int64_t{xSrc} - x;
        if (rop == SRCCOPY && s != nullptr) {
            // The common case, a cached picture copied to the screen: whole rows at once.
            std::copy_n(s + (clipped.left + shift), clipped.right - clipped.left, d + clipped.left);
            continue;
        }
        for (int dx = clipped.left; dx < clipped.right; ++dx) {
            std::uint32_t& p = d[dx];
            const std::uint32_t sp = s ? s[static_cast<std::size_t>(dx + shift)] : 0u;
            switch (rop) {
            case SRCCOPY: p = sp; break;
            // The operations work on the whole 32-bit value. XOR of two opaque pixels would leave
            // 0 in the top byte, so it is set back to opaque.
            case SRCINVERT: p = (p ^ sp) | 0xFF000000u; break;
            case SRCAND: p = (p & sp) | 0xFF000000u; break;
            case SRCPAINT: p = (p | sp) | 0xFF000000u; break;
            case BLACKNESS: p = 0xFF000000u; break;
            case WHITENESS: p = 0xFFFFFFFFu; break;
            default: break;
            }
        }
    }
    return TRUE;
}

BOOL CQtDC::BitBlt(int x, int y, int width, int height, CDC* source, int xSrc, int ySrc, DWORD rop)
{
    if (!IsPainting() || width < 0 || height < 0)
        return FALSE;
    if (rop != SRCCOPY && rop != SRCINVERT && rop != SRCAND && rop != SRCPAINT && rop != BLACKNESS && rop != WHITENESS)
        return FALSE;
    // The two constant fills read no pixels, so for them a null source is accepted.
    const bool needsSource = rop != BLACKNESS && rop != WHITENESS;

    // The source pixels: a Qt context's bitmap, or a recording replayed into one.
    const CBitmap* pixels = nullptr;
    // Declared outside the branch so that the replayed bitmap, to which pixels points, lives until
    // the copy is finished.
    std::unique_ptr<CQtMemoryDC> replay;
    if (needsSource) {
        if (source == nullptr)
            return FALSE;
        if (auto* qt = dynamic_cast<CQtDC*>(source); qt != nullptr) {
            pixels = qt->Pixels();
        } else if (auto* meta = dynamic_cast<CMetaFileDC*>(source); meta != nullptr) {
            // A recording has no pixels of its own, so it is replayed into a bitmap as large as
            // the one selected into it or, without one, as its reported resolution.
            const HBITMAP& b = meta->GetCurrentBitmap();
            const int w = b ? b->Width() : meta->GetDeviceCaps(HORZRES);
            const int h = b ? b->Height() : meta->GetDeviceCaps(VERTRES);
            HBITMAP bitmap = CreateBitmap(w, h);
            if (!bitmap)
                return FALSE;
            replay = std::make_unique<CQtMemoryDC>();
            replay->SelectObject(bitmap);
            meta->Play(*replay);
            pixels = replay->Pixels();
        } else {
            pixels = source->GetCurrentBitmap().get();
        }
        if (pixels == nullptr)
            return FALSE;
    }

    // RasterBlt goes around the painter and clips for itself; the branches below rely on the
    // painter's clip.
    if (CBitmap* target = Pixels(); target != nullptr) {
        return RasterBlt(*target, x, y, width, height, needsSource ? pixels : nullptr, xSrc, ySrc, rop);
    }
    // Vector devices: the pixels become an image.
    if (!needsSource) {
        const QRect r = PixelsIn(RectAt(x, y, width, height), DeviceBounds());
        if (!r.isEmpty())
            painter->fillRect(r, rop == BLACKNESS ? Qt::black : Qt::white);
        return TRUE;
    }
    QPainter::CompositionMode mode = QPainter::CompositionMode_SourceOver;
    switch (rop) {
    case SRCINVERT: mode = QPainter::RasterOp_SourceXorDestination; break;
    case SRCAND: mode = QPainter::RasterOp_SourceAndDestination; break;
    case SRCPAINT: mode = QPainter::RasterOp_SourceOrDestination; break;
    default: break;
    }
    // An engine without raster operations cannot combine source and destination, so the call fails
    // instead of drawing a plain copy.
    const bool rasterOps = painter->paintEngine() && painter->paintEngine()->hasFeature(QPaintEngine::RasterOpModes);
    if (rop != SRCCOPY && !rasterOps)
        return FALSE;
    // The QImage only wraps the bitmap's memory without copying it, so the pixels must stay in
    // place until drawImage returns. Format_RGB32 ignores the top byte of each pixel.
    const QImage image(reinterpret_cast<const uchar*>(pixels->Bits()), pixels->Width(), pixels->Height(),
                       pixels->BytesPerLine(), QImage::Format_RGB32);
    const QRect from = PixelsIn(RectAt(xSrc, ySrc, width, height), RECT{0, 0, pixels->Width(), pixels->Height()});
    if (from.isEmpty())
        return TRUE;
    if (rop != SRCCOPY)
        painter->setCompositionMode(mode);
    // Whatever was cut from the source's left or top moves the destination by the same amount:
    // with xSrc = -5 and x = 20, from starts at 0 and the image is drawn at 25.
    painter->drawImage(QPoint(x + from.x() - xSrc, y + from.y() - ySrc), image, from);
    if (rop != SRCCOPY)
        painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
    return TRUE;
}

void CQtDC::DrawFocusRect(const RECT& rect)
{
    if (!IsPainting())
        return;
    const RECT r = NormalizedRect(rect);
    if (IsRectEmpty(r))
        return;
    CBitmap* target = Pixels();
    if (target == nullptr) {
        // The dotted fallback below replaces the painter's pen and brush.
        painterHoldsShape = false;
        if (painter->paintEngine() && painter->paintEngine()->hasFeature(QPaintEngine::RasterOpModes)) {
            // The same dots, inverted through the painter.
            const RECT clip = ClipBox();
            painter->save();
            // XOR with white inverts the colour, so drawing the same rectangle again takes it
            // away.
            painter->setCompositionMode(QPainter::RasterOp_SourceXorDestination);
            auto dot = [&](int px, int py) {
                if (((px + py) & 1) == 0)
                    painter->fillRect(QRect(px, py, 1, 1), Qt::white);
            };
            const int right = r.right - 1, bottom = r.bottom - 1;
            for (int px = std::max(r.left, clip.left); px <= std::min(right, clip.right - 1); ++px) {
                dot(px, r.top);
                // In a rectangle one pixel high both edges are the same row; inverting it twice
                // would leave nothing to see.
                if (bottom != r.top)
                    dot(px, bottom);
            }
            // The side columns leave out the first and last row, which the loop above has drawn,
            // so that no corner is inverted twice.
            for (int py = std::max(r.top + 1, clip.top); py <= std::min(bottom - 1, clip.bottom - 1); ++py) {
                dot(r.left, py);
                if (right != r.left)
                    dot(right, py);
            }
            painter->restore();
            return;
        }
        // A file cannot be inverted: a dotted rectangle.
        QPen dots(Qt::black);
        dots.setWidth(1);
        dots.setDashPattern({1, 1});
        painter->setPen(dots);
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(GdiPathBox(r.left, r.top, r.right, r.bottom, true));
        return;
    }
    // Every other pixel of the border (a checkerboard aligned to the device origin) is
    // inverted; each border pixel once, so that a second call restores them.
    const RECT clip = ClipBox();
    // The loops are clipped only along their own direction. This test also drops the edges that
    // lie outside the clip, and keeps the index within the bitmap.
    auto invert = [&](int px, int py) {
        if (((px + py) & 1) != 0)
            return;
        if (px < clip.left || px >= clip.right || py < clip.top || py >= clip.bottom)
            return;
        // The mask flips the three colour bytes and leaves the top byte alone.
        target->Bits()[static_cast<std::size_t>(py) * static_cast<std::size_t>(target->Width()) +
                       static_cast<std::size_t>(px)] ^= 0x00FFFFFFu;
    };
    // Loops run over the clipped part only, however large the rectangle.
    const int right = r.right - 1, bottom = r.bottom - 1;
    const int x0 = std::max(r.left, clip.left), x1 = std::min(right, clip.right - 1);
    const int y0 = std::max(r.top + 1, clip.top), y1 = std::min(bottom - 1, clip.bottom - 1);
    for (int px = x0; px <= x1; ++px) {
        invert(px, r.top);
        if (bottom != r.top)
            invert(px, bottom);
    }
    for (int py = y0; py <= y1; ++py) {
        invert(r.left, py);
        if (right != r.left)
            invert(right, py);
    }
}

// Returns the Qt font and metrics for the selected font, building them when its serial differs
// from the cached one. The reference holds only until the cache is rebuilt or dropped.
const CQtDC::FontInfo& CQtDC::CurrentFontInfo()
{
    const HFONT& font = GetCurrentFont();
    const std::uint64_t serial = font ? font->Serial() : 0;
    if (fontInfo && fontInfo->serial == serial)
        return *fontInfo;

    // The new entry is built aside and moved in at the end, so the cache never holds a half-filled
    // one.
    auto info = std::make_unique<FontInfo>();
    info->serial = serial;
    LOGFONT log = font ? font->Log() : LOGFONT{};
    QFont q;
    if (!log.lfFaceName.empty())
        q.setFamilies({AnsiToQString(log.lfFaceName)});
    // A weight of 0 means that none was asked for and becomes normal; others are brought into the
    // range 100 to 900.
    q.setWeight(static_cast<QFont::Weight>(std::clamp(log.lfWeight == 0 ? FW_NORMAL : log.lfWeight, 100, 900)));
    q.setItalic(log.lfItalic != 0);
    q.setUnderline(log.lfUnderline != 0);
    q.setStrikeOut(log.lfStrikeOut != 0);
    const bool smooth = antialiasing || log.lfQuality == ANTIALIASED_QUALITY || log.lfQuality == CLEARTYPE_QUALITY;
    q.setStyleStrategy(smooth ? QFont::PreferAntialias : QFont::NoAntialias);
    q.setHintingPreference(QFont::PreferFullHinting);

    // Negative heights ask for the character (em) height, positive ones for the cell
    // height (ascent + descent), zero for the default of 16 units of cell height.
    const std::int64_t requested = log.lfHeight == 0 ? 16 : log.lfHeight;
    // The height is held in 64 bits up to here, since negating the lowest 32-bit value would
    // overflow.
    const int height = static_cast<int>(std::min<std::int64_t>(requested < 0 ? -requested : requested, kMaxFontHeight));
    q.setPixelSize(std::max(height, 1));
    // setPixelSize takes the em height, so for a cell height the font is measured once and scaled.
    // If a size of 20 gives a cell of 25, the final size is 20 * 20 / 25 = 16.
    if (log.lfHeight >= 0) {
        const QFontMetricsF m(q);
        const double cell = m.ascent() + m.descent();
        if (cell > 0)
            q.setPixelSize(std::max(1, static_cast<int>(std::lround(height * height / cell))));
    }
    // The width is measured after the height is settled, because the average depends on it. An
    // average of 8 with 12 asked for gives a stretch of 150 percent.
    if (log.lfWidth > 0) {
        const QFontMetricsF m(q);
        const double average = m.averageCharWidth();
        if (average > 0)
            q.setStretch(std::clamp(static_cast<int>(std::lround(100.0 * log.lfWidth / average)), 1, 4000));
    }
    info->font = q;
    info->metrics = std::make_unique<QFontMetricsF>(q);
    info->ascent = info->metrics->ascent();
    info->descent = info->metrics->descent();
    info->escapement = log.lfEscapement % 3600;
    fontInfo = std::move(info);
    return *fontInfo;
}

BOOL CQtDC::DrawText(int x, int y, UINT options, const RECT* rect, std::string_view text)
{
    if (!IsPainting())
        return FALSE;
    const FontInfo& info = CurrentFontInfo();
    const QString s = AnsiToQString(text);
    const double advance = info.metrics->horizontalAdvance(s);
    const UINT align = GetTextAlign();
    // In this mode the text starts at the current position, and the x and y passed in are ignored.
    if (align & TA_UPDATECP) {
        const POINT cp = GetCurrentPosition();
        x = cp.x;
        y = cp.y;
    }

    // The rectangle is filled before the text transform is set, so it stays upright under rotated
    // text.
    if (rect != nullptr && (options & ETO_OPAQUE)) {
        const QRect r = PixelsIn(*rect, DeviceBounds());
        if (!r.isEmpty())
            painter->fillRect(r, Color(GetBkColor()));
    }

    // Offsets from the reference point to the start of the baseline, in the text's
    // own (unrotated) frame.
    double dx = 0, dy = 0;
    switch (align & TA_HORIZONTAL_MASK) {
    case TA_RIGHT: dx = -advance; break;
    case TA_CENTER: dx = -advance / 2.0; break;
    default: break;
    }
    // y grows downward: with top alignment the baseline lies one ascent below the reference point,
    // and with bottom alignment one descent above it.
    switch (align & TA_VERTICAL_MASK) {
    case TA_BASELINE: break;
    case TA_BOTTOM: dy = -info.descent; break;
    default: dy = info.ascent; break;  // TA_TOP
    }

    // The clip, transform, font and pen set from here on are temporary, and restore takes them
    // back together.
    painter->save();
    // The clip is narrowed before the transform is applied, since the rectangle is in device
    // coordinates and must not turn with the text.
    if (rect != nullptr && (options & ETO_CLIPPED))
        painter->setClipRect(PixelsIn(*rect, DeviceBounds()), Qt::IntersectClip);
    // The text is laid out around the origin, turned, and then moved to (x, y), so it rotates
    // about its reference point. The escapement counts counterclockwise and Qt's angles run
    // clockwise on the device, hence the minus: 900 becomes -90 degrees.
    QTransform t;
    t.translate(x, y);
    if (info.escapement != 0)
        t.rotate(-info.escapement / 10.0);
    painter->setTransform(t, true);
    if (GetBkMode() == OPAQUE)
        painter->fillRect(QRectF(dx, dy - info.ascent, advance, info.ascent + info.descent), Color(GetBkColor()));
    painter->setFont(info.font);
    painter->setPen(Color(GetTextColor()));
    painter->drawText(QPointF(dx, dy), s);
    painter->restore();
    painterHoldsShape = false;

    // The position moves along the baseline by the width of the text. From (100, 100) with an
    // escapement of 900 and an advance of 40 it becomes (100, 60). Right-aligned text moves it
    // backwards, and centred text leaves it where it was.
    if (align & TA_UPDATECP) {
        const double a = info.escapement / 10.0 * std::numbers::pi / 180.0;
        const double move = (align & TA_HORIZONTAL_MASK) == TA_RIGHT ? -advance : advance;
        if ((align & TA_HORIZONTAL_MASK) != TA_CENTER)
            SetCurrentPosition(POINT{static_cast<std::int32_t>(std::lround(x + move * std::cos(a))),
                                     static_cast<std::int32_t>(std::lround(y - move * std::sin(a)))});
    }
    return TRUE;
}

BOOL CQtDC::TextOut(int x, int y, std::string_view text)
{
    return DrawText(x, y, 0, nullptr, text);
}

BOOL CQtDC::ExtTextOut(int x, int y, UINT options, const RECT* rect, std::string_view text)
{
    return DrawText(x, y, options, rect, text);
}

SIZE CQtDC::GetTextExtent(std::string_view text)
{
    // Measuring works without an active painter. The size is that of the unrotated text, rounded
    // up so that the text fits within it.
    const FontInfo& info = CurrentFontInfo();
    const double w = info.metrics->horizontalAdvance(AnsiToQString(text));
    return SIZE{static_cast<std::int32_t>(std::ceil(w)),
                static_cast<std::int32_t>(std::ceil(info.ascent + info.descent))};
}

// Brings the painter's clip in line with the context's. It has to run after each change of the
// clip rectangle and whenever a new painter arrives.
void CQtDC::ApplyClip()
{
    if (!IsPainting())
        return;
    const std::optional<RECT>& clip = GetClipRect();
    if (!clip) {
        painter->setClipping(false);
        return;
    }
    // This replaces the painter's former clip instead of narrowing it; the context's rectangle is
    // already the complete one.
    painter->setClipRect(PixelsIn(*clip, DeviceBounds()));
}

int CQtDC::IntersectClipRect(int left, int top, int right, int bottom)
{
    // The base class works out the new rectangle and the result, and the painter then follows it.
    const int kind = CDC::IntersectClipRect(left, top, right, bottom);
    ApplyClip();
    return kind;
}

int CQtDC::SelectClipRect(const RECT* rect)
{
    const int kind = CDC::SelectClipRect(rect);
    ApplyClip();
    return kind;
}
