/*
 * Keeps the drawing state of a device context: the selected objects, colours, modes, current
 * position and clip. All of it sits in one state value, so SaveDC can push a plain copy and
 * RestoreDC can put it back. The selecting and setting methods mostly return the previous value,
 * which lets a caller restore it by hand. Two free functions compute points on an arc.
 */
#include "platform/gdi/dc.h"

#include <cmath>
#include <numbers>
#include <utility>

// Angles run counterclockwise from the positive x axis; the sine is subtracted because y grows
// downwards. Centre (100, 100), radius 50 and 90 degrees give (100, 50).
POINT AngleArcPoint(int x, int y, DWORD radius, double angleDegrees)
{
    const double a = angleDegrees * std::numbers::pi / 180.0;
    const double r = static_cast<double>(radius);
    return POINT{static_cast<std::int32_t>(std::lround(x + r * std::cos(a))),
                 static_cast<std::int32_t>(std::lround(y - r * std::sin(a)))};
}

POINT AngleArcEnd(int x, int y, DWORD radius, float startAngle, float sweepAngle)
{
    // Both angles are widened before the addition, so the sum is not rounded to float.
    return AngleArcPoint(x, y, radius, static_cast<double>(startAngle) + static_cast<double>(sweepAngle));
}

CDC::CDC()
{
    // Starting from stock objects gives the first selection of each kind a previous object to
    // return.
    state.pen = GetStockPen(BLACK_PEN);
    state.brush = GetStockBrush(WHITE_BRUSH);
    state.font = GetStockFont(SYSTEM_FONT);
    state.palette = GetStockPalette();
}

CDC::~CDC() = default;

HGDIOBJ CDC::SelectStockObject(int index)
{
    if (index == DEFAULT_PALETTE)
        return SelectPalette(GetStockPalette(), FALSE);
    return SelectGdiObject(GetStockObject(index));
}

HPEN CDC::SelectObject(const HPEN& pen)
{
    if (!pen)
        return nullptr;
    // This test also covers a caller passing a reference to state.pen itself, which the move below
    // would otherwise empty before it is assigned.
    if (pen == state.pen)
        return pen;
    // Moved out rather than copied: selections are made for every feature drawn.
    HPEN old = std::move(state.pen);
    state.pen = pen;
    return old;
}

HBRUSH CDC::SelectObject(const HBRUSH& brush)
{
    if (!brush)
        return nullptr;
    if (brush == state.brush)
        return brush;
    // Moved out rather than copied: selections are made for every feature drawn.
    HBRUSH old = std::move(state.brush);
    state.brush = brush;
    return old;
}

HFONT CDC::SelectObject(const HFONT& font)
{
    if (!font)
        return nullptr;
    if (font == state.font)
        return font;
    // Moved out rather than copied: selections are made for every feature drawn.
    HFONT old = std::move(state.font);
    state.font = font;
    return old;
}

// This overload selects nothing and returns null; the current bitmap is set through
// SetCurrentBitmap.
HBITMAP CDC::SelectObject(const HBITMAP&)
{
    return nullptr;
}

// Type() decides the cast, so it must agree with the object's real class; the casts themselves
// check nothing.
HGDIOBJ CDC::SelectGdiObject(const HGDIOBJ& object)
{
    if (!object)
        return nullptr;
    switch (object->Type()) {
    case GdiObjectType::Pen: return SelectObject(std::static_pointer_cast<const CPen>(object));
    case GdiObjectType::Brush: return SelectObject(std::static_pointer_cast<const CBrush>(object));
    case GdiObjectType::Font: return SelectObject(std::static_pointer_cast<const CFont>(object));
    case GdiObjectType::Palette: return SelectPalette(std::static_pointer_cast<const CPalette>(object), FALSE);
    case GdiObjectType::Bitmap:
        // Bitmaps are the one mutable kind: the context draws into them.
        return SelectObject(std::const_pointer_cast<CBitmap>(std::static_pointer_cast<const CBitmap>(object)));
    }
    return nullptr;
}

void CDC::SetCurrentBitmap(const HBITMAP& bitmap)
{
    state.bitmap = bitmap;
}

