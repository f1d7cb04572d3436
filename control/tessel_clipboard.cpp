// The clipboard of the control: its data object's formats and their rendering, Copy and
// Paste.
#include "control/tessel_ctrl.h"

#include "thematic/user_data_text.h"

void CTesselCtrl::SetInitialDataFormats(COleDataSource& source)
{
    COleControl::SetInitialDataFormats(source);
    // CF_TEXT is registered in both directions: DelaySetData lets the container put text in, which
    // arrives in OnSetData, while DelayRenderData offers text that OnRenderGlobalData produces on
    // request.
    source.DelaySetData(CF_TEXT);
    source.DelayRenderData(CF_TEXT);
    // Both handle formats are offered as TYMED_GDI, the medium OnRenderData tests for before it
    // renders either.
    FORMATETC gdi;
    gdi.tymed = TYMED_GDI;
    source.DelayRenderData(CF_BITMAP, &gdi);
    source.DelayRenderData(CF_PALETTE, &gdi);
}

bool CTesselCtrl::OnRenderGlobalData(const FORMATETC& format, std::string& bytes)
{
    if (format.cfFormat != CF_TEXT)
        return COleControl::OnRenderGlobalData(format, bytes);
    bytes = WriteUserDataText(thematic.UserData());
    // Clipboard text ends with a NUL (the zero-filled rest of its memory block).
    bytes.push_back('\0');
    return true;
}

// A bitmap that cannot be made falls through to the base class, whereas a palette that cannot be
// made returns false at once.
bool CTesselCtrl::OnRenderData(const FORMATETC& format, STGMEDIUM& medium)
{
    if (format.cfFormat == CF_BITMAP && (format.tymed & TYMED_GDI)) {
        if (RenderBitmap(format, medium))
            return true;
    } else if (format.cfFormat == CF_PALETTE && (format.tymed & TYMED_GDI)) {
        medium.tymed = TYMED_GDI;
        // The receiver gets a new palette, not the one the control draws with; its handle travels
        // in hBitmap.
        medium.hBitmap = CreatePalette(DisplayLogPalette());
        medium.hasReleaseObject = false;
        return medium.hBitmap != nullptr;
    }
    return COleControl::OnRenderData(format, medium);
}

bool CTesselCtrl::RenderBitmap(const FORMATETC& format, STGMEDIUM& medium)
{
    // A rendering for a target device is not offered.
    if (format.ptd)
        return false;
    IControlSite* site = GetClientSite();
    std::unique_ptr<CDC> display = site ? site->CreateDisplayDC() : nullptr;
    if (display == nullptr || (display->GetDeviceCaps(RASTERCAPS) & RC_BITBLT) == 0)
        return false;
    std::unique_ptr<CDC> memory = display->CreateCompatibleDC();
    int width = 0;
    int height = 0;
    GetControlSize(&width, &height);
    HBITMAP bitmap = display->CreateCompatibleBitmap(width, height);
    if (memory == nullptr || bitmap == nullptr)
        return false;
    // Selecting can fail, so the current bitmap is checked before drawing. The previous bitmap
    // goes back in afterwards, because GDI does not allow a bitmap to be selected into two
    // contexts and the receiver may want to select this one.
    HBITMAP previous = memory->SelectObject(bitmap);
    if (memory->GetCurrentBitmap() != bitmap)
        return false;
    memory->SetMapMode(MM_TEXT);
    const RECT r{0, 0, width, height};
    // No target is passed, so this drawing is not split into bands.
    DrawMap(memory.get(), r, r);
    if (previous)
        memory->SelectObject(previous);
    medium.tymed = TYMED_GDI;
    medium.hBitmap = std::move(bitmap);
    return true;
}

void CTesselCtrl::Copy()
{
    IClipboard* clipboard = Clipboard();
    if (clipboard)
        clipboard->SetDataObject(GetDataObject());
}

bool CTesselCtrl::Paste()
{
    IClipboard* clipboard = Clipboard();
    if (clipboard == nullptr || !clipboard->IsFormatAvailable(CF_TEXT))
        return false;
    std::string text;
    // A clipboard that cannot be opened gives nothing to read: the data stay as they were.
    if (!clipboard->GetText(text))
        return false;
    // The text is parsed into a separate table, so the control's data are replaced in one step.
    CUserDataTable table;
    ReadUserDataText(text, table);
    PasteUserData(std::move(table));
    return true;
}

void CTesselCtrl::PasteUserData(CUserDataTable rows)
{
    thematic.SetUserData(std::move(rows));
    thematic.RecomputeBins();
    pendingChange = ceThematicData;
}
