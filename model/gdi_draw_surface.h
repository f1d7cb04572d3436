// The drawing surface over a device context: view mapping, pen, brush and font
// realisation with small caches, and the primitives with the 16-bit coordinate guard.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "model/draw_surface.h"
#include "model/map_object.h"
#include "platform/gdi/dc.h"

class CGdiDrawSurface : public CDrawSurface {
public:
    CGdiDrawSurface();
    ~CGdiDrawSurface() override;
    CGdiDrawSurface(const CGdiDrawSurface&) = delete;
    CGdiDrawSurface& operator=(const CGdiDrawSurface&) = delete;

    bool IsMapped() const override { return mapped; }
    // Maps the extent onto the rectangle, y flipped. An axis whose span is zero (data on
    // one line) borrows the other axis's scale and is centred; a single point is centred
    // at one device unit per data unit.
    bool SetMapping(const RECT& dataExtent, const RECT& deviceRect) override;
    // Maps the data onto a fixed grid of pixels: grid pixel (0, 0) has its top-left corner
    // at origin (data units, y up) and each pixel is unitsPerPixel wide and unitsPerPixelY
    // high (the same as wide when not positive: square in data units); the device shows
    // the grid from pixel gridOffset on, at deviceRect's top-left. Points are truncated
    // in the grid's frame before the offset is taken off, so that a rectangle of the grid
    // drawn alone has exactly the pixels of that rectangle in the whole grid. No pan and
    // no zoom apply; SetMapping returns to the ordinary view.
    void SetGridMapping(CPointD origin, double unitsPerPixel, POINT gridOffset, const RECT& deviceRect,
                        double unitsPerPixelY = 0.0);
    void Pan(CPointD offset) override;
    void Zoom(double factor) override;
    double GetZoom() const override { return zoom; }
    void SetCenter(CPointD& offset, CPointD center) override;
    void GetCenter(CPointD& out) const override { out = center; }
    void GetDeviceRect(RECT* rect) const override;
    void DeviceToDataRect(RECT& rect) const override;
    void DeviceToData(POINT& point) const override;
    void DataToDevice(POINT& out, const POINT& in) const override;
    void DataToDeviceRect(RECT& rect) const override;
    void Begin(CDC* dc) override;
    void ResetView() override;
    void SelectStyle(const CAttrList& style) override;
    // The background the picture is drawn on (COLORREF; only its RGB counts): it
    // decides what kForegroundColor draws as. White until set.
    void SetBackground(COLORREF background) { foreground = ForegroundOn(background); }
    void SetDefaultStyle(const CAttrList& style) override { defaultStyle = style; }
    void GetDefaultStyle(CAttrList& style) const override { style = defaultStyle; }
    void SetDefaultLabelStyle(const CMapSymbolText& label) override { defaultLabelStyle = label; }
    bool SelectSymbolFont(const CMapSymbolText& text, const std::string& fallbackFace) override;
    bool SelectScaledFont(const CMapText& text, const std::string& fallbackFace) override;
    bool SelectFont(const CFontSpec& font, const std::string& fallbackFace) override;
    void DrawPolyline(std::span<const POINT> points) override;
    void DrawPolyPolyline(std::span<const POINT> points, std::span<const std::int32_t> partCounts) override;
    void DrawPolygon(std::span<const POINT> points) override;
    void DrawPolyPolygon(std::span<const POINT> points, std::span<const std::int32_t> partCounts) override;
    void DrawEllipse(const RECT& rect) override;
    void DrawCircle(const POINT& center, int radiusDevice) override;
    void DrawEllipseOutline(const RECT& rect) override;
    void DrawText(const POINT& anchor, const std::string& text) override;
    void DrawRectangle(const RECT& rect) override;
    void DrawRoundRect(const RECT& rect, std::int32_t cornerWidth, std::int32_t cornerHeight) override;
    void DrawArc(const RECT& rect, const POINT& start, const POINT& end) override;
    void DrawAngleArc(const POINT& start, const POINT& center, double startAngle, double sweepAngle) override;

    // GDI of old takes only 16-bit coordinates. False on this platform; settable so that
    // the guard can be exercised.
    bool GetLimit16() const { return limit16; }
    void SetLimit16(bool on) { limit16 = on; }

    const CMatrix3& GetMatrix() const { return matrix; }
    const RECT& GetDataRect() const { return dataRect; }
    CPointD GetPanOffset() const { return panOffset; }
    const CAttrList& DefaultStyle() const { return defaultStyle; }
    const CMapSymbolText& DefaultLabelStyle() const { return defaultLabelStyle; }
    const CFontSpec& CurrentFont() const { return currentFont; }

