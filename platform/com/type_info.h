// Type information as a caller reaches it from an object: ITypeInfo describes one
// interface of a type library, ITypeLib the library itself (its GUID, version and
// locale). IDispatch::GetTypeInfo hands out the first.
#pragma once

#include "platform/com/bstr.h"
#include "platform/com/unknown.h"

using MEMBERID = std::int32_t;
inline constexpr MEMBERID MEMBERID_NIL = -1;

enum TYPEKIND : std::int32_t { TKIND_ENUM = 0, TKIND_INTERFACE = 3, TKIND_DISPATCH = 4, TKIND_COCLASS = 5 };

struct TYPEATTR {
    GUID guid;
    LCID lcid = 0;
    TYPEKIND typekind = TKIND_DISPATCH;
    WORD cFuncs = 0;  // methods (events of an event interface)
    WORD cVars = 0;   // properties
    WORD wMajorVerNum = 0;
    WORD wMinorVerNum = 0;
};

struct TLIBATTR {
    GUID guid;
    LCID lcid = 0;
    WORD wMajorVerNum = 0;
    WORD wMinorVerNum = 0;
};

class ITypeLib;

inline constexpr IID IID_ITypeInfo{0x00020401, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr IID IID_ITypeLib{0x00020402, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

class ITypeInfo : public IUnknown {
public:
    static constexpr IID kIid = IID_ITypeInfo;
    virtual HRESULT GetTypeAttr(TYPEATTR* attr) = 0;
    // The library holding this description, and its index there.
    virtual HRESULT GetContainingTypeLib(ITypeLib** lib, UINT* index) = 0;
    // The name, help string, help context and help file of a member, or of the type
    // itself for MEMBERID_NIL; TYPE_E_ELEMENTNOTFOUND for an unknown member. Any out
    // parameter may be null.
    virtual HRESULT GetDocumentation(MEMBERID id, BSTR* name, BSTR* doc, DWORD* helpContext, BSTR* helpFile) = 0;
};

class ITypeLib : public IUnknown {
public:
    static constexpr IID kIid = IID_ITypeLib;
    virtual UINT GetTypeInfoCount() = 0;
    // TYPE_E_ELEMENTNOTFOUND past the end.
    virtual HRESULT GetTypeInfo(UINT index, ITypeInfo** info) = 0;
    virtual HRESULT GetTypeInfoOfGuid(const GUID& guid, ITypeInfo** info) = 0;
    virtual HRESULT GetLibAttr(TLIBATTR* attr) = 0;
    // Of the library itself for index -1.
    virtual HRESULT GetDocumentation(INT index, BSTR* name, BSTR* doc, DWORD* helpContext, BSTR* helpFile) = 0;
};
