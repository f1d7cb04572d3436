// The colour ramps: a fixed table of 112 colours laid out as a logical palette (seven
// ramps of sixteen shades, from a dark tone through the pure colour to a near-white
// tint), the start colour of each ColorAlgorithm, and the colouring of the bins.
// Colours handed out are palette-relative RGB values (0x02BBGGRR).
#pragma once

#include <array>
#include <cstdint>
#include <vector>

// One entry of the ramp palette (PALETTEENTRY layout: red, green, blue, flags).
struct CRampShade {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    std::uint8_t flags = 0;
};

// The ramp table as a logical palette: version 0x300, 112 entries, entry 16 r + j is
// shade j (0 to 15) of ramp r (0 red, 1 green, 2 blue, 3 yellow, 4 cyan, 5 magenta,
// 6 gray).
struct CRampPalette {
    static constexpr std::uint16_t kVersion = 0x300;
    static constexpr int kRampCount = 7;
    static constexpr int kShadeCount = 16;
    std::uint16_t version = kVersion;
    std::array<CRampShade, kRampCount * kShadeCount> entries{};
};

const CRampPalette& RampPalette();

// ColorAlgorithmConstants.
enum ColorAlgorithmConstants : short {
    caReds = 0,
    caBlues = 1,
    caGreens = 2,
    caGrays = 3,
    caYellows = 4,
    caMagentas = 5,
    caCyans = 6,
    caManual = 7,
};

// The start colour (shade 0 of its ramp, palette-relative) for a ColorAlgorithm from 0 to
// 6; caManual and values outside 0..7 have none and give 0.
std::uint32_t RampStartColor(int colorAlgorithm);

// Shade indices for n bins: 0 for one bin, else DistributeEvenly(n - 1, 15, 0). n is
// clamped to 1..16.
std::vector<int> RampShadeIndices(int n);

// The colours of n bins for a start colour: the ramp is the first whose shade 0 has the
// start colour's red, green and blue (gray when none has); bin i gets shade idx[n - 1 - i]
// (idx[i] when reverse is set), so that without reverse the last bin is the darkest.
// n is clamped to 1..16. Each colour is 0x02000000 | blue << 16 | green << 8 | red.
std::vector<std::uint32_t> RampColors(std::uint32_t startColor, int n, bool reverse,
                                      const CRampPalette& palette = RampPalette());
