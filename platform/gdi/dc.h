// CDC: the device context the drawing is written against, with exactly the GDI
// operations the system uses. The base class keeps the state that every context shares
// (selected objects, background mode and colour, text colour and alignment, current
// position, clip rectangle, palette, saved states); a context draws with that state.
// Contexts: CMetaFileDC (records the calls) here, and in platform/qt the contexts over
// bitmaps (CQtBitmapDC, CQtMemoryDC), SVG and PDF files and a host's QPainter.
//
// Coordinates are device units, MM_TEXT: pixels, y down. Rectangles passed to drawing
// operations follow GDI: the right and bottom edges are excluded.
#pragma once

#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/gdi/gdi_objects.h"

// The end point of AngleArc's arc: the circle around (x, y) at startAngle + sweepAngle
// degrees, counterclockwise as seen on the device (y down), rounded to the nearest pixel.
POINT AngleArcEnd(int x, int y, DWORD radius, float startAngle, float sweepAngle);
// The point at angle degrees on that circle.
POINT AngleArcPoint(int x, int y, DWORD radius, double angleDegrees);

class CDC {
public:
    CDC();
    virtual ~CDC();
    CDC(const CDC&) = delete;
    CDC& operator=(const CDC&) = delete;

    // --- objects -------------------------------------------------------------------
    // Each Select returns the object that was selected before (hold it to select it
    // back). Selecting null changes nothing and returns null.
    virtual HGDIOBJ SelectStockObject(int index);
    virtual HPEN SelectObject(const HPEN& pen);
    virtual HBRUSH SelectObject(const HBRUSH& brush);
    virtual HFONT SelectObject(const HFONT& font);
    // Memory contexts draw into the selected bitmap; other contexts refuse (null).
    virtual HBITMAP SelectObject(const HBITMAP& bitmap);
    HGDIOBJ SelectGdiObject(const HGDIOBJ& object);  // dispatches on the object's type

    const HPEN& GetCurrentPen() const { return state.pen; }
    const HBRUSH& GetCurrentBrush() const { return state.brush; }
    const HFONT& GetCurrentFont() const { return state.font; }
    const HBITMAP& GetCurrentBitmap() const { return state.bitmap; }
    const HPALETTE& GetCurrentPalette() const { return state.palette; }

    // A memory context compatible with this one: it draws into the bitmap selected into
    // it (CreateCompatibleBitmap) and can be the source of BitBlt. Null when the device
    // has none.
    virtual std::unique_ptr<CDC> CreateCompatibleDC() = 0;
    // A bitmap for this device (null when the size is refused).
    HBITMAP CreateCompatibleBitmap(int width, int height) { return CreateBitmap(width, height); }

    // --- palette -------------------------------------------------------------------
    virtual HPALETTE SelectPalette(const HPALETTE& palette, BOOL forceBackground);
    // The number of entries mapped into the system palette: 0 on true-colour devices.
    virtual UINT RealizePalette();

    // --- modes and colours ---------------------------------------------------------
    virtual int SetBkMode(int mode);  // OPAQUE or TRANSPARENT; returns the old mode, 0 for others
    int GetBkMode() const { return state.bkMode; }
    virtual COLORREF SetBkColor(COLORREF color);
    COLORREF GetBkColor() const { return state.bkColor; }
    virtual COLORREF SetTextColor(COLORREF color);
    COLORREF GetTextColor() const { return state.textColor; }
    virtual UINT SetTextAlign(UINT flags);
    UINT GetTextAlign() const { return state.textAlign; }
    virtual int SetPolyFillMode(int mode);  // ALTERNATE or WINDING
    int GetPolyFillMode() const { return state.polyFillMode; }
    virtual int SetMapMode(int mode);  // only MM_TEXT is supported; returns MM_TEXT
    // A colour as this device shows it (0x00BBGGRR), through the selected palette.
    COLORREF ResolveColor(COLORREF color) const { return ::ResolveColor(color, state.palette.get()); }

