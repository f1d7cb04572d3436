// One shading class: a Value (an exclusive upper bound in the range modes, a text in the
// exact-match modes, the text "{Empty}" for a bin that received nothing) and a Color.
#pragma once

#include <cstdint>
#include <utility>

#include "platform/com/variant.h"
#include "platform/olectl/ole_color.h"

// The Value of a bin that received nothing; compared byte for byte.
inline constexpr const char kEmptyBinText[] = "{Empty}";

class CBinRecord {
public:
    // Value "{Empty}" and Color 0, as a new bin gets it.
    CBinRecord();
    CBinRecord(VARIANT value, OLE_COLOR color) : Value(std::move(value)), Color(color) {}

    // Value is the string "{Empty}", directly or by reference.
    bool IsEmptyBin() const;

    VARIANT Value;
    OLE_COLOR Color = 0;
};

// The text of v when it is a string (VT_BSTR, or VT_BSTR by reference), else null.
const BSTR* VariantString(const VARIANT& v);
