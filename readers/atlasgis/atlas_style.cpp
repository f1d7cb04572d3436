/*
 * Turns the numbers of a layer settings block into pen, fill and hatch attributes.
 * AtlasSettingsValue converts one token at a time, resolving colours, and MakeAtlasStyle later
 * combines a layer's converted values, using AtlasPenStyle and AtlasFillPattern to map the line
 * style and pattern numbers. No state is kept between calls; the only shared data is the constant
 * palette.
 */
#include "readers/atlasgis/atlas_style.h"

#include <algorithm>
#include <cstdint>
#include <initializer_list>

#include "readers/common/text_tokenizer.h"

namespace {

constexpr std::int32_t kPalette[kAtlasPaletteSize] = {
    0x0000FF, 0xFF0000, 0x000000, 0x000000, 0x0000FF, 0x808080, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF,
    0xFFFFFF, 0x000000, 0xFFFFFF, 0xFFFF00, 0x00FFFF, 0x000000, 0x800000, 0x808080, 0x000080, 0x000000,
    0xFF0000, 0xFF0000, 0x0000FF, 0x008000, 0x00FFFF, 0x00FF00, 0xFF8000, 0x8000FF, 0xFF0000, 0x800040,
};

bool In(long value, std::initializer_list<long> set)
{
    return std::find(set.begin(), set.end(), value) != set.end();
}

bool InRange(long value, long low, long high)
{
    return value >= low && value <= high;
}

// One number of an RGB token as "%3ld" reads it: leading white space, then at most
// three characters of an optional sign and digits. Returns false when no digit came.
bool ReadRgbComponent(std::string_view& s, long& value)
{
    std::size_t i = 0;
    while (i < s.size() && IsTextSpace(s[i]))
        ++i;
    s.remove_prefix(i);
    // The sign counts toward the three characters: "-255" is read as -25 and leaves "5" for the
    // next component.
    std::size_t width = std::min<std::size_t>(3, s.size());
    std::size_t j = 0;
    bool negative = false;
    if (j < width && (s[j] == '+' || s[j] == '-')) {
        negative = s[j] == '-';
        ++j;
    }
    const std::size_t digitsStart = j;
    long v = 0;
    for (; j < width && s[j] >= '0' && s[j] <= '9'; ++j)
        v = v * 10 + (s[j] - '0');
    if (j == digitsStart)
        return false;
    s.remove_prefix(j);
    value = negative ? -v : v;
    return true;
}

}  // namespace

std::int32_t AtlasPaletteColor(long index)
{
    if (index < 0 || index >= kAtlasPaletteSize)
        return 0x000000;
    return kPalette[index];
}

long AtlasSettingsValue(std::string_view token, bool colorPosition)
{
    if (StartsWithNoCase(token, "RGB")) {
        std::string_view rest = token.substr(3);
        long rgb[3] = {0, 0, 0};
        // Components may be packed without separators: "RGB255128000" gives 255, 128 and 0, stored
        // as 0x0080FF. Reading stops at the first component without a digit, and the remaining
        // ones stay 0, so "RGB255" is pure red.
        for (long& component : rgb) {
            if (!ReadRgbComponent(rest, component))
                break;
        }
        for (long& component : rgb)
            component = std::clamp(component, 0L, 255L);
        return rgb[0] | (rgb[1] << 8) | (rgb[2] << 16);
    }
    // Where long has 64 bits, this limit lets callers narrow the value to int32 without changing
    // it.
    long value = std::clamp<long>(LeadingLong(token), INT32_MIN, INT32_MAX);
    // In a colour position "5" becomes palette entry 5, 0x808080, while "-1" stays -1; elsewhere
    // "5" stays 5.
    if (colorPosition && value >= 0)
        return AtlasPaletteColor(value);
    return value;
}

