// The colour ramps: a fixed table of 112 colours laid out as a logical palette (seven
// ramps of sixteen shades, from a dark tone through the pure colour to a near-white
// tint), the start colour of each ColorAlgorithm, and the colouring of the bins.
// Colours handed out are palette-relative RGB values (0x02BBGGRR).
#pragma once

#include <cstdint>
#include <vector>

#include "platform/gdi/gdi_objects.h"

// The ramp table as a logical palette: version 0x300, 112 entries with flags 0; entry
// 16 r + j is shade j (0 to 15) of ramp r (0 red, 1 green, 2 blue, 3 yellow, 4 cyan,
// 5 magenta, 6 gray).
inline constexpr int kRampCount = 7;
inline constexpr int kRampShadeCount = 16;
const LOGPALETTE& RampPalette();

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
COLORREF RampStartColor(int colorAlgorithm);

// Shade indices for n bins: 0 for one bin, else DistributeEvenly(n - 1, 15, 0). n is
// clamped to 1..16.
std::vector<int> RampShadeIndices(int n);

// The colours of n bins for a start colour: the ramp is the first whose shade 0 has the
// start colour's red, green and blue (gray when none has); bin i gets shade idx[n - 1 - i]
// (idx[i] when reverse is set), so that without reverse the last bin is the darkest.
// n is clamped to 1..16. Each colour is 0x02000000 | blue << 16 | green << 8 | red. A
// palette with fewer than 112 entries reads black for the missing ones.
std::vector<COLORREF> RampColors(COLORREF startColor, int n, bool reverse, const LOGPALETTE& palette = RampPalette());
