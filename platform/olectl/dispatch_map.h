// Dispatch maps: the table of an automation object's properties and methods by name
// and DISPID, the Invoke that drives it, and by-name access for hosts written in C++.
// The same table serves IDispatch callers (scripts), the command line and the tests,
// so that every caller meets the same conversions and validation.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/com/ascii_case.h"
#include "platform/com/dispatch.h"
#include "platform/com/variant.h"

// The standard texts of the errors that the dispatch machinery itself raises.
inline constexpr const char* kSetNotSupportedText = "Property is read-only";
inline constexpr const char* kGetNotSupportedText = "Property is write-only";
inline constexpr const char* kTypeMismatchText = "Type mismatch";
inline constexpr const char* kMemberNotFoundText = "Object doesn't support this property or method";
inline constexpr const char* kBadParamCountText = "Wrong number of arguments";
inline constexpr const char* kInvalidPropertyValueText = "Invalid property value";

template <class T>
class CDispatchMap {
public:
    // A property get returns the value; a put receives the value already converted to
    // the entry's type (any VARIANT for VT_VARIANT); a method receives the arguments in
    // natural order and returns its result (VT_EMPTY for none). Members report errors
    // by throwing CDispatchException.
    using Getter = VARIANT (*)(T&);
    using Setter = void (*)(T&, const VARIANT&);
    using Method = VARIANT (*)(T&, DISPPARAMS&);

    struct Entry {
        DISPID dispid;
        std::string_view name;
        VARTYPE type;                // type of the property, or of the method's result
        Getter get;                  // null: the property cannot be read (or the entry is a method)
        Setter put;                  // null on a property: read-only, a put raises CTL_E_SETNOTSUPPORTED
        Method call;                 // non-null: the entry is a method
        std::string_view help = {};  // the member's help text in the type library
        bool IsMethod() const { return call != nullptr; }
    };

    CDispatchMap(std::initializer_list<Entry> list) : entries(list) {}

    const std::vector<Entry>& Entries() const { return entries; }

    // Lookup by name without regard to case, or by DISPID; null when absent.
    const Entry* Find(std::string_view name) const
    {
        for (const Entry& e : entries)
            if (EqualsAsciiNoCase(e.name, name))
                return &e;
        return nullptr;
    }
    const Entry* Find(DISPID dispid) const
    {
        for (const Entry& e : entries)
            if (e.dispid == dispid)
                return &e;
        return nullptr;
    }

    // By-name access for C++ hosts. Each throws CDispatchException on any failure:
    // DISP_E_MEMBERNOTFOUND for an unknown name, CTL_E_SETNOTSUPPORTED for a put of a
    // read-only property, DISP_E_TYPEMISMATCH or DISP_E_OVERFLOW for a value that does
    // not convert to the property's type, and whatever the member raises.
    VARIANT GetProperty(T& object, std::string_view name) const
    {
        const Entry* e = Find(name);
        if (e == nullptr || e->IsMethod())
            throw CDispatchException(DISP_E_MEMBERNOTFOUND, kMemberNotFoundText);
        return Get(object, *e);
    }
    void PutProperty(T& object, std::string_view name, const VARIANT& value) const
    {
        const Entry* e = Find(name);
        if (e == nullptr || e->IsMethod())
            throw CDispatchException(DISP_E_MEMBERNOTFOUND, kMemberNotFoundText);
        Put(object, *e, value);
    }
    VARIANT CallMethod(T& object, std::string_view name, DISPPARAMS& params) const
    {
        const Entry* e = Find(name);
        if (e == nullptr || !e->IsMethod())
            throw CDispatchException(DISP_E_MEMBERNOTFOUND, kMemberNotFoundText);
        return e->call(object, params);
    }

    // IDispatch::GetIDsOfNames over this map.
    HRESULT GetIDsOfNames(const std::string& name, DISPID* dispid) const
    {
        const Entry* e = Find(std::string_view(name));
        if (dispid)
            *dispid = e ? e->dispid : DISPID_UNKNOWN;
        return e ? S_OK : DISP_E_UNKNOWNNAME;
    }

