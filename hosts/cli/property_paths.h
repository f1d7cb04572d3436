// Paths inside a saved property bag: a bag names its spatial data relative to its own
// folder, so that a folder of a map and its bag can move as one.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace tintara::cli {

// The spatial data name with each relative path made relative to folder instead of the
// current directory; absolute paths stay as they are.
std::string ResolvePathsAgainst(const std::string& spatialDataName, const std::filesystem::path& folder);

// The spatial data name with each path (relative ones taken from the current directory)
// written relative to folder when it lies inside it, else absolute.
std::string PathsRelativeTo(const std::string& spatialDataName, const std::filesystem::path& folder);

// The text form of a bag (one Name=Value per line) with the value of `key` passed
// through change. A value holding a backslash (an escape of the text form) is left
// alone.
std::string RewriteProperty(const std::string& form, std::string_view key,
                            std::string (*change)(const std::string&, const std::filesystem::path&),
                            const std::filesystem::path& folder);

}  // namespace tintara::cli
