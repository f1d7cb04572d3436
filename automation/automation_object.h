// CAutomationObject: the IDispatch of every automation object, driven by its interface
// in the type library. GetIDsOfNames looks names up without regard to case; Invoke
// checks the kind of access, the number of arguments and the read-only flag, converts
// each argument to its declared type, and hands the call to the object. Objects whose
// records are gone answer every call with the stale-object error.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/com/dispatch.h"
#include "resources/type_library.h"

// What a stale object answers on every call: the error Automation clients know as
// "Object required" (424).
inline constexpr HRESULT kStaleObjectError = MakeHresult(0x800A01A8u);
inline constexpr const char* kStaleObjectText = "Object required";

// Converts value to the declared type into out: S_OK, DISP_E_TYPEMISMATCH or
// DISP_E_OVERFLOW. A Color takes a number (as a 32-bit pattern, negative values for
// the high colours) or colour text (#RRGGBB, 0xBBGGRR, &HBBGGRR, decimal) and is held as
// VT_I4; a Variant is taken as it is (one level of reference removed); a Dispatch takes
// an object, Empty or Null.
HRESULT ConvertToTlType(TlType type, const VARIANT& value, VARIANT& out);

class CAutomationObject : public CComObject<IDispatch> {
public:
    const TlInterface& Interface() const { return iface; }

    HRESULT GetIDsOfNames(const std::string& name, DISPID* dispid) override;
    HRESULT Invoke(DISPID dispid, WORD flags, DISPPARAMS& params, VARIANT* result, EXCEPINFO* excepInfo) override;
    // One description: the object's interface in the type library (type_info.cpp).
    HRESULT GetTypeInfoCount(UINT* count) override;
    HRESULT GetTypeInfo(UINT index, LCID lcid, ITypeInfo** info) override;

    // True when the object refers to records that no longer exist (or to a control
    // that is gone); every Invoke then raises kStaleObjectError.
    virtual bool IsStale() const { return false; }

    // The object behind an IDispatch, or null when it is not one of ours.
    static CAutomationObject* FromDispatch(IDispatch* object);

protected:
    explicit CAutomationObject(const TlInterface& iface) : iface(iface) {}

    // A property get or a method call, with the arguments converted to the declared
    // types (omitted optional ones are VARIANT::Missing()). Errors are thrown as
    // CDispatchException.
    virtual VARIANT Get(const TlMember& member, std::vector<VARIANT>& args) = 0;
    // A property put: the value converted to the property's type.
    virtual void Put(const TlMember& member, const VARIANT& value);
    // Refuses a value before it is converted (for example a null string); the default
    // takes every value.
    virtual void CheckPutValue(const TlMember& member, const VARIANT& value);

private:
    const TlInterface& iface;
};

// By-name access for C++ hosts over any IDispatch. Each throws CDispatchException on
// failure: the dispatch exception of the member with its scode and description, or the
// HRESULT of Invoke (DISP_E_MEMBERNOTFOUND for an unknown name, DISP_E_TYPEMISMATCH, ...)
// with its standard text.
VARIANT DispatchGet(IDispatch* object, std::string_view name, std::vector<VARIANT> args = {});
void DispatchPut(IDispatch* object, std::string_view name, const VARIANT& value);
VARIANT DispatchCall(IDispatch* object, std::string_view name, std::vector<VARIANT> args = {});

// The standard text of an HRESULT that Invoke returns ("Type mismatch", ...).
std::string DispatchErrorText(HRESULT hr);
