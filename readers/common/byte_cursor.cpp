#include "readers/common/byte_cursor.h"

const std::uint8_t* CByteCursor::Take(std::size_t count)
{
    if (error_ || !Fits(offset_, count)) {
        error_ = true;
        return nullptr;
    }
    const std::uint8_t* p = bytes_.data() + offset_;
    offset_ += count;
    return p;
}

bool CByteCursor::Seek(std::size_t offset)
{
    if (error_ || offset > bytes_.size()) {
        error_ = true;
        return false;
    }
    offset_ = offset;
    return true;
}

bool CByteCursor::Skip(std::size_t count)
{
    return Take(count) != nullptr;
}

std::uint8_t CByteCursor::ReadU8()
{
    const std::uint8_t* p = Take(1);
    return p ? *p : 0;
}

std::uint16_t CByteCursor::ReadU16()
{
    const std::uint8_t* p = Take(2);
    return p ? LoadLE16(p) : 0;
}

std::uint32_t CByteCursor::ReadU32()
{
    const std::uint8_t* p = Take(4);
    return p ? LoadLE32(p) : 0;
}

std::uint64_t CByteCursor::ReadU64()
{
    const std::uint8_t* p = Take(8);
    return p ? LoadLE64(p) : 0;
}

double CByteCursor::ReadDouble()
{
    const std::uint8_t* p = Take(8);
    return p ? LoadLEDouble(p) : 0.0;
}

bool CByteCursor::ReadBytes(void* out, std::size_t count)
{
    const std::uint8_t* p = Take(count);
    if (!p)
        return false;
    if (count != 0)
        std::memcpy(out, p, count);
    return true;
}

std::span<const std::uint8_t> CByteCursor::ReadSpan(std::size_t count)
{
    const std::uint8_t* p = Take(count);
    if (!p)
        return {};
    return {p, count};
}
