/*
 * Turns MapInfo field definitions into layer fields and attribute records into text, and reads one
 * field's values again on demand. While a layer is first read, AddTable starts a run of features
 * for an attribute file and AddRow adds the record number of each feature, so rows and features
 * must grow in step. ReadColumn later walks the runs, opens each file again, compares it with what
 * was recorded and passes its records to MapInfoFieldText, which picks the text form from the
 * field type and the file format.
 */
#include "readers/mapinfo/mapinfo_fields.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <memory>

#include "model/nocase.h"
#include "platform/com/bstr.h"
#include "readers/common/byte_cursor.h"
#include "readers/common/text_tokenizer.h"
#include "readers/mapinfo/attr_file.h"
#include "readers/mapinfo/mapinfo_table.h"

namespace {

// Only spaces are stripped, not tabs. A text of nothing but spaces returns early, so the search
// for the end is sure to find a character.
std::string Trimmed(std::string_view text)
{
    const std::size_t begin = text.find_first_not_of(' ');
    if (begin == std::string_view::npos)
        return {};
    const std::size_t end = text.find_last_not_of(' ');
    return std::string(text.substr(begin, end - begin + 1));
}

// The text up to its first NUL.
std::string_view UpToNul(std::string_view bytes)
{
    const std::size_t nul = bytes.find('\0');
    return nul == std::string_view::npos ? bytes : bytes.substr(0, nul);
}

std::string ShortestDouble(double value)
{
    // Infinity and NaN have no text here and give an empty value.
    if (!std::isfinite(value))
        return {};
    char digits[32];
    // Without a precision, to_chars writes the shortest digits that read back as the same double,
    // so 0.1 gives "0.1". It adds no NUL, which is why the string is built up to the end pointer.
    const auto [end, ec] = std::to_chars(digits, digits + sizeof digits, value);
    return ec == std::errc() ? std::string(digits, end) : std::string();
}

std::string DateText(int year, int month, int day)
{
    // Three zeros stand for no date. A date that is only partly zero is still written: 2024, 0, 0
    // gives "2024-00-00".
    if (year == 0 && month == 0 && day == 0)
        return {};
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", year, month, day);
    return text;
}

}  // namespace

FieldType MapInfoFieldType(std::int32_t code)
{
    switch (code) {
    case ftChar: return FieldType::Char;
    case ftDecimal: return FieldType::Decimal;
    case ftInteger: return FieldType::Integer;
    case ftSmallint: return FieldType::Smallint;
    case ftDate: return FieldType::Date;
    case ftLogical: return FieldType::Logical;
    case ftFloat: return FieldType::Float;
    // A code without a case is not an error; the field keeps its place in the schema as Other.
    default: return FieldType::Other;
    }
}

CLayerField MapInfoLayerField(const CFieldDef& def)
{
    CLayerField field;
    field.name = def.name;
    field.type = MapInfoFieldType(def.type);
    field.width = def.width;
    field.decimals = def.decimals;
    return field;
}

std::string MapInfoText(std::string text, const std::string& charset)
{
    TrimTrailingSpace(text);
    ConvertTableName(text, charset);
    return text;
}

