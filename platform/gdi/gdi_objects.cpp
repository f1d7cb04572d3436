/*
 * Builds the reference-counted pens, brushes, fonts, palettes and bitmaps that device contexts
 * select, and hands out the stock ones. The Create functions sit in front of the constructors:
 * they replace odd styles and widths with usable ones, or return null for a palette or bitmap size
 * they refuse, so a handle from them needs no second range check. Stock objects go through the
 * same functions, are flagged once, and are then looked up by index in a set that belongs to the
 * calling thread. Colours arrive as COLORREF and become opaque 32-bit pixels only inside bitmaps,
 * while ResolveColor turns palette indices into plain RGB.
 */
#include "platform/gdi/gdi_objects.h"

#include <atomic>
#include <limits>

namespace {
// One counter serves all threads, so the stock sets of two threads still get different serials.
// Relaxed order is enough because only the uniqueness of the number matters.
std::atomic<std::uint64_t> nextSerial{1};

// Red and blue change places: COLORREF has red in the low byte, a pixel has blue there. RGB(255,
// 128, 0) is 0x000080FF and becomes 0xFFFF8000. The top byte of c is dropped, so a PALETTEINDEX
// colour has to go through ResolveColor first.
constexpr std::uint32_t ToPixel(COLORREF c)
{
    return 0xFF000000u | (static_cast<std::uint32_t>(GetRValue(c)) << 16) |
           (static_cast<std::uint32_t>(GetGValue(c)) << 8) | GetBValue(c);
}
}  // namespace

CGdiObject::CGdiObject() : serial(nextSerial.fetch_add(1, std::memory_order_relaxed)) {}

CFont::CFont(LOGFONT log) : log(std::move(log))
{
    // The parameter hides the member and has been moved from, so this-> is needed to reach the
    // stored name. Longer names are cut to 31 bytes.
    if (this->log.lfFaceName.size() > LF_FACESIZE - 1)
        this->log.lfFaceName.resize(LF_FACESIZE - 1);
}

UINT CPalette::GetEntries(UINT start, UINT count, PALETTEENTRY* out) const
{
    if (out == nullptr || start >= entries.size())
        return 0;
    UINT n = 0;
    // Testing i and n separately avoids computing start + count, which could wrap for a huge
    // count. With 20 entries, start 18 and count 5 copy 2.
    for (UINT i = start; i < entries.size() && n < count; ++i)
        out[n++] = entries[i];
    return n;
}

UINT CPalette::GetNearestPaletteIndex(COLORREF color) const
{
    if (entries.empty())
        return CLR_INVALID;
    const int r = GetRValue(color), g = GetGValue(color), b = GetBValue(color);
    UINT best = 0;
    long bestDistance = std::numeric_limits<long>::max();
    for (UINT i = 0; i < entries.size(); ++i) {
        const long dr = entries[i].peRed - r, dg = entries[i].peGreen - g, db = entries[i].peBlue - b;
        // At most 3 * 255 * 255 = 195075, which fits a long. The strict comparison below keeps the
        // lowest index among equals.
        const long d = dr * dr + dg * dg + db * db;
        if (d < bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    return best;
}

COLORREF CPalette::EntryColor(UINT index) const
{
    if (index >= entries.size())
        return RGB(0, 0, 0);
    const PALETTEENTRY& e = entries[index];
    return RGB(e.peRed, e.peGreen, e.peBlue);
}

// The parameters hide the members, so this-> makes the pixel count use the clamped sizes; width
// and height are declared before pixels and are therefore set first. The kMaxPixels check is made
// in CreateBitmap, not here.
CBitmap::CBitmap(int width, int height)
    : width(width < 1 ? 1 : width),
      height(height < 1 ? 1 : height),
      pixels(static_cast<std::size_t>(this->width) * static_cast<std::size_t>(this->height), 0xFF000000u)
{}

std::shared_ptr<CBitmap> CBitmap::Copy() const
{
    // Going through the constructor gives the copy its own serial.
    auto copy = std::make_shared<CBitmap>(width, height);
    copy->pixels = pixels;
    return copy;
}

COLORREF CBitmap::GetPixel(int x, int y) const
{
    if (x < 0 || y < 0 || x >= width || y >= height)
        return CLR_INVALID;
    // Widening before the multiplication keeps the offset out of int arithmetic. Rows follow each
    // other without padding.
    const std::uint32_t p =
        pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)];
    return RGB(static_cast<std::uint8_t>(p >> 16), static_cast<std::uint8_t>(p >> 8), static_cast<std::uint8_t>(p));
}

void CBitmap::SetPixel(int x, int y, COLORREF color)
{
    if (x < 0 || y < 0 || x >= width || y >= height)
        return;
    pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)] =
        ToPixel(color);
}

HPEN CreatePen(int style, int width, COLORREF color)
{
    LOGPEN log;
    // A negative style turns into a large unsigned value, which CreatePenIndirect then replaces
    // with PS_SOLID.
    log.lopnStyle = static_cast<UINT>(style);
    log.lopnWidth.x = width;
    log.lopnColor = color;
    return CreatePenIndirect(log);
}

