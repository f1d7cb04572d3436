// Mouse, keyboard and context menu of the control: picking, the pan drag, the zoom
// bands, Escape, the context menu and its commands, CurDataX and CurDataY. Every request
// to the window system (cursor, confinement, focus, a context on the window, the popup
// menu) goes through the site.
#include "control/tessel_ctrl.h"

#include <cmath>
#include <cstdint>
#include <limits>

#include "model/data_source.h"
#include "model/geometry.h"
#include "platform/olectl/menu.h"
#include "resources/cursor_resources.h"
#include "resources/menu_resources.h"
#include "resources/string_table.h"

namespace {

// A band must be wider and higher than this (pixels) to zoom to it.
constexpr int kMinBandSize = 5;

// The corners may come in either order, as a band can be drawn upwards or to the left: (50, 40)
// and (10, 90) give left 10, top 40, right 50, bottom 90.
RECT RectBetween(POINT a, POINT b)
{
    return NormalizedRect(RECT{a.x, a.y, b.x, b.y});
}

// Touching edges count as meeting, so bounds without width or height can still be hit: a right
// edge at 10 meets a left edge at 10. Both rectangles must have left <= right and top <= bottom.
bool BoundsMeet(const RECT& bounds, const RECT& r)
{
    return bounds.right >= r.left && bounds.bottom >= r.top && bounds.left <= r.right && bounds.top <= r.bottom;
}

}  // namespace

// --- picking -----------------------------------------------------------------------

void CTesselCtrl::PickAt(POINT point)
{
    CWaitCursorScope wait(*this);
    pickedFeatures.clear();
    // A click picks with a square around the point, not a single pixel. The sums are made in 64
    // bits and clamped, so a point near the limits of int does not wrap round.
    RECT r{
        SaturateToInt32(std::int64_t{point.x} - kPickHalfSize), SaturateToInt32(std::int64_t{point.y} - kPickHalfSize),
        SaturateToInt32(std::int64_t{point.x} + kPickHalfSize), SaturateToInt32(std::int64_t{point.y} + kPickHalfSize)};
    surface.DeviceToDataRect(r);
    PickDataRect(r);
}

// Takes r in data units and collects hits in layer order, then feature order. Each pick keeps a
// pointer to its entry in the source, not a copy, so it must not outlive that entry.
void CTesselCtrl::PickDataRect(const RECT& r)
{
    pickedFeatures.clear();
    for (const CMapLayer& layer : currentSource->Layers()) {
        if (!layer.pickable)
            continue;
        for (const CFeatureEntry& entry : layer.features) {
            const CMapObject* object = entry.object.get();
            // The bounds test comes first, so that HitTest runs only for objects whose bounds meet
            // r.
            if (object == nullptr || !BoundsMeet(object->GetBounds(), r))
                continue;
            if (object->HitTest(r))
                pickedFeatures.push_back(CPickedFeature{layer.name, &entry});
        }
    }
}

// --- mouse -------------------------------------------------------------------------

void CTesselCtrl::OnLButtonDown(UINT flags, POINT point)
{
    IControlSite* site = GetClientSite();
    // The flags are compared whole, not bit by bit, so a further button held down makes the click
    // a plain pick. So does Ctrl with the left button while a pan is already running.
    if (flags == (MK_LBUTTON | MK_CONTROL) && !panning) {
        panning = true;
        anchorPoint = point;
        if (site)
            savedCursor = site->SetCursor(LoadSystemCursor(IDC_SIZEALL));
    } else if (flags == (MK_LBUTTON | MK_SHIFT)) {
        BeginBand(true, point);
    } else if (flags == (MK_LBUTTON | MK_CONTROL | MK_SHIFT)) {
        BeginBand(false, point);
    } else {
        PickAt(point);
    }
    COleControl::OnLButtonDown(flags, point);
}

// Starts a band that OnMouseMove stretches and that EndBand or Escape finishes. Both endings put
// savedCursor back, so it is taken here.
void CTesselCtrl::BeginBand(bool zoomIn, POINT point)
{
    (zoomIn ? zoomInBand : zoomOutBand) = true;
    bandOrigin = point;
    if (IControlSite* site = GetClientSite()) {
        savedCursor = site->SetCursor(LoadResourceCursor(zoomIn ? IDC_ZOOM_IN_CURSOR : IDC_ZOOM_OUT_CURSOR));
        // The cursor stays within the control's window while the band is drawn.
        int width = 0;
        int height = 0;
        GetControlSize(&width, &height);
        // ClipCursor takes screen coordinates, so the corners of the client area are converted
        // first.
        const POINT topLeft = site->ClientToScreen(POINT{0, 0});
        const POINT bottomRight = site->ClientToScreen(POINT{width, height});
        const RECT window{topLeft.x, topLeft.y, bottomRight.x, bottomRight.y};
        site->ClipCursor(&window);
    }
    // The band starts empty at the pressed point and is drawn once, so that the first mouse move
    // has a drawn rectangle to erase.
    bandRect = RECT{point.x, point.y, point.x, point.y};
    DrawBand();
}

