/*
 * Reads that hand back bytes rather than numbers: two claim their range through Take, while the
 * terminator search moves the offset itself, and only after finding its byte.
 */
#include "readers/common/byte_cursor.h"

bool CByteCursor::ReadBytes(void* out, std::size_t count)
{
    const std::uint8_t* p = Take(count);
    if (!p)
        return false;
    // With a count of zero, out may be null, which memcpy does not allow even then.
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

std::string_view CByteCursor::ReadUntil(std::uint8_t terminator)
{
    if (error_ || Remaining() == 0) {
        SetError();
        return {};
    }
    const std::uint8_t* begin = bytes_.data() + offset_;
    const void* end = std::memchr(begin, terminator, bytes_.size() - offset_);
    if (!end) {
        SetError();
        return {};
    }
    const std::size_t length = static_cast<std::size_t>(static_cast<const std::uint8_t*>(end) - begin);
    // With two bytes before the terminator, length is 2 and the offset moves by 3.
    offset_ += length + 1;
    return {reinterpret_cast<const char*>(begin), length};
}
