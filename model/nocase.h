// Comparison of names without regard to letter case, in the ANSI code page
// (Windows-1252): ASCII letters and the accented Latin-1 letters fold together.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The lower-case form of one Windows-1252 byte.
unsigned char FoldCase1252(unsigned char c);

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