HPEN CreatePenIndirect(const LOGPEN& log)
{
    LOGPEN l = log;
    if (l.lopnStyle > static_cast<UINT>(PS_INSIDEFRAME))
        l.lopnStyle = PS_SOLID;
    if (l.lopnWidth.x < 1)
        l.lopnWidth.x = 1;
    // LOGPEN equality compares y too, so clearing it lets pens that differ only in this unused
    // field compare equal.
    l.lopnWidth.y = 0;
    return std::make_shared<const CPen>(l);
}

HBRUSH CreateSolidBrush(COLORREF color)
{
    LOGBRUSH log;
    log.lbStyle = BS_SOLID;
    log.lbColor = color;
    return std::make_shared<const CBrush>(log);
}

HBRUSH CreateHatchBrush(int hatchStyle, COLORREF color)
{
    LOGBRUSH log;
    log.lbStyle = BS_HATCHED;
    log.lbColor = color;
    log.lbHatch = hatchStyle;
    return CreateBrushIndirect(log);
}

HBRUSH CreateBrushIndirect(const LOGBRUSH& log)
{
    LOGBRUSH l = log;
    if (l.lbStyle != BS_SOLID && l.lbStyle != BS_NULL && l.lbStyle != BS_HATCHED)
        l.lbStyle = BS_SOLID;
    if (l.lbStyle == BS_HATCHED && (l.lbHatch < HS_HORIZONTAL || l.lbHatch > HS_DIAGCROSS))
        l.lbHatch = HS_HORIZONTAL;
    // Clears a hatch that has no meaning for the style, so that equal-looking descriptions compare
    // equal. It has to follow the style correction above.
    if (l.lbStyle != BS_HATCHED)
        l.lbHatch = 0;
    return std::make_shared<const CBrush>(l);
}

HFONT CreateFontIndirect(const LOGFONT& log)
{
    return std::make_shared<const CFont>(log);
}

HFONT CreateFont(int height, int width, int escapement, int orientation, int weight, DWORD italic, DWORD underline,
                 DWORD strikeOut, DWORD charSet, DWORD outPrecision, DWORD clipPrecision, DWORD quality,
                 DWORD pitchAndFamily, const std::string& faceName)
{
    LOGFONT log;
    log.lfHeight = height;
    log.lfWidth = width;
    log.lfEscapement = escapement;
    log.lfOrientation = orientation;
    log.lfWeight = weight;
    // Testing for non-zero rather than casting matters: a flag of 256 cast to BYTE would become 0.
    log.lfItalic = italic ? 1 : 0;
    log.lfUnderline = underline ? 1 : 0;
    log.lfStrikeOut = strikeOut ? 1 : 0;
    log.lfCharSet = static_cast<BYTE>(charSet);
    log.lfOutPrecision = static_cast<BYTE>(outPrecision);
    log.lfClipPrecision = static_cast<BYTE>(clipPrecision);
    log.lfQuality = static_cast<BYTE>(quality);
    log.lfPitchAndFamily = static_cast<BYTE>(pitchAndFamily);
    log.lfFaceName = faceName;
    return CreateFontIndirect(log);
}

HPALETTE CreatePalette(const LOGPALETTE& log)
{
    // 65536 entries are as many as the 16-bit index of PALETTEINDEX can reach.
    if (log.palPalEntry.empty() || log.palPalEntry.size() > 65536)
        return nullptr;
    return std::make_shared<const CPalette>(log);
}

HBITMAP CreateBitmap(int width, int height)
{
    if (width < 1 || height < 1)
        return nullptr;
    // Dividing avoids an overflowing product, and height is at least 1 here. For height 16384 the
    // widest bitmap allowed is 16384.
    if (static_cast<std::size_t>(width) > CBitmap::kMaxPixels / static_cast<std::size_t>(height))
        return nullptr;
    return std::make_shared<CBitmap>(width, height);
}

// The stock objects, made once per thread and marked as stock. Each thread has its own,
// so that threads drawing at once never count references to one shared object (a
// select copies the handle, and contended counts made parallel drawing slower than one
// thread); the objects of every thread describe the same pens, brushes and fonts.
class CStockObjects {
public:
    static const CStockObjects& Get()
    {
        // Built on a thread's first request and destroyed when that thread ends; handles already
        // copied out keep their objects alive.
        static thread_local const CStockObjects instance;
        return instance;
    }

    HBRUSH brushes[6];
    HPEN pens[3];
    HFONT fonts[8];  // indices 10..17, 15 (DEFAULT_PALETTE) unused
    HPALETTE palette;

private:
    template <class T>
    static std::shared_ptr<const T> Stock(std::shared_ptr<const T> object)
    {
        // The handle points to a const object; the flag can be set because it is mutable and this
        // class is a friend.
        static_cast<const CGdiObject&>(*object).stock = true;
        return object;
    }
    static HFONT StockFont(int height, int weight, BYTE pitch, const char* face)
    {
        LOGFONT log;
        log.lfHeight = height;
        log.lfWeight = weight;
        log.lfPitchAndFamily = pitch;
        log.lfFaceName = face;
        return Stock(CreateFontIndirect(log));
    }

