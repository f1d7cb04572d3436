#include "automation/tessel_dispatch.h"

#include <cmath>

#include "automation/ole_point.h"
#include "control/tessel_ctrl.h"

namespace {

using Map = CDispatchMap<CTesselCtrl>;

bool AsBool(const VARIANT& v) { return v.boolVal != VARIANT_FALSE; }

IDispatch* AsDispatch(const VARIANT& v) { return v.BaseType() == VT_DISPATCH ? v.pdispVal : nullptr; }

[[noreturn]] void ThrowTypeMismatch() { throw CDispatchException(DISP_E_TYPEMISMATCH, kTypeMismatchText); }

// An OLE_COLOR from a number (as a 32-bit pattern: negative values of a signed 32-bit
// integer stand for the high colours) or from colour text (0xXXXXXXXX, &HXXXXXXXX,
// #RRGGBB, decimal).
OLE_COLOR ColorFromVariant(const VARIANT& v)
{
    if (v.BaseType() == VT_BSTR) {
        const BSTR* text = v.IsByRef() ? v.pbstrVal : &v.bstrVal;
        std::uint32_t color = 0;
        if (text == nullptr || !ParsePropColor(*text, color)) ThrowTypeMismatch();
        return color;
    }
    VARIANT number;
    if (FAILED(VariantChangeType(&number, &v, 0, VT_R8))) ThrowTypeMismatch();
    const double d = number.dblVal;
    if (!(d >= -2147483648.0 && d <= 4294967295.0) || d != std::floor(d))
        throw CDispatchException(DISP_E_OVERFLOW, "Overflow");
    return d < 0 ? static_cast<OLE_COLOR>(static_cast<std::int32_t>(d)) : static_cast<OLE_COLOR>(d);
}

const Map& BuildMap()
{
    static const Map map{
        {dispidReverseColorOrder, "ReverseColorOrder", VT_BOOL,
         [](CTesselCtrl& c) { return VARIANT::Bool(c.GetReverseColorOrder()); },
         [](CTesselCtrl& c, const VARIANT& v) { c.SetReverseColorOrder(AsBool(v)); }, nullptr},
        {dispidScaleFactor, "ScaleFactor", VT_R8, [](CTesselCtrl& c) { return VARIANT(c.GetScaleFactor()); },
         [](CTesselCtrl& c, const VARIANT& v) { c.SetScaleFactor(v.dblVal); }, nullptr},
        {dispidBinAlgorithm, "BinAlgorithm", VT_I2, [](CTesselCtrl& c) { return VARIANT::I2(c.GetBinAlgorithm()); },
         [](CTesselCtrl& c, const VARIANT& v) { c.SetBinAlgorithm(v.iVal); }, nullptr},
        {dispidColorAlgorithm, "ColorAlgorithm", VT_I2,
         [](CTesselCtrl& c) { return VARIANT::I2(c.GetColorAlgorithm()); },
         [](CTesselCtrl& c, const VARIANT& v) { c.SetColorAlgorithm(v.iVal); }, nullptr},
        {dispidBinCount, "BinCount", VT_I4, [](CTesselCtrl& c) { return VARIANT(c.GetBinCount()); },
         [](CTesselCtrl& c, const VARIANT& v) { c.SetBinCount(v.lVal); }, nullptr},
        {dispidZoomAmount, "ZoomAmount", VT_R8, [](CTesselCtrl& c) { return VARIANT(c.GetZoomAmount()); },
         [](CTesselCtrl& c, const VARIANT& v) { c.SetZoomAmount(v.dblVal); }, nullptr},
        {dispidCenter, "Center", VT_DISPATCH,
         [](CTesselCtrl& c) {
             ComPtr<COlePoint> p = MakeCom<COlePoint>(c.GetCenter());
             return VARIANT::Dispatch(p.Get());
         },
         [](CTesselCtrl& c, const VARIANT& v) {
             COlePoint* p = COlePoint::FromDispatch(AsDispatch(v));
             if (p == nullptr) ThrowTypeMismatch();
             c.SetCenter(p->Value());
         },
         nullptr},
        {dispidRegionOfInterest, "RegionOfInterest", VT_DISPATCH,
         [](CTesselCtrl& c) {
             ComPtr<COleRectangle> r = MakeCom<COleRectangle>(c.GetRegionOfInterest());
             return VARIANT::Dispatch(r.Get());
         },
         [](CTesselCtrl& c, const VARIANT& v) {
             COleRectangle* r = COleRectangle::FromDispatch(AsDispatch(v));
             if (r == nullptr) ThrowTypeMismatch();
             c.SetRegionOfInterest(r->Value());
         },
         nullptr},
        {dispidTotalDataExtent, "TotalDataExtent", VT_DISPATCH,
         [](CTesselCtrl& c) {
             ComPtr<COleRectangle> r = MakeCom<COleRectangle>(c.GetTotalDataExtent());
             return VARIANT::Dispatch(r.Get());
         },
         nullptr, nullptr},
        {dispidSpatialDataName, "SpatialDataName", VT_BSTR,
         [](CTesselCtrl& c) { return VARIANT(c.GetSpatialDataName()); },
         [](CTesselCtrl& c, const VARIANT& v) { c.SetSpatialDataName(v.bstrVal); }, nullptr},
        {dispidSpatialDataType, "SpatialDataType", VT_BSTR,
         [](CTesselCtrl& c) { return VARIANT(c.GetSpatialDataType()); },
         [](CTesselCtrl& c, const VARIANT& v) { c.SetSpatialDataType(v.bstrVal); }, nullptr},
        {dispidDataFieldType, "DataFieldType", VT_I2, [](CTesselCtrl& c) { return VARIANT::I2(c.GetDataFieldType()); },
         nullptr, nullptr},
        {dispidEnableContextMenu, "EnableContextMenu", VT_BOOL,
         [](CTesselCtrl& c) { return VARIANT::Bool(c.GetEnableContextMenu()); },
         [](CTesselCtrl& c, const VARIANT& v) { c.SetEnableContextMenu(AsBool(v)); }, nullptr},
        {dispidKeepAspect, "KeepAspect", VT_BOOL, [](CTesselCtrl& c) { return VARIANT::Bool(c.GetKeepAspect()); },
         [](CTesselCtrl& c, const VARIANT& v) { c.SetKeepAspect(AsBool(v)); }, nullptr},
        {DISPID_BACKCOLOR, "BackColor", VT_VARIANT,
         [](CTesselCtrl& c) { return VARIANT(static_cast<std::int32_t>(c.GetBackColor())); },
         [](CTesselCtrl& c, const VARIANT& v) { c.SetBackColor(ColorFromVariant(v)); }, nullptr},
        {DISPID_REFRESH, "Refresh", VT_EMPTY, nullptr, nullptr,
         [](CTesselCtrl& c, DISPPARAMS&) {
             c.Refresh();
             return VARIANT();
         }},
        {dispidPaste, "Paste", VT_BOOL, nullptr, nullptr,
         [](CTesselCtrl& c, DISPPARAMS&) { return VARIANT::Bool(c.Paste()); }},
        {dispidFlushUserData, "FlushUserData", VT_EMPTY, nullptr, nullptr,
         [](CTesselCtrl& c, DISPPARAMS&) {
             c.FlushUserData();
             return VARIANT();
         }},
    };
    return map;
}

}  // namespace

const CDispatchMap<CTesselCtrl>& TesselDispatchMap() { return BuildMap(); }

VARIANT GetTesselProperty(CTesselCtrl& control, std::string_view name)
{
    return TesselDispatchMap().GetProperty(control, name);
}

void PutTesselProperty(CTesselCtrl& control, std::string_view name, const VARIANT& value)
{
    TesselDispatchMap().PutProperty(control, name, value);
}

VARIANT CallTesselMethod(CTesselCtrl& control, std::string_view name, DISPPARAMS& params)
{
    return TesselDispatchMap().CallMethod(control, name, params);
}

ComPtr<CDispatchProxy<CTesselCtrl>> MakeTesselDispatch(CTesselCtrl& control)
{
    return MakeCom<CDispatchProxy<CTesselCtrl>>(&control, TesselDispatchMap());
}
