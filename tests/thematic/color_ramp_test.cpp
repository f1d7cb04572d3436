// The ramp palette, the shade indices and the bin colours.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "thematic/color_ramp.h"

namespace {

// Checks the palette of seven ramps of sixteen shades and the functions that colour bins from it.
// RampStartColor gives shade 0 of a ramp as a packed colour, and RampColors takes such a colour,
// finds the ramp that begins with it, and picks shades spread as RampShadeIndices spreads them.
// The colours run from the lightest shade to the start colour unless reversed. The cases fix the
// palette entries first, so a wrong entry shows up there as well as in the bin colours.
struct Rgb {
    int red, green, blue;
};

Rgb Shade(int ramp, int j)
{
    // Ramps lie one after another, so shade j of ramp r is entry 16 * r + j; ramp 3, shade 5 is
    // entry 53. The checked access throws when the palette is too short.
    const PALETTEENTRY& s = RampPalette().palPalEntry.at(static_cast<std::size_t>(16 * ramp + j));
    return {s.peRed, s.peGreen, s.peBlue};
}

TEST(RampPalette, IsALogicalPaletteOf112Entries)
{
    // 0x300 is the version number Windows expects in a LOGPALETTE.
    EXPECT_EQ(RampPalette().palVersion, 0x300);
    EXPECT_EQ(RampPalette().palPalEntry.size(), 112u);
    for (const PALETTEENTRY& s : RampPalette().palPalEntry)
        EXPECT_EQ(s.peFlags, 0);
}

struct ShadeCase {
    int ramp, j;
    Rgb rgb;
};

class RampShadeTest : public testing::TestWithParam<ShadeCase> {};

TEST_P(RampShadeTest, HasTheComponents)
{
    const ShadeCase& c = GetParam();
    const Rgb s = Shade(c.ramp, c.j);
    // Rgb has no equality operator; comparing by component also shows which one is off.
    EXPECT_EQ(s.red, c.rgb.red);
    EXPECT_EQ(s.green, c.rgb.green);
    EXPECT_EQ(s.blue, c.rgb.blue);
}

// In the coloured ramps shades 0 to 9 raise the main components by 18 from 93, so shade 4 is 93 +
// 72 = 165 and shade 9 reaches 255. From shade 10 on these stay at 255 and the others rise through
// 100, 150, 175, 200, 225 and 250 toward white. Gray, ramp 6, differs: 18 times j up to 252, then
// 255.
INSTANTIATE_TEST_SUITE_P(
    Entries, RampShadeTest,
    testing::Values(ShadeCase{0, 0, {93, 0, 0}}, ShadeCase{0, 4, {165, 0, 0}}, ShadeCase{0, 8, {237, 0, 0}},
                    ShadeCase{0, 9, {255, 0, 0}}, ShadeCase{0, 10, {255, 100, 100}}, ShadeCase{0, 11, {255, 150, 150}},
                    ShadeCase{0, 15, {255, 250, 250}}, ShadeCase{1, 1, {0, 111, 0}}, ShadeCase{1, 12, {175, 255, 175}},
                    ShadeCase{2, 0, {0, 0, 93}}, ShadeCase{2, 13, {200, 200, 255}}, ShadeCase{3, 5, {183, 183, 0}},
                    ShadeCase{3, 14, {255, 255, 225}}, ShadeCase{4, 0, {0, 93, 93}}, ShadeCase{4, 10, {100, 255, 255}},
                    ShadeCase{5, 7, {219, 0, 219}}, ShadeCase{5, 15, {255, 250, 255}}, ShadeCase{6, 0, {0, 0, 0}},
                    ShadeCase{6, 1, {18, 18, 18}}, ShadeCase{6, 14, {252, 252, 252}},
                    ShadeCase{6, 15, {255, 255, 255}}));

class RampShadeIndicesTest : public testing::TestWithParam<std::vector<int>> {};

TEST_P(RampShadeIndicesTest, RunFromZeroToFifteen)
{
    const std::vector<int>& expected = GetParam();
    EXPECT_EQ(RampShadeIndices(static_cast<int>(expected.size())), expected);
}

// For n bins above one, index k is 15 * k / (n - 1), rounded with halves up. Five bins give 0,
// 3.75, 7.5, 11.25 and 15, hence 0, 4, 8, 11, 15. A single bin gets shade 0.
INSTANTIATE_TEST_SUITE_P(ByBinCount, RampShadeIndicesTest,
                         testing::Values(std::vector<int>{0}, std::vector<int>{0, 15}, std::vector<int>{0, 8, 15},
                                         std::vector<int>{0, 5, 10, 15}, std::vector<int>{0, 4, 8, 11, 15},
                                         std::vector<int>{0, 3, 6, 9, 12, 15}, std::vector<int>{0, 3, 5, 8, 10, 13, 15},
                                         std::vector<int>{0, 2, 4, 6, 9, 11, 13, 15},
                                         std::vector<int>{0, 2, 4, 6, 8, 9, 11, 13, 15},
                                         std::vector<int>{0, 2, 3, 5, 7, 8, 10, 12, 13, 15},
                                         std::vector<int>{0, 2, 3, 5, 6, 8, 9, 11, 12, 14, 15},
                                         std::vector<int>{0, 1, 3, 4, 5, 7, 8, 10, 11, 12, 14, 15},
                                         std::vector<int>{0, 1, 3, 4, 5, 6, 8, 9, 10, 11, 13, 14, 15},
                                         std::vector<int>{0, 1, 2, 3, 5, 6, 7, 8, 9, 10, 12, 13, 14, 15},
                                         std::vector<int>{0, 1, 2, 3, 4, 5, 6, 8, 9, 10, 11, 12, 13, 14, 15},
                                         std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}));

