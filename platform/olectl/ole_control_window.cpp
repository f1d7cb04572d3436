// The window side of COleControl: message delivery to the handlers, the default
// processing that turns a right-button release into WM_CONTEXTMENU, and the creation
// and destruction of the control's window.
#include "platform/olectl/ole_control.h"

namespace {

UINT LowWord(WPARAM w)
{
    return static_cast<UINT>(w & 0xFFFFu);
}

}  // namespace

LRESULT COleControl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    const UINT flags = static_cast<UINT>(wParam);
    const POINT point = PointFromLParam(lParam);
    switch (message) {
    case WM_MOUSEMOVE: OnMouseMove(flags, point); return 0;
    case WM_LBUTTONDOWN: OnLButtonDown(flags, point); return 0;
    case WM_LBUTTONUP: OnLButtonUp(flags, point); return 0;
    case WM_LBUTTONDBLCLK: OnLButtonDblClk(flags, point); return 0;
    case WM_RBUTTONDOWN: OnRButtonDown(flags, point); return 0;
    case WM_RBUTTONUP:
        OnRButtonUp(flags, point);
        // The default processing of the release: the context menu, at the point on the screen.
        if (clientSite) {
            const POINT screen = clientSite->ClientToScreen(point);
            WindowProc(WM_CONTEXTMENU, 0, MakePointLParam(screen.x, screen.y));
        }
        return 0;
    case WM_RBUTTONDBLCLK: OnRButtonDblClk(flags, point); return 0;
    case WM_MBUTTONDOWN: OnMButtonDown(flags, point); return 0;
    case WM_MBUTTONUP: OnMButtonUp(flags, point); return 0;
    case WM_MBUTTONDBLCLK: OnMButtonDblClk(flags, point); return 0;
    case WM_KEYDOWN:
        OnKeyDown(static_cast<UINT>(wParam), static_cast<UINT>(lParam & 0xFFFF), static_cast<UINT>(lParam >> 16));
        return 0;
    case WM_KEYUP:
        OnKeyUp(static_cast<UINT>(wParam), static_cast<UINT>(lParam & 0xFFFF), static_cast<UINT>(lParam >> 16));
        return 0;
    case WM_CONTEXTMENU: OnContextMenu(point); return 0;
    case WM_COMMAND: return OnCommand(LowWord(wParam)) ? 0 : 1;
    default: return 0;
    }
}

void COleControl::OnKeyDown(UINT, UINT, UINT) {}

void COleControl::OnKeyUp(UINT, UINT, UINT) {}

void COleControl::OnContextMenu(POINT) {}

bool COleControl::OnCommand(UINT)
{
    return false;
}

bool COleControl::CreateControlWindow()
{
    if (hasWindow)
        return true;
    if (OnCreate() != 0)
        return false;
    hasWindow = true;
    return true;
}

void COleControl::DestroyControlWindow()
{
    if (!hasWindow)
        return;
    OnDestroy();
    hasWindow = false;
}

int COleControl::OnCreate()
{
    return clientSite ? 0 : -1;
}

void COleControl::OnDestroy() {}
