#include "resources/cursor_resources.h"

#include <iterator>

namespace {

constexpr std::string_view kZoomInLarge[] = {
    "................................", ".......#####....................", ".....#########..................",
    "....###ooooo###.................", "...###ooooooo###................", "...##oooo#oooo##................",
    "..##ooooo#ooooo##...............", "..##ooooo#ooooo##...............", "..##oo#######oo##...............",
    "..##ooooo#ooooo##...............", "..##ooooo#ooooo##...............", "...##oooo#oooo##................",
    "...###ooooooo###................", "....###ooooo#####...............", ".....#############..............",
    ".......#####..#####.............", "...............#####............", "................#####...........",
    ".................#####..........", "..................#####.........", "...................#####........",
    "....................#####.......", ".....................#####......", "......................####......",
    ".......................###......", "................................", "................................",
    "................................", "................................", "................................",
    "................................", "................................",
};

constexpr std::string_view kZoomInSmall[] = {
    "................", "................", ".....#####......", "....#ooooo#.....",
    "...#ooooooo#....", "..#oooo#oooo#...", "..#oooo#oooo#...", "..#oo#####oo#...",
    "..#oooo#oooo#...", "..#oooo#oooo#...", "...#ooooooo#....", "....#ooooo###...",
    ".....#####.###..", "............###.", ".............###", "..............##",
};

constexpr std::string_view kZoomOutLarge[] = {
    "................................", ".......#####....................", ".....#########..................",
    "....###ooooo###.................", "...###ooooooo###................", "...##ooooooooo##................",
    "..##ooooooooooo##...............", "..##ooooooooooo##...............", "..##oo#######oo##...............",
    "..##ooooooooooo##...............", "..##ooooooooooo##...............", "...##ooooooooo##................",
    "...###ooooooo###................", "....###ooooo#####...............", ".....#############..............",
    ".......#####..#####.............", "...............#####............", "................#####...........",
    ".................#####..........", "..................#####.........", "...................#####........",
    "....................#####.......", ".....................#####......", "......................####......",
    ".......................###......", "................................", "................................",
    "................................", "................................", "................................",
    "................................", "................................",
};

constexpr std::string_view kZoomOutSmall[] = {
    "................", "................", ".....#####......", "....#ooooo#.....",
    "...#ooooooo#....", "..#ooooooooo#...", "..#ooooooooo#...", "..#oo#####oo#...",
    "..#ooooooooo#...", "..#ooooooooo#...", "...#ooooooo#....", "....#ooooo###...",
    ".....#####.###..", "............###.", ".............###", "..............##",
};

const CursorResource kCursors[] = {
    {IDC_ZOOM_IN_CURSOR, {32, 32, 9, 8, kZoomInLarge}, {16, 16, 7, 7, kZoomInSmall}},
    {IDC_ZOOM_OUT_CURSOR, {32, 32, 9, 8, kZoomOutLarge}, {16, 16, 7, 7, kZoomOutSmall}},
};

// One bit per pixel where test holds, rows padded to whole bytes.
template <class Test>
std::vector<std::uint8_t> Mask(const CursorImage& image, Test test)
{
    const int stride = (image.width + 7) / 8;
    std::vector<std::uint8_t> bits(static_cast<std::size_t>(stride) * image.height, 0);
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            if (test(image.Pixel(x, y)))
                bits[static_cast<std::size_t>(y) * stride + x / 8] |= static_cast<std::uint8_t>(0x80u >> (x % 8));
    return bits;
}

}  // namespace

char CursorImage::Pixel(int x, int y) const
{
    if (x < 0 || y < 0 || y >= height || static_cast<std::size_t>(y) >= rows.size())
        return '.';
    const std::string_view row = rows[static_cast<std::size_t>(y)];
    if (x >= width || static_cast<std::size_t>(x) >= row.size())
        return '.';
    return row[static_cast<std::size_t>(x)];
}

std::vector<std::uint8_t> CursorImage::AndMask() const
{
    return Mask(*this, [](char c) { return c == '.'; });
}

std::vector<std::uint8_t> CursorImage::XorMask() const
{
    return Mask(*this, [](char c) { return c == 'o'; });
}

const CursorResource* LoadCursorResource(unsigned id)
{
    for (const CursorResource& c : kCursors)
        if (c.id == id)
            return &c;
    return nullptr;
}
