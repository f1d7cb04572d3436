// HRESULT status codes: the success codes, the generic errors, and the dispatch,
// storage, registration and control errors that the system returns.
#pragma once

#include <cstdint>

using HRESULT = std::int32_t;
using SCODE = std::int32_t;

// Reinterprets the unsigned bit pattern as a signed number, since the codes with the top bit set
// do not fit a positive int32. For example 0x80004005 becomes -2147467259, which is why FAILED can
// simply test for a negative value.
constexpr HRESULT MakeHresult(std::uint32_t value)
{
    return static_cast<HRESULT>(value);
}

// Success is any value with the top bit clear.
constexpr bool SUCCEEDED(HRESULT hr)
{
    // S_FALSE passes this test too, so a caller that must tell a full result from a partial one
    // compares with S_OK instead.
    return hr >= 0;
}
constexpr bool FAILED(HRESULT hr)
{
    return hr < 0;
}

// Builds the HRESULT of a severity, facility and code (as MAKE_HRESULT).
constexpr HRESULT MAKE_HRESULT(std::uint32_t severity, std::uint32_t facility, std::uint32_t code)
{
    // The masks keep an oversized facility or code out of its neighbour's bits. Severity 1,
    // facility 10 and code 380 give 0x80000000 | 0x000A0000 | 0x017C = 0x800A017C, which is
    // CTL_E_INVALIDPROPERTYVALUE.
    return MakeHresult((severity << 31) | ((facility & 0x7FFFu) << 16) | (code & 0xFFFFu));
}

// Codes of this facility (0x8004xxxx) are defined per interface, so the same number can mean
// different things depending on which call returned it.
inline constexpr std::uint32_t FACILITY_ITF = 4;
inline constexpr std::uint32_t FACILITY_CONTROL = 10;

inline constexpr HRESULT S_OK = 0;
// A success code with a qualified answer: CEnumVariant::Next returns it when it copied fewer
// elements than asked for.
inline constexpr HRESULT S_FALSE = 1;

inline constexpr HRESULT E_NOTIMPL = MakeHresult(0x80004001u);
inline constexpr HRESULT E_NOINTERFACE = MakeHresult(0x80004002u);
inline constexpr HRESULT E_POINTER = MakeHresult(0x80004003u);
inline constexpr HRESULT E_ABORT = MakeHresult(0x80004004u);
inline constexpr HRESULT E_FAIL = MakeHresult(0x80004005u);
inline constexpr HRESULT E_UNEXPECTED = MakeHresult(0x8000FFFFu);
// From here to E_INVALIDARG the upper half 0x8007 marks a Win32 error and the low half is its
// number: 5 is access denied, 0x57 = 87 an invalid parameter.
inline constexpr HRESULT E_ACCESSDENIED = MakeHresult(0x80070005u);
inline constexpr HRESULT E_HANDLE = MakeHresult(0x80070006u);
inline constexpr HRESULT E_OUTOFMEMORY = MakeHresult(0x8007000Eu);
inline constexpr HRESULT E_INVALIDARG = MakeHresult(0x80070057u);

// Facility 2, the errors of IDispatch calls and VARIANT conversion.
inline constexpr HRESULT DISP_E_UNKNOWNINTERFACE = MakeHresult(0x80020001u);
inline constexpr HRESULT DISP_E_MEMBERNOTFOUND = MakeHresult(0x80020003u);
inline constexpr HRESULT DISP_E_PARAMNOTFOUND = MakeHresult(0x80020004u);
inline constexpr HRESULT DISP_E_TYPEMISMATCH = MakeHresult(0x80020005u);
inline constexpr HRESULT DISP_E_UNKNOWNNAME = MakeHresult(0x80020006u);
inline constexpr HRESULT DISP_E_NONAMEDARGS = MakeHresult(0x80020007u);
inline constexpr HRESULT DISP_E_BADVARTYPE = MakeHresult(0x80020008u);
// Says only that the member itself failed; the actual code travels in EXCEPINFO::scode, which
// ToExcepInfo fills in.
inline constexpr HRESULT DISP_E_EXCEPTION = MakeHresult(0x80020009u);
inline constexpr HRESULT DISP_E_OVERFLOW = MakeHresult(0x8002000Au);
inline constexpr HRESULT DISP_E_BADINDEX = MakeHresult(0x8002000Bu);
inline constexpr HRESULT DISP_E_BADPARAMCOUNT = MakeHresult(0x8002000Eu);
inline constexpr HRESULT DISP_E_PARAMNOTOPTIONAL = MakeHresult(0x8002000Fu);

