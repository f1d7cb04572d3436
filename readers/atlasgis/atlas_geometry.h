// Decoding of the variable parts of an AtlasGIS geographic file: feature names and the
// geometry blocks of regions and polylines. Both work on the bytes that were actually
// read, so a length or count from the file never reaches past them.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "readers/common/byte_cursor.h"

// The feature name held in `stored` (the bytes read at the record's name offset,
// at most its length): the text up to the first NUL; when it holds the byte 0x04
// (a code prefix), the text after the first 0x04.
std::string DecodeAtlasName(std::span<const std::uint8_t> stored);

// Decodes a geometry block of 8-byte items into `points` and `partCounts`.
//
// A first item {a, b} with a <= 1 makes one part: the items after it are its vertices
// and no part count is recorded. Otherwise a = P parts follow one another, each as a
// header item whose b is its vertex count n (the first part's header is the first item)
// and n vertex items. With `closeRings` (regions) every part is followed by its first
// vertex again, so a part of n vertices counts n + 1 points.
//
// Only the vertices inside `block` are taken: a trailing partial item is ignored, a
// count that points past the end gives the vertices up to the end, and a part without
// vertices adds neither points nor a part count. A block shorter than one item gives
// nothing. `Points::value_type` is built from {x, y}.
template <class Points>
void DecodeAtlasBlock(std::span<const std::uint8_t> block, bool closeRings, Points& points,
                      std::vector<std::int32_t>& partCounts)
{
    const std::size_t items = block.size() / 8;
    if (items == 0)
        return;
    const CByteCursor bytes(block.first(8 * items));
    // Item i is {a, b}: two int32 values.
    auto itemB = [&](std::size_t i) { return bytes.Sub(8 * i + 4, 4).ReadI32(); };
    auto appendPart = [&](std::size_t first, std::size_t count) {
        CByteCursor part = bytes.Sub(8 * first, 8 * count);
        part.ReadPairs<std::int32_t>(count, [&](std::int32_t x, std::int32_t y) { points.push_back({x, y}); });
        if (closeRings && count > 0) {
            part.Seek(0);
            part.ReadPairs<std::int32_t>(1, [&](std::int32_t x, std::int32_t y) { points.push_back({x, y}); });
        }
    };

    const std::int32_t a = bytes.Sub(0, 4).ReadI32();
    if (a <= 1) {
        appendPart(1, items - 1);
        return;
    }
    std::size_t header = 0;
    for (std::int32_t part = 0; part < a && header < items; ++part) {
        const std::int32_t n = itemB(header);
        const std::size_t first = header + 1;
        const std::size_t available = items - first;
        const std::size_t count = n <= 0 ? 0 : std::min<std::size_t>(static_cast<std::size_t>(n), available);
        appendPart(first, count);
        if (count > 0)
            partCounts.push_back(static_cast<std::int32_t>(closeRings ? count + 1 : count));
        header = first + count;
    }
}