    // IDispatch::Invoke over this map: errors of the members come back as
    // DISP_E_EXCEPTION with excepInfo filled; conversion failures of a put's value as
    // their own HRESULT.
    HRESULT Invoke(T& object, DISPID dispid, WORD flags, DISPPARAMS& params, VARIANT* result,
                   EXCEPINFO* excepInfo) const
    {
        const Entry* e = Find(dispid);
        if (e == nullptr)
            return DISP_E_MEMBERNOTFOUND;
        try {
            if (e->IsMethod()) {
                if ((flags & DISPATCH_METHOD) == 0)
                    return DISP_E_MEMBERNOTFOUND;
                VARIANT r = e->call(object, params);
                if (result)
                    *result = std::move(r);
                return S_OK;
            }
            if (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) {
                if (e->put == nullptr)
                    throw CDispatchException(CTL_E_SETNOTSUPPORTED, kSetNotSupportedText);
                if (params.args.size() != 1)
                    return DISP_E_BADPARAMCOUNT;
                VARIANT value;
                HRESULT hr = Convert(*e, params.args[0], value);
                if (FAILED(hr))
                    return hr;
                e->put(object, value);
                return S_OK;
            }
            if (flags & (DISPATCH_PROPERTYGET | DISPATCH_METHOD)) {
                if (!params.args.empty())
                    return DISP_E_BADPARAMCOUNT;
                if (e->get == nullptr)
                    return DISP_E_MEMBERNOTFOUND;
                VARIANT r = e->get(object);
                if (result)
                    *result = std::move(r);
                return S_OK;
            }
            return DISP_E_MEMBERNOTFOUND;
        } catch (const CDispatchException& ex) {
            return ex.ToExcepInfo(excepInfo);
        }
    }

private:
    static VARIANT Get(T& object, const Entry& e)
    {
        if (e.get == nullptr)
            throw CDispatchException(CTL_E_GETNOTSUPPORTED, kGetNotSupportedText);
        return e.get(object);
    }
    static void Put(T& object, const Entry& e, const VARIANT& value)
    {
        if (e.put == nullptr)
            throw CDispatchException(CTL_E_SETNOTSUPPORTED, kSetNotSupportedText);
        VARIANT converted;
        HRESULT hr = Convert(e, value, converted);
        if (hr == DISP_E_OVERFLOW)
            throw CDispatchException(hr, "Overflow");
        if (FAILED(hr))
            throw CDispatchException(DISP_E_TYPEMISMATCH, kTypeMismatchText);
        e.put(object, converted);
    }
    // The value of a put in the entry's type.
    static HRESULT Convert(const Entry& e, const VARIANT& value, VARIANT& out)
    {
        if (e.type == VT_VARIANT)
            return VariantCopyInd(&out, &value);
        if (e.type == VT_DISPATCH) {
            VARIANT plain;
            HRESULT hr = VariantCopyInd(&plain, &value);
            if (FAILED(hr))
                return hr;
            if (plain.vt != VT_DISPATCH && plain.vt != VT_EMPTY && plain.vt != VT_NULL)
                return DISP_E_TYPEMISMATCH;
            out = std::move(plain);
            return S_OK;
        }
        return VariantChangeType(&out, &value, 0, e.type);
    }

    std::vector<Entry> entries;
};

// An IDispatch over an object and its map, for objects that are not themselves COM
// objects (a control held by its container). The object must call Detach before it
// dies; calls after that fail with E_UNEXPECTED.
template <class T>
class CDispatchProxy : public CComObject<IDispatch> {
public:
    CDispatchProxy(T* target, const CDispatchMap<T>& map) : target(target), map(map) {}

    void Detach() { target = nullptr; }

    HRESULT GetIDsOfNames(const std::string& name, DISPID* dispid) override { return map.GetIDsOfNames(name, dispid); }
    HRESULT Invoke(DISPID dispid, WORD flags, DISPPARAMS& params, VARIANT* result, EXCEPINFO* excepInfo) override
    {
        if (target == nullptr)
            return E_UNEXPECTED;
        return map.Invoke(*target, dispid, flags, params, result, excepInfo);
    }

private:
    T* target;  // null once the object is gone
    const CDispatchMap<T>& map;
};
