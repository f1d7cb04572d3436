/*
 * Decodes the fixed-size records field by field through a byte cursor, seeking past bytes it does
 * not interpret, so the result does not depend on struct padding.
 */
#include "readers/atlasgis/atlas_records.h"

#include <algorithm>

#include "readers/common/byte_cursor.h"

CAtlasLayerEntry CAtlasLayerEntry::Parse(std::span<const std::uint8_t, kSize> bytes, bool kindDigitFixup)
{
    char name[17];
    std::copy_n(bytes.begin(), 17, name);
    CByteCursor c(bytes);
    c.Seek(17);
    CAtlasLayerEntry entry;
    entry.kind = c.ReadU8();
    c.Skip(1);
    entry.featureCount = c.ReadI32();
    entry.deletedCount = c.ReadI32();
    // Kind 2 with the name "2Roads" gives "Roads"; the shift moves 16 bytes, and the freed last
    // byte becomes NUL.
    if (kindDigitFixup && name[0] != '\0' && name[0] != ' ' &&
        static_cast<int>(entry.kind) == static_cast<unsigned char>(name[0]) - 48) {
        std::copy(name + 1, name + 17, name);
        name[16] = '\0';
    }
    // The search is bounded, so a name filling all 17 bytes needs no NUL.
    entry.name.assign(name, std::find(name, name + 17, '\0'));
    return entry;
}

CAtlasRecord CAtlasRecord::Parse(std::span<const std::uint8_t, kSize> bytes)
{
    CByteCursor c(bytes);
    CAtlasRecord r;
    r.nameOffset = c.ReadI32();
    r.nameLength = c.ReadI16();
    r.geometryOffset = c.ReadI32();
    r.geometrySize = c.ReadI16();
    // Bytes 12 to 28 are passed over, and later 37 to 44.
    c.Seek(29);
    r.pointX = c.ReadI32();
    r.pointY = c.ReadI32();
    c.Seek(45);
    r.minX = c.ReadI32();
    r.minY = c.ReadI32();
    r.maxX = c.ReadI32();
    r.maxY = c.ReadI32();
    r.flags = c.ReadU8();
    r.layerIndex = c.ReadU8();
    return r;
}
