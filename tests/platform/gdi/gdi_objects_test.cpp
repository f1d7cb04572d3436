// Colours, rectangles, drawing objects, palettes and bitmaps.
#include <gtest/gtest.h>

#include "platform/gdi/dc.h"

namespace {

TEST(Colour, PartsAndPaletteForms)
{
    // Red sits in the lowest byte and blue in the third, so the hexadecimal result reads
    // backwards: parts 12, 34, 56 give 0x00563412.
    EXPECT_EQ(RGB(0x12, 0x34, 0x56), 0x00563412u);
    EXPECT_EQ(PALETTERGB(0x12, 0x34, 0x56), 0x02563412u);
    EXPECT_EQ(PaletteRelative(0x00C0C0C0u), 0x02C0C0C0u);
    // The high byte is replaced, not combined: or-ing 0x02 into 0x01FFFFFF would give 0x03FFFFFF.
    EXPECT_EQ(PaletteRelative(0x01FFFFFFu), 0x02FFFFFFu);
    EXPECT_EQ(GetRValue(0x00563412u), 0x12);
    EXPECT_EQ(GetGValue(0x00563412u), 0x34);
    EXPECT_EQ(GetBValue(0x00563412u), 0x56);

    LOGPALETTE log;
    log.palPalEntry = {{0, 0, 0, 0}, {250, 10, 10, 0}, {10, 10, 250, 0}};
    HPALETTE palette = CreatePalette(log);
    ASSERT_TRUE(palette);
    struct Case {
        COLORREF in, out;
    };
    // Explicit colours pass through unchanged, even the palette-relative one, although 1,2,3 is
    // not in the palette. An index past the three entries, such as 9, resolves to black.
    const Case cases[] = {
        {RGB(1, 2, 3), RGB(1, 2, 3)},
        {PALETTERGB(1, 2, 3), RGB(1, 2, 3)},
        {PALETTEINDEX(1), RGB(250, 10, 10)},
        {PALETTEINDEX(9), RGB(0, 0, 0)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ResolveColor(c.in, palette.get()), c.out) << std::hex << c.in;
    // Without a palette an index has nothing to look up, so it also resolves to black.
    EXPECT_EQ(ResolveColor(PALETTEINDEX(1), nullptr), RGB(0, 0, 0));
    // By squared distance, 200,0,40 is 3500 from entry 1, 41600 from black and 80300 from entry 2.
    EXPECT_EQ(palette->GetNearestPaletteIndex(RGB(200, 0, 40)), 1u);
    EXPECT_EQ(palette->GetNearestPaletteIndex(RGB(0, 0, 200)), 2u);
    PALETTEENTRY entries[5];
    // Five entries are asked for from index 1, but only entries 1 and 2 exist. The result is the
    // number copied, and entries[1] holds palette entry 2.
    EXPECT_EQ(palette->GetEntries(1, 5, entries), 2u);
    EXPECT_EQ(entries[1].peBlue, 250);
    EXPECT_EQ(palette->GetEntries(3, 1, entries), 0u);
    // A palette without entries is refused with a null handle.
    EXPECT_FALSE(CreatePalette(LOGPALETTE{}));
    EXPECT_EQ(GetStockPalette()->Size(), 20u);
}

TEST(Rect, Helpers)
{
    RECT out{};
    EXPECT_TRUE(IntersectRect(&out, RECT{0, 0, 10, 10}, RECT{5, 5, 20, 20}));
    EXPECT_EQ(out, (RECT{5, 5, 10, 10}));
    // Right and bottom edges are exclusive, so the shared column x = 10 leaves no area. The output
    // is then cleared rather than left at its previous value.
    EXPECT_FALSE(IntersectRect(&out, RECT{0, 0, 10, 10}, RECT{10, 0, 20, 10}));  // only an edge
    EXPECT_EQ(out, RECT{});
    // An empty rectangle adds nothing to a union; counting its corner would stretch the result to
    // 0,0.
    EXPECT_TRUE(UnionRect(&out, RECT{}, RECT{1, 1, 2, 2}));
    EXPECT_EQ(out, (RECT{1, 1, 2, 2}));
    EXPECT_EQ(NormalizedRect(RECT{5, 6, 1, 2}), (RECT{1, 2, 5, 6}));
    EXPECT_TRUE(PtInRect(RECT{0, 0, 2, 2}, POINT{1, 1}));
    EXPECT_FALSE(PtInRect(RECT{0, 0, 2, 2}, POINT{2, 1}));
}

TEST(GdiObjects, CreationNormalisesBadArguments)
{
    struct PenCase {
        int style, width;
        int wantStyle, wantWidth;
    };
    // Widths below 1 become 1, and an unknown style falls back to solid while keeping its valid
    // width.
    const PenCase pens[] = {
        {PS_DOT, 0, PS_DOT, 1},
        {PS_SOLID, -4, PS_SOLID, 1},
        {42, 2, PS_SOLID, 2},
        {PS_NULL, 1, PS_NULL, 1},
    };
    for (const PenCase& c : pens) {
        HPEN p = CreatePen(c.style, c.width, RGB(1, 2, 3));
        EXPECT_EQ(p->Style(), c.wantStyle);
        EXPECT_EQ(p->Width(), c.wantWidth);
    }
    EXPECT_EQ(CreateHatchBrush(17, 0)->Hatch(), HS_HORIZONTAL);
    EXPECT_EQ(CreateHatchBrush(HS_DIAGCROSS, 0)->Hatch(), HS_DIAGCROSS);
    // Both temporaries live until the end of the statement, so two pens with equal attributes must
    // still carry different serials.
    EXPECT_NE(CreatePen(PS_SOLID, 1, 0)->Serial(), CreatePen(PS_SOLID, 1, 0)->Serial());

    HFONT f = CreateFont(-12, 0, 900, 0, FW_BOLD, 1, 0, 0, DEFAULT_CHARSET, OUT_TT_PRECIS, 0, PROOF_QUALITY, 4,
                         std::string(60, 'a'));
    EXPECT_EQ(f->Log().lfHeight, -12);
    EXPECT_EQ(f->Log().lfEscapement, 900);
    EXPECT_EQ(f->Log().lfItalic, 1);
    // The 60-character face name is cut to leave room for the terminator that LF_FACESIZE counts.
    EXPECT_EQ(f->Log().lfFaceName.size(), static_cast<std::size_t>(LF_FACESIZE - 1));
}

TEST(GdiObjects, StockObjects)
{
    EXPECT_EQ(GetStockBrush(NULL_BRUSH)->Style(), BS_NULL);
    EXPECT_EQ(GetStockBrush(LTGRAY_BRUSH)->Color(), RGB(192, 192, 192));
    EXPECT_EQ(GetStockPen(NULL_PEN)->Style(), PS_NULL);
    EXPECT_EQ(GetStockPen(WHITE_PEN)->Color(), RGB(255, 255, 255));
    EXPECT_TRUE(GetStockFont(SYSTEM_FONT));
    EXPECT_TRUE(GetStockObject(NULL_PEN)->IsStock());
    // Repeated requests return the same object, so stock handles can be compared directly.
    EXPECT_EQ(GetStockObject(NULL_PEN), GetStockObject(NULL_PEN));
    EXPECT_FALSE(GetStockObject(9));
    EXPECT_FALSE(GetStockObject(-1));
    EXPECT_FALSE(GetStockObject(18));
    EXPECT_FALSE(CreatePen(PS_SOLID, 1, 0)->IsStock());
}

TEST(GdiObjects, Bitmaps)
{
    HBITMAP b = CreateBitmap(3, 2);
    ASSERT_TRUE(b);
    EXPECT_EQ(b->GetPixel(0, 0), RGB(0, 0, 0));
    b->SetPixel(2, 1, RGB(10, 20, 30));
    EXPECT_EQ(b->GetPixel(2, 1), RGB(10, 20, 30));
    // Index 5 is row 1 times width 3 plus column 2. Red is the high colour byte here, the reverse
    // of a COLORREF, and alpha is opaque.
    EXPECT_EQ(b->Bits()[5], 0xFF0A141Eu);  // 0xAARRGGBB in memory order of the row
    EXPECT_EQ(b->GetPixel(3, 0), CLR_INVALID);
    EXPECT_EQ(b->GetPixel(-1, 0), CLR_INVALID);
    b->SetPixel(5, 5, 0);  // ignored
    HBITMAP copy = b->Copy();
    EXPECT_EQ(copy->GetPixel(2, 1), RGB(10, 20, 30));
    EXPECT_NE(copy->Serial(), b->Serial());
    EXPECT_FALSE(CreateBitmap(0, 5));
    // The product is 2^32 pixels, which would wrap to 0 in 32-bit arithmetic, so the size has to
    // be refused.
    EXPECT_FALSE(CreateBitmap(1 << 16, 1 << 16));
}

TEST(AngleArc, EndPoints)
{
    struct Case {
        float start, sweep;
        POINT end;
    };
    // Angles run counter-clockwise from the positive x axis while y grows downwards, so 90 degrees
    // ends above the centre at y = 40. The end lies at start plus sweep: 90 - 180 = -90 gives y =
    // 60, and 45 + 315 is a full turn back to 110,50.
    const Case cases[] = {
        {0, 0, {110, 50}}, {0, 90, {100, 40}}, {0, 180, {90, 50}}, {90, -180, {100, 60}}, {45, 315, {110, 50}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AngleArcEnd(100, 50, 10, c.start, c.sweep), c.end) << c.start << "+" << c.sweep;
}

}  // namespace
