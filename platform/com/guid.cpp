/*
 * Converts GUIDs to and from their text form and hashes them for use as keys. Parsing checks the
 * length and the dashes first, then reads each group at its fixed position through ReadHex, so the
 * digit reader needs no bounds checks of its own.
 */
#include "platform/com/guid.h"

#include <cstdio>

#include "platform/com/ascii_case.h"

std::string GuidToString(const GUID& g)
{
    // The text is 38 characters, which with the NUL fits in 40.
    char buf[40];
    std::snprintf(buf, sizeof buf, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", g.Data1, g.Data2, g.Data3,
                  g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
    return buf;
}

namespace {
// Reads `digits` hexadecimal digits at text[pos]; false on a non-digit.
bool ReadHex(std::string_view text, std::size_t pos, int digits, std::uint32_t* out)
{
    // Shifts in four bits per digit: "1F" gives 1, then (1 << 4) | 15 = 31. The caller ensures
    // that pos + digits lies inside text, and that digits is at most 8 so that v does not
    // overflow.
    std::uint32_t v = 0;
    for (int i = 0; i < digits; ++i) {
        const int h = AsciiHexDigit(text[pos + static_cast<std::size_t>(i)]);
        if (h < 0)
            return false;
        v = (v << 4) | static_cast<std::uint32_t>(h);
    }
    *out = v;
    return true;
}
}  // namespace

std::optional<GUID> GuidFromString(std::string_view text)
{
    if (text.size() == 38) {
        if (text.front() != '{' || text.back() != '}')
            return std::nullopt;
        text = text.substr(1, 36);
    }
    if (text.size() != 36 || text[8] != '-' || text[13] != '-' || text[18] != '-' || text[23] != '-')
        return std::nullopt;
    GUID g;
    std::uint32_t v = 0;
    if (!ReadHex(text, 0, 8, &v))
        return std::nullopt;
    g.Data1 = v;
    if (!ReadHex(text, 9, 4, &v))
        return std::nullopt;
    g.Data2 = static_cast<std::uint16_t>(v);
    if (!ReadHex(text, 14, 4, &v))
        return std::nullopt;
    g.Data3 = static_cast<std::uint16_t>(v);
    // Offsets of the last eight bytes, two digits each; the gap from 21 to 24 steps over the dash
    // at 23.
    static constexpr std::size_t kBytePos[8] = {19, 21, 24, 26, 28, 30, 32, 34};
    for (int i = 0; i < 8; ++i) {
        if (!ReadHex(text, kBytePos[i], 2, &v))
            return std::nullopt;
        g.Data4[i] = static_cast<std::uint8_t>(v);
    }
    return g;
}

std::size_t GuidHash::operator()(const GUID& g) const noexcept
{
    // FNV-1a over the 16 bytes.
    std::uint64_t h = 1469598103934665603ull;
    auto mix = [&h](std::uint8_t b) {
        h ^= b;
        h *= 1099511628211ull;
    };
    // Shifting takes the bytes from the value, low byte first, so the hash does not depend on the
    // machine's byte order.
    for (int i = 0; i < 4; ++i)
        mix(static_cast<std::uint8_t>(g.Data1 >> (8 * i)));
    for (int i = 0; i < 2; ++i)
        mix(static_cast<std::uint8_t>(g.Data2 >> (8 * i)));
    for (int i = 0; i < 2; ++i)
        mix(static_cast<std::uint8_t>(g.Data3 >> (8 * i)));
    for (std::uint8_t b : g.Data4)
        mix(b);
    return static_cast<std::size_t>(h);
}
