// Styles from the values of an AtlasGIS layer settings file: the settings palette, the
// reading of one ObjAttr value, and the pen and fill that a layer's values give.
#pragma once

#include <cstdint>
#include <string_view>

#include "model/attr_list.h"

// Number of entries of the settings palette.
inline constexpr int kAtlasPaletteSize = 30;

// The colour (0x00BBGGRR) of palette entry `index`. An index outside 0..29 lies beyond
// the palette and gives black.
std::int32_t AtlasPaletteColor(long index);

// The value of one ObjAttr token. A token beginning with "RGB" (any case) is read as
// three characters and then three decimal numbers of at most three characters each
// (red, green, blue; each clamped to 0..255), giving that colour. Any other token is
// read as a decimal number (limited to the int32 range); in a colour position a non-negative number is then a
// palette index and is replaced by its colour, while a negative one (no colour) stays.
long AtlasSettingsValue(std::string_view token, bool colorPosition);

// The pen style (psSolid..psNone) of a line style value; `doubled` tells whether the
// solid pen of this value has twice the width.
std::int32_t AtlasPenStyle(long lineStyle, bool& doubled);

// How a fill pattern value fills: solid (`hatch` = -1), hatched (`hatch` = the hatch
// style) or not at all (returns false).
bool AtlasFillPattern(long pattern, std::int32_t& hatch);

// The style of a layer from its settings values. `pen` holds the values of positions
// 1..4 (colour, line style, width, unused); `fill`, when given, those of positions 5..8
// (colour, background colour, pattern, unused). The result holds a Pen record and
// FillColor (-1 without fill) or Hatch.
CAttrList MakeAtlasStyle(const long pen[4], const long* fill);
