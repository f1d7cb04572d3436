// CMetaFileDC: a device context that records every call with its arguments instead of
// drawing. It reports TECHNOLOGY = DT_METAFILE, keeps the records for inspection, and
// replays them onto another context (Play). A memory context made from it
// (CreateCompatibleDC) is a recording context too; a BitBlt from one keeps the source's
// records, so that replay draws the same picture into a memory context of the target
// and copies it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/gdi/dc.h"

enum class GdiOp {
    SelectStockObject,
    SelectPen,
    SelectBrush,
    SelectFont,
    SelectBitmap,
    SelectPalette,
    RealizePalette,
    SetBkMode,
    SetBkColor,
    SetTextColor,
    SetTextAlign,
    SetPolyFillMode,
    SetMapMode,
    MoveTo,
    LineTo,
    Polyline,
    PolyPolyline,
    Polygon,
    PolyPolygon,
    Ellipse,
    Rectangle,
    RoundRect,
    Arc,
    AngleArc,
    FillRect,
    BitBlt,
    DrawFocusRect,
    TextOut,
    ExtTextOut,
    IntersectClipRect,
    SelectClipRect,
    SaveDC,
    RestoreDC,
};

const char* GdiOpName(GdiOp op);

struct GdiRecord;
using GdiRecordList = std::vector<GdiRecord>;

// One call. The fields used by each operation:
//   SelectStockObject: args {index}, object (the stock object)
//   Select*: object (the pen, brush, font, bitmap or palette); SelectPalette args {forceBackground}
//   SetBkMode, SetBkColor, SetTextColor, SetTextAlign, SetPolyFillMode, SetMapMode,
//   RestoreDC: args {value}
//   MoveTo, LineTo: args {x, y}
//   Polyline, Polygon: points; PolyPolyline, PolyPolygon: points and counts
//   Ellipse, Rectangle, DrawFocusRect, IntersectClipRect: args {left, top, right, bottom}
//   SelectClipRect: args {left, top, right, bottom}, or none to remove clipping
//   RoundRect: args {left, top, right, bottom, cornerWidth, cornerHeight}
//   Arc: args {left, top, right, bottom, xStart, yStart, xEnd, yEnd}
//   AngleArc: args {x, y, radius}, reals {startAngle, sweepAngle}
//   FillRect: args {left, top, right, bottom}, object (the brush)
//   BitBlt: args {x, y, width, height, xSrc, ySrc, rop}; the source as sourceRecords
//           (a recording memory context; sourceSize its bitmap size) or as a pixel copy
//           in object (a CBitmap)
//   TextOut: args {x, y}, text; ExtTextOut: args {x, y, options[, left, top, right, bottom]}, text
struct GdiRecord {
    GdiOp op;
    std::vector<int> args;
    std::vector<POINT> points;
    std::vector<int> counts;
    std::vector<double> reals;
    std::string text;
    HGDIOBJ object;
    std::shared_ptr<const GdiRecordList> sourceRecords;
    SIZE sourceSize;

    const CPen* Pen() const;  // the object as a pen, or null
    const CBrush* Brush() const;
    const CFont* Font() const;
    const CPalette* Palette() const;
    const CBitmap* Bitmap() const;
};

class CMetaFileDC : public CDC {
public:
    // size: the device bounds reported (HORZRES, VERTRES, GetClipBox); logPixels: the
    // resolution reported as LOGPIXELSX/LOGPIXELSY. reference, when given, measures text
    // (GetTextExtent) with the recorded font; it must outlive this context.
    explicit CMetaFileDC(SIZE size = SIZE{1024, 768}, int logPixels = 96, CDC* reference = nullptr);
    ~CMetaFileDC() override;

    const GdiRecordList& Records() const { return records; }
    // Records of one operation, in order.
    std::vector<const GdiRecord*> RecordsOf(GdiOp op) const;
    std::size_t Count(GdiOp op) const;
    void Clear() { records.clear(); }
    // Replays every record onto target, in order.
    void Play(CDC& target) const;
    static void Play(const GdiRecordList& records, CDC& target);

    HGDIOBJ SelectStockObject(int index) override;
    HPEN SelectObject(const HPEN& pen) override;
    HBRUSH SelectObject(const HBRUSH& brush) override;
    HFONT SelectObject(const HFONT& font) override;
    HBITMAP SelectObject(const HBITMAP& bitmap) override;
    using CDC::SelectObject;
    std::unique_ptr<CDC> CreateCompatibleDC() override;

    HPALETTE SelectPalette(const HPALETTE& palette, BOOL forceBackground) override;
    UINT RealizePalette() override;
    int SetBkMode(int mode) override;
    COLORREF SetBkColor(COLORREF color) override;
    COLORREF SetTextColor(COLORREF color) override;
    UINT SetTextAlign(UINT flags) override;
    int SetPolyFillMode(int mode) override;
    int SetMapMode(int mode) override;

    POINT MoveTo(int x, int y) override;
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
    // Through the reference context when there is one; otherwise an estimate from the
    // font height (each character half the height wide).
    SIZE GetTextExtent(std::string_view text) override;

    // TECHNOLOGY: DT_METAFILE; LOGPIXELSX/Y: logPixels; HORZRES/VERTRES: size;
    // BITSPIXEL 32, PLANES 1, RASTERCAPS RC_BITBLT | RC_STRETCHBLT | RC_DIBTODEV;
    // HORZSIZE/VERTSIZE in millimetres; 0 otherwise.
    int GetDeviceCaps(int index) const override;

    int IntersectClipRect(int left, int top, int right, int bottom) override;
    int SelectClipRect(const RECT* rect) override;
    int SaveDC() override;
    BOOL RestoreDC(int savedLevel) override;

protected:
    RECT DeviceBounds() const override;

private:
    GdiRecord& Add(GdiOp op, std::vector<int> args = {});

    SIZE size;
    int logPixels;
    CDC* reference;  // not owned; may be null
    GdiRecordList records;
};
