// The settings palette, ObjAttr values and the styles they make.
#include "readers/atlasgis/atlas_style.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Colours hold red in the lowest byte, so 0x0000FF at index 0 is red and 0xFF0000 at index 1 is
// blue. Black is both a regular entry, as at 2 and 11, and the answer for negative or too large
// indices, so a caller can't tell the two apart by the result.
TEST(AtlasPalette, EntriesAndIndicesBeyondIt)
{
    struct Case {
        long index;
        int32_t color;
    } cases[] = {
        {0, 0x0000FF},
        {1, 0xFF0000},
        {2, 0x000000},
        {5, 0x808080},
        {6, 0xFFFFFF},
        {10, 0xFFFFFF},
        {11, 0x000000},
        {13, 0xFFFF00},
        {14, 0x00FFFF},
        {16, 0x800000},
        {18, 0x000080},
        {23, 0x008000},
        {25, 0x00FF00},
        {26, 0xFF8000},
        {27, 0x8000FF},
        {29, 0x800040},
        // Beyond the palette: black.
        {30, 0x000000},
        {31, 0x000000},
        {255, 0x000000},
        {2147483647L, 0x000000},
        {-1, 0x000000},
    };
    // The index is added to the message because several rows expect the same colour.
    for (const Case& c : cases)
        EXPECT_EQ(AtlasPaletteColor(c.index), c.color) << c.index;
}

// The colour flag matters for plain numbers only: "5" becomes palette entry 0x808080 in a colour
// position and stays 5 elsewhere. A token starting with RGB, in either letter case, gives the same
// colour in both.
TEST(AtlasSettingsValue, TokensInColourAndOtherPositions)
{
    // RGB components are read as three characters each: "RGB12 34 56" splits into "12 ", "34 " and
    // "56", giving 0x38220C. A negative plain number bypasses the palette, so "-1" stays -1 even
    // as a colour, whereas AtlasPaletteColor(-1) gives black. Numbers outside 32 bits stop at the
    // nearest limit instead of wrapping.
    struct Case {
        std::string token;
        bool color;
        long value;
    } cases[] = {
        {"5", true, 0x808080},   // palette index
        {"5", false, 5},         // plain number
        {"30", true, 0x000000},  // beyond the palette: black
        {"-1", true, -1},        // negative: no colour, kept
        {"-1", false, -1},
        {"RGB255000000", true, 0x0000FF},  // pure red
        {"RGB255000000", false, 0x0000FF},
        {"rgb000255000", true, 0x00FF00},
        {"RgB000000255", true, 0xFF0000},
        {"RGB12 34 56", true, 12 | (34 << 8) | (56 << 16)},  // numbers of fewer digits
        {"RGB999000000", true, 0x0000FF},                    // components clamp to 255
        {"RGB1", true, 1},                                   // missing components are 0
        {"RGB", true, 0},
        {"RGBx12", true, 0},
        {"RGB-01002003", true, 0 | (2 << 8) | (3 << 16)},  // "-01" gives -1, clamped to 0
        {"", false, 0},                                    // the opening brace counts as 0
        {"12abc", false, 12},
        {"abc", false, 0},
        {"99999999999", false, INT32_MAX},
        {"-99999999999", false, INT32_MIN},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AtlasSettingsValue(c.token, c.color), c.value) << c.token << (c.color ? " colour" : "");
}

// The function answers twice: the pen style is returned and the doubled flag is written through
// the second argument.
TEST(AtlasPenStyle, LineStyleTable)
{
    // Each row with doubled set also expects psSolid. Numbers without a pattern of their own, such
    // as 1000 and -3, expect a plain solid line; only 0 expects no line.
    struct Case {
        long lineStyle;
        int32_t style;
        bool doubled;
    } cases[] = {
        {0, psNone, false},        {2, psDot, false},         {11, psDot, false},        {22, psDot, false},
        {27, psDot, false},        {33, psDot, false},        {4, psSolid, true},        {5, psSolid, true},
        {13, psSolid, true},       {14, psSolid, true},       {17, psSolid, true},       {18, psSolid, true},
        {6, psDash, false},        {7, psDash, false},        {12, psDash, false},       {23, psDash, false},
        {32, psDash, false},       {34, psDash, false},       {35, psDash, false},       {39, psDash, false},
        {42, psDash, false},       {44, psDash, false},       {46, psDash, false},       {19, psDashDotDot, false},
        {20, psDashDotDot, false}, {25, psDashDotDot, false}, {29, psDashDotDot, false}, {21, psDashDot, false},
        {26, psDashDot, false},    {28, psDashDot, false},    {43, psDashDot, false},    {1, psSolid, false},
        {3, psSolid, false},       {8, psSolid, false},       {10, psSolid, false},      {15, psSolid, false},
        {16, psSolid, false},      {24, psSolid, false},      {30, psSolid, false},      {31, psSolid, false},
        {36, psSolid, false},      {38, psSolid, false},      {47, psSolid, false},      {1000, psSolid, false},
        {-3, psSolid, false},
    };
    for (const Case& c : cases) {
        // Starts as the opposite of the expected flag, so a call that leaves the argument
        // unwritten fails in each row, including those that expect false.
        bool doubled = !c.doubled;
        EXPECT_EQ(AtlasPenStyle(c.lineStyle, doubled), c.style) << c.lineStyle;
        EXPECT_EQ(doubled, c.doubled) << c.lineStyle;
    }
}

