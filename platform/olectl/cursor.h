// Cursors as a control names them to its container: a system cursor by its IDC_ number
// (the arrow, the four-headed arrow of a pan, the wait cursor) or one of the control's
// own cursor resources by its resource number. The container turns the name into what
// its window system shows.
#pragma once

#include <string>

#include "platform/com/com_types.h"

inline constexpr int IDC_ARROW = 32512;
inline constexpr int IDC_WAIT = 32514;
inline constexpr int IDC_SIZEALL = 32646;

struct HCURSOR {
    enum class Kind { None, System, Resource };
    Kind kind = Kind::None;
    int id = 0;

    bool IsNull() const { return kind == Kind::None; }
    friend bool operator==(const HCURSOR&, const HCURSOR&) = default;
};

// ::LoadCursor(NULL, id).
inline HCURSOR LoadSystemCursor(int idc)
{
    return HCURSOR{HCURSOR::Kind::System, idc};
}
// A cursor resource of the control (AfxGetApp()->LoadCursor(id)).
inline HCURSOR LoadResourceCursor(int id)
{
    return HCURSOR{HCURSOR::Kind::Resource, id};
}

// "IDC_ARROW", "IDC_SIZEALL", "IDC_WAIT" for the system cursors, "IDC_<number>" for other
// system ids, the resource number as text for resource cursors, "" for none.
std::string CursorName(const HCURSOR& cursor);