// DrawFocusRect inverts pixels, so drawing the same rectangle twice removes it. Between the call
// that draws a band and the call that erases it, bandRect must not change.
void CTesselCtrl::DrawBand()
{
    IControlSite* site = GetClientSite();
    std::unique_ptr<CDC> dc = site ? site->GetDC() : nullptr;
    if (dc)
        dc->DrawFocusRect(bandRect);
}

void CTesselCtrl::OnMouseMove(UINT flags, POINT point)
{
    IControlSite* site = GetClientSite();
    // The view does not change during a pan: the cached bitmap is only copied to the window at the
    // drag offset, and EndPan moves the centre once, on release.
    if (panning) {
        if (site)
            site->SetFocus();
        const int dx = SaturateToInt32(std::int64_t{point.x} - anchorPoint.x);
        const int dy = SaturateToInt32(std::int64_t{point.y} - anchorPoint.y);
        std::unique_ptr<CDC> dc = site ? site->GetDC() : nullptr;
        if (dc) {
            // The strips the shifted picture leaves uncovered take the background colour.
            const HBRUSH back = CreateSolidBrush(TranslateColor(GetBackColor(), palette.get()));
            const int w = bitmapSize.cx;
            const int h = bitmapSize.cy;
            // With w at 400, a dx of 30 fills from 0 to 30 and a dx of -30 fills from 370 to 400;
            // the bitmap copied to (dx, dy) covers the rest.
            if (dx > 0)
                dc->FillRect(RECT{0, 0, dx, h}, back);
            if (dx < 0)
                dc->FillRect(RECT{SaturateToInt32(std::int64_t{w} + dx), 0, w, h}, back);
            if (dy > 0)
                dc->FillRect(RECT{0, 0, w, dy}, back);
            if (dy < 0)
                dc->FillRect(RECT{0, SaturateToInt32(std::int64_t{h} + dy), w, h}, back);
            std::unique_ptr<CDC> memory = offscreenBitmap ? dc->CreateCompatibleDC() : nullptr;
            if (memory) {
                HBITMAP previous = memory->SelectObject(offscreenBitmap);
                dc->BitBlt(dx, dy, w, h, memory.get(), 0, 0, SRCCOPY);
                // A bitmap can be selected into only one device context at a time, so the cached
                // one is taken out before this context goes.
                if (previous)
                    memory->SelectObject(previous);
            }
        }
    } else if (zoomInBand || zoomOutBand) {
        if (site)
            site->SetFocus();
        // Erases the band at its old place; the second call draws it at the new one.
        DrawBand();
        bandRect = RectBetween(bandOrigin, point);
        DrawBand();
    }
    COleControl::OnMouseMove(flags, point);
    // Stored before the notifications, because a container may read CurDataX and CurDataY back
    // while handling them.
    lastMousePoint = point;
    BoundPropertyChanged(dispidCurDataX);
    BoundPropertyChanged(dispidCurDataY);
}

void CTesselCtrl::OnLButtonUp(UINT flags, POINT point)
{
    if (panning)
        EndPan(point);
    else if (zoomInBand || zoomOutBand)
        EndBand(point);
    COleControl::OnLButtonUp(flags, point);
}

// The shift is made in device units: the centre is converted to pixels, moved and converted back.
// With the centre at (200, 150) and a drag from (50, 50) to (80, 40), moved becomes (170, 160).
void CTesselCtrl::EndPan(POINT point)
{
    panning = false;
    CPointD centre;
    surface.GetCenter(centre);
    POINT device;
    surface.DataToDevice(device, POINT{TruncToInt32(centre.x), TruncToInt32(centre.y)});
    // The view centre moves against the drag, so that the data point under the cursor
    // when the drag started is under it again.
    POINT moved{SaturateToInt32(std::int64_t{device.x} - (std::int64_t{point.x} - anchorPoint.x)),
                SaturateToInt32(std::int64_t{device.y} - (std::int64_t{point.y} - anchorPoint.y))};
    // Must come before the conversion, which overwrites moved with data units; anchorPoint holds
    // device units.
    anchorPoint = moved;
    surface.DeviceToData(moved);
    surface.SetCenter(panOffset, CPointD{static_cast<double>(moved.x), static_cast<double>(moved.y)});
    ViewChanged(ceCenter);
    if (IControlSite* site = GetClientSite())
        site->SetCursor(savedCursor);
}

