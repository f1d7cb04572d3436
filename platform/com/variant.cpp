/*
 * Implements the VARIANT value type: who owns its payload, and how one type is converted to
 * another. A value carries a tag, a payload slot shared by scalars, interface pointers and
 * by-reference pointers, and a separate string; the tag alone decides whether a reference must be
 * released, so tag and payload have to change together. VariantChangeType drives a conversion: it
 * resolves a by-reference source, swaps an object for its default member when a scalar is wanted,
 * then hands the plain value to ConvertPlain. Numbers pass through double on the way, and the
 * Var... functions do the text, rounding and range work. Results are built in a local and moved
 * out last, so a failed conversion leaves the destination as it was.
 */
#include "platform/com/variant.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "platform/com/ascii_case.h"
#include "platform/com/dispatch.h"

namespace {
bool IsInterfaceType(VARTYPE vt)
{
    // The tag is compared whole, so a by-reference tag such as VT_BYREF | VT_DISPATCH does not
    // count: such a variant points at a slot and owns no reference.
    return vt == VT_DISPATCH || vt == VT_UNKNOWN;
}

// Releases the interface v holds (not by-reference forms) and empties the payload.
void ReleasePayload(VARIANT& v)
{
    // The tag itself is left alone, so a caller that goes on using v must set vt afterwards, as
    // VariantClear and the move assignment do.
    if (!v.IsByRef() && IsInterfaceType(v.vt) && v.punkVal != nullptr) {
        IUnknown* p = v.vt == VT_DISPATCH ? static_cast<IUnknown*>(v.pdispVal) : v.punkVal;
        // The pointer is cleared before Release, because Release may delete the object and run its
        // destructor; v then no longer points at it.
        v.punkVal = nullptr;
        p->Release();
    }
    v.bstrVal.clear();
    v.dblVal = 0;
}

// Copies the tag and payload of src into dst (dst already released), adding a
// reference to an interface.
void CopyPayload(VARIANT& dst, const VARIANT& src)
{
    dst.vt = src.vt;
    dst.dblVal = 0;
    if (src.IsByRef()) {
        dst.byref = src.byref;
    } else if (src.vt == VT_DISPATCH) {
        dst.pdispVal = src.pdispVal;
        if (dst.pdispVal)
            dst.pdispVal->AddRef();
    } else if (src.vt == VT_UNKNOWN) {
        dst.punkVal = src.punkVal;
        if (dst.punkVal)
            dst.punkVal->AddRef();
    } else {
        // Largest member first so that every scalar is copied whole.
        dst.dblVal = src.dblVal;
    }
    dst.bstrVal = src.bstrVal;
}

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool IsKnownType(VARTYPE vt)
{
    // VT_VARIANT and tags with the VT_BYREF bit fall to the default, so neither can be the target
    // of VariantChangeType.
    switch (vt) {
    case VT_EMPTY:
    case VT_NULL:
    case VT_I2:
    case VT_I4:
    case VT_R4:
    case VT_R8:
    case VT_BSTR:
    case VT_DISPATCH:
    case VT_ERROR:
    case VT_BOOL:
    case VT_UNKNOWN:
    case VT_UI1: return true;
    default: return false;
    }
}

// Rounds half to even, independent of the floating-point rounding mode.
double RoundHalfEven(double x)
{
    const double f = std::floor(x);
    const double diff = x - f;
    if (diff > 0.5)
        return f + 1.0;
    if (diff < 0.5)
        return f;
    // Exactly halfway: the even neighbour wins. 2.5 has floor 2, which is even, and gives 2; 3.5
    // has floor 3 and gives 4; -2.5 has floor -3 and gives -2.
    return std::fmod(f, 2.0) == 0.0 ? f : f + 1.0;
}

template <class T>
HRESULT IntFromR8(double value, T* out)
{
    if (out == nullptr)
        return E_INVALIDARG;
    // NaN has to be caught here: it compares false with both limits below, and casting it to an
    // integer is undefined.
    if (std::isnan(value))
        return DISP_E_OVERFLOW;
    const double r = RoundHalfEven(value);
    // The range is tested after rounding, so for a byte 255.4 becomes 255 and fits, while 255.5
    // rounds to 256 and overflows. Infinities come through the rounding unchanged and are refused
    // here too.
    if (r < static_cast<double>(std::numeric_limits<T>::min()) ||
        r > static_cast<double>(std::numeric_limits<T>::max()))
        return DISP_E_OVERFLOW;
    *out = static_cast<T>(r);
    return S_OK;
}

BSTR FormatG(double value, int digits)
{
    if (std::isnan(value))
        return "NaN";
    if (std::isinf(value))
        return value > 0 ? "Infinity" : "-Infinity";
    if (value == 0.0)
        return "0";  // also negative zero
    // to_chars is printf's %g in the "C" locale, whatever locale the host set.
    char buf[64];
    // The longest text at 15 digits is like "-1.23456789012345e-308", 22 characters, so the buffer
    // cannot run out and the error code is not looked at.
    const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, digits);
    std::string text(buf, res.ptr);
    // The exponent is written with a capital letter: 1e20 at 15 digits comes out as "1E+20".
    for (char& c : text)
        if (c == 'e')
            c = 'E';
    return text;
}