std::int32_t AtlasPenStyle(long lineStyle, bool& doubled)
{
    doubled = false;
    if (lineStyle == 0)
        return psNone;
    if (In(lineStyle, {2, 11, 22, 27, 33}))
        return psDot;
    if (In(lineStyle, {4, 5, 13, 14, 17, 18})) {
        doubled = true;
        return psSolid;
    }
    if (In(lineStyle, {6, 7, 12, 23, 32, 34, 35}) || InRange(lineStyle, 39, 42) || InRange(lineStyle, 44, 46))
        return psDash;
    if (In(lineStyle, {19, 20, 25, 29}))
        return psDashDotDot;
    if (In(lineStyle, {21, 26, 28, 43}))
        return psDashDot;
    return psSolid;  // 1, 3, 8..10, 15, 16, 24, 30, 31, 36..38, above 46, and negatives
}

bool AtlasFillPattern(long pattern, std::int32_t& hatch)
{
    // The value -1 marks that no hatch was chosen. Returning true with it means a solid fill, and
    // the final test returns false if no list matched, so the hatch constants must not be
    // negative.
    hatch = -1;
    if (In(pattern, {1, 2, 11}) || InRange(pattern, 33, 35) || InRange(pattern, 41, 47) || InRange(pattern, 49, 53))
        return true;
    if (In(pattern, {8, 14, 20, 31, 48, 54, 55}))
        hatch = hsHorizontal;
    else if (In(pattern, {3, 9, 15, 21, 32, 56, 57}))
        hatch = hsVertical;
    else if (In(pattern, {4, 10, 16, 22, 28, 36, 58, 59}))
        hatch = hsForwardDiagonal;
    else if (In(pattern, {5, 17, 23, 29, 60, 61}))
        hatch = hsBackwardDiagonal;
    else if (In(pattern, {6, 12, 18, 24, 39, 40, 62, 63}))
        hatch = hsCross;
    else if (In(pattern, {7, 13, 19, 25, 30, 37, 38, 64, 65}))
        hatch = hsDiagonalCross;
    return hatch >= 0;  // 0, 26, 27, above 65 and negatives: no fill
}

CAttrList MakeAtlasStyle(const long pen[4], const long* fill)
{
    bool doubled = false;
    CPenRecord record;
    record.style = AtlasPenStyle(pen[1], doubled);
    record.color = static_cast<std::int32_t>(pen[0]);
    record.background = -1;
    record.reserved = 0;
    // A stored width of 27 gives 28 / 14 = 2, or 4 when doubled; values from 0 to 12 give 0, as do
    // negative ones. The 64-bit sum keeps the added 1 from overflowing at the int32 maximum.
    std::int64_t width = pen[2] >= 0 ? (static_cast<std::int64_t>(pen[2]) + 1) / 14 : 0;
    if (doubled)
        width *= 2;
    // The computed width applies to solid pens alone; every other style, psNone included, gets
    // width 1.
    record.width = record.style == psSolid ? static_cast<std::int32_t>(std::min<std::int64_t>(width, INT32_MAX)) : 1;
    CAttrList style;
    style.Set(AttrKey::Pen, CAttrValue::MakePen(record));

    std::int32_t hatch = -1;
    // The null test must come first, since a line layer passes no fill values to read a pattern
    // from.
    if (fill == nullptr || !AtlasFillPattern(fill[2], hatch)) {
        style.SetColor(AttrKey::FillColor, -1);
        return style;
    }
    // A true result with hatch still -1 is a solid fill: it takes the first colour, and the
    // background colour in fill[1] goes unused.
    if (hatch < 0) {
        style.SetColor(AttrKey::FillColor, static_cast<std::int32_t>(fill[0]));
        return style;
    }
    CHatchRecord h;
    h.style = hatch;
    h.color = static_cast<std::int32_t>(fill[0]);
    h.reserved = 0;
    h.background = static_cast<std::int32_t>(fill[1]);
    style.Set(AttrKey::Hatch, CAttrValue::MakeHatch(h));
    return style;
}
