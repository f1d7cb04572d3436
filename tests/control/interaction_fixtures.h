// A control in a headless site that has a window: the site draws through Qt raster
// contexts onto its window bitmap, the control is 200 x 100 pixels over two squares of
// synthetic data (A on the left, B on the right) that map one data unit to one pixel
// (device y = 100 - data y), and it has been painted once.
#pragma once

#include <memory>

#include "control_fixtures.h"
#include "platform/olectl/window_messages.h"

inline constexpr OLE_COLOR kInteractionBack = 0x00D0E0F0;

struct InteractiveControl : ControlInSite {
    InteractiveControl();
    void Send(UINT message, UINT flags, int x, int y) { control.WindowProc(message, flags, MakePointLParam(x, y)); }
    void Key(UINT key) { control.WindowProc(WM_KEYDOWN, key, 1); }
    // Paints the control into the site's window as the container would.
    void Paint() { site.Paint(control); }
    COLORREF WindowPixel(int x, int y) const { return site.WindowBitmap()->GetPixel(x, y); }
    // The reasons of the Change events fired so far.
    std::vector<short> ChangeReasons() const;
};
