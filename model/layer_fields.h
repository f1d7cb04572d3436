// The attribute fields of a layer: the fields its table declares (name, type, width)
// and the reading of one field's values for every feature of the layer.
//
// A layer keeps only the schema; values are read on demand through the reader's
// CFieldValueReader, so that a table's other fields never stay in memory. A reader
// that keeps no rows reopens its attribute file for each column asked for.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The kinds of value a field holds, as the attribute tables declare them.
enum class FieldType : std::uint8_t {
    Char,      // text
    Integer,   // 32-bit integer
    Smallint,  // 16-bit integer
    Decimal,   // fixed-point number, stored as text
    Float,     // double
    Date,
    Logical,
    Other,  // a type this system does not read (its values read as empty)
};

// "Char", "Integer", "Smallint", "Decimal", "Float", "Date", "Logical" or "Other".
std::string_view FieldTypeName(FieldType type);
// True for Integer, Smallint, Decimal and Float.
bool IsNumericFieldType(FieldType type);

// One field of a layer's attribute table.
struct CLayerField {
    std::string name;  // as the table spells it (ANSI code page)
    FieldType type = FieldType::Char;
    std::int32_t width = 0;     // as the table declares it; 0 when it declares none
    std::int32_t decimals = 0;  // decimal places of a Decimal field

    bool operator==(const CLayerField&) const = default;
};

// Reads the values of one field for every feature of the layer it belongs to. Held by
// the layer through a shared pointer to const: copies of a layer share it, and it never
// changes once the reader made it.
class CFieldValueReader {
public:
    virtual ~CFieldValueReader();

    // Fills `values` with one text per feature of the layer, in the layer's feature
    // order as the reader made it (`featureCount` of them): the value in the ANSI code
    // page with trailing blanks removed, integers in decimal, binary floating-point
    // numbers in the shortest decimal form that reads back to the same double (C
    // locale); empty where the feature has no row, its row is deleted or the value is
    // blank. `field` is one of the layer's fields. Returns false, with `why` saying
    // what went wrong in a few words, when the values cannot be read (the attribute
    // file is gone or changed since the layer was read); `values` is then empty.
    virtual bool ReadColumn(const CLayerField& field, std::size_t featureCount, std::vector<std::string>& values,
                            std::string& why) const = 0;
};

// Index of the field named `name` (without regard to case) in `fields`, or -1.
int FindLayerField(const std::vector<CLayerField>& fields, std::string_view name);