    // --- drawing -------------------------------------------------------------------
    // Lines: MoveTo sets the current position (returns the old one); LineTo draws from
    // it with the pen, the end point excluded, and moves it.
    virtual POINT MoveTo(int x, int y);
    POINT GetCurrentPosition() const { return state.position; }
    virtual BOOL LineTo(int x, int y) = 0;
    virtual BOOL Polyline(const POINT* points, int count) = 0;
    // counts[i] points for each of parts consecutive runs.
    virtual BOOL PolyPolyline(const POINT* points, const int* counts, int parts) = 0;
    // Areas are filled with the brush (in the fill mode) and outlined with the pen.
    virtual BOOL Polygon(const POINT* points, int count) = 0;
    virtual BOOL PolyPolygon(const POINT* points, const int* counts, int parts) = 0;
    virtual BOOL Ellipse(int left, int top, int right, int bottom) = 0;
    virtual BOOL Rectangle(int left, int top, int right, int bottom) = 0;
    // The corners are quarters of an ellipse cornerWidth wide and cornerHeight high.
    virtual BOOL RoundRect(int left, int top, int right, int bottom, int cornerWidth, int cornerHeight) = 0;
    // The part of the ellipse in the box from where the radial through (xStart, yStart)
    // meets it, counterclockwise (as seen on the device) to the radial through (xEnd,
    // yEnd); the whole ellipse when the two radials coincide.
    virtual BOOL Arc(int left, int top, int right, int bottom, int xStart, int yStart, int xEnd, int yEnd) = 0;
    // A line from the current position to the start of the arc, then the arc of the
    // circle around (x, y) from startAngle sweeping sweepAngle degrees (counterclockwise
    // when positive); the current position moves to the end of the arc.
    virtual BOOL AngleArc(int x, int y, DWORD radius, float startAngle, float sweepAngle) = 0;
    // Fills rect (right and bottom excluded) with brush; no outline, no current brush.
    virtual void FillRect(const RECT& rect, const HBRUSH& brush) = 0;
    void FillSolidRect(const RECT& rect, COLORREF color) { FillRect(rect, CreateSolidBrush(color)); }
    // Copies width x height pixels from source (a memory context with a bitmap, or one
    // that can render itself) at (xSrc, ySrc) to (x, y). Raster operations: SRCCOPY,
    // SRCINVERT, SRCAND, SRCPAINT, BLACKNESS, WHITENESS. FALSE when the copy is refused.
    virtual BOOL BitBlt(int x, int y, int width, int height, CDC* source, int xSrc, int ySrc, DWORD rop) = 0;
    // The dotted focus rectangle, drawn by inverting every other pixel of its border, so
    // that drawing it twice restores the pixels.
    virtual void DrawFocusRect(const RECT& rect) = 0;

    // --- text ----------------------------------------------------------------------
    // Text is ANSI (Windows-1252), drawn with the font, text colour and alignment; in
    // OPAQUE mode the text cell is filled with the background colour first.
    virtual BOOL TextOut(int x, int y, std::string_view text) = 0;
    // As TextOut; ETO_OPAQUE fills rect with the background colour first, ETO_CLIPPED
    // clips the text to rect.
    virtual BOOL ExtTextOut(int x, int y, UINT options, const RECT* rect, std::string_view text) = 0;
    // Width and height of the text in the selected font (no rotation applied).
    virtual SIZE GetTextExtent(std::string_view text) = 0;

    // --- device --------------------------------------------------------------------
    virtual int GetDeviceCaps(int index) const = 0;

    // --- clipping ------------------------------------------------------------------
    // The clip rectangle becomes its intersection with rect; returns the region kind.
    virtual int IntersectClipRect(int left, int top, int right, int bottom);
    // Sets the clip rectangle (null removes clipping); returns the region kind.
    virtual int SelectClipRect(const RECT* rect);
    // The clip rectangle, or the device bounds without one; returns the region kind.
    int GetClipBox(RECT* rect) const;
    const std::optional<RECT>& GetClipRect() const { return state.clip; }

    // --- saved states --------------------------------------------------------------
    // Pushes the state; returns its level (1 for the first), 0 on failure.
    virtual int SaveDC();
    // A positive level restores that state (dropping the later ones); -1 the last one.
    virtual BOOL RestoreDC(int savedLevel);

protected:
    // The area the device covers (for GetClipBox); (0, 0, HORZRES, VERTRES) by default.
    virtual RECT DeviceBounds() const;

    struct State {
        HPEN pen;
        HBRUSH brush;
        HFONT font;
        HBITMAP bitmap;
        HPALETTE palette;
        int bkMode = OPAQUE;
        COLORREF bkColor = RGB(255, 255, 255);
        COLORREF textColor = RGB(0, 0, 0);
        UINT textAlign = TA_LEFT | TA_TOP;
        int polyFillMode = ALTERNATE;
        POINT position;
        std::optional<RECT> clip;  // device units; none = the whole device
    };
    const State& CurrentState() const { return state; }
    // For memory contexts: the bitmap they draw into (SelectObject of a bitmap).
    void SetCurrentBitmap(const HBITMAP& bitmap);
    // For operations that move the current position (LineTo, AngleArc).
    void SetCurrentPosition(POINT p);
    // Called after the state changed wholesale (RestoreDC), for contexts that mirror it.
    virtual void OnStateRestored() {}

private:
    State state;  // a new context: BLACK_PEN, WHITE_BRUSH, SYSTEM_FONT, DEFAULT_PALETTE
    std::vector<State> saved;
};
