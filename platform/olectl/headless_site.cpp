/*
 * Stands in for a control's container: requests from the control go into record vectors and
 * counters that a host reads back and ClearRecords resets. Drawing meets in one bitmap, the
 * window: Paint sizes it to the control and lets OnDraw fill it, while GetDC gives the control a
 * context on the same pixels. InvalidateRect raises a pending flag, UpdateWindow passes it on to
 * paintNow, and TakeRepaint lowers it. The clipboard holds either a live data object or rendered
 * data, and a simulated drag calls the registered drop target in the order a real one would.
 */
#include "platform/olectl/headless_site.h"

#include <algorithm>

#include "platform/olectl/drop_target.h"
#include "platform/olectl/ole_control.h"

// --- CMemoryClipboard --------------------------------------------------------------

bool CMemoryClipboard::IsFormatAvailable(UINT format) const
{
    // A data object takes precedence over rendered entries; SetText, SetDataObject and Flush each
    // clear one before filling the other. The lock is not consulted here, so formats can be listed
    // while reads are refused.
    if (object) {
        FORMATETC f;
        f.cfFormat = format;
        for (const FORMATETC& offered : object->EnumFormatEtc(DATADIR_GET))
            if (offered.cfFormat == format)
                return true;
        return false;
    }
    for (const Rendered& r : rendered)
        if (r.format.cfFormat == format)
            return true;
    return false;
}

std::vector<CLIPFORMAT> CMemoryClipboard::Formats() const
{
    std::vector<CLIPFORMAT> out;
    auto add = [&](CLIPFORMAT cf) {
        // An object may offer one format in several media; it is listed once, at its first
        // position.
        if (std::find(out.begin(), out.end(), cf) == out.end())
            out.push_back(cf);
    };
    if (object) {
        for (const FORMATETC& f : object->EnumFormatEtc(DATADIR_GET))
            add(f.cfFormat);
        return out;
    }
    for (const Rendered& r : rendered)
        add(r.format.cfFormat);
    return out;
}

bool CMemoryClipboard::GetData(const FORMATETC& format, STGMEDIUM& medium)
{
    if (locked)
        return false;
    if (object)
        return SUCCEEDED(object->GetData(format, medium));
    for (const Rendered& r : rendered) {
        // The media masks only need to share one bit, so a caller may ask for several media at
        // once and gets the first entry that fits.
        if (r.format.cfFormat != format.cfFormat || (r.medium.tymed & format.tymed) == 0)
            continue;
        medium = r.medium;
        return true;
    }
    return false;
}

bool CMemoryClipboard::GetText(std::string& text)
{
    FORMATETC f;
    f.cfFormat = CF_TEXT;
    STGMEDIUM medium;
    if (!GetData(f, medium))
        return false;
    // Text ends at the first NUL, as a C string does: the bytes "ab\0cd" yield "ab". Without a NUL
    // the whole block is taken.
    const std::size_t nul = medium.hGlobal.find('\0');
    text = nul == std::string::npos ? std::move(medium.hGlobal) : medium.hGlobal.substr(0, nul);
    return true;
}

bool CMemoryClipboard::SetText(std::string text)
{
    if (locked)
        return false;
    Empty();
    Rendered r;
    r.format.cfFormat = CF_TEXT;
    r.medium.tymed = TYMED_HGLOBAL;
    r.medium.hGlobal = std::move(text);
    rendered.push_back(std::move(r));
    return true;
}

bool CMemoryClipboard::SetDataObject(IDataObject* o)
{
    // Tested before Empty, so a refused call leaves the old contents in place.
    if (locked)
        return false;
    Empty();
    object = ComPtr<IDataObject>(o);
    return true;
}

bool CMemoryClipboard::IsCurrent(const IDataObject* o) const
{
    return o != nullptr && object.Get() == o;
}

bool CMemoryClipboard::Flush()
{
    if (locked)
        return false;
    if (!object)
        return true;
    // Each format in the first medium it renders in: the object goes away after this.
    ComPtr<IDataObject> source = std::move(object);
    // From here on readers must see only the rendered list; source keeps the object alive until
    // the loop has finished.
    object = nullptr;
    rendered.clear();
    for (const FORMATETC& f : source->EnumFormatEtc(DATADIR_GET)) {
        Rendered r;
        r.format = f;
        // A format that fails to render is dropped and the flush still succeeds.
        if (SUCCEEDED(source->GetData(f, r.medium)))
            rendered.push_back(std::move(r));
    }
    return true;
}

