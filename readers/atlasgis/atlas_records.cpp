#include "readers/atlasgis/atlas_records.h"

#include <algorithm>

#include "readers/common/byte_cursor.h"

CAtlasLayerEntry CAtlasLayerEntry::Parse(std::span<const std::uint8_t, kSize> bytes,
                                         bool kindDigitFixup)
{
    char name[17];
    std::copy_n(bytes.begin(), 17, name);
    CAtlasLayerEntry entry;
    entry.kind = bytes[17];
    entry.featureCount = LoadLEI32(bytes.data() + 19);
    entry.deletedCount = LoadLEI32(bytes.data() + 23);
    if (kindDigitFixup && name[0] != '\0' && name[0] != ' ' &&
        static_cast<int>(entry.kind) == static_cast<unsigned char>(name[0]) - 48) {
        std::copy(name + 1, name + 17, name);
        name[16] = '\0';
    }
    entry.name.assign(name, std::find(name, name + 17, '\0'));
    return entry;
}

CAtlasRecord CAtlasRecord::Parse(std::span<const std::uint8_t, kSize> bytes)
{
    const std::uint8_t* p = bytes.data();
    CAtlasRecord r;
    r.nameOffset = LoadLEI32(p + 0);
    r.nameLength = LoadLEI16(p + 4);
    r.geometryOffset = LoadLEI32(p + 6);
    r.geometrySize = LoadLEI16(p + 10);
    r.pointX = LoadLEI32(p + 29);
    r.pointY = LoadLEI32(p + 33);
    r.minX = LoadLEI32(p + 45);
    r.minY = LoadLEI32(p + 49);
    r.maxX = LoadLEI32(p + 53);
    r.maxY = LoadLEI32(p + 57);
    r.flags = p[61];
    r.layerIndex = p[62];
    return r;
}
