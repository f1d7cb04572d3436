// Test-only writer of AtlasGIS geographic file sets (.agf, .aif, .lay). No other
// program at hand writes the format, so the fixtures are built from these
// descriptions: a layer table, one index record per feature, and the names and
// geometry blocks the records point at.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace atlas_test {

struct LayerSpec {
    std::string name;  // stored as written, at most 17 bytes (longer names are cut)
    uint8_t kind = 0;  // 0 region, 1 line, 2 point, anything else stored as given
    int32_t features = 0;
    int32_t deleted = 0;
};

struct Vertex {
    int32_t x;
    int32_t y;
};

// Index record flags.
constexpr uint8_t kDeleted = 0x02;
constexpr uint8_t kTwoPoint = 0x04;
constexpr uint8_t kSwapX = 0x08;
constexpr uint8_t kSwapY = 0x10;

struct FeatureSpec {
    uint8_t layer = 0;               // index into the layer table
    std::string name;                // raw stored text; may hold 0x04 and NULs
    std::vector<uint8_t> geometry;   // raw geometry block (see the block builders)
    int32_t pointX = 0, pointY = 0;  // point features
    std::array<int32_t, 4> bounds{0, 0, 0, 0};
    uint8_t flags = 0;
    // Overrides of what the writer stores in the record; when unset the writer
    // stores the true offsets and sizes.
    std::optional<int32_t> nameOffset, geometryOffset;
    std::optional<int16_t> nameLength, geometrySize;
};

// The 248-byte coordinate-system block.
struct CoordSysSpec {
    std::string projection;  // NUL-terminated name at 20 (at most 9 bytes)
    std::string unit;        // NUL-terminated name at 30 (at most 9 bytes)
    // Doubles by offset within the block: 40, 48, 56, 72, 80, 88, 96, 104, 112.
    double at40 = 0, at48 = 0, at56 = 0;
    double originLongitude = 0;  // 72
    double originLatitude = 0;   // 80
    double falseEasting = 0;     // 88
    double falseNorthing = 0;    // 96
    double scaleFactor = 0;      // 104
    double scale = 1.0;          // 112
};
std::vector<uint8_t> CoordSysBlock(const CoordSysSpec& plan);

struct FileSetPlan {
    std::vector<LayerSpec> layers;
    std::vector<FeatureSpec> features;
    std::array<int32_t, 4> extent{0, 0, 0, 0};
    CoordSysSpec coordSys{"TM", "METER"};
    bool kindDigitFixup = false;
    // Header overrides; unset values are derived from the features.
    std::optional<int32_t> recordCount, deletedCount, layerTableOffset, coordSysOffset;
    std::optional<int16_t> layerCount;
    uint16_t agfMagic = 0x1231;
    uint16_t aifMagic = 0x1232;
};

struct FileSetBytes {
    std::vector<uint8_t> agf;
    std::vector<uint8_t> aif;
};
FileSetBytes BuildFileSet(const FileSetPlan& plan);

// Geometry blocks. OnePart: the header item {0, n} and the vertices. MultiPart: the
// first part's header is {P, n0}, each later part's header {0, n}.
std::vector<uint8_t> OnePart(const std::vector<Vertex>& vertices);
std::vector<uint8_t> MultiPart(const std::vector<std::vector<Vertex>>& parts);
// A block of raw 8-byte items {a, b}.
std::vector<uint8_t> Items(const std::vector<std::pair<int32_t, int32_t>>& items);

// Writes base + ".agf", ".aif" and, when given, ".lay" into dir; returns the path of
// the .agf file.
std::filesystem::path WriteFileSet(const std::filesystem::path& dir, const std::string& base, const FileSetBytes& bytes,
                                   const std::optional<std::string>& settings = std::nullopt);
void WriteBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes);
std::vector<uint8_t> ReadBytes(const std::filesystem::path& path);

// A fresh directory under the system's temporary directory, removed on destruction.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

}  // namespace atlas_test