// The numeric value of a scalar variant (not by reference, not text). False when the
// type has none.
bool NumericValue(const VARIANT& v, double* out)
{
    // An empty variant counts as 0 and any non-zero boolean as -1, the value of a COM True. On
    // false, *out is not written.
    switch (v.vt) {
    case VT_EMPTY: *out = 0; return true;
    case VT_I2: *out = v.iVal; return true;
    case VT_I4: *out = v.lVal; return true;
    case VT_R4: *out = v.fltVal; return true;
    case VT_R8: *out = v.dblVal; return true;
    case VT_BOOL: *out = v.boolVal != 0 ? -1.0 : 0.0; return true;
    case VT_UI1: *out = v.bVal; return true;
    default: return false;
    }
}

// Converts a plain (not by-reference, not dispatch) value into *result of type vt.
HRESULT ConvertPlain(const VARIANT& src, VARTYPE vt, VARIANT* result)
{
    // The order of the tests matters: each block settles one group of types, so the later ones
    // need not consider it. An empty target comes first and therefore accepts every source, even
    // null and error values.
    VARIANT r;
    if (vt == VT_EMPTY) {
        *result = std::move(r);
        return S_OK;
    }
    if (src.vt == VT_NULL) {
        if (vt != VT_NULL)
            return DISP_E_TYPEMISMATCH;
        r.vt = VT_NULL;
        *result = std::move(r);
        return S_OK;
    }
    if (vt == VT_NULL) {
        // Only an empty value may become null; a null source has already returned above.
        if (src.vt != VT_EMPTY)
            return DISP_E_TYPEMISMATCH;
        r.vt = VT_NULL;
        *result = std::move(r);
        return S_OK;
    }
    if (src.vt == VT_ERROR || vt == VT_ERROR) {
        // Error codes convert to nothing but themselves, so a code never turns into a number or a
        // text.
        if (src.vt != vt)
            return DISP_E_TYPEMISMATCH;
        *result = src;
        return S_OK;
    }
    if (IsInterfaceType(vt)) {
        if (src.vt == VT_EMPTY) {
            r.vt = vt;
            r.punkVal = nullptr;
            *result = std::move(r);
            return S_OK;
        }
        if (!IsInterfaceType(src.vt))
            return DISP_E_TYPEMISMATCH;
        // Same type, or a dispatch pointer widened to its IUnknown base: no query is needed. A
        // null pointer passes through as a null of the target type.
        if (src.vt == vt || vt == VT_UNKNOWN) {
            r.vt = vt;
            r.punkVal = src.vt == VT_DISPATCH ? static_cast<IUnknown*>(src.pdispVal) : src.punkVal;
            if (r.punkVal)
                r.punkVal->AddRef();
            *result = std::move(r);
            return S_OK;
        }
        // VT_UNKNOWN to VT_DISPATCH: ask the object.
        if (src.punkVal == nullptr)
            return DISP_E_TYPEMISMATCH;
        void* p = nullptr;
        // Whatever error the object returns, the caller sees a type mismatch.
        if (FAILED(src.punkVal->QueryInterface(IID_IDispatch, &p)) || p == nullptr)
            return DISP_E_TYPEMISMATCH;
        r.vt = VT_DISPATCH;
        // QueryInterface has already added the reference that r now owns, so there is no AddRef
        // here, unlike in the branch above.
        r.pdispVal = static_cast<IDispatch*>(p);
        *result = std::move(r);
        return S_OK;
    }
    // The target is a scalar or text from here on. VariantChangeType has by then replaced a
    // dispatch source by its default member, so what is refused here is a bare IUnknown.
    if (IsInterfaceType(src.vt))
        return DISP_E_TYPEMISMATCH;

    if (vt == VT_BSTR) {
        r.vt = VT_BSTR;
        switch (src.vt) {
        case VT_EMPTY: break;
        case VT_BSTR: r.bstrVal = src.bstrVal; break;
        case VT_I2: r.bstrVal = std::to_string(src.iVal); break;
        case VT_I4: r.bstrVal = std::to_string(src.lVal); break;
        case VT_UI1: r.bstrVal = std::to_string(src.bVal); break;
        case VT_R4: r.bstrVal = VarBstrFromR4(src.fltVal); break;
        case VT_R8: r.bstrVal = VarBstrFromR8(src.dblVal); break;
        case VT_BOOL: r.bstrVal = VarBstrFromBool(src.boolVal); break;
        default: return DISP_E_TYPEMISMATCH;
        }
        *result = std::move(r);
        return S_OK;
    }

    if (vt == VT_BOOL) {
        VARIANT_BOOL b = VARIANT_FALSE;
        if (src.vt == VT_BSTR) {
            const HRESULT hr = VarBoolFromStr(src.bstrVal, &b);
            if (FAILED(hr))
                return hr;
        } else {
            double d = 0;
            if (!NumericValue(src, &d))
                return DISP_E_TYPEMISMATCH;
            // The value is tested without rounding: 0.4 becomes True, although the same value
            // converted to VT_I2 gives 0. A boolean stored as 1 comes out normalised to
            // VARIANT_TRUE.
            b = d != 0.0 ? VARIANT_TRUE : VARIANT_FALSE;
        }
        r.vt = VT_BOOL;
        r.boolVal = b;
        *result = std::move(r);
        return S_OK;
    }

    // Numeric targets.
    double d = 0;
    // Text for an integer target is also read as a double, so "2.5" gives 2 by the half-to-even
    // rule and "1,234" gives 1234.
    if (src.vt == VT_BSTR) {
        const HRESULT hr = VarR8FromStr(src.bstrVal, &d);
        if (FAILED(hr))
            return hr;
    } else if (src.vt == VT_BOOL && vt == VT_UI1) {
        // NumericValue would give -1 for True, which the range check for an unsigned byte refuses.
        d = src.boolVal != 0 ? 255.0 : 0.0;  // True is all bits set
    } else if (!NumericValue(src, &d)) {
        return DISP_E_TYPEMISMATCH;
    }
    HRESULT hr = S_OK;
    switch (vt) {
    case VT_I2:
        r.vt = VT_I2;
        hr = VarI2FromR8(d, &r.iVal);
        break;
    case VT_I4:
        r.vt = VT_I4;
        hr = VarI4FromR8(d, &r.lVal);
        break;
    case VT_UI1:
        r.vt = VT_UI1;
        hr = VarUI1FromR8(d, &r.bVal);
        break;
    case VT_R8:
        r.vt = VT_R8;
        r.dblVal = d;
        break;
    case VT_R4:
        // Only finite values are range-checked, so 1e39 overflows while infinities and NaN carry
        // over to the float.
        if (std::isfinite(d) && std::fabs(d) > static_cast<double>(std::numeric_limits<float>::max()))
            return DISP_E_OVERFLOW;
        r.vt = VT_R4;
        r.fltVal = static_cast<float>(d);
        break;
    default: return DISP_E_BADVARTYPE;
    }
    if (FAILED(hr))
        return hr;
    *result = std::move(r);
    return S_OK;
}

