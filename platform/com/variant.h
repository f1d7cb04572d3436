// VARIANT: the tagged value of Automation, with the types the system uses, their
// by-reference forms, and the conversions of VariantChangeType as Automation does them
// (in the default locale, "." as the decimal point).
//
// Unlike COM's struct this VARIANT owns its payload: copying deep-copies a BSTR and adds
// a reference to an interface, destruction clears. By-reference forms point at storage
// the VARIANT does not own. The BSTR payload lives in `bstrVal` beside the union.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/com/bstr.h"
#include "platform/com/com_types.h"
#include "platform/com/hresult.h"

class IUnknown;
class IDispatch;

using VARTYPE = std::uint16_t;
using VARIANT_BOOL = std::int16_t;

inline constexpr VARIANT_BOOL VARIANT_TRUE = -1;
inline constexpr VARIANT_BOOL VARIANT_FALSE = 0;

inline constexpr VARTYPE VT_EMPTY = 0;
inline constexpr VARTYPE VT_NULL = 1;
inline constexpr VARTYPE VT_I2 = 2;
inline constexpr VARTYPE VT_I4 = 3;
inline constexpr VARTYPE VT_R4 = 4;
inline constexpr VARTYPE VT_R8 = 5;
inline constexpr VARTYPE VT_BSTR = 8;
inline constexpr VARTYPE VT_DISPATCH = 9;
inline constexpr VARTYPE VT_ERROR = 10;
inline constexpr VARTYPE VT_BOOL = 11;
inline constexpr VARTYPE VT_VARIANT = 12;  // only by reference
inline constexpr VARTYPE VT_UNKNOWN = 13;
inline constexpr VARTYPE VT_UI1 = 17;
inline constexpr VARTYPE VT_LPSTR = 30;  // a type tag of column descriptions, not held here
inline constexpr VARTYPE VT_BYREF = 0x4000;
inline constexpr VARTYPE VT_TYPEMASK = 0x0FFF;

// VariantChangeType flags (accepted; the conversions do not depend on them).
inline constexpr USHORT VARIANT_NOVALUEPROP = 0x01;
inline constexpr USHORT VARIANT_ALPHABOOL = 0x02;

struct VARIANT {
    VARTYPE vt = VT_EMPTY;
    union {
        std::int16_t iVal;
        std::int32_t lVal;
        float fltVal;
        double dblVal;
        VARIANT_BOOL boolVal;
        std::uint8_t bVal;
        SCODE scode;
        IDispatch* pdispVal;
        IUnknown* punkVal;
        // VT_BYREF | ...
        std::int16_t* piVal;
        std::int32_t* plVal;
        float* pfltVal;
        double* pdblVal;
        VARIANT_BOOL* pboolVal;
        std::uint8_t* pbVal;
        SCODE* pscode;
        BSTR* pbstrVal;
        IDispatch** ppdispVal;
        IUnknown** ppunkVal;
        VARIANT* pvarVal;
        void* byref;
    };
    BSTR bstrVal;  // the VT_BSTR payload

    VARIANT() noexcept : dblVal(0) {}
    VARIANT(const VARIANT& other);
    VARIANT(VARIANT&& other) noexcept;
    VARIANT& operator=(const VARIANT& other);
    VARIANT& operator=(VARIANT&& other) noexcept;
    ~VARIANT();

    explicit VARIANT(std::int32_t value) noexcept : vt(VT_I4), lVal(value) {}
    explicit VARIANT(double value) noexcept : vt(VT_R8), dblVal(value) {}
    explicit VARIANT(std::string value) : vt(VT_BSTR), dblVal(0), bstrVal(std::move(value)) {}
    explicit VARIANT(const char* value) : VARIANT(std::string(value)) {}
    VARIANT(bool) = delete;  // use Bool(): a truth value is not a number or a string