// The return value tells whether the pattern fills at all; the hatch argument then tells solid
// from hatched.
TEST(AtlasFillPattern, PatternTable)
{
    // Compared directly with the hatch written by the call, so it has to equal the value
    // AtlasFillPattern uses for a solid fill.
    constexpr int32_t kSolid = -1;
    // Marks rows of this table only and is never compared with a result. It has to differ from
    // kSolid and from the hatch styles.
    constexpr int32_t kNone = -2;
    struct Case {
        long pattern;
        int32_t fill;  // kSolid, kNone or the hatch style
    } cases[] = {
        {1, kSolid},
        {2, kSolid},
        {11, kSolid},
        {33, kSolid},
        {35, kSolid},
        {41, kSolid},
        {47, kSolid},
        {49, kSolid},
        {53, kSolid},
        {8, hsHorizontal},
        {14, hsHorizontal},
        {20, hsHorizontal},
        {31, hsHorizontal},
        {48, hsHorizontal},
        {54, hsHorizontal},
        {55, hsHorizontal},
        {3, hsVertical},
        {9, hsVertical},
        {15, hsVertical},
        {21, hsVertical},
        {32, hsVertical},
        {56, hsVertical},
        {57, hsVertical},
        {4, hsForwardDiagonal},
        {10, hsForwardDiagonal},
        {16, hsForwardDiagonal},
        {22, hsForwardDiagonal},
        {28, hsForwardDiagonal},
        {36, hsForwardDiagonal},
        {58, hsForwardDiagonal},
        {59, hsForwardDiagonal},
        {5, hsBackwardDiagonal},
        {17, hsBackwardDiagonal},
        {23, hsBackwardDiagonal},
        {29, hsBackwardDiagonal},
        {60, hsBackwardDiagonal},
        {61, hsBackwardDiagonal},
        {6, hsCross},
        {12, hsCross},
        {18, hsCross},
        {24, hsCross},
        {39, hsCross},
        {40, hsCross},
        {62, hsCross},
        {63, hsCross},
        {7, hsDiagonalCross},
        {13, hsDiagonalCross},
        {19, hsDiagonalCross},
        {25, hsDiagonalCross},
        {30, hsDiagonalCross},
        {37, hsDiagonalCross},
        {38, hsDiagonalCross},
        {64, hsDiagonalCross},
        {65, hsDiagonalCross},
        {0, kNone},
        {26, kNone},
        {27, kNone},
        {66, kNone},
        {1000, kNone},
        {-1, kNone},
    };
    for (const Case& c : cases) {
        // Differs from kSolid, so a solid row fails if the call returns true without writing
        // hatch.
        int32_t hatch = 99;
        const bool fills = AtlasFillPattern(c.pattern, hatch);
        // For a pattern that does not fill, the value left in hatch is not checked; callers have
        // to go by the return value.
        if (c.fill == kNone) {
            EXPECT_FALSE(fills) << c.pattern;
        } else {
            EXPECT_TRUE(fills) << c.pattern;
            EXPECT_EQ(hatch, c.fill) << c.pattern;
        }
    }
}

// Uses EXPECT_NE because the fatal ASSERT macros need a function returning void. With no pen in
// the style it records the failure and returns a blank record, so the caller's comparisons run
// without a null dereference.
CPenRecord PenOf(const CAttrList& style)
{
    const CAttrValue* v = style.Find(AttrKey::Pen);
    EXPECT_NE(v, nullptr);
    return v ? v->AsPen() : CPenRecord{};
}

