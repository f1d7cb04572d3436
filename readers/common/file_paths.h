// Paths of files found next to a spatial data file.
//
// Data made on Windows names its files with backslashes and in any letter case. A path
// read from inside a file has its backslashes taken as separators, and a file that does
// not exist under its exact name is looked up without regard to case.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// The path with every backslash replaced by a slash.
std::string BackslashesToSlashes(std::string_view path);

// The path of an existing file (or directory) that matches `path`: `path` itself when
// it exists, else the path whose components (those that do not exist as written) are
// found in their directories without regard to ASCII case. Returns `path` unchanged
// when no match exists, so that opening it fails as for any missing file.
std::string FindFileNoCase(const std::string& path);
