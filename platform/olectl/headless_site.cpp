#include "platform/olectl/headless_site.h"

bool CMemoryClipboard::IsFormatAvailable(UINT format) const { return formats.count(format) != 0; }

bool CMemoryClipboard::GetText(std::string& text)
{
    if (locked) return false;
    auto it = formats.find(CF_TEXT);
    if (it == formats.end()) return false;
    text = it->second;
    return true;
}

bool CMemoryClipboard::SetText(std::string text)
{
    if (locked) return false;
    formats.clear();
    formats[CF_TEXT] = std::move(text);
    return true;
}

void CHeadlessSite::InvalidateRect(const RECT* rect, bool erase)
{
    invalidations.push_back(Invalidation{rect ? std::optional<RECT>(*rect) : std::nullopt, erase});
    repaintPending = true;
}

void CHeadlessSite::UpdateWindow()
{
    ++updateWindowCalls;
    if (paintNow && repaintPending) paintNow();
}

void CHeadlessSite::FireEvent(DISPID dispid, const std::vector<VARIANT>& args)
{
    events.push_back(Event{dispid, args});
}

void CHeadlessSite::SetWaitCursor(bool on)
{
    if (on) {
        if (waitCursorDepth++ == 0) ++waitCursorShown;
    } else if (waitCursorDepth > 0) {
        --waitCursorDepth;
    }
}

bool CHeadlessSite::TakeRepaint()
{
    const bool was = repaintPending;
    repaintPending = false;
    return was;
}

void CHeadlessSite::ClearRecords()
{
    invalidations.clear();
    updateWindowCalls = 0;
    events.clear();
    propertyChanges.clear();
    modifiedChanges.clear();
    waitCursorShown = 0;
    repaintPending = false;
}

std::vector<const CHeadlessSite::Event*> CHeadlessSite::EventsOf(DISPID dispid) const
{
    std::vector<const Event*> out;
    for (const Event& e : events)
        if (e.dispid == dispid) out.push_back(&e);
    return out;
}

HRESULT CHeadlessSite::QuerySiteInterface(REFIID iid, void** object)
{
    if (object == nullptr) return E_POINTER;
    *object = nullptr;
    if (!boundObjectSite) return E_NOINTERFACE;
    return boundObjectSite->QueryInterface(iid, object);
}
