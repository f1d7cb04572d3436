// A drawing surface that records what map objects ask of it, for tests of the objects
// and layers that need no device.
#pragma once

#include <string>
#include <vector>

#include "model/draw_surface.h"
#include "model/map_object.h"

// Recorders fill this by position, so reordering or inserting a field changes what their braces
// mean. Fields that an operation has no use for stay empty.
struct SurfaceCall {
    std::string op;             // the operation's name
    std::vector<POINT> points;  // points, or the corners of a rectangle
    std::vector<std::int32_t> counts;
    std::string text;
    CAttrList style;  // SelectStyle's list
    CFontSpec font;   // the font record handed to a font selection
};

// Selections and drawing calls are appended to calls in the order they arrive, with coordinates as
// the object passed them. View and mapping calls leave no record.
class CFakeSurface : public CDrawSurface {
public:
    std::vector<SurfaceCall> calls;
    CAttrList defaultStyle;
    // Set to false, it makes the three font selections report failure. They are still recorded, so
    // a test can see both the attempt and what the object does next.
    bool fontsAccepted = true;

    std::vector<std::string> Ops() const
    {
        std::vector<std::string> out;
        for (const SurfaceCall& c : calls)
            out.push_back(c.op);
        return out;
    }
    // The result points into calls and may dangle once another operation is recorded. It is null
    // when the operation did not occur.
    const SurfaceCall* Last(const std::string& op) const
    {
        // Searched from the back, so a repeated operation yields its latest record.
        for (auto it = calls.rbegin(); it != calls.rend(); ++it)
            if (it->op == op)
                return &*it;
        return nullptr;
    }

    // Reports a mapping without one having been set, so objects that ask first go on to draw.
    bool IsMapped() const override { return true; }
    bool SetMapping(const RECT&, const RECT&) override { return true; }
    void Pan(CPointD) override {}
    void Zoom(double) override {}
    double GetZoom() const override { return 1.0; }
    // Both centre calls write zero to their argument, so a caller does not read an unset value.
    void SetCenter(CPointD& o, CPointD) override { o = {}; }
    void GetCenter(CPointD& c) const override { c = {}; }
    void GetDeviceRect(RECT* r) const override { *r = {}; }
    void DeviceToDataRect(RECT&) const override {}
    void DeviceToData(POINT&) const override {}
    // Data and device coordinates are the same here, which lets tests compare recorded points with
    // the object's own.
    void DataToDevice(POINT& out, const POINT& in) const override { out = in; }
    void DataToDeviceRect(RECT&) const override {}
    void Begin(CDC*) override {}
    void ResetView() override {}
    void SelectStyle(const CAttrList& style) override { calls.push_back({"SelectStyle", {}, {}, {}, style, {}}); }
    // Kept in defaultStyle and not added to calls, so Ops() does not list it.
    void SetDefaultStyle(const CAttrList& style) override { defaultStyle = style; }
    void GetDefaultStyle(CAttrList& style) const override { style = defaultStyle; }
    void SetDefaultLabelStyle(const CMapSymbolText&) override {}
    // The face passed by the caller goes into the text field and the object's font record into
    // font; the object's own string is not stored.
    bool SelectSymbolFont(const CMapSymbolText& t, const std::string& face) override
    {
        calls.push_back({"SelectSymbolFont", {}, {}, face, {}, t.font});
        return fontsAccepted;
    }
    bool SelectScaledFont(const CMapText& t, const std::string& face) override
    {
        calls.push_back({"SelectScaledFont", {}, {}, face, {}, t.font});
        return fontsAccepted;
    }
    bool SelectFont(const CFontSpec& f, const std::string& face) override
    {
        calls.push_back({"SelectFont", {}, {}, face, {}, f});
        return fontsAccepted;
    }
    void DrawPolyline(std::span<const POINT> p) override { Add("DrawPolyline", p); }
    void DrawPolyPolyline(std::span<const POINT> p, std::span<const std::int32_t> c) override
    {
        Add("DrawPolyPolyline", p, c);
    }
    void DrawPolygon(std::span<const POINT> p) override { Add("DrawPolygon", p); }
    void DrawPolyPolygon(std::span<const POINT> p, std::span<const std::int32_t> c) override
    {
        Add("DrawPolyPolygon", p, c);
    }
    void DrawEllipse(const RECT& r) override { AddRect("DrawEllipse", r); }
    // The second point is no position: its x holds the radius. A circle at (5, 6) of radius 3
    // records (5, 6), (3, 0).
    void DrawCircle(const POINT& c, int radius) override { Add("DrawCircle", std::vector<POINT>{c, {radius, 0}}); }
    void DrawEllipseOutline(const RECT& r) override { AddRect("DrawEllipseOutline", r); }
    void DrawText(const POINT& a, const std::string& t) override { calls.push_back({"DrawText", {a}, {}, t, {}, {}}); }
    void DrawRectangle(const RECT& r) override { AddRect("DrawRectangle", r); }
    // Here counts holds the corner width and height, not part counts.
    void DrawRoundRect(const RECT& r, std::int32_t cw, std::int32_t ch) override
    {
        AddRect("DrawRoundRect", r);
        calls.back().counts = {cw, ch};
    }
    // Gives four points in this order: two box corners, start, end.
    void DrawArc(const RECT& r, const POINT& s, const POINT& e) override
    {
        AddRect("DrawArc", r);
        calls.back().points.push_back(s);
        calls.back().points.push_back(e);
    }
    // The two angles are dropped; a test sees the start and the centre.
    void DrawAngleArc(const POINT& s, const POINT& c, double, double) override
    {
        Add("DrawAngleArc", std::vector<POINT>{s, c});
    }

private:
    // The spans are copied into vectors, because they may view a temporary that ends with the
    // call, as the ones built by DrawCircle and AddRect do.
    void Add(const char* op, std::span<const POINT> p, std::span<const std::int32_t> c = {})
    {
        calls.push_back({op, {p.begin(), p.end()}, {c.begin(), c.end()}, {}, {}, {}});
    }
    // The corners keep the order left/top, right/bottom without sorting, so an inverted rectangle
    // shows up as it was passed.
    void AddRect(const char* op, const RECT& r) { Add(op, std::vector<POINT>{{r.left, r.top}, {r.right, r.bottom}}); }
};
