/*
 * Implements point and rectangle values that hold their own numbers and no link to a control, so
 * they never go stale. Reads and writes touch only the object's own fields.
 */
#include "automation/ole_point.h"

#include "control/tessel_ctrl.h"

VARIANT COlePoint::Get(const TlMember& member, std::vector<VARIANT>&)
{
    return VARIANT(member.dispid == 1 ? x : y);
}

void COlePoint::Put(const TlMember& member, const VARIANT& value)
{
    (member.dispid == 1 ? x : y) = value.dblVal;
}

COlePoint* COlePoint::FromDispatch(IDispatch* object)
{
    return dynamic_cast<COlePoint*>(object);
}

COleRectangle::COleRectangle(const CDataRect& r) : COleRectangle(r.minX, r.minY, r.maxX, r.maxY) {}

// Returning a reference lets Get and Put share one mapping from id to field. Invoke has already
// refused undeclared ids, so the default case stands for MaxY.
double& COleRectangle::Bound(std::int32_t dispid)
{
    switch (dispid) {
    case 1: return MinX;
    case 2: return MinY;
    case 3: return MaxX;
    default: return MaxY;
    }
}

VARIANT COleRectangle::Get(const TlMember& member, std::vector<VARIANT>&)
{
    return VARIANT(Bound(member.dispid));
}

void COleRectangle::Put(const TlMember& member, const VARIANT& value)
{
    Bound(member.dispid) = value.dblVal;
}

CDataRect COleRectangle::Value() const
{
    return CDataRect{MinX, MinY, MaxX, MaxY};
}

// The pointer is borrowed: no reference is added, so the caller must keep object alive while using
// it.
COleRectangle* COleRectangle::FromDispatch(IDispatch* object)
{
    return dynamic_cast<COleRectangle*>(object);
}
