/*
 * Runs IDispatch calls against an interface of the type library and gives C++ callers by-name
 * access on top of it. Invoke finds the member, refuses the wrong kind of access, converts the
 * arguments with ConvertToTlType and only then calls the virtual Get or Put, so an implementation
 * can read the VARIANT field of the declared type directly. Members report errors by throwing
 * CDispatchException, which Invoke turns into an HRESULT and EXCEPINFO; InvokeByName turns those
 * back into an exception for its caller.
 */
#include "automation/automation_object.h"

#include <cmath>
#include <cstdio>

#include "platform/olectl/prop_exchange.h"

namespace {

// An omitted argument travels as VT_ERROR holding DISP_E_PARAMNOTFOUND; a VT_ERROR with another
// code counts as a value that was passed.
bool IsMissing(const VARIANT& v)
{
    return v.vt == VT_ERROR && v.scode == DISP_E_PARAMNOTFOUND;
}

HRESULT ConvertColor(const VARIANT& value, VARIANT& out)
{
    VARIANT plain;
    if (FAILED(VariantCopyInd(&plain, &value)))
        return DISP_E_TYPEMISMATCH;
    if (plain.vt == VT_BSTR) {
        std::uint32_t color = 0;
        if (!ParsePropColor(plain.bstrVal, color))
            return DISP_E_TYPEMISMATCH;
        out = VARIANT(static_cast<std::int32_t>(color));
        return S_OK;
    }
    // Going through a double lets in both the signed and the unsigned spelling of a 32-bit
    // pattern: 4294967295 and -1 both end as VT_I4 -1.
    VARIANT number;
    const HRESULT hr = VariantChangeType(&number, &plain, 0, VT_R8);
    if (FAILED(hr))
        return hr;
    const double d = number.dblVal;
    // The range test is negated so that NaN, which fails every comparison, is refused too. A
    // fraction such as 255.5 is an overflow as well, so nothing is rounded and the casts below
    // only see values that fit.
    if (!(d >= -2147483648.0 && d <= 4294967295.0) || d != std::floor(d))
        return DISP_E_OVERFLOW;
    // A negative double has to pass through int32 first, because converting it straight to an
    // unsigned type is undefined.
    const std::uint32_t bits =
        d < 0 ? static_cast<std::uint32_t>(static_cast<std::int32_t>(d)) : static_cast<std::uint32_t>(d);
    out = VARIANT(static_cast<std::int32_t>(bits));
    return S_OK;
}

HRESULT ConvertObject(const VARIANT& value, VARIANT& out, bool unknownToo)
{
    VARIANT plain;
    const HRESULT hr = VariantCopyInd(&plain, &value);
    if (FAILED(hr))
        return hr;
    // Empty and Null keep their own tag in out, so a receiver must look at the type before it
    // reads an object pointer.
    const bool ok = plain.vt == VT_DISPATCH || plain.vt == VT_EMPTY || plain.vt == VT_NULL ||
                    (unknownToo && plain.vt == VT_UNKNOWN);
    if (!ok)
        return DISP_E_TYPEMISMATCH;
    out = std::move(plain);
    return S_OK;
}

// Invoke's own failures as the caller sees them: a dispatch exception when the call
// reached the member, the bare HRESULT otherwise.
void ThrowFromInvoke(HRESULT hr, const EXCEPINFO& info)
{
    if (hr == DISP_E_EXCEPTION)
        throw CDispatchException(info.scode, info.bstrDescription, info.dwHelpContext);
    throw CDispatchException(hr, DispatchErrorText(hr));
}

DISPID IdOf(IDispatch* object, std::string_view name)
{
    if (object == nullptr)
        throw CDispatchException(kStaleObjectError, kStaleObjectText);
    DISPID dispid = DISPID_UNKNOWN;
    // Whatever code the lookup fails with, such as DISP_E_UNKNOWNNAME, the caller sees
    // DISP_E_MEMBERNOTFOUND.
    if (FAILED(object->GetIDsOfNames(std::string(name), &dispid)))
        throw CDispatchException(DISP_E_MEMBERNOTFOUND, DispatchErrorText(DISP_E_MEMBERNOTFOUND));
    return dispid;
}

VARIANT InvokeByName(IDispatch* object, std::string_view name, WORD flags, std::vector<VARIANT> args)
{
    const DISPID dispid = IdOf(object, name);
    DISPPARAMS params{std::move(args)};
    VARIANT result;
    EXCEPINFO info;
    const HRESULT hr = object->Invoke(dispid, flags, params, &result, &info);
    if (FAILED(hr))
        ThrowFromInvoke(hr, info);
    return result;
}

}  // namespace

