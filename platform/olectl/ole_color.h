// OLE_COLOR, the colour type of control properties, and its translation to the
// COLORREF that drawing uses, with the fixed table of system colours.
#pragma once

#include <cstdint>

#include "platform/com/hresult.h"
#include "platform/gdi/gdi_objects.h"

// 0x00BBGGRR plain RGB; 0x01000000 | i an index into a palette; 0x02BBGGRR the palette
// colour nearest to RGB; 0x80000000 | n the system colour n.
using OLE_COLOR = std::uint32_t;

// System colour indices (the standard set, COLOR_SCROLLBAR to COLOR_INFOBK).
inline constexpr int COLOR_SCROLLBAR = 0;
inline constexpr int COLOR_BACKGROUND = 1;
inline constexpr int COLOR_ACTIVECAPTION = 2;
inline constexpr int COLOR_INACTIVECAPTION = 3;
inline constexpr int COLOR_MENU = 4;
inline constexpr int COLOR_WINDOW = 5;
inline constexpr int COLOR_WINDOWFRAME = 6;
inline constexpr int COLOR_MENUTEXT = 7;
inline constexpr int COLOR_WINDOWTEXT = 8;
inline constexpr int COLOR_CAPTIONTEXT = 9;
inline constexpr int COLOR_ACTIVEBORDER = 10;
inline constexpr int COLOR_INACTIVEBORDER = 11;
inline constexpr int COLOR_APPWORKSPACE = 12;
inline constexpr int COLOR_HIGHLIGHT = 13;
inline constexpr int COLOR_HIGHLIGHTTEXT = 14;
inline constexpr int COLOR_BTNFACE = 15;
inline constexpr int COLOR_BTNSHADOW = 16;
inline constexpr int COLOR_GRAYTEXT = 17;
inline constexpr int COLOR_BTNTEXT = 18;
inline constexpr int COLOR_INACTIVECAPTIONTEXT = 19;
inline constexpr int COLOR_BTNHIGHLIGHT = 20;
inline constexpr int COLOR_3DDKSHADOW = 21;
inline constexpr int COLOR_3DLIGHT = 22;
inline constexpr int COLOR_INFOTEXT = 23;
inline constexpr int COLOR_INFOBK = 24;
inline constexpr int kSystemColorCount = 25;

// The system colour OLE_COLOR of index n.
constexpr OLE_COLOR SystemColor(int index)
{
    return 0x80000000u | static_cast<OLE_COLOR>(index);
}

// The colour of system colour index (the standard scheme; this platform has no user
// settings for them); black for an index outside 0..kSystemColorCount - 1.
COLORREF GetSysColor(int index);

// OleTranslateColor: the COLORREF that color stands for. Plain RGB and palette-relative
// colours come back unchanged; a palette index becomes the RGB of that entry of palette;
// a system colour its RGB. E_INVALIDARG (out unchanged) for a palette index without a
// palette or beyond its size, a system colour index beyond the table, and any other
// top byte. out may be null to validate only.
HRESULT OleTranslateColor(OLE_COLOR color, const CPalette* palette, COLORREF* out);
