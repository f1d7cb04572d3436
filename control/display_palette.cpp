// The control's fixed logical palette: the twenty static system colours at both ends,
// greys and a few accent colours, and the 6 x 6 x 6 colour cube.
#include "control/tessel_ctrl.h"

#include <array>
#include <cstdint>

namespace {

// Entries 0 to 9. A colour's place in the table is its palette index, so resizing one of these
// arrays shifts every later index.
constexpr std::uint32_t kFirstSystem[10] = {0x000000, 0x800000, 0x008000, 0x808000, 0x000080,
                                            0x800080, 0x008080, 0xC0C0C0, 0xC0DCC0, 0xA6CAF0};
constexpr std::uint32_t kGreysAndAccents[19] = {0x040404, 0x080808, 0x0C0C0C, 0x111111, 0x161616, 0x1C1C1C, 0x222222,
                                                0x292929, 0x555555, 0x4D4D4D, 0x424242, 0x393939, 0xFF7C80, 0xFF5050,
                                                0xD60093, 0xCCECFF, 0xEFD6C6, 0xE7E7D6, 0xADA990};
constexpr std::uint32_t kAfterCube[13] = {0xA50021, 0x5F5F5F, 0x777777, 0x868686, 0x969696, 0xCBCBCB, 0xB2B2B2,
                                          0xD7D7D7, 0xDDDDDD, 0xE3E3E3, 0xEAEAEA, 0xF1F1F1, 0xF8F8F8};
// Entries 246 to 255, which holds only while the parts before them add up to 246.
constexpr std::uint32_t kLastSystem[10] = {0xFFFBF0, 0xA0A0A4, 0x808080, 0xFF0000, 0x00FF00,
                                           0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
// Cube colours left out: the eight corners (already among the system colours) and four
// that the palette has no room for.
constexpr std::uint32_t kCubeOmitted[4] = {0x0033FF, 0x00FF33, 0x3300FF, 0x33FF00};

bool IsCubeCorner(int r, int g, int b)
{
    auto extreme = [](int v) { return v == 0 || v == 0xFF; };
    return extreme(r) && extreme(g) && extreme(b);
}

// Splits 0xRRGGBB by shifting and letting the cast to BYTE drop the higher bits: 0xFF7C80 gives
// red 255, green 124, blue 128.
PALETTEENTRY Entry(std::uint32_t rrggbb)
{
    return PALETTEENTRY{static_cast<BYTE>(rrggbb >> 16), static_cast<BYTE>(rrggbb >> 8), static_cast<BYTE>(rrggbb), 0};
}

// Appends the parts in index order: 10 + 19 + 204 + 13 + 10 = 256 entries. The 204 are the 216
// cube colours less 8 corners and 4 omitted ones, so a colour added to one part must be balanced
// by one removed elsewhere.
LOGPALETTE BuildDisplayPalette()
{
    LOGPALETTE log;
    log.palVersion = 0x300;
    log.palPalEntry.reserve(256);
    for (std::uint32_t c : kFirstSystem)
        log.palPalEntry.push_back(Entry(c));
    for (std::uint32_t c : kGreysAndAccents)
        log.palPalEntry.push_back(Entry(c));
    // Steps of 0x33 (51) land exactly on 0xFF at the sixth level, since 5 x 51 = 255. Blue varies
    // fastest, so the first cube entry is 0x000033, at index 29.
    for (int r = 0; r <= 0xFF; r += 0x33)
        for (int g = 0; g <= 0xFF; g += 0x33)
            for (int b = 0; b <= 0xFF; b += 0x33) {
                if (IsCubeCorner(r, g, b))
                    continue;
                const std::uint32_t c = (static_cast<std::uint32_t>(r) << 16) | (static_cast<std::uint32_t>(g) << 8) |
                                        static_cast<std::uint32_t>(b);
                bool omitted = false;
                for (std::uint32_t o : kCubeOmitted)
                    omitted = omitted || o == c;
                if (!omitted)
                    log.palPalEntry.push_back(Entry(c));
            }
    for (std::uint32_t c : kAfterCube)
        log.palPalEntry.push_back(Entry(c));
    for (std::uint32_t c : kLastSystem)
        log.palPalEntry.push_back(Entry(c));
    return log;
}

}  // namespace

const LOGPALETTE& CTesselCtrl::DisplayLogPalette()
{
    // Built on the first call and kept until the program ends, so callers may hold on to the
    // reference.
    static const LOGPALETTE palette = BuildDisplayPalette();
    return palette;
}
