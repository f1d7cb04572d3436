// Comparison of names without regard to letter case, as names of features, aliases and
// user data meet: ASCII letters fold to lower case; every other byte, including the bytes
// above 127 of the ANSI code page, compares as it is (unsigned). The one place of this
// rule: comparing, hashing, and sorting many texts (row names against aliases and feature
// names, value texts against exact-match bins).
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/com/ascii_case.h"

// <0, 0 or >0 as a compares to b, ignoring case.
int CompareNoCase(std::string_view a, std::string_view b);
inline bool EqualNoCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && CompareNoCase(a, b) == 0;
}

// Ordering for maps keyed by names without regard to case.
struct CNoCaseLess {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const { return CompareNoCase(a, b) < 0; }
};

// Hashing and equality that agree with CompareNoCase, for hashed maps keyed by names.
struct CNoCaseHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const noexcept;
};
struct CNoCaseEqual {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const noexcept
    {
        return a.size() == b.size() && CompareNoCase(a, b) == 0;
    }
};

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
