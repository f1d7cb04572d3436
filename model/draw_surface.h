// The drawing surface through which map objects draw: the view mapping between data
// units (y up) and device units (y down), the realisation of styles and fonts, and the
// drawing primitives. Points and rectangles are in data units unless said otherwise.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "model/attr_list.h"
#include "model/geometry.h"
#include "model/text_font.h"
#include "model/transform.h"

class CDC;  // platform/gdi/dc.h
class CMapSymbolText;
class CMapText;

class CDrawSurface {
public:
    virtual ~CDrawSurface();

    virtual bool IsMapped() const = 0;
    // Maps the data extent onto the device rectangle (left, top, right, bottom).
    virtual bool SetMapping(const RECT& dataExtent, const RECT& deviceRect) = 0;
    virtual void Pan(CPointD offset) = 0;
    // Zooms about the centre of the device rectangle; successive calls multiply.
    virtual void Zoom(double factor) = 0;
    virtual double GetZoom() const = 0;
    // Makes center the view centre; offset receives the resulting pan offset.
    virtual void SetCenter(CPointD& offset, CPointD center) = 0;
    virtual void GetCenter(CPointD& center) const = 0;
    virtual void GetDeviceRect(RECT* rect) const = 0;
    // Conversions; unchanged (or copied) when not mapped. Rectangles come out normalised.
    virtual void DeviceToDataRect(RECT& rect) const = 0;
    virtual void DeviceToData(POINT& point) const = 0;
    virtual void DataToDevice(POINT& out, const POINT& in) const = 0;
    virtual void DataToDeviceRect(RECT& rect) const = 0;
    // Starts a paint on dc and resets the GDI state; dc stays valid for that paint only.
    virtual void Begin(CDC* dc) = 0;
    virtual void ResetView() = 0;
    virtual void SelectStyle(const CAttrList& style) = 0;
    virtual void SetDefaultStyle(const CAttrList& style) = 0;
    virtual void GetDefaultStyle(CAttrList& style) const = 0;
    virtual void SetDefaultLabelStyle(const CMapSymbolText& label) = 0;
    // Font selection; false means that the text is too small or cannot be drawn.
    virtual bool SelectSymbolFont(const CMapSymbolText& text, const std::string& fallbackFace) = 0;
    virtual bool SelectScaledFont(const CMapText& text, const std::string& fallbackFace) = 0;
    virtual bool SelectFont(const CFontSpec& font, const std::string& fallbackFace) = 0;
    virtual void DrawPolyline(std::span<const POINT> points) = 0;
    virtual void DrawPolyPolyline(std::span<const POINT> points, std::span<const std::int32_t> partCounts) = 0;
    virtual void DrawPolygon(std::span<const POINT> points) = 0;
    virtual void DrawPolyPolygon(std::span<const POINT> points, std::span<const std::int32_t> partCounts) = 0;
    virtual void DrawEllipse(const RECT& rect) = 0;                      // outline only
    virtual void DrawCircle(const POINT& center, int radiusDevice) = 0;  // filled with the brush
    virtual void DrawEllipseOutline(const RECT& rect) = 0;
    virtual void DrawText(const POINT& anchor, const std::string& text) = 0;
    virtual void DrawRectangle(const RECT& rect) = 0;
    virtual void DrawRoundRect(const RECT& rect, std::int32_t cornerWidth, std::int32_t cornerHeight) = 0;
    virtual void DrawArc(const RECT& rect, const POINT& start, const POINT& end) = 0;
    // Angles in degrees, as GDI's AngleArc takes them.
    virtual void DrawAngleArc(const POINT& start, const POINT& center, double startAngle, double sweepAngle) = 0;
};
