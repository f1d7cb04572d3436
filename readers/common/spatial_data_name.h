// Splitting of a spatial data name into the paths of the files it names.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// A spatial data name is one or more paths in double quotes (text outside the quotes
// is ignored) or, when it holds no double quote at all, one unquoted path taken whole.
// A quote that is never closed runs to the end of the name. Empty quoted paths are
// returned too; callers skip them.
std::vector<std::string> SplitSpatialDataName(std::string_view name);