// Facility 3, storage errors. Many of the low halves follow the DOS error numbers, such as 2 for a
// missing file and 0x70 = 112 for a full disk.
inline constexpr HRESULT STG_E_INVALIDFUNCTION = MakeHresult(0x80030001u);
inline constexpr HRESULT STG_E_FILENOTFOUND = MakeHresult(0x80030002u);
inline constexpr HRESULT STG_E_PATHNOTFOUND = MakeHresult(0x80030003u);
inline constexpr HRESULT STG_E_TOOMANYOPENFILES = MakeHresult(0x80030004u);
inline constexpr HRESULT STG_E_ACCESSDENIED = MakeHresult(0x80030005u);
inline constexpr HRESULT STG_E_INVALIDHANDLE = MakeHresult(0x80030006u);
inline constexpr HRESULT STG_E_INSUFFICIENTMEMORY = MakeHresult(0x80030008u);
inline constexpr HRESULT STG_E_INVALIDPOINTER = MakeHresult(0x80030009u);
inline constexpr HRESULT STG_E_SEEKERROR = MakeHresult(0x80030019u);
// The registry code also returns this for each system error that is not a refusal of access.
inline constexpr HRESULT STG_E_WRITEFAULT = MakeHresult(0x8003001Du);
inline constexpr HRESULT STG_E_READFAULT = MakeHresult(0x8003001Eu);
inline constexpr HRESULT STG_E_INVALIDPARAMETER = MakeHresult(0x80030057u);
inline constexpr HRESULT STG_E_MEDIUMFULL = MakeHresult(0x80030070u);
inline constexpr HRESULT STG_E_INVALIDNAME = MakeHresult(0x800300FCu);

inline constexpr HRESULT OLE_E_NOCONNECTION = MakeHresult(0x80040004u);
inline constexpr HRESULT DV_E_FORMATETC = MakeHresult(0x80040064u);
inline constexpr HRESULT DV_E_TYMED = MakeHresult(0x80040069u);
inline constexpr HRESULT CLASS_E_NOAGGREGATION = MakeHresult(0x80040110u);
inline constexpr HRESULT CLASS_E_CLASSNOTAVAILABLE = MakeHresult(0x80040111u);
inline constexpr HRESULT REGDB_E_CLASSNOTREG = MakeHresult(0x80040154u);
inline constexpr HRESULT REGDB_E_WRITEREGDB = MakeHresult(0x80040151u);
// The type library errors share facility 2 with the DISP_E codes but have low halves from 0x8000
// up, so the two groups do not collide.
inline constexpr HRESULT TYPE_E_REGISTRYACCESS = MakeHresult(0x8002801Cu);
inline constexpr HRESULT TYPE_E_ELEMENTNOTFOUND = MakeHresult(0x8002802Bu);
inline constexpr HRESULT CO_E_DLLNOTFOUND = MakeHresult(0x800401F8u);
inline constexpr HRESULT CO_E_ERRORINDLL = MakeHresult(0x800401F9u);
inline constexpr HRESULT CONNECT_E_NOCONNECTION = MakeHresult(0x80040200u);
inline constexpr HRESULT CONNECT_E_ADVISELIMIT = MakeHresult(0x80040201u);
// The two SELFREG_E values equal the two CONNECT_E values above, so a switch cannot list both as
// cases, and only the call that failed tells which is meant.
inline constexpr HRESULT SELFREG_E_TYPELIB = MakeHresult(0x80040200u);
inline constexpr HRESULT SELFREG_E_CLASS = MakeHresult(0x80040201u);

// Control errors: FACILITY_CONTROL with the error number of the host language.
inline constexpr HRESULT CTL_E_ILLEGALFUNCTIONCALL = MakeHresult(0x800A0005u);        // 5
inline constexpr HRESULT CTL_E_OVERFLOW = MakeHresult(0x800A0006u);                   // 6
inline constexpr HRESULT CTL_E_OUTOFMEMORY = MakeHresult(0x800A0007u);                // 7
// The low half is the decimal number at the end of the line in hexadecimal: 0x35 = 53.
inline constexpr HRESULT CTL_E_FILENOTFOUND = MakeHresult(0x800A0035u);               // 53
inline constexpr HRESULT CTL_E_INVALIDPROPERTYVALUE = MakeHresult(0x800A017Cu);       // 380
inline constexpr HRESULT CTL_E_INVALIDPROPERTYARRAYINDEX = MakeHresult(0x800A017Du);  // 381
inline constexpr HRESULT CTL_E_SETNOTSUPPORTEDATRUNTIME = MakeHresult(0x800A017Eu);   // 382
inline constexpr HRESULT CTL_E_SETNOTSUPPORTED = MakeHresult(0x800A017Fu);            // 383
inline constexpr HRESULT CTL_E_GETNOTSUPPORTEDATRUNTIME = MakeHresult(0x800A0189u);   // 393
inline constexpr HRESULT CTL_E_GETNOTSUPPORTED = MakeHresult(0x800A018Au);            // 394
