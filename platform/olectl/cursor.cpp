/*
 * Turns a cursor into text, looking at its kind first, because only a system cursor's number is
 * matched against the IDC_ names.
 */
#include "platform/olectl/cursor.h"

std::string CursorName(const HCURSOR& cursor)
{
    switch (cursor.kind) {
    case HCURSOR::Kind::None: return {};
    case HCURSOR::Kind::Resource: return std::to_string(cursor.id);
    case HCURSOR::Kind::System: break;
    }
    switch (cursor.id) {
    case IDC_ARROW: return "IDC_ARROW";
    case IDC_WAIT: return "IDC_WAIT";
    case IDC_SIZEALL: return "IDC_SIZEALL";
    default: return "IDC_" + std::to_string(cursor.id);
    }
}
