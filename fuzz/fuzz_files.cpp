/*
 * Gives the fuzz targets real paths to open: WriteFuzzFile and CopyFixture both build theirs on
 * FuzzDir(), whose name holds the process id, so targets running side by side do not overwrite
 * each other's files.
 */
#include "fuzz/fuzz_files.h"

#include <filesystem>
#include <fstream>
#include <unistd.h>

const std::string& FuzzDir()
{
    static const std::string dir = [] {
        auto d = std::filesystem::temp_directory_path() / ("tintara-fuzz-" + std::to_string(getpid()));
        std::filesystem::create_directories(d);
        return d.string();
    }();
    return dir;
}

std::string WriteFuzzFile(const std::string& name, const std::uint8_t* data, std::size_t size)
{
    const std::string path = FuzzDir() + "/" + name;
    // The stream closes on return, so the caller can open the path at once.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    return path;
}

std::string CopyFixture(const std::string& fixture, const std::string& name)
{
    const std::string path = FuzzDir() + "/" + name;
    std::filesystem::copy_file(std::string(TINTARA_SOURCE_DIR) + "/" + fixture, path,
                               std::filesystem::copy_options::overwrite_existing);
    return path;
}
