#include "automation/ole_point.h"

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
typename CDispatchMap<T>::Entry DoubleEntry(DISPID dispid, std::string_view name)
{
    return {dispid, name, VT_R8, &GetDouble<T, Member>, &PutDouble<T, Member>, nullptr};
}

}  // namespace

const CDispatchMap<COlePoint>& COlePoint::DispatchMap()
{
    static const CDispatchMap<COlePoint> map{
        DoubleEntry<COlePoint, &COlePoint::x>(1, "x"),
        DoubleEntry<COlePoint, &COlePoint::y>(2, "y"),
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
        DoubleEntry<COleRectangle, &COleRectangle::MinX>(1, "MinX"),
        DoubleEntry<COleRectangle, &COleRectangle::MinY>(2, "MinY"),
        DoubleEntry<COleRectangle, &COleRectangle::MaxX>(3, "MaxX"),
        DoubleEntry<COleRectangle, &COleRectangle::MaxY>(4, "MaxY"),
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
