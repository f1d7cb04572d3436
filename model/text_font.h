// The font record of map texts.
#pragma once

#include <cstdint>
#include <string>

// Vertical and horizontal alignment of a text at its anchor.
enum : std::int16_t { vaBaseline = 0, vaBottom = 1, vaTop = 2, vaMiddle = 3 };
enum : std::int16_t { haLeft = 0, haRight = 1, haCenter = 2 };

struct CFontSpec {
    // Character height in device units, filled in at draw time; a negative value asks
    // for the character height rather than the cell height.
    std::int32_t height = 0;
    std::int32_t angle = 0;  // escapement, tenths of a degree, counterclockwise
    std::int16_t vAlign = vaBaseline;
    std::int16_t hAlign = haLeft;
    std::uint32_t color = 0;  // 0x00BBGGRR
    std::string faceName;     // empty: the fallback face is used

    bool operator==(const CFontSpec&) const = default;
};
