// The drawing objects: pens, brushes, fonts, palettes and bitmaps. Objects are
// immutable descriptions (bitmaps excepted: they hold pixels that memory contexts draw
// into) shared by reference count. A device context keeps a reference to what is
// selected into it, so deleting an object (dropping the owner's handle) while it is
// selected never dangles: the context keeps using it until something else is selected.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/gdi/gdi_types.h"

enum class GdiObjectType { Pen, Brush, Font, Palette, Bitmap };

struct LOGPEN {
    UINT lopnStyle = PS_SOLID;
    POINT lopnWidth;  // only x is used
    COLORREF lopnColor = 0;
    friend bool operator==(const LOGPEN&, const LOGPEN&) = default;
};

struct LOGBRUSH {
    UINT lbStyle = BS_SOLID;
    COLORREF lbColor = 0;
    std::int32_t lbHatch = 0;  // HS_* for BS_HATCHED
    friend bool operator==(const LOGBRUSH&, const LOGBRUSH&) = default;
};

struct LOGFONT {
    std::int32_t lfHeight = 0;       // < 0: character (em) height; > 0: cell height; 0: default
    std::int32_t lfWidth = 0;        // average character width; 0 keeps the face's proportions
    std::int32_t lfEscapement = 0;   // angle of the baseline, tenths of a degree counterclockwise
    std::int32_t lfOrientation = 0;  // angle of each character, tenths of a degree
    std::int32_t lfWeight = FW_NORMAL;
    BYTE lfItalic = 0;
    BYTE lfUnderline = 0;
    BYTE lfStrikeOut = 0;
    BYTE lfCharSet = ANSI_CHARSET;
    BYTE lfOutPrecision = OUT_DEFAULT_PRECIS;
    BYTE lfClipPrecision = CLIP_DEFAULT_PRECIS;
    BYTE lfQuality = DEFAULT_QUALITY;
    BYTE lfPitchAndFamily = DEFAULT_PITCH;
    std::string lfFaceName;  // ANSI; at most LF_FACESIZE - 1 bytes are used
    friend bool operator==(const LOGFONT&, const LOGFONT&) = default;
};

struct PALETTEENTRY {
    BYTE peRed = 0;
    BYTE peGreen = 0;
    BYTE peBlue = 0;
    BYTE peFlags = 0;
    friend bool operator==(const PALETTEENTRY&, const PALETTEENTRY&) = default;
};

struct LOGPALETTE {
    WORD palVersion = 0x300;
    std::vector<PALETTEENTRY> palPalEntry;
};

// The base of every drawing object. Each object gets a serial number at creation, so
// that records of a context can tell a new object from one selected again.
class CGdiObject {
public:
    virtual ~CGdiObject() = default;
    CGdiObject(const CGdiObject&) = delete;
    CGdiObject& operator=(const CGdiObject&) = delete;

    virtual GdiObjectType Type() const = 0;
    std::uint64_t Serial() const { return serial; }
    // Stock objects are shared for the life of the program.
    bool IsStock() const { return stock; }

protected:
    CGdiObject();

private:
    friend class CStockObjects;
    std::uint64_t serial;
    mutable bool stock = false;  // set once, when the stock objects are made
};

class CPen final : public CGdiObject {
public:
    explicit CPen(const LOGPEN& log) : log(log) {}
    GdiObjectType Type() const override { return GdiObjectType::Pen; }
    const LOGPEN& Log() const { return log; }
    int Style() const { return static_cast<int>(log.lopnStyle); }
    int Width() const { return log.lopnWidth.x; }
    COLORREF Color() const { return log.lopnColor; }

private:
    LOGPEN log;
};

class CBrush final : public CGdiObject {
public:
    explicit CBrush(const LOGBRUSH& log) : log(log) {}
    GdiObjectType Type() const override { return GdiObjectType::Brush; }
    const LOGBRUSH& Log() const { return log; }
    UINT Style() const { return log.lbStyle; }
    COLORREF Color() const { return log.lbColor; }
    int Hatch() const { return log.lbHatch; }

private:
    LOGBRUSH log;
};

class CFont final : public CGdiObject {
public:
    explicit CFont(LOGFONT log);
    GdiObjectType Type() const override { return GdiObjectType::Font; }
    const LOGFONT& Log() const { return log; }

private:
    LOGFONT log;
};