void CTesselCtrl::EndBand(POINT point)
{
    const bool zoomIn = zoomInBand;
    zoomInBand = false;
    zoomOutBand = false;
    // Erases the band, so it must run while bandRect still holds the rectangle last drawn.
    DrawBand();
    if (IControlSite* site = GetClientSite()) {
        site->ClipCursor(nullptr);
        site->SetCursor(savedCursor);
    }
    bandRect = RectBetween(bandOrigin, point);
    // The middle of the band, rounded towards zero: left 100 and right 181 give 140. The 64-bit
    // sum cannot overflow.
    anchorPoint = POINT{SaturateToInt32((std::int64_t{bandRect.left} + bandRect.right) / 2),
                        SaturateToInt32((std::int64_t{bandRect.top} + bandRect.bottom) / 2)};
    POINT centre = anchorPoint;
    surface.DeviceToData(centre);
    surface.SetCenter(panOffset, CPointD{static_cast<double>(centre.x), static_cast<double>(centre.y)});
    const std::int64_t width = std::int64_t{bandRect.right} - bandRect.left;
    const std::int64_t height = std::int64_t{bandRect.bottom} - bandRect.top;
    // Zooming out ignores the size of the band. Zooming in needs more than 5 pixels both ways: 6
    // by 6 zooms to the band, while 5 by 80, or a click without a drag, zooms in by one step.
    if (!zoomIn)
        ZoomOut();
    else if (width > kMinBandSize && height > kMinBandSize)
        ZoomToBand();
    else
        ZoomIn();
    ViewChanged(ceCenterAndScale);
}

// Scales so that the longer side of the band, in pixels, decides, with height taken on a tie. For
// a band 100 wide and 200 high over an extent 500 high, a data height of 50 gives 500 / 50 = 10.
// The absolute value is taken because the span is negative where data and device axes run opposite
// ways.
void CTesselCtrl::ZoomToBand()
{
    POINT topLeft{bandRect.left, bandRect.top};
    POINT bottomRight{bandRect.right, bandRect.bottom};
    surface.DeviceToData(topLeft);
    surface.DeviceToData(bottomRight);
    const RECT& e = currentSource->extent;
    // Without data there is no extent to scale against: the scale stays.
    if (e.left > e.right || e.top > e.bottom)
        return;
    const double extentW = static_cast<double>(e.right) - e.left;
    const double extentH = static_cast<double>(e.bottom) - e.top;
    const std::int64_t deviceW = std::int64_t{bandRect.right} - bandRect.left;
    const std::int64_t deviceH = std::int64_t{bandRect.bottom} - bandRect.top;
    const double span = deviceW <= deviceH ? static_cast<double>(bottomRight.y) - topLeft.y
                                           : static_cast<double>(bottomRight.x) - topLeft.x;
    // A band narrower than one data unit gives no usable scale.
    if (span == 0.0)
        return;
    const double scale = std::fabs((deviceW <= deviceH ? extentH : extentW) / span);
    // An extent with no length along the chosen side gives a scale of zero, and the old scale
    // stays.
    if (!std::isfinite(scale) || scale == 0.0)
        return;
    StoreScaleFactor(scale);
    BoundPropertyChanged(dispidScaleFactor);
}

// --- keyboard ----------------------------------------------------------------------

void CTesselCtrl::OnKeyDown(UINT key, UINT repeatCount, UINT flags)
{
    if (key == VK_ESCAPE) {
        const bool dragging = panning || zoomInBand || zoomOutBand;
        // Clearing the flags is what cancels the drag: the later button release finds none set, so
        // OnLButtonUp leaves the view alone.
        if (panning) {
            panning = false;
        } else if (zoomInBand || zoomOutBand) {
            zoomInBand = false;
            zoomOutBand = false;
            DrawBand();
            if (IControlSite* site = GetClientSite())
                site->ClipCursor(nullptr);
        }
        if (dragging) {
            if (IControlSite* site = GetClientSite())
                site->SetCursor(savedCursor);
            // The repaint puts the unshifted cached picture back.
            InvalidateControl();
        }
    }
    COleControl::OnKeyDown(key, repeatCount, flags);
}

