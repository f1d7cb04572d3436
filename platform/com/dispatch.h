// Automation: the IDispatch base of scriptable objects, the arguments of Invoke, the
// exception information a failed call fills in, and CDispatchException, the C++
// exception that a control's ThrowError raises and its Invoke turns into
// DISP_E_EXCEPTION. Also IEnumVARIANT, the enumerator behind _NewEnum.
#pragma once

#include <exception>
#include <string>
#include <vector>

#include "platform/com/unknown.h"
#include "platform/com/variant.h"

using DISPID = std::int32_t;

inline constexpr DISPID DISPID_UNKNOWN = -1;
inline constexpr DISPID DISPID_VALUE = 0;
inline constexpr DISPID DISPID_PROPERTYPUT = -3;
inline constexpr DISPID DISPID_NEWENUM = -4;

// Invoke flags.
inline constexpr WORD DISPATCH_METHOD = 1;
inline constexpr WORD DISPATCH_PROPERTYGET = 2;
inline constexpr WORD DISPATCH_PROPERTYPUT = 4;
inline constexpr WORD DISPATCH_PROPERTYPUTREF = 8;

// Arguments of Invoke, in natural order (first argument first, unlike COM's reversed
// array). For a property put the value put is the last element, after any indices.
struct DISPPARAMS {
    std::vector<VARIANT> args;
};

// What a failed call reports beside DISP_E_EXCEPTION.
struct EXCEPINFO {
    WORD wCode = 0;
    BSTR bstrSource;
    BSTR bstrDescription;
    BSTR bstrHelpFile;
    DWORD dwHelpContext = 0;
    SCODE scode = S_OK;
};

inline constexpr IID IID_IDispatch{0x00020400, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

class ITypeInfo;

class IDispatch : public IUnknown {
public:
    static constexpr IID kIid = IID_IDispatch;

    // How many type descriptions the object offers (0 or 1); objects without type
    // information keep this default.
    virtual HRESULT GetTypeInfoCount(UINT* count)
    {
        if (count == nullptr)
            return E_POINTER;
        *count = 0;
        return S_OK;
    }
    // The description of the object's interface (index 0) in the locale lcid;
    // DISP_E_BADINDEX for any other index, E_NOTIMPL where there is none.
    virtual HRESULT GetTypeInfo(UINT index, LCID lcid, ITypeInfo** info)
    {
        (void)index;
        (void)lcid;
        if (info != nullptr)
            *info = nullptr;
        return E_NOTIMPL;
    }

    // Looks a member name up, without regard to case; DISP_E_UNKNOWNNAME when there is
    // none (dispid is then DISPID_UNKNOWN).
    virtual HRESULT GetIDsOfNames(const std::string& name, DISPID* dispid) = 0;
    // Calls a member. result may be null when the caller wants none. A failure of the
    // member itself returns DISP_E_EXCEPTION with excepInfo filled in (when given);
    // DISP_E_MEMBERNOTFOUND for an unknown dispid or an unsupported kind of access,
    // DISP_E_BADPARAMCOUNT, DISP_E_TYPEMISMATCH for arguments that do not fit.
    virtual HRESULT Invoke(DISPID dispid, WORD flags, DISPPARAMS& params, VARIANT* result, EXCEPINFO* excepInfo) = 0;
};

// Raised by a control's ThrowError and by automation members to report an error with a
// description to the caller of Invoke.
class CDispatchException : public std::exception {
public:
    CDispatchException(SCODE scode, std::string description, DWORD helpContext = 0)
        : scode(scode),
          description(std::move(description)),
          helpContext(helpContext)
    {}
    const char* what() const noexcept override { return description.c_str(); }

    SCODE Scode() const { return scode; }
    const std::string& Description() const { return description; }
    DWORD HelpContext() const { return helpContext; }

    // Fills info (when not null) and returns DISP_E_EXCEPTION, as Invoke reports it.
    HRESULT ToExcepInfo(EXCEPINFO* info, const std::string& source = {}) const;

private:
    SCODE scode;
    std::string description;
    DWORD helpContext;
};

// Calls the property get of dispid with no arguments; the result in *result.
HRESULT DispatchGetProperty(IDispatch* object, DISPID dispid, VARIANT* result);

inline constexpr IID IID_IEnumVARIANT{0x00020404, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

class IEnumVARIANT : public IUnknown {
public:
    static constexpr IID kIid = IID_IEnumVARIANT;

    // Copies up to count elements into items; S_OK when count were fetched, S_FALSE
    // when fewer (the number in *fetched when given).
    virtual HRESULT Next(ULONG count, VARIANT* items, ULONG* fetched) = 0;
    // Skips count elements; S_FALSE when the end was reached first.
    virtual HRESULT Skip(ULONG count) = 0;
    virtual HRESULT Reset() = 0;
    virtual HRESULT Clone(IEnumVARIANT** clone) = 0;
};

// An enumerator over a snapshot of values (VariantCopy of each). The first enumerator
// owns the array; a clone refers to its source's array and holds a reference to the
// source, so the array lives as long as any enumerator over it. The objects the
// VARIANTs hold are released with the array.
class CEnumVariant : public CComObject<IEnumVARIANT> {
public:
    explicit CEnumVariant(std::vector<VARIANT> items, ULONG position = 0);

    HRESULT Next(ULONG count, VARIANT* items, ULONG* fetched) override;
    HRESULT Skip(ULONG count) override;
    HRESULT Reset() override;
    HRESULT Clone(IEnumVARIANT** clone) override;

private:
    // A clone of from at position.
    CEnumVariant(CEnumVariant& from, ULONG position);

    std::vector<VARIANT> owned;         // the array, in the first enumerator only
    ComPtr<CEnumVariant> source;        // the enumerator cloned from, kept alive
    const std::vector<VARIANT>* items;  // owned, or the first enumerator's array
    ULONG position;                     // index of the next element to hand out, at most items->size()
};
