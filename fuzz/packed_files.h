// File sets packed into one fuzz input, so that the fuzzer reaches every file of a set
// (views and seamless tables with their member tables, indexes, settings) at once:
//
//     @@FILE:t.tab\n<bytes of t.tab>@@FILE:t.map\n<bytes of t.map>...
//
// Bytes before the first marker belong to defaultName. A name is letters, digits, '.',
// '_', '-' and at most one '/' between two such parts (a member in a sub-folder); other
// names, and members beyond the sixteenth, are dropped. Later members of a name replace
// earlier ones.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct PackedFile {
    std::string name;
    std::string bytes;
};

std::vector<PackedFile> UnpackFiles(const std::uint8_t* data, std::size_t size, const std::string& defaultName);

// Empties FuzzDir() and writes the files into it; returns their paths in order.
std::vector<std::string> WritePackedFiles(const std::vector<PackedFile>& files);

// The path of the first written file whose name ends with extension (any case), or empty.
std::string FirstWithExtension(const std::vector<PackedFile>& files, const std::vector<std::string>& paths,
                               const std::string& extension);