void CMemoryClipboard::Empty()
{
    object = nullptr;
    rendered.clear();
}

// --- CHeadlessSite -----------------------------------------------------------------

CHeadlessSite::CHeadlessSite() = default;

CHeadlessSite::~CHeadlessSite() = default;

void CHeadlessSite::InvalidateRect(const RECT* rect, bool erase)
{
    invalidations.push_back(Invalidation{rect ? std::optional<RECT>(*rect) : std::nullopt, erase});
    repaintPending = true;
}

void CHeadlessSite::UpdateWindow()
{
    ++updateWindowCalls;
    // The flag is not lowered here: paintNow is expected to reach Paint or TakeRepaint, otherwise
    // the next UpdateWindow paints again.
    if (paintNow && repaintPending)
        paintNow();
}

void CHeadlessSite::FireEvent(DISPID dispid, const std::vector<VARIANT>& args)
{
    events.push_back(Event{dispid, args});
}

void CHeadlessSite::SetWaitCursor(bool on)
{
    if (on) {
        // Only the outermost request counts as showing the cursor: on, on, off, off adds one to
        // waitCursorShown and ends at depth 0. A surplus off is ignored.
        if (waitCursorDepth++ == 0)
            ++waitCursorShown;
    } else if (waitCursorDepth > 0) {
        --waitCursorDepth;
    }
}

void CHeadlessSite::SetCapture(bool on)
{
    captured = on;
    captureChanges.push_back(on);
}

HCURSOR CHeadlessSite::SetCursor(HCURSOR c)
{
    const HCURSOR previous = cursor;
    cursor = c;
    cursorChanges.push_back(c);
    return previous;
}

void CHeadlessSite::ClipCursor(const RECT* screenRect)
{
    cursorClip = screenRect ? std::optional<RECT>(*screenRect) : std::nullopt;
    clipChanges.push_back(cursorClip);
}

POINT CHeadlessSite::ClientToScreen(POINT p) const
{
    // With windowOrigin (100, 50), client point (10, 20) becomes screen point (110, 70);
    // ScreenToClient reverses this.
    return POINT{p.x + windowOrigin.x, p.y + windowOrigin.y};
}

POINT CHeadlessSite::ScreenToClient(POINT p) const
{
    return POINT{p.x - windowOrigin.x, p.y - windowOrigin.y};
}

void CHeadlessSite::SetWindowSize(int width, int height)
{
    width = std::max(width, 0);
    height = std::max(height, 0);
    if (window && width == windowSize.cx && height == windowSize.cy)
        return;
    // A zero width or height leaves no bitmap at all, and the window size then becomes 0 by 0.
    HBITMAP resized = width > 0 && height > 0 ? CreateBitmap(width, height) : nullptr;
    if (resized && window) {
        const int w = std::min(width, window->Width());
        const int h = std::min(height, window->Height());
        // Rows are copied one by one because the two bitmaps differ in row length. Going from 4x3
        // to 6x2 copies 4 pixels of 2 rows, with row 1 moving from offset 4 to offset 6.
        for (int y = 0; y < h; ++y)
            std::copy_n(window->Bits() + static_cast<std::size_t>(y) * window->Width(), w,
                        resized->Bits() + static_cast<std::size_t>(y) * resized->Width());
    }
    window = resized;
    windowSize = resized ? SIZE{width, height} : SIZE{0, 0};
}

void CHeadlessSite::SetWindowBitmap(HBITMAP bitmap)
{
    window = std::move(bitmap);
    windowSize = window ? SIZE{window->Width(), window->Height()} : SIZE{0, 0};
}

std::unique_ptr<CDC> CHeadlessSite::WindowDC()
{
    if (!makeDisplayDC || !window)
        return nullptr;
    std::unique_ptr<CDC> dc = makeDisplayDC();
    if (dc == nullptr)
        return nullptr;
    dc->SelectObject(window);
    // A context that did not take the bitmap would draw somewhere other than the window, so it is
    // discarded.
    if (dc->GetCurrentBitmap() != window)
        return nullptr;
    return dc;
}

