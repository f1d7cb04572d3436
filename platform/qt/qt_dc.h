// CQtDC: the device context over a QPainter, drawing with GDI's semantics: device
// pixels with y down, no antialiasing unless asked, alternate or winding polygon fill,
// GDI's 8 x 8 hatch patterns aligned to the device origin, cosmetic pen dashes, an
// opaque background mode that paints hatch gaps, dash gaps and text cells in the
// background colour, text placed by GDI's alignment flags and escapement, and the right
// and bottom edges of rectangles and ellipses excluded.
//
// Subclasses supply the paint device: CQtMemoryDC and CQtBitmapDC (qt_memory_dc.h) draw
// into a CBitmap; CQtSvgDC and CQtPdfDC (qt_vector_dc.h) write vector files;
// CQtPainterDC (qt_painter_dc.h) draws with a painter the host already has.
//
// Pens: width 1 (or less) is a cosmetic pen with GDI's dash patterns and without the
// last pixel of a line; a wider pen has round ends and joins and is always solid, as
// GDI draws wide styled pens.
#pragma once

#include <QBrush>
#include <QFont>
#include <QPainterPath>
#include <QPen>
#include <QPoint>
#include <memory>
#include <vector>

#include "platform/gdi/dc.h"
#include "platform/qt/span_fill.h"

class QPainter;
class QPaintDevice;
class QImage;

class CQtDC : public CDC {
public:
    ~CQtDC() override;

    // Antialiased lines, fills and text (off by default; fonts of
    // ANTIALIASED_QUALITY or CLEARTYPE_QUALITY are smoothed either way).
    void SetAntialiasing(bool on);
    bool Antialiasing() const { return antialiasing; }

    HGDIOBJ SelectStockObject(int index) override;
    HPEN SelectObject(const HPEN& pen) override;
    HBRUSH SelectObject(const HBRUSH& brush) override;
    HFONT SelectObject(const HFONT& font) override;
    using CDC::SelectObject;
    std::unique_ptr<CDC> CreateCompatibleDC() override;

    HPALETTE SelectPalette(const HPALETTE& palette, BOOL forceBackground) override;
    int SetBkMode(int mode) override;
    COLORREF SetBkColor(COLORREF color) override;
    COLORREF SetTextColor(COLORREF color) override;

    BOOL LineTo(int x, int y) override;
    BOOL Polyline(const POINT* points, int count) override;
    BOOL PolyPolyline(const POINT* points, const int* counts, int parts) override;
    BOOL Polygon(const POINT* points, int count) override;
    BOOL PolyPolygon(const POINT* points, const int* counts, int parts) override;
    BOOL Ellipse(int left, int top, int right, int bottom) override;
    BOOL Rectangle(int left, int top, int right, int bottom) override;
    BOOL RoundRect(int left, int top, int right, int bottom, int cornerWidth, int cornerHeight) override;
    BOOL Arc(int left, int top, int right, int bottom, int xStart, int yStart, int xEnd, int yEnd) override;
    BOOL AngleArc(int x, int y, DWORD radius, float startAngle, float sweepAngle) override;
    void FillRect(const RECT& rect, const HBRUSH& brush) override;
    BOOL BitBlt(int x, int y, int width, int height, CDC* source, int xSrc, int ySrc, DWORD rop) override;
    void DrawFocusRect(const RECT& rect) override;
    BOOL TextOut(int x, int y, std::string_view text) override;
    BOOL ExtTextOut(int x, int y, UINT options, const RECT* rect, std::string_view text) override;
    SIZE GetTextExtent(std::string_view text) override;

    int IntersectClipRect(int left, int top, int right, int bottom) override;
    int SelectClipRect(const RECT* rect) override;

    // The bitmap this context draws into, or null for vector devices.
    virtual CBitmap* Pixels() { return nullptr; }

protected:
    CQtDC();