// The value a by-reference variant points at, as a plain variant.
HRESULT Dereference(const VARIANT& src, VARIANT* out)
{
    // The typed pointers read below share their storage with byref, so this one test covers them
    // all.
    if (src.byref == nullptr)
        return E_INVALIDARG;
    VARIANT r;
    switch (src.BaseType()) {
    case VT_I2:
        r.vt = VT_I2;
        r.iVal = *src.piVal;
        break;
    case VT_I4:
        r.vt = VT_I4;
        r.lVal = *src.plVal;
        break;
    case VT_R4:
        r.vt = VT_R4;
        r.fltVal = *src.pfltVal;
        break;
    case VT_R8:
        r.vt = VT_R8;
        r.dblVal = *src.pdblVal;
        break;
    case VT_BOOL:
        r.vt = VT_BOOL;
        r.boolVal = *src.pboolVal;
        break;
    case VT_UI1:
        r.vt = VT_UI1;
        r.bVal = *src.pbVal;
        break;
    case VT_ERROR:
        r.vt = VT_ERROR;
        r.scode = *src.pscode;
        break;
    case VT_BSTR:
        r.vt = VT_BSTR;
        r.bstrVal = *src.pbstrVal;
        break;
    case VT_DISPATCH:
        r.vt = VT_DISPATCH;
        r.pdispVal = *src.ppdispVal;
        // r will release what it holds, while the slot keeps its own reference, so r needs one
        // more.
        if (r.pdispVal)
            r.pdispVal->AddRef();
        break;
    case VT_UNKNOWN:
        r.vt = VT_UNKNOWN;
        r.punkVal = *src.ppunkVal;
        if (r.punkVal)
            r.punkVal->AddRef();
        break;
    case VT_VARIANT:
        if (src.pvarVal->IsByRef())
            return DISP_E_BADVARTYPE;  // one level only
        // The copy assignment adds the reference itself when the inner variant holds an interface.
        r = *src.pvarVal;
        break;
    default: return DISP_E_BADVARTYPE;
    }
    *out = std::move(r);
    return S_OK;
}
}  // namespace

