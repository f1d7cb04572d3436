// Shared helpers of the MapInfo reader tests: a scratch directory, reading a map
// file's objects, and opening a source.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "model/layer.h"
#include "model/map_object.h"
#include "readers/mapinfo/map_file.h"
#include "readers/mapinfo/mapinfo_source.h"
#include "tests/readers/mapinfo/mapinfo_writer.h"

namespace mi_test {

inline std::filesystem::path FixtureDir()
{
    return std::filesystem::path(TINTARA_SOURCE_DIR) / "tests" / "fixtures" / "mapinfo";
}
inline std::filesystem::path GdalDir()
{
    return FixtureDir() / "gdal";
}
inline std::filesystem::path SamplesDir()
{
    return std::filesystem::path(TINTARA_SOURCE_DIR) / "samples";
}

// A fresh directory per test, removed afterwards.
class ScratchTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "_" + info->name();
        for (char& c : name) {
            if (c == '/')
                c = '_';
        }
        dir = std::filesystem::temp_directory_path() / ("tintara_mapinfo_" + std::to_string(::getpid())) / name;
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    std::string Path(const std::string& file) const { return (dir / file).string(); }

    std::filesystem::path dir;
};

struct ReadObject {
    std::int32_t row;
    std::unique_ptr<CMapObject> object;
};

// Every object the map file yields, in order; empty when the header does not read.
inline std::vector<ReadObject> ReadAll(const Bytes& map, bool* headerOk = nullptr)
{
    std::vector<ReadObject> out;
    CMapFile file;
    bool ok = file.ReadHeader(map);
    if (headerOk)
        *headerOk = ok;
    if (!ok)
        return out;
    for (int guard = 0; guard < 1000000; ++guard) {
        CFeatureEntry entry;
        std::int32_t row = 0;
        if (!file.ReadNextObject(entry, row))
            break;
        out.push_back({row, std::move(entry.object)});
    }
    return out;
}

template <typename T>
const T* As(const ReadObject& o)
{
    return dynamic_cast<const T*>(o.object.get());
}

inline std::vector<std::int32_t> Rows(const std::vector<ReadObject>& objects)
{
    std::vector<std::int32_t> rows;
    for (const ReadObject& o : objects)
        rows.push_back(o.row);
    return rows;
}

// The vertex count of each part of a region or polyline; an empty part list is one
// part of all points.
template <typename T>
std::vector<std::int32_t> PartsOf(const T& o)
{
    if (!o.PartCounts().empty() || o.Points().empty())
        return {o.PartCounts().begin(), o.PartCounts().end()};
    return {static_cast<std::int32_t>(o.Points().size())};
}

inline std::vector<std::string> FeatureNames(const CMapLayer& layer)
{
    std::vector<std::string> names;
    for (const CFeatureEntry& e : layer.features)
        names.push_back(e.name.Str());
    return names;
}

inline std::string Quoted(const std::filesystem::path& p)
{
    return "\"" + p.string() + "\"";
}

}  // namespace mi_test

// Warnings as test failures show them.
inline void PrintTo(const CReadWarning& w, std::ostream* os)
{
    *os << "{\"" << w.reason << "\", " << w.file << ", " << w.offset << ", " << w.line << "}";
}
