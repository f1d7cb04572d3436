/*
 * Keeps emptiness in the Value's text, and finds that text whether the VARIANT holds the string
 * itself or points to it.
 */
#include "thematic/bin_record.h"

CBinRecord::CBinRecord() : Value(std::string(kEmptyBinText)) {}

bool CBinRecord::IsEmptyBin() const
{
    const BSTR* text = VariantString(Value);
    return text != nullptr && *text == kEmptyBinText;
}

const BSTR* VariantString(const VARIANT& v)
{
    if (v.vt == VT_BSTR)
        return &v.bstrVal;
    if (v.vt == (VT_BYREF | VT_BSTR))
        return v.pbstrVal;
    return nullptr;
}