// The payload is zeroed first because CopyPayload expects a destination that holds nothing to
// release.
VARIANT::VARIANT(const VARIANT& other) : dblVal(0)
{
    CopyPayload(*this, other);
}

// Takes over the source's reference without AddRef or Release. The source is then tagged empty, so
// its destructor does not release the same object a second time.
VARIANT::VARIANT(VARIANT&& other) noexcept : vt(other.vt), dblVal(0), bstrVal(std::move(other.bstrVal))
{
    if (other.IsByRef())
        byref = other.byref;
    else if (IsInterfaceType(other.vt))
        punkVal = other.punkVal;
    else
        dblVal = other.dblVal;
    other.vt = VT_EMPTY;
    other.dblVal = 0;
    other.bstrVal.clear();
}

// The copy takes its own reference before the old value is released. That order keeps the new
// object alive even when the old one held the last other reference to it.
VARIANT& VARIANT::operator=(const VARIANT& other)
{
    if (this == &other)
        return *this;
    VARIANT copy(other);
    *this = std::move(copy);
    return *this;
}

VARIANT& VARIANT::operator=(VARIANT&& other) noexcept
{
    if (this == &other)
        return *this;
    // The old value goes first, while vt still says what the payload is; once the tag is
    // overwritten the reference could no longer be released.
    ReleasePayload(*this);
    vt = other.vt;
    if (other.IsByRef())
        byref = other.byref;
    else if (IsInterfaceType(other.vt))
        punkVal = other.punkVal;
    else
        dblVal = other.dblVal;
    bstrVal = std::move(other.bstrVal);
    other.vt = VT_EMPTY;
    other.dblVal = 0;
    other.bstrVal.clear();
    return *this;
}

VARIANT::~VARIANT()
{
    ReleasePayload(*this);
}