class CPalette final : public CGdiObject {
public:
    explicit CPalette(const LOGPALETTE& log) : entries(log.palPalEntry) {}
    GdiObjectType Type() const override { return GdiObjectType::Palette; }
    UINT Size() const { return static_cast<UINT>(entries.size()); }
    const std::vector<PALETTEENTRY>& Entries() const { return entries; }
    // Copies up to count entries from start into out; returns the number copied.
    UINT GetEntries(UINT start, UINT count, PALETTEENTRY* out) const;
    // Index of the entry nearest to colour's RGB (least squared distance, first of
    // equals); CLR_INVALID for an empty palette.
    UINT GetNearestPaletteIndex(COLORREF color) const;
    // The RGB of entry index; black when index is out of range.
    COLORREF EntryColor(UINT index) const;

private:
    std::vector<PALETTEENTRY> entries;
};

// A 32-bit device-compatible bitmap: width x height pixels, rows top to bottom, each
// pixel 0xFFRRGGBB (the layout of QImage::Format_RGB32). New bitmaps are black.
class CBitmap final : public CGdiObject {
public:
    // Sizes below 1 become 1; the pixel count is limited to kMaxPixels (larger
    // requests are refused by CreateCompatibleBitmap).
    CBitmap(int width, int height);
    GdiObjectType Type() const override { return GdiObjectType::Bitmap; }

    static constexpr std::size_t kMaxPixels = std::size_t{1} << 28;

    int Width() const { return width; }
    int Height() const { return height; }
    std::uint32_t* Bits() { return pixels.data(); }
    const std::uint32_t* Bits() const { return pixels.data(); }
    int BytesPerLine() const { return width * 4; }
    // A new bitmap (new serial) with the same pixels.
    std::shared_ptr<CBitmap> Copy() const;
    // CLR_INVALID outside the bitmap.
    COLORREF GetPixel(int x, int y) const;
    void SetPixel(int x, int y, COLORREF color);

private:
    int width;
    int height;
    std::vector<std::uint32_t> pixels;
};

using HGDIOBJ = std::shared_ptr<const CGdiObject>;
using HPEN = std::shared_ptr<const CPen>;
using HBRUSH = std::shared_ptr<const CBrush>;
using HFONT = std::shared_ptr<const CFont>;
using HPALETTE = std::shared_ptr<const CPalette>;
using HBITMAP = std::shared_ptr<CBitmap>;

// Creation. Widths below 1 mean 1 pixel; a style out of range gives PS_SOLID.
HPEN CreatePen(int style, int width, COLORREF color);
HPEN CreatePenIndirect(const LOGPEN& log);
HBRUSH CreateSolidBrush(COLORREF color);
// An invalid hatch style gives HS_HORIZONTAL.
HBRUSH CreateHatchBrush(int hatchStyle, COLORREF color);
HBRUSH CreateBrushIndirect(const LOGBRUSH& log);
HFONT CreateFontIndirect(const LOGFONT& log);
HFONT CreateFont(int height, int width, int escapement, int orientation, int weight, DWORD italic, DWORD underline,
                 DWORD strikeOut, DWORD charSet, DWORD outPrecision, DWORD clipPrecision, DWORD quality,
                 DWORD pitchAndFamily, const std::string& faceName);
// Null for an empty palette or more than 65536 entries.
HPALETTE CreatePalette(const LOGPALETTE& log);
// Null when width * height exceeds CBitmap::kMaxPixels or a size is not positive.
HBITMAP CreateBitmap(int width, int height);

// The stock objects (WHITE_BRUSH ... DEFAULT_GUI_FONT); null for an unknown index. Each
// thread has its own set: compare stock objects by IsStock() and description, not by
// handle, across threads.
HGDIOBJ GetStockObject(int index);
HPEN GetStockPen(int index);      // WHITE_PEN, BLACK_PEN, NULL_PEN
HBRUSH GetStockBrush(int index);  // WHITE_BRUSH ... NULL_BRUSH
HFONT GetStockFont(int index);    // the font indices
HPALETTE GetStockPalette();       // DEFAULT_PALETTE: the 20 static colours

// What a colour means on a true-colour device with palette selected: PALETTEINDEX
// takes the entry's RGB (black when out of range or no palette), PALETTERGB and plain
// colours their RGB. Returns 0x00BBGGRR.
COLORREF ResolveColor(COLORREF color, const CPalette* palette);
