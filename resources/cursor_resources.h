// The control's cursor resources: 215, a magnifying glass with a plus sign (zooming in),
// and 216, the same glass with a minus sign (zooming out). Each has a 32 x 32 and a
// 16 x 16 monochrome image with its hot spot at the centre of the glass.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

enum : unsigned {
    IDC_ZOOM_IN_CURSOR = 215,
    IDC_ZOOM_OUT_CURSOR = 216,
};

// One monochrome cursor image. Rows run top to bottom; each row is one character per
// pixel: '.' transparent, '#' black, 'o' white. The masks are those of a Windows cursor,
// one bit per pixel, rows padded to whole bytes, most significant bit leftmost: a set
// AND bit keeps the screen pixel, a set XOR bit inverts (or, over a cleared AND bit,
// whitens) it.
struct CursorImage {
    int width;
    int height;
    int hotSpotX;
    int hotSpotY;
    std::span<const std::string_view> rows;

    // The character of pixel (x, y), '.' outside the image.
    char Pixel(int x, int y) const;
    std::vector<std::uint8_t> AndMask() const;
    std::vector<std::uint8_t> XorMask() const;
};

struct CursorResource {
    unsigned id;
    CursorImage large;  // 32 x 32
    CursorImage small;  // 16 x 16
};

// The cursor resource `id`, or null for an id the resources do not hold.
const CursorResource* LoadCursorResource(unsigned id);
