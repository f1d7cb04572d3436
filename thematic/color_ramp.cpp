#include "thematic/color_ramp.h"

#include <algorithm>

#include "thematic/binning.h"

namespace {

CRampPalette MakeRampPalette()
{
    // Which of red, green, blue rise in ramps 0 to 5.
    static constexpr bool rising[6][3] = {
        {true, false, false}, {false, true, false}, {false, false, true},
        {true, true, false},  {false, true, true},  {true, false, true},
    };
    static constexpr std::uint8_t tints[6] = {100, 150, 175, 200, 225, 250};
    CRampPalette palette;
    for (int r = 0; r < 6; ++r) {
        for (int j = 0; j < CRampPalette::kShadeCount; ++j) {
            const auto on = static_cast<std::uint8_t>(j < 10 ? 93 + 18 * j : 255);
            const std::uint8_t off = j < 10 ? 0 : tints[j - 10];
            CRampShade& s = palette.entries[static_cast<std::size_t>(16 * r + j)];
            s.red = rising[r][0] ? on : off;
            s.green = rising[r][1] ? on : off;
            s.blue = rising[r][2] ? on : off;
        }
    }
    for (int j = 0; j < CRampPalette::kShadeCount; ++j) {
        const auto v = static_cast<std::uint8_t>(j < 15 ? 18 * j : 255);
        CRampShade& s = palette.entries[static_cast<std::size_t>(16 * 6 + j)];
        s.red = s.green = s.blue = v;
    }
    return palette;
}

}  // namespace

const CRampPalette& RampPalette()
{
    static const CRampPalette palette = MakeRampPalette();
    return palette;
}

std::uint32_t RampStartColor(int colorAlgorithm)
{
    static constexpr std::uint32_t starts[7] = {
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
    for (std::int64_t b : DistributeEvenly(n - 1, 15, 0))
        idx.push_back(static_cast<int>(b));
    return idx;
}

std::vector<std::uint32_t> RampColors(std::uint32_t startColor, int n, bool reverse, const CRampPalette& palette)
{
    n = std::clamp(n, 1, 16);
    const auto red = static_cast<std::uint8_t>(startColor & 0xFF);
    const auto green = static_cast<std::uint8_t>((startColor >> 8) & 0xFF);
    const auto blue = static_cast<std::uint8_t>((startColor >> 16) & 0xFF);
    int ramp = 6;
    for (int r = 0; r < CRampPalette::kRampCount; ++r) {
        const CRampShade& s = palette.entries[static_cast<std::size_t>(16 * r)];
        if (s.red == red && s.green == green && s.blue == blue) {
            ramp = r;
            break;
        }
    }
    const std::vector<int> idx = RampShadeIndices(n);
    std::vector<std::uint32_t> colors(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        const int k = reverse ? idx[static_cast<std::size_t>(i)] : idx[static_cast<std::size_t>(n - 1 - i)];
        const CRampShade& s = palette.entries[static_cast<std::size_t>(16 * ramp + k)];
        colors[static_cast<std::size_t>(i)] = 0x02000000u | (std::uint32_t{s.blue} << 16) |
                                              (std::uint32_t{s.green} << 8) | std::uint32_t{s.red};
    }
    return colors;
}
