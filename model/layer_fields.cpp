/*
 * Describes field types and looks up fields by name, working on the schema alone without reading
 * any values.
 */
#include "model/layer_fields.h"

#include "model/nocase.h"

CFieldValueReader::~CFieldValueReader() = default;

std::string_view FieldTypeName(FieldType type)
{
    switch (type) {
    case FieldType::Char: return "Char";
    case FieldType::Integer: return "Integer";
    case FieldType::Smallint: return "Smallint";
    case FieldType::Decimal: return "Decimal";
    case FieldType::Float: return "Float";
    case FieldType::Date: return "Date";
    case FieldType::Logical: return "Logical";
    case FieldType::Other: break;
    }
    // Also reached by a value outside the enumerators, which matches no case.
    return "Other";
}

bool IsNumericFieldType(FieldType type)
{
    return type == FieldType::Integer || type == FieldType::Smallint || type == FieldType::Decimal ||
           type == FieldType::Float;
}

int FindLayerField(const std::vector<CLayerField>& fields, std::string_view name)
{
    // The first match wins: with "Name" at 0 and "NAME" at 1, either spelling gives 0.
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (EqualNoCase(fields[i].name, name))
            return static_cast<int>(i);
    }
    return -1;
}
