// Unchecked little-endian loads and stores through a raw pointer. Readers go through
// CByteCursor instead, which checks every bound; these are for the cursor itself and
// for code that writes files (the test writers), where the buffer is its own.
#pragma once

#include <cstdint>
#include <cstring>

inline std::uint16_t LoadLE16(const std::uint8_t* p)
{
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
inline std::uint32_t LoadLE32(const std::uint8_t* p)
{
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
inline std::int16_t LoadLEI16(const std::uint8_t* p)
{
    return static_cast<std::int16_t>(LoadLE16(p));
}
inline std::int32_t LoadLEI32(const std::uint8_t* p)
{
    return static_cast<std::int32_t>(LoadLE32(p));
}
inline std::uint64_t LoadLE64(const std::uint8_t* p)
{
    return static_cast<std::uint64_t>(LoadLE32(p)) | (static_cast<std::uint64_t>(LoadLE32(p + 4)) << 32);
}
inline double LoadLEDouble(const std::uint8_t* p)
{
    std::uint64_t bits = LoadLE64(p);
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}
inline void StoreLE16(std::uint8_t* p, std::uint16_t v)
{
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}
inline void StoreLE32(std::uint8_t* p, std::uint32_t v)
{
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
    p[2] = static_cast<std::uint8_t>(v >> 16);
    p[3] = static_cast<std::uint8_t>(v >> 24);
}
