/*
 * Maps the control's dispatch ids to calls on the control and wraps the results as VARIANTs.
 * Scripts reach Get and Put through CAutomationObject::Invoke; C++ callers use the by-name helpers
 * at the end, which build a short-lived dispatch object and take the same route, so both get the
 * same checks and conversions. Collections, points and rectangles are made anew on each read, so
 * two reads of one property give different objects.
 */
#include "automation/tessel_dispatch.h"

#include "automation/bins.h"
#include "automation/features.h"
#include "automation/layers.h"
#include "automation/ole_point.h"
#include "control/tessel_ctrl.h"

namespace {

bool AsBool(const VARIANT& v)
{
    // VARIANT_TRUE is -1, not 1, so the test is against VARIANT_FALSE.
    return v.boolVal != VARIANT_FALSE;
}

// Empty and Null pass Invoke's conversion for an object property. They become a null pointer here,
// which the callers then report as a type mismatch.
IDispatch* AsDispatch(const VARIANT& v)
{
    return v.BaseType() == VT_DISPATCH ? v.pdispVal : nullptr;
}

[[noreturn]] void ThrowTypeMismatch()
{
    throw CDispatchException(DISP_E_TYPEMISMATCH, DispatchErrorText(DISP_E_TYPEMISMATCH));
}

// The cursor an object put into DataSource offers (null for Empty, Null or an object
// that is no cursor). It lives as long as v, which holds the object.
ICursor* CursorOf(const VARIANT& v)
{
    IUnknown* object = v.vt == VT_UNKNOWN    ? v.punkVal
                       : v.vt == VT_DISPATCH ? static_cast<IUnknown*>(v.pdispVal)
                                             : nullptr;
    ComPtr<ICursor> cursor;
    if (object != nullptr)
        object->QueryInterface(IidOf<ICursor>(), cursor.ReleaseAndGetVoidAddress());
    return cursor.Get();
}

// A member the dispatch table names but the control does not carry out.
[[noreturn]] void ThrowNotImplemented()
{
    throw CDispatchException(E_NOTIMPL, DispatchErrorText(E_NOTIMPL));
}

}  // namespace

CTesselDispatch::CTesselDispatch(CTesselCtrl& control) : CControlObject(typelib::Control(), control) {}

// Each call makes a new object. It does not keep the control alive and answers with the
// stale-object error once the control is gone.
ComPtr<IDispatch> MakeTesselDispatch(CTesselCtrl& control)
{
    return ComPtr<IDispatch>(MakeCom<CTesselDispatch>(control));
}

// Property reads and method calls share this switch, since Invoke sends both to Get. Methods
// without a result return an Empty VARIANT, and ids the type library declares but this switch does
// not list raise E_NOTIMPL.
VARIANT CTesselDispatch::Get(const TlMember& member, std::vector<VARIANT>&)
{
    CTesselCtrl& c = Control();
    switch (member.dispid) {
    case dispidNameField: return VARIANT(c.GetNameField());
    case dispidDataField: return VARIANT(c.GetDataField());
    case dispidReverseColorOrder: return VARIANT::Bool(c.GetReverseColorOrder());
    case dispidScaleFactor: return VARIANT(c.GetScaleFactor());
    case dispidCurDataX: return VARIANT(c.GetCurDataX());
    case dispidCurDataY: return VARIANT(c.GetCurDataY());
    case dispidDataSource: return VARIANT::Unknown(c.GetDataSource());
    case dispidBins: return DispatchResult(MakeCom<CBinsObject>(c));
    case dispidBinAlgorithm: return VARIANT::I2(c.GetBinAlgorithm());
    case dispidColorAlgorithm: return VARIANT::I2(c.GetColorAlgorithm());
    case dispidBinCount: return VARIANT(c.GetBinCount());
    case dispidLayers: return DispatchResult(MakeCom<CLayersObject>(c));
    case dispidPickedFeatures: return DispatchResult(MakeCom<CPickedFeaturesObject>(c));
    case dispidZoomAmount: return VARIANT(c.GetZoomAmount());
    // The script receives a detached copy: changing its x does not move the map until the point is
    // put back into the property.
    case dispidCenter: return DispatchResult(MakeCom<COlePoint>(c.GetCenter()));
    case dispidRegionOfInterest: return DispatchResult(MakeCom<COleRectangle>(c.GetRegionOfInterest()));
    case dispidTotalDataExtent: return DispatchResult(MakeCom<COleRectangle>(c.GetTotalDataExtent()));
    case dispidSpatialDataName: return VARIANT(c.GetSpatialDataName());
    case dispidSpatialDataType: return VARIANT(c.GetSpatialDataType());
    case dispidDataFieldType: return VARIANT::I2(c.GetDataFieldType());
    case dispidEnableContextMenu: return VARIANT::Bool(c.GetEnableContextMenu());
    case dispidKeepAspect: return VARIANT::Bool(c.GetKeepAspect());
    // Automation has no unsigned Long here, so a system colour such as 0x80000005 is read as
    // -2147483643; the cast in Put reverses this.
    case DISPID_BACKCOLOR: return VARIANT(static_cast<std::int32_t>(c.GetBackColor()));
    case DISPID_REFRESH: c.Refresh(); return VARIANT();
    case dispidCopy: c.Copy(); return VARIANT();
    case dispidPaste: return VARIANT::Bool(c.Paste());
    case dispidFlushUserData: c.FlushUserData(); return VARIANT();
    case dispidReloadUserData: return VARIANT::Bool(c.ReloadUserData());
    case DISPID_ABOUTBOX: c.AboutBox(); return VARIANT();
    default: ThrowNotImplemented();
    }
}

