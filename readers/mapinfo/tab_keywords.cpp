#include "readers/mapinfo/tab_keywords.h"

#include "readers/common/text_tokenizer.h"

namespace {

constexpr std::string_view kHeader[] = {
    "!Table", "Format", "Fields", "Type", "Create View", "begin_metadata", "CompressedPoints", "Open Table", "File",
};
constexpr std::string_view kFieldTypes[] = {
    "", "Char", "Decimal", "Integer", "Smallint", "Date", "Logical", "Float",
};
constexpr std::string_view kMetadata[] = {
    "end_metadata",
    "\\IsSeamless",
    "\\IsCompressedPoints",
};

// A leading decimal value kept to the 0..255 range of the byte fields.
std::uint8_t ByteValue(std::string_view text)
{
    long v = LeadingLong(text);
    if (v < 0)
        return 0;
    return static_cast<std::uint8_t>(v > 255 ? 255 : v);
}

}  // namespace

CTabKeywords::CTabKeywords() : header(kHeader), fieldTypes(kFieldTypes), metadata(kMetadata) {}

const CTabKeywords& CTabKeywords::Get()
{
    static const CTabKeywords keywords;
    return keywords;
}

void CTabKeywords::ParseFieldLine(std::string line, CFieldDef& field) const
{
    TrimTrailingSpace(line);
    field.name = NextToken(line);
    field.type = MatchKeyword(line, fieldTypes);
    if (field.type == ftChar || field.type == ftDecimal) {
        std::string size = NextToken(line);
        if (!size.empty()) {
            field.width = ByteValue(size);
            if (field.type == ftDecimal) {
                // "(10,2)": the decimals follow the comma.
                NextToken(size, ",");
                if (!size.empty())
                    field.decimals = ByteValue(size);
            }
        }
    }
    if (!line.empty() && EqualNoCase(NextToken(line), "Index")) {
        std::string number = NextToken(line);
        if (!number.empty())
            field.indexNo = ByteValue(number);
    }
}