std::unique_ptr<CDC> CHeadlessSite::GetDC()
{
    // Paint calls WindowDC directly, so this counter covers only contexts requested through GetDC.
    ++dcRequests;
    return WindowDC();
}

std::unique_ptr<CDC> CHeadlessSite::CreateDisplayDC()
{
    return makeDisplayDC ? makeDisplayDC() : nullptr;
}

bool CHeadlessSite::Paint(COleControl& control)
{
    int width = 0;
    int height = 0;
    control.GetControlSize(&width, &height);
    // A bitmap given to SetWindowBitmap stays in use only if it matches the control's size;
    // otherwise it is replaced here by a resized copy. A control with an empty size has no window,
    // and Paint returns false.
    SetWindowSize(width, height);
    // Taken before drawing, so that an invalidation made during OnDraw stays pending for the next
    // paint.
    TakeRepaint();
    std::unique_ptr<CDC> dc = WindowDC();
    if (dc == nullptr)
        return false;
    const RECT bounds{0, 0, width, height};
    control.OnDraw(dc.get(), bounds, bounds);
    return true;
}

UINT CHeadlessSite::TrackPopupMenu(const CMenu& menu, UINT flags, POINT screenPoint)
{
    UINT chosen = chooseMenuCommand ? chooseMenuCommand(menu) : 0;
    // A greyed or unknown command cannot be chosen.
    const CMenuItem* item = chosen ? menu.FindCommand(chosen) : nullptr;
    if (item == nullptr || !item->enabled)
        chosen = 0;
    // Recorded after the choice is checked, so the record holds the same id the control receives,
    // 0 for a dismissed menu.
    menusShown.push_back(MenuShown{menu, flags, screenPoint, chosen});
    return chosen;
}

bool CHeadlessSite::RegisterDragDrop(IDropTarget* target)
{
    if (target == nullptr)
        return false;
    dropTarget = target;
    return true;
}

void CHeadlessSite::RevokeDragDrop(IDropTarget* target)
{
    // A target that has since been replaced by another registration must not remove its successor.
    if (dropTarget == target)
        dropTarget = nullptr;
}

DROPEFFECT CHeadlessSite::DragAndDrop(IDataObject* data, DWORD keyState, POINT point, DROPEFFECT allowed)
{
    if (dropTarget == nullptr)
        return DROPEFFECT_NONE;
    DWORD shown = allowed;
    dropTarget->DragEnter(data, keyState, point, &shown);
    // The effect is an in and out argument, so what DragEnter wrote is reset before DragOver
    // decides.
    shown = allowed;
    dropTarget->DragOver(keyState, point, &shown);
    // Effects the source did not allow are masked out. With copy and move allowed, a target
    // answering copy gets the drop and copy is returned; one answering only a disallowed effect
    // gets DragLeave.
    shown &= allowed;
    if (shown == DROPEFFECT_NONE) {
        dropTarget->DragLeave();
        return DROPEFFECT_NONE;
    }
    DWORD effect = allowed;
    dropTarget->Drop(data, keyState, point, &effect);
    return shown;
}

bool CHeadlessSite::TakeRepaint()
{
    const bool was = repaintPending;
    repaintPending = false;
    return was;
}

void CHeadlessSite::ClearRecords()
{
    // Only the history goes. Current state such as captured, cursor, cursorClip and
    // waitCursorDepth stays, so later calls still pair up with earlier ones.
    invalidations.clear();
    updateWindowCalls = 0;
    events.clear();
    propertyChanges.clear();
    modifiedChanges.clear();
    waitCursorShown = 0;
    repaintPending = false;
    captureChanges.clear();
    cursorChanges.clear();
    clipChanges.clear();
    focusRequests = 0;
    aboutBoxRequests = 0;
    dcRequests = 0;
    menusShown.clear();
}

std::vector<const CHeadlessSite::Event*> CHeadlessSite::EventsOf(DISPID dispid) const
{
    std::vector<const Event*> out;
    for (const Event& e : events)
        if (e.dispid == dispid)
            out.push_back(&e);
    return out;
}

HRESULT CHeadlessSite::QuerySiteInterface(REFIID iid, void** object)
{
    if (object == nullptr)
        return E_POINTER;
    *object = nullptr;
    if (!boundObjectSite)
        return E_NOINTERFACE;
    return boundObjectSite->QueryInterface(iid, object);
}
