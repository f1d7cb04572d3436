// Comparisons of user texts without regard to case, as the thematic engine makes them
// (row names against aliases and feature names, value texts against exact-match bins):
// ASCII letters are folded to lower case; every other byte, including the bytes above 127
// of the ANSI code page, compares as it is (unsigned).
#pragma once

#include <cstddef>
#include <span>
#include <string_view>
#include <vector>

#include "model/nocase.h"

// Three-way comparison of the folded bytes: negative, zero or positive (the model's rule).
inline int CompareTextNoCase(std::string_view a, std::string_view b) { return CompareNoCase(a, b); }

inline bool EqualsTextNoCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && CompareTextNoCase(a, b) == 0;
}

// Strict weak order for ordered maps keyed by user text.
struct CTextNoCaseLess {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const { return CompareTextNoCase(a, b) < 0; }
};


// The positions of `texts` in case-insensitive order (CompareTextNoCase); texts that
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
