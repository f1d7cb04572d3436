#include "model/nocase.h"

#include <algorithm>
#include <cstdint>

int CompareNoCase(std::string_view a, std::string_view b)
{
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        const unsigned char ca = FoldAsciiCase(static_cast<unsigned char>(a[i]));
        const unsigned char cb = FoldAsciiCase(static_cast<unsigned char>(b[i]));
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    if (a.size() == b.size())
        return 0;
    return a.size() < b.size() ? -1 : 1;
}

std::size_t CNoCaseHash::operator()(std::string_view s) const noexcept
{
    // FNV-1a over the folded bytes, then a final mix so that the low bits that pick a
    // bucket depend on every byte.
    std::uint64_t h = 1469598103934665603ull;
    for (const char c : s) {
        h ^= FoldAsciiCase(static_cast<unsigned char>(c));
        h *= 1099511628211ull;
    }
    h ^= h >> 32;
    h *= 0xD6E8FEB86659FD93ull;
    h ^= h >> 32;
    return static_cast<std::size_t>(h);
}
