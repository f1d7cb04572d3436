#include "automation/ole_point.h"

#include <string_view>

#include "control/tessel_ctrl.h"

namespace {

template <class T, double T::*Member>
VARIANT GetDouble(T& object)
{
    return VARIANT(object.*Member);
}

template <class T, double T::*Member>
void PutDouble(T& object, const VARIANT& value)
{
    object.*Member = value.dblVal;
}

template <class T, double T::*Member>
typename CDispatchMap<T>::Entry DoubleEntry(DISPID dispid, std::string_view name, std::string_view help)
{
    return {dispid, name, VT_R8, &GetDouble<T, Member>, &PutDouble<T, Member>, nullptr, help};
}

constexpr std::string_view kPointHelp = "Used to represent the coordinates of a point.";
constexpr std::string_view kRectangleHelp = "Sets or returns the specified coordinate of an OleRectangle.";

}  // namespace

const CDispatchMap<COlePoint>& COlePoint::DispatchMap()
{
    static const CDispatchMap<COlePoint> map{
        DoubleEntry<COlePoint, &COlePoint::x>(1, "x", kPointHelp),
        DoubleEntry<COlePoint, &COlePoint::y>(2, "y", kPointHelp),
    };
    return map;
}

HRESULT COlePoint::GetIDsOfNames(const std::string& name, DISPID* dispid)
{
    return DispatchMap().GetIDsOfNames(name, dispid);
}

HRESULT COlePoint::Invoke(DISPID dispid, WORD flags, DISPPARAMS& params, VARIANT* result, EXCEPINFO* excepInfo)
{
    return DispatchMap().Invoke(*this, dispid, flags, params, result, excepInfo);
}

COlePoint* COlePoint::FromDispatch(IDispatch* object) { return dynamic_cast<COlePoint*>(object); }

COleRectangle::COleRectangle(const CDataRect& r) : COleRectangle(r.minX, r.minY, r.maxX, r.maxY) {}

const CDispatchMap<COleRectangle>& COleRectangle::DispatchMap()
{
    static const CDispatchMap<COleRectangle> map{
        DoubleEntry<COleRectangle, &COleRectangle::MinX>(1, "MinX", kRectangleHelp),
        DoubleEntry<COleRectangle, &COleRectangle::MinY>(2, "MinY", kRectangleHelp),
        DoubleEntry<COleRectangle, &COleRectangle::MaxX>(3, "MaxX", kRectangleHelp),
        DoubleEntry<COleRectangle, &COleRectangle::MaxY>(4, "MaxY", kRectangleHelp),
    };
    return map;
}

HRESULT COleRectangle::GetIDsOfNames(const std::string& name, DISPID* dispid)
{
    return DispatchMap().GetIDsOfNames(name, dispid);
}

HRESULT COleRectangle::Invoke(DISPID dispid, WORD flags, DISPPARAMS& params, VARIANT* result, EXCEPINFO* excepInfo)
{
    return DispatchMap().Invoke(*this, dispid, flags, params, result, excepInfo);
}

CDataRect COleRectangle::Value() const { return CDataRect{MinX, MinY, MaxX, MaxY}; }

COleRectangle* COleRectangle::FromDispatch(IDispatch* object) { return dynamic_cast<COleRectangle*>(object); }
