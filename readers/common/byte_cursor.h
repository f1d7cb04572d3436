// A bounded little-endian reader over bytes held in memory, for the binary readers.
//
// Every read checks its bounds without overflow. A read that does not fit leaves the
// offset unchanged, returns zero (or false, or an empty view) and sets the cursor's
// error, which then sticks: every later read fails too, so a sequence of reads can be
// checked once at its end.
//
// A record is read through a cursor bounded to it (Sub): the record's fields are read
// in order, and a record too short for them shows as the error of its own cursor.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>
#include <type_traits>

class CByteCursor {
public:
    CByteCursor() = default;
    // A cursor without bytes whose error is set: the result of a failed lookup.
    static CByteCursor WithError()
    {
        CByteCursor c;
        c.SetError();
        return c;
    }
    explicit CByteCursor(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
    CByteCursor(const void* data, std::size_t size) : bytes_(static_cast<const std::uint8_t*>(data), size) {}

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

    // A cursor over the `size` bytes at `offset` of this cursor's bytes, at its own
    // offset 0. When they do not fit (or this cursor has its error set), the cursor
    // returned holds no bytes and has its error set. This cursor does not change.
    CByteCursor Sub(std::size_t offset, std::size_t size) const
    {
        if (error_ || !Fits(offset, size))
            return WithError();
        return CByteCursor(bytes_.subspan(offset, size));
    }

    // Moves to an absolute offset; offsets past the end fail.
    bool Seek(std::size_t offset)
    {
        if (error_ || offset > bytes_.size()) {
            SetError();
            return false;
        }
        offset_ = offset;
        return true;
    }
    bool Skip(std::size_t count) { return Take(count) != nullptr; }

    std::uint8_t ReadU8()
    {
        if (!Want(1))
            return 0;
        return bytes_[offset_++];
    }
    std::int8_t ReadI8() { return static_cast<std::int8_t>(ReadU8()); }
    std::uint16_t ReadU16()
    {
        if (!Want(2))
            return 0;
        const std::uint8_t* p = At(2);
        return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
    }
    std::int16_t ReadI16() { return static_cast<std::int16_t>(ReadU16()); }
    std::uint32_t ReadU32()
    {
        if (!Want(4))
            return 0;
        return Load32(At(4));
    }
    std::int32_t ReadI32() { return static_cast<std::int32_t>(ReadU32()); }
    std::uint64_t ReadU64()
    {
        if (!Want(8))
            return 0;
        const std::uint8_t* p = At(8);
        return Load32(p) | (static_cast<std::uint64_t>(Load32(p + 4)) << 32);
    }
    std::int64_t ReadI64() { return static_cast<std::int64_t>(ReadU64()); }
    double ReadDouble()
    {
        const std::uint64_t bits = ReadU64();
        double value;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }
    // Three bytes as a colour 0x00BBGGRR (red first, as the files store them).
    std::int32_t ReadRgb()
    {
        if (!Want(3))
            return 0;
        const std::uint8_t* p = At(3);
        return static_cast<std::int32_t>(p[0] | (p[1] << 8) | (p[2] << 16));
    }
    // Reads `count` pairs of little-endian values of type T (std::int16_t or
    // std::int32_t), calling f(x, y) for each pair in order. The bounds of all the pairs
    // are checked once, before the first call: when they do not fit, f is never called,
    // the offset stays and the error is set.
    template <class T, class F>
    bool ReadPairs(std::size_t count, F&& f)
    {
        static_assert(std::is_same_v<T, std::int16_t> || std::is_same_v<T, std::int32_t>);
        constexpr std::size_t kPair = 2 * sizeof(T);
        if (error_ || count > Remaining() / kPair) {
            SetError();
            return false;
        }
        const std::uint8_t* p = bytes_.data() + offset_;
        offset_ += count * kPair;
        for (std::size_t i = 0; i < count; ++i, p += kPair) {
            if constexpr (sizeof(T) == 2)
                f(static_cast<T>(p[0] | (p[1] << 8)), static_cast<T>(p[2] | (p[3] << 8)));
            else
                f(static_cast<T>(Load32(p)), static_cast<T>(Load32(p + 4)));
        }
        return true;
    }
    // Copies `count` bytes; on failure nothing is copied.
    bool ReadBytes(void* out, std::size_t count);
    // A view of the next `count` bytes, advancing past them; empty on failure.
    std::span<const std::uint8_t> ReadSpan(std::size_t count);
    // The bytes before the next `terminator`, advancing past the terminator; empty,
    // with the error set, when no terminator follows.
    std::string_view ReadUntil(std::uint8_t terminator);

private:
    static std::uint32_t Load32(const std::uint8_t* p)
    {
        return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
               (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
    }
    void SetError() { error_ = true; }
    // The next `count` bytes, or null (setting the error) when they do not fit.
    const std::uint8_t* Take(std::size_t count)
    {
        if (error_ || count > Remaining()) {
            SetError();
            return nullptr;
        }
        const std::uint8_t* p = bytes_.data() + offset_;
        offset_ += count;
        return p;
    }
    // True when `count` more bytes can be read; else sets the error.
    bool Want(std::size_t count)
    {
        if (error_ || count > Remaining()) {
            SetError();
            return false;
        }
        return true;
    }
    // The next `count` bytes, known to be there; advances past them.
    const std::uint8_t* At(std::size_t count)
    {
        const std::uint8_t* p = bytes_.data() + offset_;
        offset_ += count;
        return p;
    }

    std::span<const std::uint8_t> bytes_;
    std::size_t offset_ = 0;
    bool error_ = false;
};
