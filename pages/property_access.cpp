/*
 * Gives the pages access to the control's properties by name, in two ways. CDispatchPropertyAccess
 * resolves the name to a DISPID and calls Invoke, as an automation client would;
 * CDirectPropertyAccess compares the name itself and calls the control's getters and setters. In
 * both, an unknown name is thrown as CDispatchException, the type that the page's Load and Apply
 * paths catch. MakePagePropertyAccess hands out the dispatch variant.
 */
#include "pages/property_access.h"

#include "automation/tessel_dispatch.h"
#include "control/tessel_ctrl.h"
#include "platform/com/hresult.h"

CDispatchPropertyAccess::CDispatchPropertyAccess(CTesselCtrl& control) : dispatch(MakeTesselDispatch(control)) {}

CDispatchPropertyAccess::~CDispatchPropertyAccess() = default;

DISPID CDispatchPropertyAccess::Lookup(std::string_view name)
{
    // The name is looked up afresh for each Get and Put, and a failed lookup throws before
    // anything is invoked.
    DISPID dispid = DISPID_UNKNOWN;
    const HRESULT hr = dispatch->GetIDsOfNames(std::string(name), &dispid);
    if (FAILED(hr))
        throw CDispatchException(hr, "Unknown property " + std::string(name));
    return dispid;
}

namespace {

[[noreturn]] void ThrowInvokeFailure(HRESULT hr, const EXCEPINFO& info, std::string_view name)
{
    // Only DISP_E_EXCEPTION says that the called member described its error in info. For other
    // codes the text is made here from the property name, so the page still has a message to show.
    if (hr == DISP_E_EXCEPTION)
        throw CDispatchException(info.scode, info.bstrDescription, info.dwHelpContext);
    throw CDispatchException(hr, "The control refused " + std::string(name));
}

}  // namespace

VARIANT CDispatchPropertyAccess::Get(std::string_view name)
{
    const DISPID dispid = Lookup(name);
    DISPPARAMS params;
    VARIANT result;
    EXCEPINFO info;
    const HRESULT hr = dispatch->Invoke(dispid, DISPATCH_PROPERTYGET, params, &result, &info);
    if (FAILED(hr))
        ThrowInvokeFailure(hr, info, name);
    return result;
}

void CDispatchPropertyAccess::Put(std::string_view name, const VARIANT& value)
{
    const DISPID dispid = Lookup(name);
    DISPPARAMS params;
    params.args.push_back(value);
    EXCEPINFO info;
    // A put yields no value, so no result is asked for; the new value travels as the only
    // argument.
    const HRESULT hr = dispatch->Invoke(dispid, DISPATCH_PROPERTYPUT, params, nullptr, &info);
    if (FAILED(hr))
        ThrowInvokeFailure(hr, info, name);
}

namespace {

// The setters below read one member of the VARIANT directly, such as lVal or dblVal, which is
// valid only for the matching type. Converting first lets a caller pass another type, for example
// the text "12" for a VT_I4 property.
VARIANT Converted(const VARIANT& v, VARTYPE type)
{
    VARIANT out;
    if (FAILED(VariantChangeType(&out, &v, 0, type)))
        throw CDispatchException(DISP_E_TYPEMISMATCH, "Type mismatch");
    return out;
}

}  // namespace

VARIANT CDirectPropertyAccess::Get(std::string_view name)
{
    if (name == "BinCount")
        return VARIANT(control.GetBinCount());
    if (name == "BinAlgorithm")
        return VARIANT::I2(control.GetBinAlgorithm());
    if (name == "ColorAlgorithm")
        return VARIANT::I2(control.GetColorAlgorithm());
    if (name == "ReverseColorOrder")
        return VARIANT::Bool(control.GetReverseColorOrder());
    if (name == "SpatialDataName")
        return VARIANT(control.GetSpatialDataName());
    if (name == "SpatialDataType")
        return VARIANT(control.GetSpatialDataType());
    if (name == "ScaleFactor")
        return VARIANT(control.GetScaleFactor());
    if (name == "ZoomAmount")
        return VARIANT(control.GetZoomAmount());
    if (name == "KeepAspect")
        return VARIANT::Bool(control.GetKeepAspect());
    // The cast keeps the bits of a system colour: 0x80000005 travels as -2147483643, and the cast
    // in Put turns it back.
    if (name == "BackColor")
        return VARIANT(static_cast<std::int32_t>(control.GetBackColor()));
    throw CDispatchException(DISP_E_MEMBERNOTFOUND, "Unknown property " + std::string(name));
}

void CDirectPropertyAccess::Put(std::string_view name, const VARIANT& value)
{
    // Names must match exactly, including case. Each branch returns, so one call reaches one
    // setter, and a value that cannot be converted throws before the setter runs.
    if (name == "BinCount")
        return control.SetBinCount(Converted(value, VT_I4).lVal);
    if (name == "BinAlgorithm")
        return control.SetBinAlgorithm(Converted(value, VT_I2).iVal);
    if (name == "ColorAlgorithm")
        return control.SetColorAlgorithm(Converted(value, VT_I2).iVal);
    // VARIANT_TRUE is -1, not 1, so the test is against VARIANT_FALSE and any other value counts
    // as true.
    if (name == "ReverseColorOrder")
        return control.SetReverseColorOrder(Converted(value, VT_BOOL).boolVal != VARIANT_FALSE);
    if (name == "SpatialDataName")
        return control.SetSpatialDataName(Converted(value, VT_BSTR).bstrVal);
    if (name == "SpatialDataType")
        return control.SetSpatialDataType(Converted(value, VT_BSTR).bstrVal);
    if (name == "ScaleFactor")
        return control.SetScaleFactor(Converted(value, VT_R8).dblVal);
    if (name == "ZoomAmount")
        return control.SetZoomAmount(Converted(value, VT_R8).dblVal);
    if (name == "KeepAspect")
        return control.SetKeepAspect(Converted(value, VT_BOOL).boolVal != VARIANT_FALSE);
    if (name == "BackColor")
        return control.SetBackColor(static_cast<OLE_COLOR>(Converted(value, VT_I4).lVal));
    throw CDispatchException(DISP_E_MEMBERNOTFOUND, "Unknown property " + std::string(name));
}

std::unique_ptr<IPagePropertyAccess> MakePagePropertyAccess(CTesselCtrl& control)
{
    return std::make_unique<CDispatchPropertyAccess>(control);
}
