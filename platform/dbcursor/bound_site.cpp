/*
 * Keeps a map from property id to cursor and gives each caller of GetCursor its own reference.
 */
#include "platform/dbcursor/bound_site.h"

void CCursorSite::SetCursor(DISPID dispid, ICursor* cursor)
{
    if (cursor == nullptr)
        cursors.erase(dispid);
    else
        cursors[dispid] = ComPtr<ICursor>(cursor);
}

HRESULT CCursorSite::GetCursor(DISPID dispid, ICursor** ppCursor, void** ppcidOut)
{
    if (ppCursor == nullptr)
        return E_POINTER;
    *ppCursor = nullptr;
    if (ppcidOut != nullptr)
        *ppcidOut = nullptr;
    // Both outputs are already null, so a failed lookup leaves no stale pointer.
    auto it = cursors.find(dispid);
    if (it == cursors.end())
        return E_FAIL;
    *ppCursor = ComPtr<ICursor>(it->second).Detach();
    return S_OK;
}