std::string MapInfoFieldText(const CAttrFile& file, bool dbf, int index, const CFieldDef& def,
                             const std::string& charset)
{
    std::string_view bytes;
    if (!file.FieldBytes(index, bytes))
        return {};
    // The order of the tests matters: Char is handled alike for both file formats, then everything
    // in a dBase file is text, and only native values reach the binary decoding below.
    if (def.type == ftChar)
        return MapInfoText(std::string(UpToNul(bytes)), charset);
    if (dbf) {
        // dBase keeps every value as text; dates as YYYYMMDD.
        std::string text = Trimmed(UpToNul(bytes));
        // Only eight digits are rewritten: "20240305" becomes "2024-03-05". A blank or malformed
        // date is returned as it stands after trimming.
        if (def.type == ftDate && text.size() == 8 && text.find_first_not_of("0123456789") == std::string::npos)
            text = text.substr(0, 4) + "-" + text.substr(4, 2) + "-" + text.substr(6, 2);
        return text;
    }
    // Native: numbers and dates in binary; a value shorter than its type reads as if
    // padded with zero bytes.
    std::uint8_t raw[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    // A field wider than eight bytes is cut to the size of raw, which is the room a Float needs.
    for (std::size_t i = 0; i < bytes.size() && i < sizeof raw; ++i)
        raw[i] = static_cast<std::uint8_t>(bytes[i]);
    CByteCursor number(raw, sizeof raw);
    switch (def.type) {
    case ftInteger: return std::to_string(number.ReadI32());
    case ftSmallint: return std::to_string(number.ReadI16());
    case ftFloat: return ShortestDouble(number.ReadDouble());
    case ftDate: {
        // Each read moves the cursor on, so year, month and day must be read in this order.
        // Separate statements fix it; as arguments of one call they could be evaluated in any
        // order.
        const int year = number.ReadI16();
        const int month = number.ReadU8();
        const int day = number.ReadU8();
        return DateText(year, month, day);
    }
    case ftDecimal:
    // These are taken from the record itself and not from raw, so a decimal longer than eight
    // characters is not cut.
    case ftLogical: return Trimmed(UpToNul(bytes));
    default: return {};
    }
}

void CMapInfoFieldValues::AddTable(Table table)
{
    // Any value the caller put here is replaced by the current row count, so the table must be
    // added before its first AddRow.
    table.firstFeature = rows_.size();
    tables_.push_back(std::move(table));
}

bool CMapInfoFieldValues::ReadColumn(const CLayerField& field, std::size_t featureCount,
                                     std::vector<std::string>& values, std::string& why) const
{
    values.clear();
    // Rows and features are matched by position alone. With another count, row i can no longer be
    // taken to belong to feature i.
    if (featureCount != rows_.size()) {
        why = "the layer's features changed since it was read";
        return false;
    }
    values.resize(featureCount);
    for (std::size_t t = 0; t < tables_.size(); ++t) {
        const Table& table = tables_[t];
        // A run ends where the next one starts: first features 0 and 5 with 8 rows give the runs 0
        // to 4 and 5 to 7. A table that gave no features has an empty run, and its file is not
        // opened.
        const std::size_t end = t + 1 < tables_.size() ? tables_[t + 1].firstFeature : rows_.size();
        if (table.firstFeature >= end)
            continue;
        // A component of a seamless table that lacks the field gives no values.
        int index = -1;
        for (std::size_t i = 0; i < table.fields.size(); ++i) {
            if (EqualNoCase(table.fields[i].name, field.name)) {
                index = static_cast<int>(i);
                break;
            }
        }
        if (index < 0)
            continue;
        std::shared_ptr<const CFileBytes> bytes = OpenTableFile(table.attrPath);
        if (!bytes) {
            values.clear();
            why = "the attribute file \"" + table.attrPath + "\" can no longer be read";
            return false;
        }
        std::unique_ptr<CAttrFile> file;
        if (table.dbf)
            file = std::make_unique<CDbfAttrFile>();
        else
            file = std::make_unique<CDatAttrFile>();
        // The size is taken here because bytes is moved into the reader in the next condition.
        const std::size_t size = bytes->Size();
        if (size != table.fileSize || !file->ReadRecordsHeader(std::move(bytes), table.fieldCount) ||
            file->RecordCount() != table.recordCount) {
            values.clear();
            why = "the attribute file \"" + table.attrPath + "\" changed since the table was read";
            return false;
        }
        const CFieldDef& def = table.fields[static_cast<std::size_t>(index)];
        for (std::size_t i = table.firstFeature; i < end; ++i) {
            // Row 0 is a feature without a record; its value stays empty, as does that of a record
            // that cannot be read. ReadRecord must come first, since MapInfoFieldText takes the
            // field from the record loaded in file.
            if (rows_[i] > 0 && file->ReadRecord(rows_[i]))
                values[i] = MapInfoFieldText(*file, table.dbf, index, def, table.charset);
        }
    }
    return true;
}