TEST(RampShadeIndices, ClampsTheCount)
{
    // Counts are held between 1 and 16, so callers may get fewer or more indices than they asked
    // for.
    EXPECT_EQ(RampShadeIndices(0), std::vector<int>{0});
    EXPECT_EQ(RampShadeIndices(40).size(), 16u);
}

struct StartCase {
    int colorAlgorithm;
    std::uint32_t start;
};

class RampStartColorTest : public testing::TestWithParam<StartCase> {};

TEST_P(RampStartColorTest, IsShadeZeroPaletteRelative)
{
    EXPECT_EQ(RampStartColor(GetParam().colorAlgorithm), GetParam().start);
}

// The packed form is 0x02BBGGRR: red in the low byte, and the high byte marking a palette-relative
// colour as PALETTERGB does. 0x5D is 93, the darkest main component. Manual and unknown algorithms
// give plain 0, which differs from the gray start 0x02000000 in the flag byte alone.
INSTANTIATE_TEST_SUITE_P(ByAlgorithm, RampStartColorTest,
                         testing::Values(StartCase{caReds, 0x0200005D}, StartCase{caBlues, 0x025D0000},
                                         StartCase{caGreens, 0x02005D00}, StartCase{caGrays, 0x02000000},
                                         StartCase{caYellows, 0x02005D5D}, StartCase{caMagentas, 0x025D005D},
                                         StartCase{caCyans, 0x025D5D00}, StartCase{caManual, 0}, StartCase{8, 0},
                                         StartCase{-1, 0}));

struct ColorsCase {
    std::uint32_t start;
    bool reverse;
    std::vector<std::uint32_t> colors;
};

class RampColorsTest : public testing::TestWithParam<ColorsCase> {};

TEST_P(RampColorsTest, ColourTheBins)
{
    const ColorsCase& c = GetParam();
    EXPECT_EQ(RampColors(c.start, static_cast<int>(c.colors.size()), c.reverse), c.colors);
}

// Shade 15 of the reds is (255, 250, 250) and packs to 0x02FAFAFF. Reversing changes the order,
// not the choice of shades, so a single bin has the start colour either way.
INSTANTIATE_TEST_SUITE_P(
    Figures, RampColorsTest,
    testing::Values(
        // reds, 5 bins: shades 15, 11, 8, 4, 0
        ColorsCase{0x0200005D, false, {0x02FAFAFF, 0x029696FF, 0x020000ED, 0x020000A5, 0x0200005D}},
        ColorsCase{0x0200005D, true, {0x0200005D, 0x020000A5, 0x020000ED, 0x029696FF, 0x02FAFAFF}},
        ColorsCase{0x02000000, false, {0x02FFFFFF, 0x02000000}}, ColorsCase{0x02000000, true, {0x02000000, 0x02FFFFFF}},
        ColorsCase{0x025D5D00, false, {0x025D5D00}}, ColorsCase{0x025D5D00, true, {0x025D5D00}},
        // blues (palette ramp 2), 3 bins: shades 15, 8, 0
        ColorsCase{0x025D0000, false, {0x02FFFAFA, 0x02ED0000, 0x025D0000}},
        // the flag byte does not take part in finding the ramp
        ColorsCase{0x0000005D, false, {0x02FAFAFF, 0x0200005D}},
        // no ramp starts with this colour: gray
        ColorsCase{0x02123456, false, {0x02FFFFFF, 0x02000000}}));

TEST(RampColors, ReadsMissingEntriesOfAShortPaletteAsBlack)
{
    LOGPALETTE shortPalette;
    // Twenty entries cover ramp 0 and the first four shades of ramp 1. Gray would start at entry
    // 96, so a fallback to it finds nothing to read.
    shortPalette.palPalEntry.resize(20, PALETTEENTRY{1, 2, 3, 0});
    // No ramp starts with (93, 0, 0) here: gray, whose entries are missing.
    EXPECT_EQ(RampColors(0x0200005D, 2, false, shortPalette), (std::vector<std::uint32_t>{0x02000000, 0x02000000}));
    // This colour is (1, 2, 3), the first entry of ramp 0, so the ramp is found and its shades 15
    // and 0 are both present.
    EXPECT_EQ(RampColors(0x02030201, 2, false, shortPalette), (std::vector<std::uint32_t>{0x02030201, 0x02030201}));
}

TEST(RampColors, ColoursAtMostSixteenBins)
{
    // A caller with more than 16 bins gets fewer colours than bins and must not index the result
    // by bin number unchecked.
    EXPECT_EQ(RampColors(0x0200005D, 20, false).size(), 16u);
    EXPECT_EQ(RampColors(0x0200005D, 0, false), std::vector<std::uint32_t>{0x0200005D});
}

}  // namespace