VARIANT VARIANT::I2(std::int16_t value)
{
    VARIANT v;
    v.vt = VT_I2;
    v.iVal = value;
    return v;
}
VARIANT VARIANT::R4(float value)
{
    VARIANT v;
    v.vt = VT_R4;
    v.fltVal = value;
    return v;
}
VARIANT VARIANT::UI1(std::uint8_t value)
{
    VARIANT v;
    v.vt = VT_UI1;
    v.bVal = value;
    return v;
}
VARIANT VARIANT::Bool(bool value)
{
    VARIANT v;
    v.vt = VT_BOOL;
    v.boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
    return v;
}
VARIANT VARIANT::Null()
{
    VARIANT v;
    v.vt = VT_NULL;
    return v;
}
VARIANT VARIANT::Error(SCODE value)
{
    VARIANT v;
    v.vt = VT_ERROR;
    v.scode = value;
    return v;
}
// By COM convention this error code in an argument marks an optional parameter that the caller
// left out.
VARIANT VARIANT::Missing()
{
    return Error(DISP_E_PARAMNOTFOUND);
}
// Adds a reference for the variant; the caller keeps its own and must still release it. A null
// object gives a null VT_DISPATCH, not an empty variant.
VARIANT VARIANT::Dispatch(IDispatch* object)
{
    VARIANT v;
    v.vt = VT_DISPATCH;
    v.pdispVal = object;
    if (object)
        object->AddRef();
    return v;
}
VARIANT VARIANT::Unknown(IUnknown* object)
{
    VARIANT v;
    v.vt = VT_UNKNOWN;
    v.punkVal = object;
    if (object)
        object->AddRef();
    return v;
}

namespace {
template <class P>
VARIANT MakeRef(VARTYPE type, P* p)
{
    // Only the address is stored: nothing is copied or owned, so the target must outlive every use
    // of the variant. Dereference picks the pointer type from the tag, hence type must match P.
    VARIANT v;
    v.vt = static_cast<VARTYPE>(VT_BYREF | type);
    v.byref = p;
    return v;
}
}  // namespace

VARIANT VARIANT::ByRef(std::int16_t* p)
{
    return MakeRef(VT_I2, p);
}
VARIANT VARIANT::ByRef(std::int32_t* p)
{
    return MakeRef(VT_I4, p);
}
VARIANT VARIANT::ByRef(float* p)
{
    return MakeRef(VT_R4, p);
}
VARIANT VARIANT::ByRef(double* p)
{
    return MakeRef(VT_R8, p);
}
VARIANT VARIANT::ByRef(std::uint8_t* p)
{
    return MakeRef(VT_UI1, p);
}
VARIANT VARIANT::ByRef(BSTR* p)
{
    return MakeRef(VT_BSTR, p);
}
VARIANT VARIANT::ByRef(VARIANT* p)
{
    return MakeRef(VT_VARIANT, p);
}
// Kept apart from ByRef, which tags a pointer to a 16-bit integer VT_I2; Dereference would then
// yield a number instead of a truth value.
VARIANT VARIANT::ByRefBool(VARIANT_BOOL* p)
{
    return MakeRef(VT_BOOL, p);
}
VARIANT VARIANT::ByRefError(SCODE* p)
{
    return MakeRef(VT_ERROR, p);
}
VARIANT VARIANT::ByRefDispatch(IDispatch** p)
{
    return MakeRef(VT_DISPATCH, p);
}

// Clears instead of overwriting, so v must already be a constructed VARIANT: its tag is read to
// decide whether something has to be released.
void VariantInit(VARIANT* v)
{
    if (v)
        VariantClear(v);
}

// For a by-reference variant only the stored pointer is dropped; the value it points at is
// untouched.
HRESULT VariantClear(VARIANT* v)
{
    if (v == nullptr)
        return E_INVALIDARG;
    ReleasePayload(*v);
    v->vt = VT_EMPTY;
    return S_OK;
}

HRESULT VariantCopy(VARIANT* dst, const VARIANT* src)
{
    if (dst == nullptr || src == nullptr)
        return E_INVALIDARG;
    if (dst == src)
        return S_OK;
    *dst = *src;
    return S_OK;
}