HPALETTE CDC::SelectPalette(const HPALETTE& palette, BOOL)
{
    if (!palette)
        return nullptr;
    // Copied, not moved, so passing the current palette by reference works without an equality
    // test.
    HPALETTE old = state.palette;
    state.palette = palette;
    return old;
}

UINT CDC::RealizePalette()
{
    return 0;
}

int CDC::SetBkMode(int mode)
{
    // An unknown mode is refused with 0 and leaves the state as it was.
    if (mode != OPAQUE && mode != TRANSPARENT)
        return 0;
    const int old = state.bkMode;
    state.bkMode = mode;
    return old;
}

COLORREF CDC::SetBkColor(COLORREF color)
{
    const COLORREF old = state.bkColor;
    state.bkColor = color;
    return old;
}

COLORREF CDC::SetTextColor(COLORREF color)
{
    const COLORREF old = state.textColor;
    state.textColor = color;
    return old;
}

UINT CDC::SetTextAlign(UINT flags)
{
    const UINT old = state.textAlign;
    state.textAlign = flags;
    return old;
}

int CDC::SetPolyFillMode(int mode)
{
    if (mode != ALTERNATE && mode != WINDING)
        return 0;
    const int old = state.polyFillMode;
    state.polyFillMode = mode;
    return old;
}

int CDC::SetMapMode(int)
{
    // The requested mode is ignored: coordinates stay in MM_TEXT, one unit to a pixel.
    return MM_TEXT;
}

POINT CDC::MoveTo(int x, int y)
{
    const POINT old = state.position;
    state.position = POINT{x, y};
    return old;
}

void CDC::SetCurrentPosition(POINT p)
{
    state.position = p;
}

RECT CDC::DeviceBounds() const
{
    return RECT{0, 0, GetDeviceCaps(HORZRES), GetDeviceCaps(VERTRES)};
}

// Can only narrow the clip: with 0 to 100 on both axes, a rectangle from 50 to 200 leaves 50 to
// 100. An empty result is stored too and differs from having no clip, which stands for the whole
// device.
int CDC::IntersectClipRect(int left, int top, int right, int bottom)
{
    const RECT current = state.clip ? *state.clip : DeviceBounds();
    RECT r{};
    IntersectRect(&r, current, NormalizedRect(RECT{left, top, right, bottom}));
    state.clip = r;
    return IsRectEmpty(r) ? NULLREGION : SIMPLEREGION;
}

int CDC::SelectClipRect(const RECT* rect)
{
    if (rect == nullptr) {
        state.clip.reset();
        return SIMPLEREGION;
    }
    // Replaces the clip without intersecting it with the old one or with the device bounds.
    const RECT r = NormalizedRect(*rect);
    state.clip = r;
    return IsRectEmpty(r) ? NULLREGION : SIMPLEREGION;
}

int CDC::GetClipBox(RECT* rect) const
{
    const RECT r = state.clip ? *state.clip : DeviceBounds();
    if (rect)
        *rect = r;
    return IsRectEmpty(r) ? NULLREGION : SIMPLEREGION;
}

int CDC::SaveDC()
{
    saved.push_back(state);
    // The level is the depth of the stack after the push, so the first save returns 1.
    return static_cast<int>(saved.size());
}

// Restoring a level also discards those saved after it. With three saved, level 2 takes index 1
// and leaves one entry, while -1 takes index 2 and leaves two. Level 0, other negative values and
// levels above the depth are refused.
BOOL CDC::RestoreDC(int savedLevel)
{
    if (saved.empty())
        return FALSE;
    std::size_t index = 0;
    if (savedLevel == -1) {
        index = saved.size() - 1;
    } else if (savedLevel >= 1 && static_cast<std::size_t>(savedLevel) <= saved.size()) {
        index = static_cast<std::size_t>(savedLevel) - 1;
    } else {
        return FALSE;
    }
    // The entry is moved out before resize destroys it, and OnStateRestored runs last so that it
    // finds the restored state in place.
    state = std::move(saved[index]);
    saved.resize(index);
    OnStateRestored();
    return TRUE;
}
