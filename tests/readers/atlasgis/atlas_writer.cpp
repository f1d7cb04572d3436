/*
 * Turns descriptions of AtlasGIS file sets into bytes and puts them on disk. Geometry blocks are
 * built first and handed over inside the plan; BuildFileSet then appends names and geometry to the
 * .agf bytes while adding one .aif record per feature that points back at them. Header fields are
 * filled in last, once offsets and counts are known. Numbers are stored low byte first by
 * shifting, so the output does not depend on the host's byte order. WriteFileSet saves the result,
 * for instance into a TempDir.
 */
#include "tests/readers/atlasgis/atlas_writer.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>

namespace atlas_test {
namespace {

// Grows the buffer with zeros when the field reaches past its end and otherwise overwrites in
// place, which lets headers be patched after the data. 0x1231 is stored as 31 12.
void Put16(std::vector<uint8_t>& out, size_t at, uint16_t v)
{
    if (out.size() < at + 2)
        out.resize(at + 2);
    out[at] = static_cast<uint8_t>(v);
    out[at + 1] = static_cast<uint8_t>(v >> 8);
}

void Put32(std::vector<uint8_t>& out, size_t at, int32_t value)
{
    // Shifting an unsigned copy keeps the bit pattern of negative values: -1 becomes four FF
    // bytes.
    const auto v = static_cast<uint32_t>(value);
    if (out.size() < at + 4)
        out.resize(at + 4);
    for (int i = 0; i < 4; ++i)
        out[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

void PutDouble(std::vector<uint8_t>& out, size_t at, double d)
{
    uint64_t v;
    // Copies the bits instead of casting the pointer, which would break the aliasing rules.
    std::memcpy(&v, &d, sizeof v);
    if (out.size() < at + 8)
        out.resize(at + 8);
    for (int i = 0; i < 8; ++i)
        out[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// Reserves the full field but copies only what fits. Shorter text leaves the remaining bytes as
// they were, zero in a new buffer; text that fills the field gets no terminator.
void PutText(std::vector<uint8_t>& out, size_t at, const std::string& text, size_t room)
{
    if (out.size() < at + room)
        out.resize(at + room);
    std::copy_n(text.begin(), std::min(text.size(), room), out.begin() + static_cast<long>(at));
}

// The two vectors must be distinct, because insert does not allow a range from the vector being
// changed.
void Append(std::vector<uint8_t>& out, const std::vector<uint8_t>& bytes)
{
    out.insert(out.end(), bytes.begin(), bytes.end());
}

}  // namespace

std::vector<uint8_t> CoordSysBlock(const CoordSysSpec& plan)
{
    // Bytes that no field covers stay zero. The names take 9 bytes from 20 and 30, so bytes 29 and
    // 39 end even a name of full length with a NUL.
    std::vector<uint8_t> block(248, 0);
    PutText(block, 20, plan.projection, 9);
    PutText(block, 30, plan.unit, 9);
    PutDouble(block, 40, plan.at40);
    PutDouble(block, 48, plan.at48);
    PutDouble(block, 56, plan.at56);
    PutDouble(block, 72, plan.originLongitude);
    PutDouble(block, 80, plan.originLatitude);
    PutDouble(block, 88, plan.falseEasting);
    PutDouble(block, 96, plan.falseNorthing);
    PutDouble(block, 104, plan.scaleFactor);
    PutDouble(block, 112, plan.scale);
    return block;
}

std::vector<uint8_t> Items(const std::vector<std::pair<int32_t, int32_t>>& items)
{
    std::vector<uint8_t> out;
    for (const auto& [a, b] : items) {
        const size_t at = out.size();
        Put32(out, at, a);
        Put32(out, at + 4, b);
    }
    return out;
}

std::vector<uint8_t> OnePart(const std::vector<Vertex>& vertices)
{
    // The header counts vertices, not bytes: three vertices give four items, or 32 bytes.
    std::vector<std::pair<int32_t, int32_t>> items{{0, static_cast<int32_t>(vertices.size())}};
    for (const auto& v : vertices)
        items.emplace_back(v.x, v.y);
    return Items(items);
}

std::vector<uint8_t> MultiPart(const std::vector<std::vector<Vertex>>& parts)
{
    std::vector<std::pair<int32_t, int32_t>> items;
    for (size_t i = 0; i < parts.size(); ++i) {
        // Only the first header carries the number of parts. Parts of 4 and 3 vertices give {2,
        // 4}, four vertices, {0, 3}, three vertices: 72 bytes. A single part gives {1, n}, unlike
        // OnePart's {0, n}.
        const int32_t a = i == 0 ? static_cast<int32_t>(parts.size()) : 0;
        items.emplace_back(a, static_cast<int32_t>(parts[i].size()));
        for (const auto& v : parts[i])
            items.emplace_back(v.x, v.y);
    }
    return Items(items);
}

// An override changes only the number stored in a record or header. The data is still written at
// its true place, so a plan can describe a set whose offsets, sizes or counts disagree with its
// contents.
FileSetBytes BuildFileSet(const FileSetPlan& plan)
{
    FileSetBytes out;
    std::vector<uint8_t>& agf = out.agf;
    // Reserves the header, so no name or block can start at offset 0 and 0 is free to stand for
    // none.
    agf.assign(0x100, 0);

    // Layer table, then the coordinate-system block, then names and geometry.
    const auto tableOffset = static_cast<int32_t>(agf.size());
    for (const LayerSpec& layer : plan.layers) {
        const size_t at = agf.size();
        // An entry is 27 bytes: name at 0, kind at 17, counts at 19 and 23; byte 18 stays zero.
        // Two layers put the coordinate-system block at 256 + 54 = 310.
        agf.resize(at + 27, 0);
        PutText(agf, at, layer.name, 17);
        agf[at + 17] = layer.kind;
        Put32(agf, at + 19, layer.features);
        Put32(agf, at + 23, layer.deleted);
    }
    const auto csOffset = static_cast<int32_t>(agf.size());
    Append(agf, CoordSysBlock(plan.coordSys));

    std::vector<uint8_t>& aif = out.aif;
    aif.assign(0x100, 0);
    // Counted from the feature flags for the header. The per-layer counts come from the plan as
    // given and are not matched against it.
    int32_t deleted = 0;
    for (const FeatureSpec& f : plan.features) {
        int32_t nameOffset = 0;
        if (!f.name.empty()) {
            nameOffset = static_cast<int32_t>(agf.size());
            // Stored without a terminator, so the length in the record is what marks the end of
            // the name.
            agf.insert(agf.end(), f.name.begin(), f.name.end());
        }
        int32_t geometryOffset = 0;
        if (!f.geometry.empty()) {
            geometryOffset = static_cast<int32_t>(agf.size());
            Append(agf, f.geometry);
        }
        const size_t at = aif.size();
        // Records are 73 bytes with no padding, so the third starts at 256 + 146 = 402. Fields not
        // set below stay zero.
        aif.resize(at + 73, 0);
        Put32(aif, at + 0, f.nameOffset.value_or(nameOffset));
        Put16(aif, at + 4, static_cast<uint16_t>(f.nameLength.value_or(static_cast<int16_t>(f.name.size()))));
        Put32(aif, at + 6, f.geometryOffset.value_or(geometryOffset));
        // Sizes keep their low 16 bits: a block of 40000 bytes is stored as 0x9C40, which reads as
        // -25536 when signed.
        Put16(aif, at + 10, static_cast<uint16_t>(f.geometrySize.value_or(static_cast<int16_t>(f.geometry.size()))));
        Put32(aif, at + 29, f.pointX);
        Put32(aif, at + 33, f.pointY);
        for (int i = 0; i < 4; ++i)
            Put32(aif, at + 45 + 4 * static_cast<size_t>(i), f.bounds[static_cast<size_t>(i)]);
        aif[at + 61] = f.flags;
        aif[at + 62] = f.layer;
        if (f.flags & kDeleted)
            ++deleted;
    }

    Put16(agf, 0x72, plan.agfMagic);
    Put16(agf, 0xA0, static_cast<uint16_t>(plan.layerCount.value_or(static_cast<int16_t>(plan.layers.size()))));
    for (int i = 0; i < 4; ++i)
        Put32(agf, 0xA2 + 4 * static_cast<size_t>(i), plan.extent[static_cast<size_t>(i)]);
    // Deleted features are included in this count; the next field says how many of them there are.
    Put32(agf, 0xB2, plan.recordCount.value_or(static_cast<int32_t>(plan.features.size())));
    Put32(agf, 0xB6, plan.deletedCount.value_or(deleted));
    Put32(agf, 0xC4, plan.layerTableOffset.value_or(tableOffset));
    Put32(agf, 0xCA, plan.coordSysOffset.value_or(csOffset));
    Put32(agf, 0xE2, plan.kindDigitFixup ? 1 : 0);
    Put16(aif, 0x72, plan.aifMagic);
    return out;
}

void WriteBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Also catches a file that could not be opened, since writing to a failed stream leaves it
    // failed.
    if (!file)
        throw std::runtime_error("cannot write " + path.string());
}

// A file that cannot be opened gives an empty vector, the same as an empty file.
std::vector<uint8_t> ReadBytes(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

std::filesystem::path WriteFileSet(const std::filesystem::path& dir, const std::string& base, const FileSetBytes& bytes,
                                   const std::optional<std::string>& settings)
{
    const std::filesystem::path agf = dir / (base + ".agf");
    WriteBytes(agf, bytes.agf);
    WriteBytes(dir / (base + ".aif"), bytes.aif);
    // Without settings no .lay is written, but one already in dir under this base name stays
    // there.
    if (settings)
        WriteBytes(dir / (base + ".lay"), std::vector<uint8_t>(settings->begin(), settings->end()));
    return agf;
}

TempDir::TempDir()
{
    std::random_device seed;
    for (int attempt = 0; attempt < 100; ++attempt) {
        auto candidate = std::filesystem::temp_directory_path() /
                         ("tintara-atlas-" + std::to_string(seed()) + "-" + std::to_string(attempt));
        // Returns false when the name is already taken, which leads to another try; other errors
        // throw. path_ is set only after this object has created the directory, so the destructor
        // never removes somebody else's.
        if (std::filesystem::create_directory(candidate)) {
            path_ = candidate;
            return;
        }
    }
    throw std::runtime_error("cannot create a temporary directory");
}

TempDir::~TempDir()
{
    std::error_code ignored;
    // The overload with an error code reports failure without throwing, as an exception leaving a
    // destructor would end the program.
    std::filesystem::remove_all(path_, ignored);
}

}  // namespace atlas_test
