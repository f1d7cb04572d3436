// The fixed-size records of an AtlasGIS file set: the entries of the layer table in
// the geographic file (.agf) and the feature records of the index file (.aif).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

// Layer kinds of the layer table.
enum : std::uint8_t { akRegion = 0, akLine = 1, akPoint = 2 };

// The layerType of the map layer made from each kind.
inline constexpr std::int16_t kAtlasRegionLayer = 1;
inline constexpr std::int16_t kAtlasLineLayer = 2;
inline constexpr std::int16_t kAtlasPointLayer = 4;

// One 27-byte entry of the layer table: 0..16 name (NUL-terminated, at most 17
// characters), 17 kind, 18 unused, 19 int32 feature count, 23 int32 deleted count.
struct CAtlasLayerEntry {
    static constexpr std::size_t kSize = 27;

    std::string name;
    std::uint8_t kind = akRegion;
    std::int32_t featureCount = 0;
    std::int32_t deletedCount = 0;

    // Decodes an entry. With `kindDigitFixup`, a name that begins with the kind
    // written as a digit ('0' + kind) loses that first character.
    static CAtlasLayerEntry Parse(std::span<const std::uint8_t, kSize> bytes, bool kindDigitFixup);

    // Features that are not deleted (may be negative in a corrupt table).
    std::int64_t LiveCount() const { return static_cast<std::int64_t>(featureCount) - deletedCount; }
    bool HasKnownKind() const { return kind == akRegion || kind == akLine || kind == akPoint; }
};

// Flags of an index record.
enum : std::uint8_t {
    arDeleted = 0x02,   // the record is deleted
    arTwoPoint = 0x04,  // the line is the one segment given by the bounds
    arSwapX = 0x08,     // that segment runs from maxX to minX
    arSwapY = 0x10,     // that segment runs from maxY to minY
};

// One 73-byte record of the index file.
struct CAtlasRecord {
    static constexpr std::size_t kSize = 73;
    static constexpr std::size_t kFirstOffset = 0x100;

    std::int32_t nameOffset = 0;                          // 0: offset of the name in the .agf (0 = none)
    std::int16_t nameLength = 0;                          // 4: length of the name (0 = none)
    std::int32_t geometryOffset = 0;                      // 6: offset of the geometry block in the .agf
    std::int16_t geometrySize = 0;                        // 10: size of the geometry block in bytes
    std::int32_t pointX = 0;                              // 29
    std::int32_t pointY = 0;                              // 33
    std::int32_t minX = 0, minY = 0, maxX = 0, maxY = 0;  // 45: bounds
    std::uint8_t flags = 0;                               // 61
    std::uint8_t layerIndex = 0;                          // 62: index of the layer table entry

    static CAtlasRecord Parse(std::span<const std::uint8_t, kSize> bytes);

    bool IsDeleted() const { return (flags & arDeleted) != 0; }
};
