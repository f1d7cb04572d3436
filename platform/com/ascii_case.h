// Letter case by ASCII alone, whatever the process locale: 'A'..'Z' fold to 'a'..'z',
// every other byte (including the bytes above 127 of the ANSI code page) stays as it is.
// Names of properties, keywords, option values and feature names all compare this way.
// Hexadecimal digits are read by ASCII alone too.
#pragma once

#include <cstddef>
#include <string_view>

constexpr unsigned char FoldAsciiCase(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + ('a' - 'A')) : c;
}

constexpr bool EqualsAsciiNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (FoldAsciiCase(static_cast<unsigned char>(a[i])) != FoldAsciiCase(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// The value of a hexadecimal digit, 'a'..'f' and 'A'..'F' alike; -1 for any other byte.
constexpr int AsciiHexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}
