/*
 * Implements the control's side of the conversation with its container: a state change is stored
 * first, then reported through clientSite, and without a site the report is skipped. Saving,
 * loading and resetting all run through the virtual DoPropExchange, so a derived control describes
 * its properties once for every direction. Mouse handlers funnel into ButtonDown, ButtonUp and
 * ButtonDblClk, which share two button masks to decide on capture and on which events fire.
 */
#include "platform/olectl/ole_control.h"

#include "platform/olectl/control_data_source.h"

COleControl::COleControl() = default;

COleControl::~COleControl()
{
    ReleaseDataSource();
}

void COleControl::SetBackColor(OLE_COLOR color)
{
    // Set before the hook and the notification, so both see the new colour. Setting the same
    // colour again still repaints and notifies.
    backColor = color;
    SetModifiedFlag();
    OnBackColorChanged();
    BoundPropertyChanged(DISPID_BACKCOLOR);
}

void COleControl::OnBackColorChanged()
{
    InvalidateControl();
}

void COleControl::SetModifiedFlag(bool on)
{
    // The container hears only of real changes, not of repeated calls.
    if (on == modified)
        return;
    modified = on;
    if (clientSite)
        clientSite->OnModifiedChanged(on);
}

void COleControl::InvalidateControl(const RECT* rect, bool erase)
{
    if (clientSite)
        clientSite->InvalidateRect(rect, erase);
}

void COleControl::Refresh()
{
    InvalidateControl();
    if (clientSite)
        clientSite->UpdateWindow();
}

void COleControl::BoundPropertyChanged(DISPID dispid)
{
    if (clientSite)
        clientSite->OnPropertyChanged(dispid);
}

void COleControl::FireEvent(DISPID dispid, std::vector<VARIANT> args)
{
    if (clientSite)
        clientSite->FireEvent(dispid, args);
}

void COleControl::BeginWaitCursor()
{
    // The depth is counted even without a container; only the outermost pair reaches the site.
    if (waitCursorDepth++ == 0 && clientSite)
        clientSite->SetWaitCursor(true);
}

void COleControl::EndWaitCursor()
{
    if (waitCursorDepth == 0)
        return;
    if (--waitCursorDepth == 0 && clientSite)
        clientSite->SetWaitCursor(false);
}

void COleControl::ThrowError(SCODE sc, std::string_view description, DWORD helpContext) const
{
    // Failure HRESULTs are negative as a signed SCODE, so they skip this mapping and are thrown
    // unchanged.
    if (sc > 0 && sc <= 0xFFFF)
        sc = MAKE_HRESULT(1, FACILITY_CONTROL, static_cast<std::uint32_t>(sc));
    throw CDispatchException(sc, std::string(description), helpContext);
}

void COleControl::SetNotSupported() const
{
    ThrowError(CTL_E_SETNOTSUPPORTED, kSetNotSupportedText);
}

void COleControl::GetNotSupported() const
{
    ThrowError(CTL_E_GETNOTSUPPORTED, kGetNotSupportedText);
}

bool COleControl::AmbientUserMode() const
{
    return clientSite ? clientSite->GetAmbientUserMode() : true;
}

OLE_COLOR COleControl::AmbientBackColor() const
{
    return clientSite ? clientSite->GetAmbientBackColor() : SystemColor(COLOR_WINDOW);
}

COLORREF COleControl::TranslateColor(OLE_COLOR color, const CPalette* palette) const
{
    COLORREF out = RGB(0, 0, 0);
    if (FAILED(OleTranslateColor(color, palette, &out)))
        return RGB(0, 0, 0);
    return out;
}

void COleControl::SetInitialSize(int cx, int cy)
{
    SetControlSize(cx, cy);
}

bool COleControl::SetControlSize(int cx, int cy)
{
    if (cx < 0 || cy < 0)
        return false;
    // An unchanged size counts as success but causes no repaint.
    if (cx == width && cy == height)
        return true;
    width = cx;
    height = cy;
    InvalidateControl();
    return true;
}

void COleControl::GetControlSize(int* cx, int* cy) const
{
    if (cx)
        *cx = width;
    if (cy)
        *cy = height;
}

bool COleControl::OnGetColorSet(LOGPALETTE&) const
{
    return false;
}

void COleControl::OnDraw(CDC* dc, const RECT& bounds, const RECT&)
{
    if (dc == nullptr)
        return;
    dc->FillSolidRect(bounds, TranslateColor(backColor));
}

void COleControl::OnDrawMetafile(CDC* dc, const RECT& bounds)
{
    // The whole of bounds is passed as the invalid part, so the recorded picture is complete.
    OnDraw(dc, bounds, bounds);
}

