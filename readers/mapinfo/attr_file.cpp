#include "readers/mapinfo/attr_file.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "readers/common/byte_cursor.h"
#include "readers/common/text_tokenizer.h"
#include "readers/mapinfo/tab_keywords.h"

namespace {

// The bytes read ahead of a record that the window does not hold: records are mostly
// asked for in file order.
constexpr std::size_t kWindowBytes = std::size_t{1} << 20;
// The header: 32 bytes, at most 2047 field descriptors of 32 bytes (its length is a
// 16-bit number) and the byte after them.
constexpr std::size_t kMostHeaderBytes = 32 + 2047 * 32 + 1;

}  // namespace

CAttrFile::~CAttrFile() = default;

bool CAttrFile::ReadRecordsHeader(std::vector<std::uint8_t> file, int maxFields)
{
    return ReadRecordsHeader(CFileBytes::FromMemory(std::move(file)), maxFields);
}

bool CAttrFile::ReadRecordsHeader(std::shared_ptr<const CFileBytes> file, int maxFields)
{
    window_ = CFileWindow(std::move(file));
    fields.clear();
    record_ = nullptr;
    recordCount = recordLength = headerLength = 0;
    const std::size_t headBytes = std::min(window_.Size(), kMostHeaderBytes);
    const std::uint8_t* head = window_.Fetch(0, headBytes, kWindowBytes);
    CByteCursor in = head ? CByteCursor(head, headBytes) : CByteCursor::WithError();
    in.Skip(4);
    recordCount = in.ReadI32();
    // Both lengths are unsigned: records of up to 65535 bytes (many wide text fields)
    // are valid, which a signed reading would refuse.
    headerLength = in.ReadU16();
    recordLength = in.ReadU16();
    in.Skip(20);
    if (in.HasError() || headerLength < 32 || recordLength < 1)
        return false;
    int descriptorCount = (headerLength - 32) / 32;
    // The walk stops after maxFields kept fields: with 0 no descriptor is read, so the
    // terminator must follow the header at once.
    std::int64_t runningOffset = 1;
    for (int read = 0; read < descriptorCount && static_cast<int>(fields.size()) < maxFields; ++read) {
        std::span<const std::uint8_t> d = in.ReadSpan(32);
        if (d.empty())
            return false;
        int width = d[16];
        char type = static_cast<char>(d[11]);
        if (type != 'M' && type != 'm') {
            CAttrField field;
            field.width = static_cast<std::int16_t>(width);
            field.offset = static_cast<std::int32_t>(runningOffset);
            std::size_t nameLen = 0;
            while (nameLen < 11 && d[nameLen] != 0)
                ++nameLen;
            field.name.assign(reinterpret_cast<const char*>(d.data()), nameLen);
            fields.push_back(std::move(field));
        }
        runningOffset += width;
    }
    if (in.ReadU8() != 0x0D || in.HasError())
        return false;
    return true;
}

bool CAttrFile::ReadRecord(std::int32_t n)
{
    record_ = nullptr;
    if (n < 1 || n > recordCount)
        return false;
    std::uint64_t start = static_cast<std::uint64_t>(headerLength) +
                          static_cast<std::uint64_t>(n - 1) * static_cast<std::uint64_t>(recordLength);
    const std::size_t size = window_.Size();
    if (start > size || static_cast<std::uint64_t>(recordLength) > size - start)
        return false;
    const std::size_t length = static_cast<std::size_t>(recordLength);
    record_ = window_.Fetch(static_cast<std::size_t>(start), length, std::max(kWindowBytes, length));
    return record_ != nullptr;
}

std::int32_t CAttrFile::RecordsPresent() const
{
    const std::size_t size = window_.Size();
    if (recordCount <= 0 || recordLength <= 0 || static_cast<std::size_t>(headerLength) > size)
        return 0;
    std::size_t whole = (size - static_cast<std::size_t>(headerLength)) / static_cast<std::size_t>(recordLength);
    return whole < static_cast<std::size_t>(recordCount) ? static_cast<std::int32_t>(whole) : recordCount;
}

bool CAttrFile::FieldBytes(int index, std::string_view& out) const
{
    out = {};
    if (!record_ || index < 0 || index >= FieldCount() || record_[0] != ' ')
        return false;
    const CAttrField& field = fields[static_cast<std::size_t>(index)];
    std::int64_t begin = field.offset;
    std::int64_t end = begin + (field.width < 255 ? field.width : 255);
    if (end > recordLength)
        end = recordLength;
    if (begin < end)
        out = std::string_view(reinterpret_cast<const char*>(record_ + begin), static_cast<std::size_t>(end - begin));
    return true;
}

namespace {

// The text up to its first NUL, as the C string view of the value.
std::string_view UpToNul(std::string_view bytes)
{
    std::size_t nul = bytes.find('\0');
    return nul == std::string_view::npos ? bytes : bytes.substr(0, nul);
}

}  // namespace

bool CDbfAttrFile::GetFieldValue(int index, int fieldType, CFieldValue& out) const
{
    std::string_view bytes;
    if (!FieldBytes(index, bytes))
        return false;
    std::string text(UpToNul(bytes));
    switch (fieldType) {
    case ftInteger:
    case ftSmallint: out.integer = static_cast<std::int32_t>(LeadingLong(text)); break;
    case ftFloat: out.real = std::atof(text.c_str()); break;
    default: out.text = std::move(text);
    }
    return true;
}

bool CDatAttrFile::GetFieldValue(int index, int fieldType, CFieldValue& out) const
{
    std::string_view bytes;
    if (!FieldBytes(index, bytes))
        return false;
    // Numbers shorter than their type read as if padded with zero bytes. A field of
    // width 0 has no bytes at all (and no data pointer): it reads as zero.
    std::uint8_t raw[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    if (!bytes.empty())
        std::memcpy(raw, bytes.data(), bytes.size() < 8 ? bytes.size() : 8);
    CByteCursor number(raw, sizeof raw);
    switch (fieldType) {
    case ftInteger: out.integer = number.ReadI32(); break;
    case ftSmallint: out.integer = number.ReadI16(); break;
    case ftFloat: out.real = number.ReadDouble(); break;
    default: out.text.assign(UpToNul(bytes));
    }
    return true;
}
