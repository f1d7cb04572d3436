#include "platform/olectl/ole_color.h"

namespace {

// The standard scheme of the system colours, in index order.
constexpr COLORREF kSystemColors[kSystemColorCount] = {
    RGB(192, 192, 192),  // scroll bar
    RGB(0, 128, 128),    // desktop
    RGB(0, 0, 128),      // active caption
    RGB(128, 128, 128),  // inactive caption
    RGB(192, 192, 192),  // menu
    RGB(255, 255, 255),  // window
    RGB(0, 0, 0),        // window frame
    RGB(0, 0, 0),        // menu text
    RGB(0, 0, 0),        // window text
    RGB(255, 255, 255),  // caption text
    RGB(192, 192, 192),  // active border
    RGB(192, 192, 192),  // inactive border
    RGB(128, 128, 128),  // application workspace
    RGB(0, 0, 128),      // highlight
    RGB(255, 255, 255),  // highlight text
    RGB(192, 192, 192),  // button face
    RGB(128, 128, 128),  // button shadow
    RGB(128, 128, 128),  // grey text
    RGB(0, 0, 0),        // button text
    RGB(192, 192, 192),  // inactive caption text
    RGB(255, 255, 255),  // button highlight
    RGB(0, 0, 0),        // 3D dark shadow
    RGB(223, 223, 223),  // 3D light
    RGB(0, 0, 0),        // tooltip text
    RGB(255, 255, 225),  // tooltip background
};

}  // namespace

COLORREF GetSysColor(int index)
{
    if (index < 0 || index >= kSystemColorCount)
        return 0;
    return kSystemColors[index];
}

HRESULT OleTranslateColor(OLE_COLOR color, const CPalette* palette, COLORREF* out)
{
    COLORREF result = 0;
    switch (color >> 24) {
    case 0x00:
    case 0x02: result = color; break;
    case 0x01: {
        const UINT index = color & 0xFFFFu;
        if ((color & 0x00FF0000u) != 0 || palette == nullptr || index >= palette->Size())
            return E_INVALIDARG;
        result = palette->EntryColor(index);
        break;
    }
    case 0x80: {
        const OLE_COLOR index = color & 0x00FFFFFFu;
        if (index >= static_cast<OLE_COLOR>(kSystemColorCount))
            return E_INVALIDARG;
        result = kSystemColors[index];
        break;
    }
    default: return E_INVALIDARG;
    }
    if (out)
        *out = result;
    return S_OK;
}
