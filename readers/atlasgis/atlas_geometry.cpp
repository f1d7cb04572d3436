/*
 * Cuts a stored name at its first NUL, then drops everything through the first 0x04 found before
 * that NUL.
 */
#include "readers/atlasgis/atlas_geometry.h"

#include <algorithm>

std::string DecodeAtlasName(std::span<const std::uint8_t> stored)
{
    auto end = std::find(stored.begin(), stored.end(), std::uint8_t{0});
    auto code = std::find(stored.begin(), end, std::uint8_t{0x04});
    auto begin = code == end ? stored.begin() : code + 1;
    return std::string(begin, end);
}
