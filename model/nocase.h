// Comparison of names without regard to letter case, as names of features, aliases and
// user data meet: ASCII letters fold to lower case; every other byte, including the bytes
// above 127 of the ANSI code page, compares as it is (unsigned).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/com/ascii_case.h"


// <0, 0 or >0 as a compares to b, ignoring case.
int CompareNoCase(std::string_view a, std::string_view b);
inline bool EqualNoCase(std::string_view a, std::string_view b) { return CompareNoCase(a, b) == 0; }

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
