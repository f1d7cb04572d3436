// OlePoint and OleRectangle: detached point and rectangle values in data units that the
// view properties hand out and take back. Changing one moves nothing until it is put
// back into the control.
#pragma once

#include "automation/automation_object.h"
#include "model/transform.h"

struct CDataRect;

class COlePoint final : public CAutomationObject {
public:
    COlePoint(double x, double y) : CAutomationObject(typelib::OlePoint()), x(x), y(y) {}
    explicit COlePoint(CPointD p) : COlePoint(p.x, p.y) {}

    CPointD Value() const { return CPointD{x, y}; }
    // The OlePoint behind object, or null when it is another kind of object.
    static COlePoint* FromDispatch(IDispatch* object);

    double x;
    double y;

protected:
    // The members: x (1), y (2).
    VARIANT Get(const TlMember& member, std::vector<VARIANT>& args) override;
    void Put(const TlMember& member, const VARIANT& value) override;
};

class COleRectangle final : public CAutomationObject {
public:
    COleRectangle(double minX, double minY, double maxX, double maxY)
        : CAutomationObject(typelib::OleRectangle()),
          MinX(minX),
          MinY(minY),
          MaxX(maxX),
          MaxY(maxY)
    {}
    explicit COleRectangle(const CDataRect& r);

    CDataRect Value() const;
    static COleRectangle* FromDispatch(IDispatch* object);

    double MinX;
    double MinY;
    double MaxX;
    double MaxY;

protected:
    // The members: MinX (1), MinY (2), MaxX (3), MaxY (4). Nothing reorders the bounds.
    VARIANT Get(const TlMember& member, std::vector<VARIANT>& args) override;
    void Put(const TlMember& member, const VARIANT& value) override;

private:
    double& Bound(std::int32_t dispid);
};
