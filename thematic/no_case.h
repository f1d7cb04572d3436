// Sorting of user texts without regard to case, by the rule of model/nocase.h (ASCII
// letters fold; other bytes compare as they are): row names against aliases and feature
// names, value texts against exact-match bins.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>
#include <vector>

#include "model/nocase.h"

// The positions of `texts` in case-insensitive order (CompareNoCase); texts that
// compare equal keep their order of position, so the first of each run of equal texts is
// the one that came first. Sorts on the folded bytes, so it stays fast for many texts
// that share a long prefix.
struct CNoCaseOrder {
    std::vector<std::size_t> order;
    // One entry per run of equal texts: the index in `order` just past the run.
    std::vector<std::size_t> runEnds;
};
CNoCaseOrder SortNoCase(std::span<const std::string_view> texts);

// The `order` of SortNoCase alone.
std::vector<std::size_t> NoCaseOrder(std::span<const std::string_view> texts);