// The pen array holds colour, line style and width, in that order; the fourth number is 0
// throughout. The line style goes through the same table as AtlasPenStyle, so 4 and 13 double the
// width while 2 and 6 are broken.
TEST(MakeAtlasStyle, PenWidthAndStyle)
{
    // Width is (w + 1) / 14 in whole numbers: 27 gives 2, doubled 4, and 12 gives 0. A stored
    // width of 41 would give 3, but broken styles and psNone expect 1. For INT32_MAX the sum needs
    // 64 bits, since adding 1 overflows 32, and the result is 153391689. A width of -50 would give
    // -3 and is held at 0.
    struct Case {
        long pen[4];
        CPenRecord expected;
    } cases[] = {
        {{0x123456, 1, 27, 0}, {psSolid, 0x123456, -1, 0, 2}},  // (27 + 1) / 14
        {{0x123456, 1, 12, 0}, {psSolid, 0x123456, -1, 0, 0}},  // (12 + 1) / 14
        {{0x123456, 4, 27, 0}, {psSolid, 0x123456, -1, 0, 4}},  // doubled
        {{0x123456, 2, 41, 0}, {psDot, 0x123456, -1, 0, 1}},    // broken styles are 1 wide
        {{0x123456, 6, 41, 0}, {psDash, 0x123456, -1, 0, 1}},
        {{-1, 0, 41, 0}, {psNone, -1, -1, 0, 1}},
        {{0, 1, INT32_MAX, 0}, {psSolid, 0, -1, 0, static_cast<int32_t>((static_cast<int64_t>(INT32_MAX) + 1) / 14)}},
        {{0, 13, INT32_MAX, 0},
         {psSolid, 0, -1, 0, static_cast<int32_t>((static_cast<int64_t>(INT32_MAX) + 1) / 14 * 2)}},
        {{0, 1, -50, 0}, {psSolid, 0, -1, 0, 0}},
    };
    for (const Case& c : cases) {
        const CPenRecord pen = PenOf(MakeAtlasStyle(c.pen, nullptr));
        EXPECT_EQ(pen.style, c.expected.style);
        EXPECT_EQ(pen.color, c.expected.color);
        EXPECT_EQ(pen.background, -1);
        EXPECT_EQ(pen.reserved, 0);
        // Prints line style and stored width, which together pick out the row.
        EXPECT_EQ(pen.width, c.expected.width) << c.pen[1] << " " << c.pen[2];
    }
}

// The fill array starts with two colours and the pattern number. The pattern decides which
// attribute carries them: FillColor for solid, Hatch for hatched, and FillColor -1 for no fill.
TEST(MakeAtlasStyle, FillFromPattern)
{
    const long pen[4] = {0, 1, 14, 0};
    CAttrValue v;

    // No fill given: FillColor -1 and no hatch.
    CAttrList line = MakeAtlasStyle(pen, nullptr);
    // Get copies the value into v, which is reused through the test, so it is asserted before each
    // read; otherwise v could still hold an earlier result.
    ASSERT_TRUE(line.Get(AttrKey::FillColor, v));
    EXPECT_EQ(v.AsLong(), -1);
    EXPECT_FALSE(line.Has(AttrKey::Hatch));

    // Pattern 1 is solid, so the first colour alone becomes FillColor.
    const long solid[4] = {0x00FF00, 0x0000FF, 1, 0};
    CAttrList s = MakeAtlasStyle(pen, solid);
    ASSERT_TRUE(s.Get(AttrKey::FillColor, v));
    EXPECT_EQ(v.AsLong(), 0x00FF00);
    EXPECT_FALSE(s.Has(AttrKey::Hatch));

    // Pattern 9 is a vertical hatch. Both colours move into the hatch record, the first for the
    // lines and the second for the background, and FillColor must be absent rather than -1.
    const long hatched[4] = {0x00FF00, 0x0000FF, 9, 0};
    CAttrList h = MakeAtlasStyle(pen, hatched);
    EXPECT_FALSE(h.Has(AttrKey::FillColor));
    ASSERT_TRUE(h.Get(AttrKey::Hatch, v));
    const CHatchRecord hatch = v.AsHatch();
    EXPECT_EQ(hatch.style, hsVertical);
    EXPECT_EQ(hatch.color, 0x00FF00);
    EXPECT_EQ(hatch.reserved, 0);
    EXPECT_EQ(hatch.background, 0x0000FF);

    // Pattern 26 does not fill, so the given colours are dropped and FillColor is -1, as when no
    // fill is passed. The pen must survive.
    const long none[4] = {0x00FF00, 0x0000FF, 26, 0};
    CAttrList n = MakeAtlasStyle(pen, none);
    ASSERT_TRUE(n.Get(AttrKey::FillColor, v));
    EXPECT_EQ(v.AsLong(), -1);
    EXPECT_TRUE(n.Has(AttrKey::Pen));
}

}  // namespace