void COleControl::DoPropExchange(CPropExchange* px)
{
    const OLE_COLOR before = backColor;
    PX_Color(px, "BackColor", backColor, AmbientBackColor());
    // The hook runs only when loading actually changed the colour.
    if (px->IsLoading() && backColor != before)
        OnBackColorChanged();
}

void COleControl::OnResetState()
{
    CPropExchange px = CPropExchange::ForReset();
    DoPropExchange(&px);
    // Repaints even if BackColor stayed the same, since a derived exchange may have reset other
    // properties.
    InvalidateControl();
}

void COleControl::SaveProperties(CPropertyBag& bag)
{
    CPropExchange px = CPropExchange::ForSave(bag);
    DoPropExchange(&px);
    // Cleared last: if the exchange throws, the control still counts as modified.
    SetModifiedFlag(false);
}

void COleControl::LoadProperties(const CPropertyBag& bag)
{
    CPropExchange px = CPropExchange::ForLoad(bag);
    DoPropExchange(&px);
    InvalidateControl();
}

std::string COleControl::SavePropertiesText()
{
    CPropertyBag bag;
    SaveProperties(bag);
    return bag.ToText();
}

void COleControl::LoadPropertiesText(std::string_view text)
{
    LoadProperties(CPropertyBag::FromText(text));
}

std::vector<std::uint8_t> COleControl::SavePropertiesStream()
{
    CPropertyBag bag;
    SaveProperties(bag);
    return bag.ToBlob();
}

bool COleControl::LoadPropertiesStream(const std::uint8_t* data, std::size_t size)
{
    CPropertyBag bag;
    // Decoding goes into a local bag, so malformed bytes are rejected before any property is
    // touched.
    if (!CPropertyBag::FromBlob(data, size, bag))
        return false;
    LoadProperties(bag);
    return true;
}

short COleControl::ShiftState(UINT flags) const
{
    short shift = 0;
    if (flags & MK_SHIFT)
        shift |= SHIFT_MASK;
    if (flags & MK_CONTROL)
        shift |= CTRL_MASK;
    // The mouse flags handled here carry no Alt bit, so the site is asked. Shift with Alt gives 1
    // | 4 = 5.
    if (clientSite && clientSite->IsAltKeyDown())
        shift |= ALT_MASK;
    return shift;
}

void COleControl::ButtonDown(short button, UINT flags, POINT point)
{
    // Tested before the mask is updated, so only the first button captures. Left then right gives
    // 1, then 3; releasing left leaves 2 and keeps the capture until right is released too.
    if (buttonState == 0 && clientSite)
        clientSite->SetCapture(true);
    buttonState = static_cast<short>(buttonState | button);
    FireEvent(DISPID_MOUSEDOWN,
              {VARIANT::I2(button), VARIANT::I2(ShiftState(flags)), VARIANT(point.x), VARIANT(point.y)});
}

void COleControl::ButtonUp(short button, UINT flags, POINT point)
{
    // A release whose press did not reach this control fires nothing.
    if ((buttonState & button) == 0)
        return;
    buttonState = static_cast<short>(buttonState & ~button);
    if (buttonState == 0 && clientSite)
        clientSite->SetCapture(false);
    FireEvent(DISPID_MOUSEUP,
              {VARIANT::I2(button), VARIANT::I2(ShiftState(flags)), VARIANT(point.x), VARIANT(point.y)});
    // The release that ends a double click fires MouseUp but no Click; the bit is cleared so that
    // the next ordinary press clicks again.
    if (dblClkState & button) {
        dblClkState = static_cast<short>(dblClkState & ~button);
        return;
    }
    // Capture can deliver a release from outside the control, which must not count as a click.
    if (PtInRect(GetClientRect(), point))
        FireEvent(DISPID_CLICK, {});
}

void COleControl::ButtonDblClk(short button, UINT flags, POINT point)
{
    ButtonDown(button, flags, point);
    // Marked after the MouseDown for the second press. The whole run is MouseDown, MouseUp, Click,
    // MouseDown, DblClick, MouseUp.
    dblClkState = static_cast<short>(dblClkState | button);
    FireEvent(DISPID_DBLCLICK, {});
}

void COleControl::OnMouseMove(UINT flags, POINT point)
{
    // The button argument comes from the tracked mask, not from flags, so a button pressed
    // elsewhere and dragged in is reported as up.
    FireEvent(DISPID_MOUSEMOVE,
              {VARIANT::I2(buttonState), VARIANT::I2(ShiftState(flags)), VARIANT(point.x), VARIANT(point.y)});
}
