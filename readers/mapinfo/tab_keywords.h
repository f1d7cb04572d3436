// The keyword lists of the MapInfo table header, and the parse of one field line.
// A keyword's position in its list is the code the header parser switches on.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

// Codes of the header keywords.
enum : int {
    hkTable = 0,
    hkFormat = 1,
    hkFields = 2,
    hkType = 3,
    hkCreateView = 4,
    hkBeginMetadata = 5,
    hkCompressedPoints = 6,
    hkOpenTable = 7,
    hkFile = 8
};
// Field type codes (FieldType); 0 never matches, -1 is a type word not in the list.
enum : int {
    ftNone = 0,
    ftChar = 1,
    ftDecimal = 2,
    ftInteger = 3,
    ftSmallint = 4,
    ftDate = 5,
    ftLogical = 6,
    ftFloat = 7
};
// Codes of the metadata keywords.
enum : int { mkEndMetadata = 0, mkIsSeamless = 1, mkIsCompressedPoints = 2 };

// One field line of the table header.
struct CFieldDef {
    std::int32_t type = -1;     // FieldType code 1..7, -1 when the type word is not listed
    std::uint8_t width = 0;     // bracketed width of Char and Decimal fields, 0 when absent
    std::uint8_t decimals = 0;  // decimal places of a Decimal field
    std::uint8_t indexNo = 0;   // number after "Index", 0 when not indexed
    std::string name;
};

// Process-wide and immutable: built once on first use, shared by every table.
class CTabKeywords {
public:
    static const CTabKeywords& Get();

    // Fills `field` from a field line: name, type word, bracketed width (and decimals
    // for Decimal), then an optional "Index n". Never fails; missing parts keep their
    // defaults.
    void ParseFieldLine(std::string line, CFieldDef& field) const;

    std::span<const std::string_view> header;
    std::span<const std::string_view> fieldTypes;
    std::span<const std::string_view> metadata;

private:
    CTabKeywords();
};