// Copies like VariantCopy, but a by-reference source yields the value it points at. That value is
// complete in r before dst is changed, so dst may be src itself.
HRESULT VariantCopyInd(VARIANT* dst, const VARIANT* src)
{
    if (dst == nullptr || src == nullptr)
        return E_INVALIDARG;
    if (!src->IsByRef())
        return VariantCopy(dst, src);
    VARIANT r;
    const HRESULT hr = Dereference(*src, &r);
    if (FAILED(hr))
        return hr;
    *dst = std::move(r);
    return S_OK;
}

HRESULT VariantChangeType(VARIANT* dst, const VARIANT* src, USHORT /*flags*/, VARTYPE vt)
{
    if (dst == nullptr || src == nullptr)
        return E_INVALIDARG;
    if ((vt & VT_BYREF) != 0 || !IsKnownType(vt))
        return DISP_E_BADVARTYPE;

    // Works on its own copy, which lets dst and src be the same variant for a conversion in place.
    VARIANT value;
    if (src->IsByRef()) {
        const HRESULT hr = Dereference(*src, &value);
        if (FAILED(hr))
            return hr;
    } else {
        if (!IsKnownType(src->vt))
            return DISP_E_BADVARTYPE;
        value = *src;
    }
    // An object converts to a scalar through its default member.
    if (value.vt == VT_DISPATCH && vt != VT_DISPATCH && vt != VT_UNKNOWN && vt != VT_EMPTY) {
        if (value.pdispVal == nullptr)
            return DISP_E_TYPEMISMATCH;
        VARIANT prop;
        if (FAILED(DispatchGetProperty(value.pdispVal, DISPID_VALUE, &prop)))
            return DISP_E_TYPEMISMATCH;
        // Only one step is taken: a default member that is itself an object is not followed
        // further, which also rules out endless chains.
        if (prop.vt == VT_DISPATCH || prop.IsByRef() || !IsKnownType(prop.vt))
            return DISP_E_TYPEMISMATCH;
        value = std::move(prop);
    }
    VARIANT result;
    const HRESULT hr = ConvertPlain(value, vt, &result);
    if (FAILED(hr))
        return hr;
    *dst = std::move(result);
    return S_OK;
}

// Fifteen significant digits hide binary noise: 0.1 + 0.2 prints as "0.3".
BSTR VarBstrFromR8(double value)
{
    return FormatG(value, 15);
}

// Seven digits suit a float's precision: 0.1f widens to about 0.10000000149 and still prints as
// "0.1".
BSTR VarBstrFromR4(float value)
{
    return FormatG(static_cast<double>(value), 7);
}

BSTR VarBstrFromBool(VARIANT_BOOL value)
{
    return value != 0 ? "True" : "False";
}