    // Largest absolute device coordinate that the 16-bit guard lets through.
    static constexpr std::int32_t kLimit16 = 32766;
    // The longest piece of a line under the grid mapping, in pixels.
    static constexpr std::int32_t kGridPiece = 16;

private:
    // Maps n points into pointBuffer; false when the 16-bit guard rejects them.
    bool MapIntoBuffer(std::span<const POINT> points);
    // Under the grid mapping: the parts of pointBuffer with every line split into pieces
    // of at most kGridPiece pixels, at points fixed in the grid's frame; only the split
    // points within one piece of the device are kept. Qt's line rasteriser restarts a
    // line it clips at the picture's edge from the clipped point, which moves its pixels
    // along the rest of the line; split so, the pixels that move lie within one piece of
    // the edge, and every other pixel is the one any larger picture of the grid has.
    // A host that draws with a margin wider than kGridPiece and cuts it off gets pictures
    // that agree pixel for pixel. Into densePoints and denseParts; false when they grow
    // too large for the device.
    bool SplitForGrid(std::span<const std::int32_t> parts, bool closed);
    void AddGridSplits(POINT a, POINT b);
    // The part counts that fit the number of points (bad counts never reach the device).
    std::span<const std::int32_t> UsableParts(std::span<const std::int32_t> partCounts, std::size_t pointCount);
    bool GuardActive() const { return limit16 && zoomedIn; }
    bool RectFailsGuard(const RECT& device) const;
    POINT Map(const POINT& p) const;
    // Sets matrix and the inverse that the device-to-data conversions use.
    void SetMatrix(const CMatrix3& m);
    // A pen, brush or font of this description: one still held from before, or a new
    // one. A brush is solid, or hatched in the hatch style.
    HPEN PenFor(int style, int width, COLORREF colour);
    HBRUSH BrushFor(bool solid, int hatch, COLORREF colour);
    HFONT FontFor(std::int32_t height, std::int32_t angle, const std::string& face);

    // A style colour as the device takes it: palette-relative, with kForegroundColor
    // resolved against the background.
    COLORREF DeviceColour(std::int32_t colour) const;

    COLORREF foreground = 0x000000;           // what kForegroundColor draws as
    CMatrix3 matrix = CMatrix3::Identity();   // data units to device units
    CMatrix3 inverse = CMatrix3::Identity();  // device units to data units, kept with matrix
    POINT gridShift{0, 0};                    // taken off after truncation (grid mapping)
    bool gridded = false;                     // SetGridMapping is in force
    std::vector<POINT> densePoints;           // lines split for the grid mapping
    std::vector<std::int32_t> denseParts;
    bool affine = true;  // matrix's last row is (0, 0, 1)
    CPointD center;
    CPointD homeCenter;
    CPointD panOffset;
    double zoom = 1.0;
    RECT dataRect{0, 0, 0, 0};
    RECT deviceRect{0, 0, 0, 0};
    CDC* dc = nullptr;          // valid only during the paint that passed it
    bool mapped = false;        // SetMapping done since construction or ResetView
    bool fontSelected = false;  // a font created here is selected into dc
    bool zoomedIn = false;      // the last zoom factor exceeded 100
    bool limit16 = false;
    HPEN pen = nullptr;  // created here; deleted before being recreated
    HBRUSH brush = nullptr;
    HFONT font = nullptr;
    CFontSpec currentFont;              // the record of the font last selected
    std::int64_t penColorCache = -1;    // palette-relative colour of the solid pen, or -1
    std::int64_t brushColorCache = -1;  // palette-relative colour of the solid brush, or -1
    struct PenSlot {
        int style = 0;
        int width = 0;
        COLORREF colour = 0;
        HPEN pen;
    };
    struct BrushSlot {
        bool solid = true;
        int hatch = 0;
        COLORREF colour = 0;
        HBRUSH brush;
    };
    struct FontSlot {
        std::int32_t height = 0;
        std::int32_t angle = 0;
        std::string face;
        HFONT font;
    };
    std::array<PenSlot, 8> penSlots;       // pens made lately, reused for the same description
    std::array<BrushSlot, 20> brushSlots;  // likewise brushes: every bin colour (16) and a few more
    std::array<FontSlot, 4> fontSlots;     // likewise fonts
    std::size_t nextPenSlot = 0;           // the slot the next new pen replaces
    std::size_t nextBrushSlot = 0;
    std::size_t nextFontSlot = 0;
    std::vector<POINT> pointBuffer;  // mapped vertices; grows, never shrinks
    std::vector<std::int32_t> partBuffer;
    CAttrList defaultStyle;
    CMapSymbolText defaultLabelStyle;
    CFontSpec fontScratch;  // reused by the font selections (no allocation per text)
};