HRESULT ConvertToTlType(TlType type, const VARIANT& value, VARIANT& out)
{
    switch (type) {
    case TlType::Void: return DISP_E_TYPEMISMATCH;
    case TlType::Short: return VariantChangeType(&out, &value, 0, VT_I2);
    case TlType::Long: return VariantChangeType(&out, &value, 0, VT_I4);
    case TlType::Double: return VariantChangeType(&out, &value, 0, VT_R8);
    case TlType::Bool: return VariantChangeType(&out, &value, 0, VT_BOOL);
    case TlType::String: return VariantChangeType(&out, &value, 0, VT_BSTR);
    case TlType::Color: return ConvertColor(value, out);
    case TlType::Variant: return VariantCopyInd(&out, &value);
    case TlType::Dispatch: return ConvertObject(value, out, false);
    case TlType::Unknown:
    case TlType::Cursor: return ConvertObject(value, out, true);
    }
    return DISP_E_TYPEMISMATCH;
}

std::string DispatchErrorText(HRESULT hr)
{
    switch (hr) {
    case DISP_E_MEMBERNOTFOUND:
    case DISP_E_UNKNOWNNAME: return "Object doesn't support this property or method";
    case DISP_E_TYPEMISMATCH: return "Type mismatch";
    case DISP_E_OVERFLOW: return "Overflow";
    case DISP_E_BADINDEX: return "Invalid index";
    case DISP_E_BADPARAMCOUNT: return "Wrong number of arguments";
    case DISP_E_PARAMNOTOPTIONAL: return "Argument not optional";
    case DISP_E_BADVARTYPE: return "Bad variable type";
    case DISP_E_NONAMEDARGS: return "Named arguments not supported";
    case E_INVALIDARG: return "Invalid argument";
    case E_NOTIMPL: return "Not implemented";
    case E_POINTER: return "Invalid pointer";
    case E_OUTOFMEMORY: return "Out of memory";
    case kStaleObjectError: return kStaleObjectText;
    default: break;
    }
    // The fixed text takes 19 characters, the digits 8 and the terminator 1, so 28 of the 40 bytes
    // are used; E_FAIL, for example, gives "Automation error 0x80004005".
    char text[40];
    std::snprintf(text, sizeof text, "Automation error 0x%08X", static_cast<unsigned>(hr));
    return text;
}

// dispid may be null; otherwise it is written on failure too, as DISPID_UNKNOWN.
HRESULT CAutomationObject::GetIDsOfNames(const std::string& name, DISPID* dispid)
{
    const TlMember* m = iface.Find(std::string_view(name));
    if (dispid)
        *dispid = m ? m->dispid : DISPID_UNKNOWN;
    return m ? S_OK : DISP_E_UNKNOWNNAME;
}

// Reached when a class has no Put of its own or passes on a member it does not handle. Overrides
// rely on this throwing rather than returning.
void CAutomationObject::Put(const TlMember&, const VARIANT&)
{
    throw CDispatchException(CTL_E_SETNOTSUPPORTED, "Property is read-only");
}

void CAutomationObject::CheckPutValue(const TlMember&, const VARIANT&) {}

CAutomationObject* CAutomationObject::FromDispatch(IDispatch* object)
{
    return dynamic_cast<CAutomationObject*>(object);
}

