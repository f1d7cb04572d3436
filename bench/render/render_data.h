// Where the render benchmarks find their generated data (bench/render/run.sh writes it):
// $TINTARA_RENDER_DATA, else render-data/ in the build directory.
#pragma once

#include <cstdlib>
#include <string>

inline std::string RenderDataPath(const std::string& file)
{
    const char* dir = std::getenv("TINTARA_RENDER_DATA");
    std::string base = dir && *dir ? dir : TINTARA_BINARY_DIR "/render-data";
    return base + "/" + file;
}

// The data sets: the world sample and the two synthetic region tables.
struct RenderDataSet {
    const char* label;
    const char* base;  // file name without extension
};

inline constexpr RenderDataSet kRenderDataSets[] = {
    {"world", "world"},
    {"100k", "regions-100000"},
    {"1M", "regions-1000000"},
};
