// A bounded little-endian reader over bytes held in memory, for the binary readers.
//
// Every read checks its bounds without overflow. A read that does not fit leaves the
// offset unchanged, returns zero (or false) and sets the cursor's error, which then
// sticks: every later read fails too, so a sequence of reads can be checked once at
// its end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>

// Unchecked little-endian loads from a pointer; the caller has checked the bounds.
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

class CByteCursor {
public:
    CByteCursor() = default;
    explicit CByteCursor(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
    CByteCursor(const void* data, std::size_t size)
        : bytes_(static_cast<const std::uint8_t*>(data), size)
    {
    }

    std::size_t Offset() const { return offset_; }
    std::size_t Size() const { return bytes_.size(); }
    std::size_t Remaining() const { return bytes_.size() - offset_; }
    bool Ok() const { return !error_; }
    bool HasError() const { return error_; }
    // Clears the error so that the cursor can be used again (the offset is kept).
    void ClearError() { error_ = false; }
    std::span<const std::uint8_t> Bytes() const { return bytes_; }

    // True when `count` bytes are available at `offset` (no overflow).
    bool Fits(std::size_t offset, std::size_t count) const
    {
        return offset <= bytes_.size() && count <= bytes_.size() - offset;
    }

    // Moves to an absolute offset; offsets past the end fail.
    bool Seek(std::size_t offset);
    bool Skip(std::size_t count);

    std::uint8_t ReadU8();
    std::int8_t ReadI8() { return static_cast<std::int8_t>(ReadU8()); }
    std::uint16_t ReadU16();
    std::int16_t ReadI16() { return static_cast<std::int16_t>(ReadU16()); }
    std::uint32_t ReadU32();
    std::int32_t ReadI32() { return static_cast<std::int32_t>(ReadU32()); }
    std::uint64_t ReadU64();
    double ReadDouble();
    // Copies `count` bytes; on failure nothing is copied.
    bool ReadBytes(void* out, std::size_t count);
    // A view of the next `count` bytes, advancing past them; empty on failure.
    std::span<const std::uint8_t> ReadSpan(std::size_t count);

private:
    // The next `count` bytes, or null (setting the error) when they do not fit.
    const std::uint8_t* Take(std::size_t count);

    std::span<const std::uint8_t> bytes_;
    std::size_t offset_ = 0;
    bool error_ = false;
};