    static VARIANT I2(std::int16_t value);
    static VARIANT R4(float value);
    static VARIANT UI1(std::uint8_t value);
    static VARIANT Bool(bool value);
    static VARIANT Null();
    static VARIANT Error(SCODE value);
    // An omitted optional argument (VT_ERROR with DISP_E_PARAMNOTFOUND).
    static VARIANT Missing();
    // Adds a reference to object (which may be null).
    static VARIANT Dispatch(IDispatch* object);
    static VARIANT Unknown(IUnknown* object);

    static VARIANT ByRef(std::int16_t* p);
    static VARIANT ByRef(std::int32_t* p);
    static VARIANT ByRef(float* p);
    static VARIANT ByRef(double* p);
    static VARIANT ByRef(std::uint8_t* p);
    static VARIANT ByRef(BSTR* p);
    static VARIANT ByRef(VARIANT* p);
    static VARIANT ByRefBool(VARIANT_BOOL* p);
    static VARIANT ByRefError(SCODE* p);
    static VARIANT ByRefDispatch(IDispatch** p);

    VARTYPE BaseType() const { return static_cast<VARTYPE>(vt & VT_TYPEMASK); }
    bool IsByRef() const { return (vt & VT_BYREF) != 0; }
};

// Clears v to VT_EMPTY (releasing what it holds, unlike COM's VariantInit).
void VariantInit(VARIANT* v);
// Releases what v holds and sets VT_EMPTY. E_INVALIDARG for a null pointer.
HRESULT VariantClear(VARIANT* v);
// dst = copy of src (by-reference forms copy the reference). E_INVALIDARG for nulls.
HRESULT VariantCopy(VARIANT* dst, const VARIANT* src);
// dst = copy of src with one level of reference taken away (VT_BYREF | VT_VARIANT
// follows to the referenced VARIANT).
HRESULT VariantCopyInd(VARIANT* dst, const VARIANT* src);
// Converts src to type vt into dst (dst may be src). On failure dst is unchanged and
// the result is DISP_E_TYPEMISMATCH (no conversion between these types, or text that
// is not a number), DISP_E_OVERFLOW (the value does not fit), DISP_E_BADVARTYPE (vt
// is not one of the types above, or is a by-reference type) or E_INVALIDARG (nulls).
// A VT_DISPATCH source converts through its default member (DISPID_VALUE).
HRESULT VariantChangeType(VARIANT* dst, const VARIANT* src, USHORT flags, VARTYPE vt);

// The scalar conversions behind VariantChangeType.
// Text of a double: up to 15 significant digits in the shortest form ("402", "1.13"),
// exponent form for magnitudes of 1E+15 and above or below 1E-04 ("1E+20",
// "1.5E-07"); negative zero gives "0".
BSTR VarBstrFromR8(double value);
// As VarBstrFromR8 with 7 significant digits.
BSTR VarBstrFromR4(float value);
// "True" or "False".
BSTR VarBstrFromBool(VARIANT_BOOL value);
// Parses a number: blanks around it, a leading sign, digits with "," thousands
// separators before the point, an optional fraction and exponent ("E", "D", either
// case). DISP_E_TYPEMISMATCH for anything else (empty text, "{Empty}", "12abc"),
// DISP_E_OVERFLOW beyond the range of a double.
HRESULT VarR8FromStr(std::string_view text, double* out);
// Rounds half to even (banker's rounding) into int32; DISP_E_OVERFLOW outside its range
// or for NaN.
HRESULT VarI4FromR8(double value, std::int32_t* out);
HRESULT VarI2FromR8(double value, std::int16_t* out);
HRESULT VarUI1FromR8(double value, std::uint8_t* out);
// Parses as VarR8FromStr, then rounds as VarI4FromR8.
HRESULT VarI4FromStr(std::string_view text, std::int32_t* out);
// "True"/"False" in any case, or a number (non-zero is true).
HRESULT VarBoolFromStr(std::string_view text, VARIANT_BOOL* out);
