// OlePoint and OleRectangle: detached point and rectangle values in data units that the
// view properties hand out and take back. Changing one moves nothing until it is put
// back into the control.
#pragma once

#include "model/transform.h"
#include "platform/com/dispatch.h"
#include "platform/olectl/dispatch_map.h"

struct CDataRect;

inline constexpr IID IID_IOlePoint{0x6C1B7E21, 0x4F0D, 0x4A3C, {0x9E, 0x51, 0x2B, 0x7A, 0x10, 0xC4, 0x3D, 0x01}};
inline constexpr IID IID_IOleRectangle{0x6C1B7E22, 0x4F0D, 0x4A3C, {0x9E, 0x51, 0x2B, 0x7A, 0x10, 0xC4, 0x3D, 0x02}};

class IOlePoint : public IDispatch {
public:
    static constexpr IID kIid = IID_IOlePoint;
    using InterfaceBase = IDispatch;
};

class IOleRectangle : public IDispatch {
public:
    static constexpr IID kIid = IID_IOleRectangle;
    using InterfaceBase = IDispatch;
};

class COlePoint final : public CComObject<IOlePoint> {
public:
    COlePoint(double x, double y) : x(x), y(y) {}
    explicit COlePoint(CPointD p) : COlePoint(p.x, p.y) {}

    // The members: x (1), y (2).
    static const CDispatchMap<COlePoint>& DispatchMap();
    HRESULT GetIDsOfNames(const std::string& name, DISPID* dispid) override;
    HRESULT Invoke(DISPID dispid, WORD flags, DISPPARAMS& params, VARIANT* result, EXCEPINFO* excepInfo) override;

    CPointD Value() const { return CPointD{x, y}; }
    // The OlePoint behind object, or null when it is another kind of object.
    static COlePoint* FromDispatch(IDispatch* object);

    double x;
    double y;
};

class COleRectangle final : public CComObject<IOleRectangle> {
public:
    COleRectangle(double minX, double minY, double maxX, double maxY)
        : MinX(minX), MinY(minY), MaxX(maxX), MaxY(maxY)
    {
    }
    explicit COleRectangle(const CDataRect& r);

    // The members: MinX (1), MinY (2), MaxX (3), MaxY (4). Nothing reorders the bounds.
    static const CDispatchMap<COleRectangle>& DispatchMap();
    HRESULT GetIDsOfNames(const std::string& name, DISPID* dispid) override;
    HRESULT Invoke(DISPID dispid, WORD flags, DISPPARAMS& params, VARIANT* result, EXCEPINFO* excepInfo) override;

    CDataRect Value() const;
    static COleRectangle* FromDispatch(IDispatch* object);

    double MinX;
    double MinY;
    double MaxX;
    double MaxY;
};
