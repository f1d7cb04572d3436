// Scratch files for fuzz targets whose readers open files by path.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// A directory of this process's own under the system's temporary directory.
const std::string& FuzzDir();
// Writes size bytes to FuzzDir()/name and returns the path.
std::string WriteFuzzFile(const std::string& name, const std::uint8_t* data, std::size_t size);
// Copies a fixture (a path under the source tree) to FuzzDir()/name and returns the path.
std::string CopyFixture(const std::string& fixture, const std::string& name);
