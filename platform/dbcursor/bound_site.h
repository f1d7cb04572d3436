// The container's side of a binding: CCursorSite is the IBoundObjectSite through which
// a bound control asks for the cursor of a bound property, and BindControlSource hands
// a cursor to a bound object as a container does when the binding changes.
#pragma once

#include <map>

#include "platform/dbcursor/cursor.h"

class CCursorSite final : public CComObject<IBoundObjectSite> {
public:
    // The cursor of property dispid (null: the property is unbound).
    void SetCursor(DISPID dispid, ICursor* cursor);
    // E_FAIL for a property without a cursor; ppcidOut receives null (a whole-cursor
    // binding names no column).
    HRESULT GetCursor(DISPID dispid, ICursor** ppCursor, void** ppcidOut) override;

private:
    std::map<DISPID, ComPtr<ICursor>> cursors;
};