    CStockObjects()
    {
        brushes[WHITE_BRUSH] = Stock(CreateSolidBrush(RGB(255, 255, 255)));
        brushes[LTGRAY_BRUSH] = Stock(CreateSolidBrush(RGB(192, 192, 192)));
        brushes[GRAY_BRUSH] = Stock(CreateSolidBrush(RGB(128, 128, 128)));
        brushes[DKGRAY_BRUSH] = Stock(CreateSolidBrush(RGB(64, 64, 64)));
        brushes[BLACK_BRUSH] = Stock(CreateSolidBrush(RGB(0, 0, 0)));
        LOGBRUSH hollow;
        hollow.lbStyle = BS_NULL;
        brushes[NULL_BRUSH] = Stock(CreateBrushIndirect(hollow));
        pens[0] = Stock(CreatePen(PS_SOLID, 1, RGB(255, 255, 255)));
        pens[1] = Stock(CreatePen(PS_SOLID, 1, RGB(0, 0, 0)));
        pens[2] = Stock(CreatePen(PS_NULL, 1, RGB(0, 0, 0)));
        fonts[OEM_FIXED_FONT - 10] = StockFont(12, FW_NORMAL, FIXED_PITCH | FF_MODERN, "Terminal");
        fonts[ANSI_FIXED_FONT - 10] = StockFont(13, FW_NORMAL, FIXED_PITCH | FF_MODERN, "Courier");
        fonts[ANSI_VAR_FONT - 10] = StockFont(13, FW_NORMAL, VARIABLE_PITCH | FF_SWISS, "MS Sans Serif");
        fonts[SYSTEM_FONT - 10] = StockFont(16, FW_BOLD, VARIABLE_PITCH | FF_SWISS, "System");
        fonts[DEVICE_DEFAULT_FONT - 10] = StockFont(16, FW_BOLD, VARIABLE_PITCH | FF_SWISS, "System");
        fonts[SYSTEM_FIXED_FONT - 10] = StockFont(15, FW_NORMAL, FIXED_PITCH | FF_MODERN, "Fixedsys");
        // Negative, so 11 is the character height, unlike the cell heights above.
        fonts[DEFAULT_GUI_FONT - 10] = StockFont(-11, FW_NORMAL, VARIABLE_PITCH | FF_SWISS, "MS Shell Dlg");

        // The twenty static colours of the default palette.
        static constexpr BYTE kStatic[20][3] = {
            {0, 0, 0},       {128, 0, 0},     {0, 128, 0},     {128, 128, 0},   {0, 0, 128},
            {128, 0, 128},   {0, 128, 128},   {192, 192, 192}, {192, 220, 192}, {166, 202, 240},
            {255, 251, 240}, {160, 160, 164}, {128, 128, 128}, {255, 0, 0},     {0, 255, 0},
            {255, 255, 0},   {0, 0, 255},     {255, 0, 255},   {0, 255, 255},   {255, 255, 255},
        };
        LOGPALETTE log;
        // Table order fixes the indices: PALETTEINDEX(13) resolves to pure red with this palette.
        for (const auto& c : kStatic)
            log.palPalEntry.push_back(PALETTEENTRY{c[0], c[1], c[2], 0});
        palette = Stock(CreatePalette(log));
    }
};

HGDIOBJ GetStockObject(int index)
{
    if (index == DEFAULT_PALETTE)
        return GetStockPalette();
    if (HBRUSH b = GetStockBrush(index))
        return b;
    if (HPEN p = GetStockPen(index))
        return p;
    if (HFONT f = GetStockFont(index))
        return f;
    // Reached for index 9, which lies between the pens and the fonts, and for anything outside 0
    // to 17.
    return nullptr;
}

HPEN GetStockPen(int index)
{
    if (index < WHITE_PEN || index > NULL_PEN)
        return nullptr;
    return CStockObjects::Get().pens[index - WHITE_PEN];
}

HBRUSH GetStockBrush(int index)
{
    if (index < WHITE_BRUSH || index > NULL_BRUSH)
        return nullptr;
    return CStockObjects::Get().brushes[index];
}

HFONT GetStockFont(int index)
{
    // DEFAULT_PALETTE lies inside the font range, but its slot in fonts is never filled.
    if (index < OEM_FIXED_FONT || index > DEFAULT_GUI_FONT || index == DEFAULT_PALETTE)
        return nullptr;
    return CStockObjects::Get().fonts[index - OEM_FIXED_FONT];
}

HPALETTE GetStockPalette()
{
    return CStockObjects::Get().palette;
}

COLORREF ResolveColor(COLORREF color, const CPalette* palette)
{
    // Only a top byte of exactly 0x01 means an index. With the stock palette 0x01000002 picks
    // entry 2, (0, 128, 0), and gives 0x00008000. PALETTERGB colours just lose their top byte; the
    // palette is not searched.
    if ((color >> 24) == 0x01) {
        if (palette == nullptr)
            return RGB(0, 0, 0);
        return palette->EntryColor(color & 0xFFFFu);
    }
    return color & 0x00FFFFFFu;
}