// Reads a decimal number with optional sign, thousands commas, fraction and exponent, ignoring
// blanks at both ends but not inside. The text is first rewritten into clean, since from_chars
// takes neither a leading plus nor commas. *out is written only on success.
HRESULT VarR8FromStr(std::string_view text, double* out)
{
    if (out == nullptr)
        return E_INVALIDARG;
    std::size_t b = 0, e = text.size();
    while (b < e && IsBlank(text[b]))
        ++b;
    while (e > b && IsBlank(text[e - 1]))
        --e;
    text = text.substr(b, e - b);
    if (text.empty())
        return DISP_E_TYPEMISMATCH;

    // Normalise into "[-]digits[.digits][e[-]digits]" for from_chars.
    std::string clean;
    clean.reserve(text.size());
    std::size_t i = 0;
    if (text[i] == '+' || text[i] == '-') {
        if (text[i] == '-')
            clean += '-';
        ++i;
    }
    int mantissaDigits = 0;
    int intDigits = 0;  // significant digits before the point
    // Zeros at the front do not count towards the size: "007" has one significant digit before the
    // point.
    bool leadingZero = true;
    while (i < text.size()) {
        const char c = text[i];
        if (c >= '0' && c <= '9') {
            clean += c;
            ++mantissaDigits;
            if (c != '0')
                leadingZero = false;
            if (!leadingZero)
                ++intDigits;
            ++i;
        } else if (c == ',' && mantissaDigits > 0 && i + 1 < text.size() && text[i + 1] >= '0' && text[i + 1] <= '9') {
            // The comma is dropped wherever a digit stands on each side, without checking groups
            // of three: "1,234" gives 1234 and "1,2" gives 12. In ",5" or "1," it ends the digits,
            // and the text is refused.
            ++i;  // thousands separator between digits
        } else {
            break;
        }
    }
    if (i < text.size() && text[i] == '.') {
        clean += '.';
        ++i;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
            clean += text[i++];
            ++mantissaDigits;
        }
    }
    // Refuses a lone sign or point, while "5." and ".5" both have a digit and pass.
    if (mantissaDigits == 0)
        return DISP_E_TYPEMISMATCH;
    long exponent = 0;
    // The letter d is accepted as an exponent mark as well and rewritten as e, so "1d3" gives
    // 1000.
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E' || text[i] == 'd' || text[i] == 'D')) {
        ++i;
        clean += 'e';
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
            if (text[i] == '-')
                clean += '-';
            ++i;
        }
        const bool negative = clean.back() == '-';
        int expDigits = 0;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
            // Stops growing once it reaches 100000, so it stays below a million and cannot
            // overflow. The number is used only to judge the magnitude below; all the digits still
            // go to from_chars.
            if (exponent < 100000)
                exponent = exponent * 10 + (text[i] - '0');
            clean += text[i++];
            ++expDigits;
        }
        if (expDigits == 0)
            return DISP_E_TYPEMISMATCH;
        if (negative)
            exponent = -exponent;
    }
    // Anything left over, such as a unit or a second point, makes the whole text invalid.
    if (i != text.size())
        return DISP_E_TYPEMISMATCH;

    double value = 0;
    const auto [ptr, ec] = std::from_chars(clean.data(), clean.data() + clean.size(), value);
    if (ptr != clean.data() + clean.size())
        return DISP_E_TYPEMISMATCH;
    // from_chars reports both directions with the same code, so the magnitude is estimated:
    // "1e400" gives 1 + 400 > 0 and overflows, "1e-400" gives 1 - 400 and becomes 0.
    if (ec == std::errc::result_out_of_range) {
        // Too large overflows; too small (a long way below the point) is zero.
        if (intDigits + exponent > 0)
            return DISP_E_OVERFLOW;
        value = 0;
    } else if (ec != std::errc()) {
        return DISP_E_TYPEMISMATCH;
    }
    if (!std::isfinite(value))
        return DISP_E_OVERFLOW;
    *out = value;
    return S_OK;
}

HRESULT VarI4FromR8(double value, std::int32_t* out)
{
    return IntFromR8(value, out);
}
HRESULT VarI2FromR8(double value, std::int16_t* out)
{
    return IntFromR8(value, out);
}
HRESULT VarUI1FromR8(double value, std::uint8_t* out)
{
    return IntFromR8(value, out);
}

// Goes through double, which holds every 32-bit integer exactly; fractions are rounded and values
// out of range return DISP_E_OVERFLOW.
HRESULT VarI4FromStr(std::string_view text, std::int32_t* out)
{
    if (out == nullptr)
        return E_INVALIDARG;
    double d = 0;
    const HRESULT hr = VarR8FromStr(text, &d);
    if (FAILED(hr))
        return hr;
    return VarI4FromR8(d, out);
}

// Tries the words true and false in any case, then a number, where everything but zero is True:
// "-3" is True and "0.0" False. Other text, the empty one included, fails with the error of
// VarR8FromStr.
HRESULT VarBoolFromStr(std::string_view text, VARIANT_BOOL* out)
{
    if (out == nullptr)
        return E_INVALIDARG;
    std::size_t b = 0, e = text.size();
    while (b < e && IsBlank(text[b]))
        ++b;
    while (e > b && IsBlank(text[e - 1]))
        --e;
    const std::string_view t = text.substr(b, e - b);
    if (EqualsAsciiNoCase(t, "true")) {
        *out = VARIANT_TRUE;
        return S_OK;
    }
    if (EqualsAsciiNoCase(t, "false")) {
        *out = VARIANT_FALSE;
        return S_OK;
    }
    double d = 0;
    const HRESULT hr = VarR8FromStr(t, &d);
    if (FAILED(hr))
        return hr;
    *out = d != 0.0 ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}