HRESULT CAutomationObject::Invoke(DISPID dispid, WORD flags, DISPPARAMS& params, VARIANT* result, EXCEPINFO* excepInfo)
{
    // Keeps the object alive while a member runs (a handler may drop the last reference).
    ComPtr<CAutomationObject> self(this);
    try {
        const TlMember* m = iface.Find(static_cast<std::int32_t>(dispid));
        // An id that the interface declares wins. Only an undeclared DISPID_VALUE is redirected to
        // the default member, and a defaultDispid of 0 means there is no redirection.
        if (m == nullptr && dispid == DISPID_VALUE && iface.defaultDispid != 0)
            m = iface.Find(iface.defaultDispid);
        if (m == nullptr)
            return DISP_E_MEMBERNOTFOUND;
        // This must come before CheckPutValue, Put and Get, which may reach records that are gone.
        // It follows the member lookup, so an unknown id gives DISP_E_MEMBERNOTFOUND even on a
        // stale object.
        if (IsStale())
            throw CDispatchException(kStaleObjectError, kStaleObjectText);

        std::vector<VARIANT>& args = params.args;
        // The put bits are tested first, so a call that carries both put and get bits is handled
        // as a put.
        if (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) {
            if (m->IsMethod())
                return DISP_E_MEMBERNOTFOUND;
            if (args.size() != 1)
                return DISP_E_BADPARAMCOUNT;
            if (!m->AcceptsPut())
                throw CDispatchException(CTL_E_SETNOTSUPPORTED, "Property is read-only");
            if (IsMissing(args[0]))
                return DISP_E_PARAMNOTOPTIONAL;
            // The check sees the caller's raw value; after the conversion its original type could
            // no longer be told.
            CheckPutValue(*m, args[0]);
            VARIANT value;
            const HRESULT hr = ConvertToTlType(m->type, args[0], value);
            if (FAILED(hr))
                return hr;
            Put(*m, value);
            return S_OK;
        }
        // A method needs the method bit, while a property can be read with either bit.
        if (m->IsMethod() ? (flags & DISPATCH_METHOD) == 0 : (flags & (DISPATCH_PROPERTYGET | DISPATCH_METHOD)) == 0)
            return DISP_E_MEMBERNOTFOUND;
        if (args.size() > m->params.size() || args.size() < m->RequiredParams())
            return DISP_E_BADPARAMCOUNT;
        // Sized to the declared parameters rather than those passed, so Get can index each
        // declared argument without a check. With two parameters, the second optional, and one
        // argument passed, this holds the converted value and then Missing.
        std::vector<VARIANT> converted(m->params.size());
        for (std::size_t i = 0; i < m->params.size(); ++i) {
            const TlParam& p = m->params[i];
            if (i >= args.size() || IsMissing(args[i])) {
                // The count check above does not cover this case: the caller may pass the missing
                // marker in the place of a required argument.
                if (!p.optional)
                    return DISP_E_PARAMNOTOPTIONAL;
                converted[i] = VARIANT::Missing();
                continue;
            }
            const HRESULT hr = ConvertToTlType(p.type, args[i], converted[i]);
            if (FAILED(hr))
                return hr;
        }
        VARIANT r = Get(*m, converted);
        // A null result only drops the value; the member has already run.
        if (result)
            *result = std::move(r);
        return S_OK;
    } catch (const CDispatchException& e) {
        return e.ToExcepInfo(excepInfo);
    }
}

VARIANT DispatchGet(IDispatch* object, std::string_view name, std::vector<VARIANT> args)
{
    return InvokeByName(object, name, DISPATCH_PROPERTYGET, std::move(args));
}

void DispatchPut(IDispatch* object, std::string_view name, const VARIANT& value)
{
    InvokeByName(object, name, DISPATCH_PROPERTYPUT, {value});
}

VARIANT DispatchCall(IDispatch* object, std::string_view name, std::vector<VARIANT> args)
{
    // Sending both bits lets one call reach a method or read a property, whichever the name turns
    // out to be.
    return InvokeByName(object, name, DISPATCH_METHOD | DISPATCH_PROPERTYGET, std::move(args));
}
