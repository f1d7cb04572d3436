/*
 * Builds the ramp table once, on the first call of RampPalette, and colours bins from it.
 * RampColors finds the ramp by comparing the start colour with each ramp's shade 0, spreads the
 * bins over its shades through RampShadeIndices and reads the entries from the palette it was
 * given, which may differ from the built-in one.
 */
#include "thematic/color_ramp.h"

#include <algorithm>

#include "thematic/binning.h"

namespace {

LOGPALETTE MakeRampPalette()
{
    // Which of red, green, blue rise in ramps 0 to 5.
    static constexpr bool rising[6][3] = {
        {true, false, false}, {false, true, false}, {false, false, true},
        {true, true, false},  {false, true, true},  {true, false, true},
    };
    static constexpr std::uint8_t tints[6] = {100, 150, 175, 200, 225, 250};
    LOGPALETTE palette;
    palette.palVersion = 0x300;
    palette.palPalEntry.resize(kRampCount * kRampShadeCount);
    for (int r = 0; r < 6; ++r) {
        for (int j = 0; j < kRampShadeCount; ++j) {
            // The rising channels climb from 93 at j = 0 to 255 at j = 9; from j = 10 they stay
            // full while the tint lifts the others.
            const auto on = static_cast<std::uint8_t>(j < 10 ? 93 + 18 * j : 255);
            const std::uint8_t off = j < 10 ? 0 : tints[j - 10];
            PALETTEENTRY& s = palette.palPalEntry[static_cast<std::size_t>(16 * r + j)];
            s.peRed = rising[r][0] ? on : off;
            s.peGreen = rising[r][1] ? on : off;
            s.peBlue = rising[r][2] ? on : off;
        }
    }
    for (int j = 0; j < kRampShadeCount; ++j) {
        const auto v = static_cast<std::uint8_t>(j < 15 ? 18 * j : 255);
        PALETTEENTRY& s = palette.palPalEntry[static_cast<std::size_t>(16 * 6 + j)];
        s.peRed = s.peGreen = s.peBlue = v;
    }
    return palette;
}

}  // namespace

const LOGPALETTE& RampPalette()
{
    static const LOGPALETTE palette = MakeRampPalette();
    return palette;
}

COLORREF RampStartColor(int colorAlgorithm)
{
    // Indexed by ColorAlgorithm, whose order is not that of the ramps: 1 is blue here but green in
    // the palette. The low three bytes must equal shade 0 of a ramp, or RampColors falls back to
    // gray.
    static constexpr COLORREF starts[7] = {
        0x0200005D,  // caReds
        0x025D0000,  // caBlues
        0x02005D00,  // caGreens
        0x02000000,  // caGrays
        0x02005D5D,  // caYellows
        0x025D005D,  // caMagentas
        0x025D5D00,  // caCyans
    };
    if (colorAlgorithm < 0 || colorAlgorithm > 6)
        return 0;
    return starts[colorAlgorithm];
}

std::vector<int> RampShadeIndices(int n)
{
    n = std::clamp(n, 1, 16);
    if (n == 1)
        return {0};
    std::vector<int> idx;
    // Four bins give 0, 5, 10, 15, so both ends of the ramp are used.
    for (std::int64_t b : DistributeEvenly(n - 1, 15, 0))
        idx.push_back(static_cast<int>(b));
    return idx;
}

std::vector<COLORREF> RampColors(COLORREF startColor, int n, bool reverse, const LOGPALETTE& palette)
{
    n = std::clamp(n, 1, 16);
    const auto entry = [&palette](int index) {
        const auto i = static_cast<std::size_t>(index);
        return i < palette.palPalEntry.size() ? palette.palPalEntry[i] : PALETTEENTRY{};
    };
    int ramp = 6;
    for (int r = 0; r < kRampCount; ++r) {
        const PALETTEENTRY s = entry(16 * r);
        // The top byte of startColor is ignored, so plain and palette-relative forms match alike.
        if (s.peRed == GetRValue(startColor) && s.peGreen == GetGValue(startColor) &&
            s.peBlue == GetBValue(startColor)) {
            ramp = r;
            break;
        }
    }
    const std::vector<int> idx = RampShadeIndices(n);
    std::vector<COLORREF> colors(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        const int k = reverse ? idx[static_cast<std::size_t>(i)] : idx[static_cast<std::size_t>(n - 1 - i)];
        const PALETTEENTRY s = entry(16 * ramp + k);
        colors[static_cast<std::size_t>(i)] = PALETTERGB(s.peRed, s.peGreen, s.peBlue);
    }
    return colors;
}