// --- context menu ------------------------------------------------------------------

void CTesselCtrl::OnContextMenu(POINT screenPoint)
{
    if (!enableContextMenu)
        return;
    IControlSite* site = GetClientSite();
    if (site == nullptr)
        return;
    if (screenPoint == kKeyboardMenuPoint) {
        // Opened from the keyboard: at the control's centre, which Recenter then uses.
        int width = 0;
        int height = 0;
        GetControlSize(&width, &height);
        screenPoint = site->ClientToScreen(POINT{width / 2, height / 2});
    }
    CMenu popup;
    for (const MenuTemplateItem& item : LoadMenuTemplate(IDR_MAP_CONTEXT_MENU)) {
        // A template item without text stands for a separator and has no command to enable.
        if (item.text == nullptr) {
            popup.AppendSeparator();
            continue;
        }
        popup.AppendCommand(item.text, item.id);
        popup.EnableMenuItem(item.id, IsCommandEnabled(item.id));
    }
    const UINT chosen = site->TrackPopupMenu(popup, TPM_LEFTALIGN | TPM_RIGHTBUTTON, screenPoint);
    // Recenter reads anchorPoint in client units, hence the conversion back. It is set even when
    // the menu is closed without a choice.
    anchorPoint = site->ScreenToClient(screenPoint);
    // The chosen command arrives after the menu has closed, and finds the point there.
    if (chosen != 0)
        OnCommand(chosen);
}

// Paste depends only on text being on the clipboard, with or without an open source; without a
// site it is disabled. The other listed commands need an open source.
bool CTesselCtrl::IsCommandEnabled(UINT id) const
{
    switch (id) {
    case ID_MAP_PASTE: {
        const IClipboard* clipboard = GetClientSite() ? GetClientSite()->GetClipboard() : nullptr;
        return clipboard != nullptr && clipboard->IsFormatAvailable(CF_TEXT);
    }
    case ID_MAP_COPY:
    case ID_MAP_RECENTER:
    case ID_MAP_ZOOM_IN:
    case ID_MAP_ZOOM_OUT:
    case ID_MAP_RESET: return currentSource->IsOpen();
    default: return false;
    }
}

bool CTesselCtrl::OnCommand(UINT id)
{
    switch (id) {
    case ID_MAP_RECENTER: Recenter(); return true;
    case ID_MAP_RESET: RestoreDefaultView(); return true;
    case ID_MAP_ZOOM_IN: ZoomIn(); return true;
    case ID_MAP_ZOOM_OUT: ZoomOut(); return true;
    case ID_MAP_COPY: Copy(); return true;
    case ID_MAP_PASTE: Paste(); return true;
    default: return COleControl::OnCommand(id);
    }
}

void CTesselCtrl::Recenter()
{
    // A copy is converted, so anchorPoint itself stays in device units.
    POINT centre = anchorPoint;
    surface.DeviceToData(centre);
    surface.SetCenter(panOffset, CPointD{static_cast<double>(centre.x), static_cast<double>(centre.y)});
    ViewChanged(ceCenter);
}

void CTesselCtrl::ZoomIn()
{
    const double scale = scaleFactor * zoomAmount;
    // A scale beyond the range of doubles is refused by the property; a mouse gesture
    // leaves the view as it is instead of raising.
    if (!std::isfinite(scale))
        return;
    SetScaleFactor(scale);
    // An amount of 1 leaves the scale as it was, so no scale change is noted as pending.
    if (zoomAmount != 1.0)
        pendingChange = ceScale;
}

void CTesselCtrl::ZoomOut()
{
    // The inverse step of ZoomIn: with an amount of 2, a scale of 3 becomes 1.5. An amount of zero
    // gives no finite result and is caught by the test below.
    const double scale = scaleFactor / zoomAmount;
    if (!std::isfinite(scale))
        return;
    SetScaleFactor(scale);
    if (zoomAmount != 1.0)
        pendingChange = ceScale;
}

// --- CurDataX, CurDataY ------------------------------------------------------------

double CTesselCtrl::GetCurDataX() const
{
    // Converted when read, not when the mouse moves, so after a pan or zoom the same mouse
    // position can give another value. The result is a whole number, as POINT holds integers.
    POINT p = lastMousePoint;
    surface.DeviceToData(p);
    return static_cast<double>(p.x);
}

double CTesselCtrl::GetCurDataY() const
{
    POINT p = lastMousePoint;
    surface.DeviceToData(p);
    return static_cast<double>(p.y);
}