// Each case reads the VARIANT field that matches the type declared for the property, which Invoke
// has already converted to. If a declared type changes in the type library, the field read here
// must change with it.
void CTesselDispatch::Put(const TlMember& member, const VARIANT& v)
{
    CTesselCtrl& c = Control();
    switch (member.dispid) {
    case dispidReverseColorOrder: c.SetReverseColorOrder(AsBool(v)); return;
    case dispidScaleFactor: c.SetScaleFactor(v.dblVal); return;
    case dispidNameField: c.SetNameField(v.bstrVal); return;
    case dispidDataField: c.SetDataField(v.bstrVal); return;
    case dispidDataSource: c.SetDataSource(CursorOf(v)); return;
    case dispidBinAlgorithm: c.SetBinAlgorithm(v.iVal); return;
    case dispidColorAlgorithm: c.SetColorAlgorithm(v.iVal); return;
    case dispidBinCount: c.SetBinCount(v.lVal); return;
    case dispidZoomAmount: c.SetZoomAmount(v.dblVal); return;
    case dispidCenter: {
        // The pointer is borrowed from v and used only during this call; the control receives a
        // copy of the coordinates. An object of another kind, even a rectangle, gives null and so
        // a type mismatch.
        COlePoint* p = COlePoint::FromDispatch(AsDispatch(v));
        if (p == nullptr)
            ThrowTypeMismatch();
        c.SetCenter(p->Value());
        return;
    }
    case dispidRegionOfInterest: {
        COleRectangle* r = COleRectangle::FromDispatch(AsDispatch(v));
        if (r == nullptr)
            ThrowTypeMismatch();
        c.SetRegionOfInterest(r->Value());
        return;
    }
    case dispidSpatialDataName: c.SetSpatialDataName(v.bstrVal); return;
    case dispidSpatialDataType: c.SetSpatialDataType(v.bstrVal); return;
    case dispidEnableContextMenu: c.SetEnableContextMenu(AsBool(v)); return;
    case dispidKeepAspect: c.SetKeepAspect(AsBool(v)); return;
    case DISPID_BACKCOLOR: c.SetBackColor(static_cast<OLE_COLOR>(v.lVal)); return;
    default: ThrowNotImplemented();
    }
}

VARIANT GetTesselProperty(CTesselCtrl& control, std::string_view name)
{
    // The temporary ComPtr lives until the end of the full expression, so the raw pointer from
    // Get() stays valid for the whole call. Storing that pointer in a variable first would leave
    // it dangling.
    return DispatchGet(MakeTesselDispatch(control).Get(), name);
}

void PutTesselProperty(CTesselCtrl& control, std::string_view name, const VARIANT& value)
{
    DispatchPut(MakeTesselDispatch(control).Get(), name, value);
}

// Throws DISP_E_MEMBERNOTFOUND unless name is a method of the control; other failures come from
// DispatchCall as exceptions.
VARIANT CallTesselMethod(CTesselCtrl& control, std::string_view name, DISPPARAMS& params)
{
    ComPtr<IDispatch> d = MakeTesselDispatch(control);
    const TlMember* m = typelib::Control().Find(name);
    // DispatchCall also sends the property-get bit, so without this test the name of a property
    // would be read as if it were a method.
    if (m == nullptr || !m->IsMethod())
        throw CDispatchException(DISP_E_MEMBERNOTFOUND, DispatchErrorText(DISP_E_MEMBERNOTFOUND));
    // The arguments are copied, so the caller's params stay as they were.
    return DispatchCall(d.Get(), name, params.args);
}