    // Starts painting on device (ending any painting before) and applies the state;
    // false when Qt refuses the device.
    bool BeginPaint(QPaintDevice* device);
    void EndPaint();
    // Draws with painter from now on, without owning it (it must outlive this context
    // or be detached with EndPaint); false when it is not active.
    bool AttachPainter(QPainter* painter);
    bool IsPainting() const;
    void OnStateRestored() override;

private:
    struct FontInfo;

    // Brings the painter's pen up to date with the context state, and its brush: the
    // current brush when filled, none when not.
    void PrepareShape(bool filled);
    // True when the pen's dash gaps must be painted in the background colour first.
    bool OpaqueGaps() const;
    // Draws a shape with the current pen and (when filled) brush, honouring OPAQUE gaps.
    template <class Draw>
    void DrawShape(bool filled, Draw&& draw);
    // On devices without texture brushes (SVG): draws a hatched fill of the path that
    // makePath builds as lines and returns true; false when brush needs nothing special.
    template <class MakePath>
    bool HatchByLines(const HBRUSH& brush, MakePath&& makePath);
    void DrawHatchLines(const QPainterPath& path, const CBrush& brush);
    QPen MakePen(const CPen& pen) const;
    QBrush MakeBrush(const CBrush& brush) const;
    QColor Color(COLORREF c) const;
    const FontInfo& CurrentFontInfo();
    void ApplyClip();
    // Points into pointBuffer; false when count or points are unusable.
    bool LoadPoints(const POINT* points, long count);
    // Fills the polygon with the current brush straight into the bitmap, with the
    // pixels the painter would give it; false (nothing drawn) when the brush, the
    // device or the polygon need the painter.
    bool FillSpans(const POINT* points, int count, bool winding);
    BOOL DrawText(int x, int y, UINT options, const RECT* rect, std::string_view text);
    // Raster operations straight on pixel memory (raster devices only).
    BOOL RasterBlt(CBitmap& target, int x, int y, int width, int height, const CBitmap* source, int xSrc, int ySrc,
                   DWORD rop);
    RECT ClipBox() const;
    BOOL ThinBox(const QRectF& path);
    // Ellipse and Rectangle: the shape in the box of the device rectangle.
    BOOL BoxShape(int left, int top, int right, int bottom, bool ellipse);
    // The path of a box for Rectangle, Ellipse and RoundRect with the current pen.
    QRectF ShapeBox(int left, int top, int right, int bottom) const;

    QPainter* painter = nullptr;             // the painter drawn with, owned or attached
    std::unique_ptr<QPainter> ownedPainter;  // set when BeginPaint made it
    bool antialiasing = false;

    // Caches: rebuilt when the selected object (by serial), palette or background
    // changes; the dirty flags say that one of them may have. The painter holds the
    // pen and brush of the last shape unless painterHoldsShape is false (text or
    // background drawing changed them).
    bool penDirty = true;
    bool brushDirty = true;
    bool painterHoldsShape = false;
    bool painterFillsShape = false;  // with painterHoldsShape: the painter's brush is shapeBrush, else none
    QPen shapePen;
    QPen gapPen;  // solid background-coloured pen under dashed pens in OPAQUE mode
    QBrush shapeBrush;
    // What shapePen and shapeBrush were made from: the object, the palette and the
    // background (hatch gaps and dash gaps depend on it). Serials start at 1, so the
    // zero key matches nothing real.
    struct ShapeKey {
        std::uint64_t object = 0;
        std::uint64_t palette = 0;
        int bkMode = 0;
        COLORREF bkColor = 0;
        friend bool operator==(const ShapeKey&, const ShapeKey&) = default;
    };
    ShapeKey CurrentKey(const CGdiObject* object) const;
    ShapeKey penKey;
    ShapeKey brushKey;

    std::unique_ptr<FontInfo> fontInfo;  // for the font with fontInfo->serial

    // The pixel value of the solid brush that FillSpans fills with, for fillKey.
    ShapeKey fillKey;
    std::uint32_t fillValue = 0;
    CSpanFiller spanFiller;

    std::vector<QPoint> pointBuffer;  // vertices of the current call; grows, never shrinks
    QPainterPath pathBuffer;          // parts of PolyPolygon
};
