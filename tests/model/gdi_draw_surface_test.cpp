/*
 * Checks how a drawing surface turns map coordinates, styles, fonts and shapes into device calls,
 * by reading back what a recording context received. A test sets a mapping, calls Begin with the
 * context, clears the records Begin made, draws, and then compares operations, arguments and
 * currently selected objects. The order matters, because the surface caches pens, brushes and
 * fonts, and what one selection leaves behind decides what the next one sends. Later tests cover
 * inputs at the edge: degenerate extents, part counts that do not fit, 16-bit limits and
 * coordinates that saturate.
 */
#include "model/gdi_draw_surface.h"

#include <cmath>
#include <functional>

#include <gtest/gtest.h>

#include "platform/gdi/metafile_dc.h"

namespace {

// A recording context that reports itself as a raster display.
class CDisplayRecorder : public CMetaFileDC {
public:
    // Changes the answer for TECHNOLOGY alone. That is enough to make the surface send a
    // multi-part line as one PolyPolyline call instead of one Polyline for each part.
    int GetDeviceCaps(int index) const override
    {
        return index == TECHNOLOGY ? DT_RASDISPLAY : CMetaFileDC::GetDeviceCaps(index);
    }
};

// A surface already drawing to a recorder. Begin hands s the address of the dc member, so use the
// object in place and do not copy it.
struct Mapped {
    CGdiDrawSurface s;
    CMetaFileDC dc;
    // Extent (0, 0, 1000, 500) onto (0, 0, 200, 100): a fifth of a device unit per data unit.
    explicit Mapped(RECT extent = {0, 0, 1000, 500}, RECT device = {0, 0, 200, 100})
    {
        s.SetMapping(extent, device);
        s.Begin(&dc);
        // Drops the records made by Begin, so that a test's counts start at zero. The objects
        // Begin selected stay selected.
        dc.Clear();
    }
};

POINT ToDevice(const CGdiDrawSurface& s, POINT p)
{
    POINT out;
    s.DataToDevice(out, p);
    return out;
}

// The value -999 leaves a key out of the list. It cannot be -1, because negative colours are
// stored and have a meaning of their own: no fill or no outline.
CAttrList Colors(std::int32_t fill, std::int32_t pen)
{
    CAttrList l;
    if (fill != -999)
        l.SetColor(AttrKey::FillColor, fill);
    if (pen != -999)
        l.SetColor(AttrKey::PenColor, pen);
    return l;
}

// Gives null when the operation was not recorded. The result points into the context's records, so
// use it before the context is cleared.
const GdiRecord* LastOf(const CMetaFileDC& dc, GdiOp op)
{
    const auto r = dc.RecordsOf(op);
    return r.empty() ? nullptr : r.back();
}

// The selections of objects made here (stock objects are recorded as SelectStockObject;
// a context may also record the selection it makes for a stock object).
std::vector<const GdiRecord*> OwnSelections(const CMetaFileDC& dc, GdiOp op)
{
    std::vector<const GdiRecord*> out;
    // Records without an object and those of stock objects are passed over, which leaves the pens,
    // brushes and fonts the surface created.
    for (const GdiRecord* r : dc.RecordsOf(op))
        if (r->object && !r->object->IsStock())
            out.push_back(r);
    return out;
}

// The names of the records, without the echo of a stock selection.
std::vector<std::string> Ops(const CMetaFileDC& dc)
{
    std::vector<std::string> ops;
    const GdiRecordList& records = dc.Records();
    for (std::size_t i = 0; i < records.size(); ++i) {
        const GdiRecord& r = records[i];
        // An echo is a record that directly follows a SelectStockObject, carries the same object
        // and is not a stock selection itself. Two stock selections in a row are therefore both
        // kept.
        if (i > 0 && records[i - 1].op == GdiOp::SelectStockObject && r.object && r.object == records[i - 1].object &&
            r.op != GdiOp::SelectStockObject)
            continue;
        ops.push_back(GdiOpName(r.op));
    }
    return ops;
}

// The pen and brush that the context holds after the records so far.
const CPen* CurrentPen(const CMetaFileDC& dc)
{
    // Reads the selected object, not the last record, so it also works after Clear. The context
    // keeps ownership.
    return dc.GetCurrentPen().get();
}
const CBrush* CurrentBrush(const CMetaFileDC& dc)
{
    return dc.GetCurrentBrush().get();
}

// ---- view mapping

TEST(SurfaceMapping, DataToDeviceFlipsYAndZoomsAboutTheCentre)
{
    // The scale is 200 / 1000 = 0.2 and device y grows downward, so the data origin lands at the
    // bottom left, (0, 100). At zoom 2 the scale is 0.4 about the centre (500, 250): x = 100 + 0.4
    // * (0 - 500) = -100 and y = 50 - 0.4 * (0 - 250) = 150.
    CGdiDrawSurface s;
    EXPECT_FALSE(s.IsMapped());
    EXPECT_TRUE(s.SetMapping({0, 0, 1000, 500}, {0, 0, 200, 100}));
    EXPECT_TRUE(s.IsMapped());
    EXPECT_EQ(ToDevice(s, {0, 0}), (POINT{0, 100}));
    EXPECT_EQ(ToDevice(s, {1000, 500}), (POINT{200, 0}));
    s.Zoom(2.0);
    EXPECT_EQ(s.GetZoom(), 2.0);
    EXPECT_EQ(ToDevice(s, {500, 250}), (POINT{100, 50}));
    EXPECT_EQ(ToDevice(s, {0, 0}), (POINT{-100, 150}));
    CPointD c;
    s.GetCenter(c);
    EXPECT_EQ(c.x, 500);
    EXPECT_EQ(c.y, 250);
    RECT r;
    s.GetDeviceRect(&r);
    EXPECT_EQ(r, (RECT{0, 0, 200, 100}));
}

TEST(SurfaceMapping, PanThenZoomFollowTheClosedForm)
{
    CGdiDrawSurface s;
    s.SetMapping({0, 0, 1000, 500}, {0, 0, 200, 100});
    s.Pan({100, 50});
    s.Zoom(2.0);
    // x' = 100 + 2 * 0.2 * (x + 100 - 500), y' = 50 - 2 * 0.2 * (y + 50 - 250)
    EXPECT_EQ(ToDevice(s, {0, 0}), (POINT{-60, 130}));
    EXPECT_EQ(ToDevice(s, {400, 200}), (POINT{100, 50}));
    CPointD c;
    s.GetCenter(c);
    // A pan by (100, 50) moves the data to the right and up, so the visible centre goes the other
    // way: 500 - 100 = 400 and 250 - 50 = 200.
    EXPECT_EQ(c.x, 400);
    EXPECT_EQ(c.y, 200);
    EXPECT_EQ(s.GetPanOffset().x, 0) << "Pan does not store the offset";
}

TEST(SurfaceMapping, SetCenterReturnsThePanOffset)
{
    CGdiDrawSurface s;
    s.SetMapping({0, 0, 1000, 500}, {0, 0, 200, 100});
    CPointD offset;
    // The offset is the extent's centre minus the wanted one: 500 - 600 = -100 and 250 - 250 = 0.
    s.SetCenter(offset, {600, 250});
    EXPECT_EQ(offset.x, -100);
    EXPECT_EQ(offset.y, 0);
    CPointD c;
    s.GetCenter(c);
    EXPECT_EQ(c.x, 600);
    EXPECT_EQ(c.y, 250);
    EXPECT_EQ(ToDevice(s, {600, 250}), (POINT{100, 50}));
    // A second centre replaces the first pan rather than adding to it.
    s.SetCenter(offset, {500, 300});
    // Again measured from the extent's centre (500, 250), not from the previous one: 500 - 500 = 0
    // and 250 - 300 = -50.
    EXPECT_EQ(offset.x, 0);
    EXPECT_EQ(offset.y, -50);
    EXPECT_EQ(ToDevice(s, {500, 300}), (POINT{100, 50}));
}

TEST(SurfaceMapping, ConversionsBackAndNormalisedRectangles)
{
    CGdiDrawSurface s;
    s.SetMapping({0, 0, 1000, 500}, {0, 0, 200, 100});
    POINT p{100, 50};
    // The inverse of the mapping: x = 100 / 0.2 = 500 and y = (100 - 50) / 0.2 = 250.
    s.DeviceToData(p);
    EXPECT_EQ(p, (POINT{500, 250}));
    RECT r{0, 0, 200, 100};
    // The flip turns the device's top edge into the largest data y. The corners are put back in
    // order, so top stays the smaller value in both directions.
    s.DeviceToDataRect(r);
    EXPECT_EQ(r, (RECT{0, 0, 1000, 500}));
    RECT d{0, 0, 1000, 500};
    s.DataToDeviceRect(d);
    EXPECT_EQ(d, (RECT{0, 0, 200, 100}));
    RECT small{3, 3, 9, 9};  // (0.6, 98.8) .. (1.8, 99.4): each corner truncated
    s.DataToDeviceRect(small);
    EXPECT_EQ(small, (RECT{0, 98, 1, 99}));
}

TEST(SurfaceMapping, UnmappedSurfaceLeavesEverythingAlone)
{
    // Without a mapping, panning and zooming are ignored and conversions return their input.
    // SetCenter still writes its output, setting the offset to zero.
    CGdiDrawSurface s;
    s.Pan({5, 5});
    s.Zoom(3.0);
    EXPECT_EQ(s.GetZoom(), 1.0);
    CPointD offset{9, 9};
    s.SetCenter(offset, {1, 1});
    EXPECT_EQ(offset.x, 0);
    POINT p{7, 8};
    s.DeviceToData(p);
    EXPECT_EQ(p, (POINT{7, 8}));
    EXPECT_EQ(ToDevice(s, {7, 8}), (POINT{7, 8}));
    RECT r{1, 2, 3, 4};
    s.DataToDeviceRect(r);
    s.DeviceToDataRect(r);
    EXPECT_EQ(r, (RECT{1, 2, 3, 4}));

    s.SetMapping({0, 0, 1000, 500}, {0, 0, 200, 100});
    s.SetCenter(offset, {600, 250});
    // Resetting ends the mapping and clears the pan of -100 set just before. The extent is still
    // known, so the centre goes back to 500 and not to 0.
    s.ResetView();
    EXPECT_FALSE(s.IsMapped());
    EXPECT_EQ(s.GetPanOffset().x, 0);
    CPointD c;
    s.GetCenter(c);
    EXPECT_EQ(c.x, 500);
    EXPECT_EQ(s.GetZoom(), 1.0) << "zoom stays until the next mapping";
}

// An extent without width or height would mean a division by zero. The flat axis takes the other
// axis's scale, or 1 for a single point, and is centred. For the horizontal line the scale is 200
// / 100 = 2, so a point 10 above it lands at y = 50 - 2 * 10 = 30.
TEST(SurfaceMapping, DegenerateExtentsStillShowTheData)
{
    struct Case {
        const char* name;
        RECT extent;
        POINT data;
        POINT device;
    };
    const Case cases[] = {
        {"vertical line: x borrows y's scale and is centred", {500, 0, 500, 100}, {500, 0}, {100, 100}},
        {"vertical line, top end", {500, 0, 500, 100}, {500, 100}, {100, 0}},
        {"vertical line, beside it", {500, 0, 500, 100}, {510, 50}, {110, 50}},
        {"horizontal line: y borrows x's scale and is centred", {0, 50, 100, 50}, {100, 50}, {200, 50}},
        {"horizontal line, above it", {0, 50, 100, 50}, {50, 60}, {100, 30}},
        {"single point at the centre", {7, 9, 7, 9}, {7, 9}, {100, 50}},
        {"single point, one unit per unit", {7, 9, 7, 9}, {17, 19}, {110, 40}},
    };
    for (const Case& c : cases) {
        CGdiDrawSurface s;
        ASSERT_TRUE(s.SetMapping(c.extent, {0, 0, 200, 100}));
        EXPECT_EQ(ToDevice(s, c.data), c.device) << c.name;
        // The scales here are 1 or 2 and the points whole, so converting back must give the exact
        // data point, with no rounding allowance.
        POINT back = c.device;
        s.DeviceToData(back);
        EXPECT_EQ(back, c.data) << c.name;
        s.Zoom(2.0);
        // Half the difference is added to the lower edge, which is the middle of the extent; for a
        // flat axis it is the edge itself.
        EXPECT_EQ(ToDevice(s, {c.extent.left + (c.extent.right - c.extent.left) / 2,
                               c.extent.top + (c.extent.bottom - c.extent.top) / 2}),
                  (POINT{100, 50}))
            << c.name << ": the data centre stays in the device centre";
    }
    // The empty extent (nothing open) gives finite results.
    CGdiDrawSurface s;
    // With nothing open there is no useful picture to expect, but a NaN or an infinity in the
    // matrix would spread to each point mapped later.
    s.SetMapping(kEmptyRect, {0, 0, 200, 100});
    const CMatrix3& m = s.GetMatrix();
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            EXPECT_TRUE(std::isfinite(m.At(i, j)));
}

// ---- styles

TEST(SurfaceStyle, BeginResetsTheDeviceState)
{
    // No mapping is set: Begin prepares the device without one. It selects the null pen and brush
    // before its own objects, then the font, the background mode and the text colour.
    CGdiDrawSurface s;
    CMetaFileDC dc;
    s.Begin(&dc);
    EXPECT_EQ(Ops(dc), (std::vector<std::string>{"SelectStockObject", "SelectStockObject", "SelectPen", "SelectBrush",
                                                 "SelectStockObject", "SetBkMode", "SetTextColor"}));
    const auto stock = dc.RecordsOf(GdiOp::SelectStockObject);
    ASSERT_EQ(stock.size(), 3u);
    EXPECT_EQ(stock[0]->args[0], NULL_PEN);
    EXPECT_EQ(stock[1]->args[0], NULL_BRUSH);
    EXPECT_EQ(stock[2]->args[0], SYSTEM_FONT);
    EXPECT_EQ(CurrentPen(dc)->Color(), 0u);
    EXPECT_EQ(CurrentPen(dc)->Width(), 1);
    // The high byte 0x02 marks a palette-relative colour. The remaining bytes are blue, green,
    // red, so 0x020000FF below is red text.
    EXPECT_EQ(CurrentBrush(dc)->Color(), 0x02C0C0C0u);
    EXPECT_EQ(dc.GetBkMode(), TRANSPARENT);
    EXPECT_EQ(dc.GetTextColor(), 0x020000FFu);
}

// The surface remembers the colour of the brush it holds. Selecting the same fill again sends
// nothing; a new colour creates a brush.
TEST(SurfaceStyle, SolidBrushIsRecreatedOnlyWhenTheColourChanges)
{
    Mapped m;
    m.s.SelectStyle(Colors(0x112233, -999));
    m.s.SelectStyle(Colors(0x112233, -999));
    EXPECT_EQ(OwnSelections(m.dc, GdiOp::SelectBrush).size(), 1u);
    EXPECT_EQ(CurrentBrush(m.dc)->Color(), 0x02112233u) << "palette-relative";
    m.s.SelectStyle(Colors(0x445566, -999));
    EXPECT_EQ(OwnSelections(m.dc, GdiOp::SelectBrush).size(), 2u);
    EXPECT_EQ(CurrentBrush(m.dc)->Color(), 0x02445566u);

    // A list without a fill leaves the brush hollow and forgets the cached colour.
    m.s.SelectStyle(Colors(-999, 0));
    EXPECT_EQ(CurrentBrush(m.dc)->Style(), BS_NULL);
    m.s.SelectStyle(Colors(0x445566, -999));
    // The same colour as before the hollow style, yet a third selection: the cached colour has to
    // be forgotten together with the brush, or the fill would stay hollow.
    EXPECT_EQ(OwnSelections(m.dc, GdiOp::SelectBrush).size(), 3u);
    // A negative fill is hollow too.
    m.s.SelectStyle(Colors(-1, -999));
    EXPECT_EQ(CurrentBrush(m.dc)->Style(), BS_NULL);
}

// With both keys present PenColor decides, and the dash style and width of 3 in the Pen record are
// ignored.
TEST(SurfaceStyle, PenColorWinsOverPenAndIsSolidOneUnit)
{
    Mapped m;
    CAttrList l;
    l.Set(AttrKey::Pen, CAttrValue::MakePen({psDash, 0x0000FF, -1, 0, 3}));
    l.SetColor(AttrKey::PenColor, 0x00FF00);
    m.s.SelectStyle(l);
    ASSERT_NE(CurrentPen(m.dc), nullptr);
    EXPECT_EQ(CurrentPen(m.dc)->Style(), PS_SOLID);
    EXPECT_EQ(CurrentPen(m.dc)->Width(), 1);
    EXPECT_EQ(CurrentPen(m.dc)->Color(), 0x0200FF00u);

    CAttrList penOnly;
    // This pen has a background colour instead of -1, so the mode must become OPAQUE for the gaps
    // to be painted with it. The background is passed without the palette byte.
    penOnly.Set(AttrKey::Pen, CAttrValue::MakePen({psDashDot, 0x0000FF, 0xFFFFFF, 0, 3}));
    m.s.SelectStyle(penOnly);
    EXPECT_EQ(CurrentPen(m.dc)->Style(), PS_DASHDOT);
    EXPECT_EQ(CurrentPen(m.dc)->Width(), 3);
    EXPECT_EQ(CurrentPen(m.dc)->Color(), 0x020000FFu);
    EXPECT_EQ(m.dc.GetBkMode(), OPAQUE) << "the pen's gaps show its background";
    EXPECT_EQ(m.dc.GetBkColor(), 0xFFFFFFu);

    m.s.SelectStyle(Colors(-999, -1));
    EXPECT_EQ(CurrentPen(m.dc)->Style(), PS_NULL) << "a negative pen colour means no outline";
    // The mode is set back as well, otherwise the white gaps of the dashed pen would carry over to
    // later shapes.
    EXPECT_EQ(m.dc.GetBkMode(), TRANSPARENT);

    // A negative PenColor replaces a Pen record too: no outline, not the record's pen.
    for (const std::int32_t none : {-1, -2}) {
        // The copy still holds the Pen record, so falling back to it would show up as PS_DASHDOT.
        CAttrList both = penOnly;
        both.SetColor(AttrKey::PenColor, none);
        m.s.SelectStyle(both);
        EXPECT_EQ(CurrentPen(m.dc)->Style(), PS_NULL) << none;
    }
}

TEST(SurfaceStyle, ARepeatedPenColourReusesThePen)
{
    Mapped m;
    m.s.SelectStyle(Colors(-999, 0x123456));
    m.s.SelectStyle(Colors(-999, 0x123456));
    const auto pens = OwnSelections(m.dc, GdiOp::SelectPen);
    // Unlike the brush, the pen is selected each time, because a null pen goes in first. What is
    // saved is creating it: both records name the same object.
    ASSERT_EQ(pens.size(), 2u) << "the pen is selected again after the null pen";
    EXPECT_EQ(pens[0]->object, pens[1]->object);
    // Copied out before the next selection adds records, since pens points into the context's
    // list.
    const HGDIOBJ first = pens[0]->object;
    m.s.SelectStyle(Colors(-999, 0x654321));
    EXPECT_NE(OwnSelections(m.dc, GdiOp::SelectPen).back()->object, first);
}

// The list holds both a fill colour and a hatch, and the hatch must win. A background of -1 leaves
// the gaps transparent; a colour there turns the mode to OPAQUE and becomes the background colour.
TEST(SurfaceStyle, HatchWinsOverFillColor)
{
    struct Case {
        const char* name;
        std::int32_t background;
        int mode;
    };
    const Case cases[] = {{"transparent gaps", -1, TRANSPARENT}, {"opaque gaps", 0x00FFFF, OPAQUE}};
    for (const Case& c : cases) {
        Mapped m;
        CAttrList l = Colors(0x00FF00, -999);
        l.Set(AttrKey::Hatch, CAttrValue::MakeHatch({hsCross, 0x0000FF, 0, c.background}));
        m.s.SelectStyle(l);
        ASSERT_NE(CurrentBrush(m.dc), nullptr);
        EXPECT_EQ(CurrentBrush(m.dc)->Style(), BS_HATCHED) << c.name;
        EXPECT_EQ(CurrentBrush(m.dc)->Hatch(), HS_CROSS) << c.name;
        EXPECT_EQ(CurrentBrush(m.dc)->Color(), 0x0000FFu) << c.name << ": the hatch colour is passed as stored";
        EXPECT_EQ(m.dc.GetBkMode(), c.mode) << c.name;
        if (c.mode == OPAQUE) {
            EXPECT_EQ(m.dc.GetBkColor(), 0x00FFFFu);
        }
        // The hatch cleared the brush cache: the same fill colour creates a brush again.
        m.s.SelectStyle(Colors(0x00FF00, -999));
        EXPECT_EQ(CurrentBrush(m.dc)->Style(), BS_SOLID) << c.name;
    }
}

TEST(SurfaceStyle, HatchStylesOutOfRangeStayHatched)
{
    // One below the range, one just above it and one far above.
    for (const std::int32_t style : {-1, 6, 1000}) {
        Mapped m;
        // If an unknown hatch style produced no brush, this solid one would remain and fill the
        // area completely, which the style check below would catch.
        m.s.SelectStyle(Colors(0x0000FF, -999));  // a solid brush of the hatch colour is held
        CAttrList l;
        l.Set(AttrKey::Hatch, CAttrValue::MakeHatch({style, 0x0000FF, 0, -1}));
        m.s.SelectStyle(l);
        EXPECT_EQ(CurrentBrush(m.dc)->Style(), BS_HATCHED) << style;
    }
}

// Empty means that no key is set. The whole default list then takes its place, fill and pen
// together.
TEST(SurfaceStyle, EmptyListUsesTheDefaultStyle)
{
    Mapped m;
    m.s.SetDefaultStyle(Colors(0x0A0B0C, 0x010203));
    CAttrList got;
    m.s.GetDefaultStyle(got);
    EXPECT_EQ(got, Colors(0x0A0B0C, 0x010203));
    m.s.SelectStyle(CAttrList());
    EXPECT_EQ(CurrentBrush(m.dc)->Color(), 0x020A0B0Cu);
    EXPECT_EQ(CurrentPen(m.dc)->Color(), 0x02010203u);
}

// ---- fonts and text

CMapText ScaledText(std::int32_t height, std::int16_t vAlign = vaBaseline, std::int32_t angle = 0)
{
    // The bounds are computed last, after the position, text, height and font have been set.
    CMapText t;
    t.x = 50;
    t.y = 50;
    t.text = "Ohio";
    t.height = height;
    t.font = {0, angle, vAlign, haLeft, 0x0000FF, ""};
    t.ComputeBounds();
    return t;
}

// With one device unit per data unit the data height is the device height, so the limit lies
// between 7 and 8. The magnitude counts: -8 is drawn, and its font height comes out as 8.
TEST(SurfaceText, TextsUnderEightDeviceUnitsAreNotDrawn)
{
    struct Case {
        std::int32_t dataHeight;
        bool drawn;
    };
    const Case cases[] = {{7, false}, {8, true}, {-8, true}, {0, false}, {100, true}};
    for (const Case& c : cases) {
        Mapped m({0, 0, 100, 100}, {0, 0, 100, 100});  // one device unit per data unit
        ScaledText(c.dataHeight).Draw(m.s, nullptr);
        EXPECT_EQ(m.dc.Count(GdiOp::TextOut), c.drawn ? 1u : 0u) << c.dataHeight;
        if (c.drawn) {
            const CFont* f = LastOf(m.dc, GdiOp::SelectFont)->Font();
            EXPECT_EQ(f->Log().lfHeight, -c.dataHeight) << "negative: the character height";
            EXPECT_EQ(f->Log().lfFaceName, "Courier New");
        }
    }
}

TEST(SurfaceText, SymbolTextsTakeTheirSizeInPoints)
{
    struct Case {
        std::int32_t points;
        int logPixels;
        std::int32_t height;  // 0: not drawn
    };
    // Pixels are points * logPixels / 72: 6 * 96 / 72 = 8 is just drawn, while 5 points give 6.7
    // and fall under the limit of 8. The data scale plays no part.
    const Case cases[] = {{6, 96, 8}, {5, 96, 0}, {12, 96, 16}, {8, 72, 8}, {7, 72, 0}};
    for (const Case& c : cases) {
        CGdiDrawSurface s;
        CMetaFileDC dc(SIZE{100, 100}, c.logPixels);
        s.SetMapping({0, 0, 100, 100}, {0, 0, 100, 100});
        s.Begin(&dc);
        CMapSymbolText t;
        t.pointSize = c.points;
        t.text = "A";
        t.Draw(s, nullptr);
        EXPECT_EQ(dc.Count(GdiOp::TextOut), c.height ? 1u : 0u) << c.points;
        if (c.height) {
            // Positive here, unlike the map-scaled texts: GDI then takes the value as the cell
            // height and not the character height.
            EXPECT_EQ(LastOf(dc, GdiOp::SelectFont)->Font()->Log().lfHeight, c.height);
        }
    }
}

TEST(SurfaceText, FaceFallbacks)
{
    struct Case {
        const char* name;
        const char* own;
        const char* label;
        bool symbol;
        const char* face;
    };
    // A face of its own wins for both kinds. Without one, a symbol tries the layer's label face
    // and then Courier New, while a scaled text goes straight to Courier New.
    const Case cases[] = {
        {"symbol with its own face", "Carta S", "MapInfo Symbols", true, "Carta S"},
        {"symbol takes the layer's label face", "", "MapInfo Symbols", true, "MapInfo Symbols"},
        {"symbol without any face", "", "", true, "Courier New"},
        {"scaled text ignores the label face", "", "MapInfo Symbols", false, "Courier New"},
        {"scaled text with its own face", "Ariel", "MapInfo Symbols", false, "Ariel"},
    };
    for (const Case& c : cases) {
        Mapped m({0, 0, 100, 100}, {0, 0, 100, 100});
        CMapSymbolText label;
        label.font.faceName = c.label;
        m.s.SetDefaultLabelStyle(label);
        if (c.symbol) {
            CMapSymbolText t;
            t.pointSize = 20;
            t.font.faceName = c.own;
            t.Draw(m.s, nullptr);
        } else {
            CMapText t = ScaledText(20);
            t.font.faceName = c.own;
            t.Draw(m.s, nullptr);
        }
        ASSERT_FALSE(OwnSelections(m.dc, GdiOp::SelectFont).empty()) << c.name;
        // Stock fonts are left out, so the system font selected by Begin cannot be mistaken for
        // the text's font.
        EXPECT_EQ(OwnSelections(m.dc, GdiOp::SelectFont).back()->Font()->Log().lfFaceName, c.face) << c.name;
    }
}

// The font is reused while height, angle and face agree; the colour is no part of it and is sent
// separately. The alignment is sent once as well.
TEST(SurfaceText, FontIsKeptWhileOnlyTheColourChanges)
{
    Mapped m({0, 0, 100, 100}, {0, 0, 100, 100});
    CMapText a = ScaledText(20);
    CMapText b = ScaledText(20);
    b.font.color = 0x00FF00;
    a.Draw(m.s, nullptr);
    b.Draw(m.s, nullptr);
    EXPECT_EQ(OwnSelections(m.dc, GdiOp::SelectFont).size(), 1u);
    EXPECT_EQ(m.dc.Count(GdiOp::SetTextAlign), 1u);
    const auto colours = m.dc.RecordsOf(GdiOp::SetTextColor);
    ASSERT_EQ(colours.size(), 2u);
    EXPECT_EQ(static_cast<COLORREF>(colours[0]->args[0]), 0x020000FFu);
    EXPECT_EQ(static_cast<COLORREF>(colours[1]->args[0]), 0x0200FF00u);
    ASSERT_EQ(m.dc.Count(GdiOp::TextOut), 2u);

    // A new height or angle makes a new font.
    ScaledText(30).Draw(m.s, nullptr);
    ScaledText(30, vaBaseline, 900).Draw(m.s, nullptr);
    // One font for the two texts of height 20, one for height 30, and one for height 30 turned by
    // 90 degrees; angles are in tenths of a degree.
    EXPECT_EQ(OwnSelections(m.dc, GdiOp::SelectFont).size(), 3u);
    EXPECT_EQ(LastOf(m.dc, GdiOp::SelectFont)->Font()->Log().lfEscapement, 900);
}

TEST(SurfaceText, AlignmentFlags)
{
    struct Case {
        std::int16_t v, h;
        UINT flags;
    };
    // Middle alignment has no flag of its own: it uses TA_TOP, and DrawText makes up the
    // difference by moving the anchor half a height.
    const Case cases[] = {
        {vaBaseline, haLeft, TA_BASELINE | TA_LEFT},     {vaBottom, haRight, TA_BOTTOM | TA_RIGHT},
        {vaTop, haCenter, TA_TOP | TA_CENTER},           {vaMiddle, haLeft, TA_TOP | TA_LEFT},
        {vaBaseline, haCenter, TA_BASELINE | TA_CENTER},
    };
    for (const Case& c : cases) {
        Mapped m({0, 0, 100, 100}, {0, 0, 100, 100});
        CFontSpec f{20, 0, c.v, c.h, 0, "Arial"};
        ASSERT_TRUE(m.s.SelectFont(f, "Courier New"));
        EXPECT_EQ(m.dc.GetTextAlign(), c.flags) << c.v << "," << c.h;
    }
}

// The anchor moves by half the font height, 10 for a height of 20, in the direction the top of the
// letters faces: up at 0, left at 900, down at 1800, right at 2700. Other angles go to a
// neighbouring quarter turn: 450 and 1350 count as 900, 2250 as 1800, and 3500 as 0. A height of
// -21 moves it by 10 too, since the half is truncated.
TEST(SurfaceText, MiddleAlignmentMovesTowardTheTopOfTheText)
{
    struct Case {
        std::int32_t angle;
        std::int32_t height;
        POINT expected;  // the anchor maps to (50, 50)
    };
    const Case cases[] = {
        {0, 20, {50, 40}},
        {900, 20, {40, 50}},
        {1800, 20, {50, 60}},
        {2700, 20, {60, 50}},
        {3500, 20, {50, 40}},
        {450, 20, {40, 50}},
        {1350, 20, {40, 50}},
        {2250, 20, {50, 60}},
        {0, -20, {50, 40}},
        {900, -21, {40, 50}},
        // Angles beyond a full turn, as placed blocks turn them, face as their reduction.
        {-900, 20, {60, 50}},
        {-1800, 20, {50, 60}},
        {4500, 20, {40, 50}},
        {-2700, 20, {40, 50}},
    };
    for (const Case& c : cases) {
        Mapped m({0, 0, 100, 100}, {0, 0, 100, 100});
        CFontSpec f{c.height, c.angle, vaMiddle, haLeft, 0, "Arial"};
        ASSERT_TRUE(m.s.SelectFont(f, "Courier New"));
        m.s.DrawText({50, 50}, "x");
        const GdiRecord* t = LastOf(m.dc, GdiOp::TextOut);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ((POINT{t->args[0], t->args[1]}), c.expected) << c.angle << " " << c.height;
    }
    // A map-scaled text (negative height) is centred too.
    Mapped m({0, 0, 100, 100}, {0, 0, 100, 100});
    // The height is sent to GDI as -20, so the shift must use its magnitude; with the sign kept,
    // the text would move down to 60.
    ScaledText(20, vaMiddle).Draw(m.s, nullptr);
    const GdiRecord* t = LastOf(m.dc, GdiOp::TextOut);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ((POINT{t->args[0], t->args[1]}), (POINT{50, 40}));
}

// ---- primitives

TEST(SurfacePrimitives, ShapesGoToTheDeviceMapped)
{
    Mapped m({0, 0, 200, 100}, {0, 0, 200, 100});  // x' = x, y' = 100 - y
    // Data y from 10 to 30 becomes device y from 90 to 70, and the edges are put in order before
    // the call, which gives 70 and 90.
    m.s.DrawRectangle({10, 10, 20, 30});
    m.s.DrawCircle({50, 50}, 3);
    m.s.DrawRoundRect({0, 0, 100, 50}, 10, 20);
    // No radius is passed: it is the distance from the start (10, 0) to the centre (0, 0), so 10.
    // The pen is first moved to the start, as the MoveTo check shows.
    m.s.DrawAngleArc({10, 0}, {0, 0}, 0.0, 90.0);
    m.s.DrawPolygon(std::vector<POINT>{{0, 0}, {10, 0}, {10, 10}});
    EXPECT_EQ(LastOf(m.dc, GdiOp::Rectangle)->args, (std::vector<int>{10, 70, 20, 90}));
    EXPECT_EQ(LastOf(m.dc, GdiOp::Ellipse)->args, (std::vector<int>{47, 47, 53, 53}));
    EXPECT_EQ(LastOf(m.dc, GdiOp::RoundRect)->args, (std::vector<int>{0, 50, 100, 100, 10, 20}));
    EXPECT_EQ(LastOf(m.dc, GdiOp::MoveTo)->args, (std::vector<int>{10, 100}));
    EXPECT_EQ(LastOf(m.dc, GdiOp::AngleArc)->args, (std::vector<int>{0, 100, 10}));
    EXPECT_EQ(LastOf(m.dc, GdiOp::Polygon)->points, (std::vector<POINT>{{0, 100}, {10, 100}, {10, 90}}));
}

// A fill is selected on purpose. Both ellipse calls must put the null brush in its place for the
// drawing and bring the same brush back afterwards, or later polygons would lose their fill.
TEST(SurfacePrimitives, EllipsesAreOutlinesOnly)
{
    Mapped m({0, 0, 200, 100}, {0, 0, 200, 100});
    m.s.SelectStyle(Colors(0x00FF00, 0));
    const HBRUSH fill = m.dc.GetCurrentBrush();
    m.dc.Clear();
    m.s.DrawEllipse({0, 0, 10, 10});
    m.s.DrawEllipseOutline({0, 0, 10, 10});
    EXPECT_EQ(Ops(m.dc), (std::vector<std::string>{"SelectStockObject", "Ellipse", "SelectBrush", "SelectStockObject",
                                                   "Ellipse", "SelectBrush"}));
    EXPECT_EQ(m.dc.RecordsOf(GdiOp::SelectStockObject)[0]->args[0], NULL_BRUSH);
    EXPECT_EQ(m.dc.GetCurrentBrush(), fill) << "the fill brush is selected again";
}

// The five points belong to parts of 2 and 3. A context that is not a raster display gets one
// Polyline per part, so the second one must start at the third point.
TEST(SurfacePrimitives, PolyPolylineIsSplitOnMetafiles)
{
    const std::vector<POINT> pts = {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}};
    const std::vector<std::int32_t> parts = {2, 3};
    {
        Mapped m({0, 0, 200, 100}, {0, 0, 200, 100});
        m.s.DrawPolyPolyline(pts, parts);
        const auto lines = m.dc.RecordsOf(GdiOp::Polyline);
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_EQ(lines[0]->points, (std::vector<POINT>{{0, 100}, {1, 99}}));
        EXPECT_EQ(lines[1]->points, (std::vector<POINT>{{2, 98}, {3, 97}, {4, 96}}));
        EXPECT_EQ(m.dc.Count(GdiOp::PolyPolyline), 0u);
    }
    CGdiDrawSurface s;
    CDisplayRecorder display;
    s.SetMapping({0, 0, 200, 100}, {0, 0, 200, 100});
    s.Begin(&display);
    s.DrawPolyPolyline(pts, parts);
    EXPECT_EQ(display.Count(GdiOp::Polyline), 0u);
    ASSERT_EQ(display.Count(GdiOp::PolyPolyline), 1u);
    EXPECT_EQ(LastOf(display, GdiOp::PolyPolyline)->counts, (std::vector<int>{2, 3}));
}

// The counts are held against the points still left. For {2, 7} the first part takes 2 of the 3
// points and the second is cut to 1; parts without points are dropped. Passing the counts on uncut
// would let the device read beyond the array.
TEST(SurfacePrimitives, PartCountsThatDoNotFitAreCut)
{
    const std::vector<POINT> pts = {{0, 0}, {1, 1}, {2, 2}};
    struct Case {
        const char* name;
        std::vector<std::int32_t> parts;
        std::vector<int> sent;  // empty: nothing drawn
    };
    const Case cases[] = {
        {"fitting", {1, 2}, {1, 2}},
        {"fewer points than counted", {5}, {3}},
        {"overrun in the second part", {2, 7}, {2, 1}},
        {"negative and zero parts dropped", {-1, 0, 3}, {3}},
        {"huge counts", {INT32_MAX, INT32_MAX}, {3}},
        {"only empty parts", {0, 0}, {}},
        {"fewer counted than points", {1}, {1}},
    };
    for (const Case& c : cases) {
        Mapped m({0, 0, 200, 100}, {0, 0, 200, 100});
        m.s.DrawPolyPolygon(pts, c.parts);
        const GdiRecord* r = LastOf(m.dc, GdiOp::PolyPolygon);
        // When no part remains there must be no device call at all, not a call with zero parts.
        if (c.sent.empty()) {
            EXPECT_EQ(r, nullptr) << c.name;
            continue;
        }
        ASSERT_NE(r, nullptr) << c.name;
        EXPECT_EQ(r->counts, c.sent) << c.name;
    }
}

// GDI takes an arc's direction from the centre to each end, so an end on the centre has none, and
// a box two units wide or high is too thin. In these cases a line from start to end is drawn
// instead.
TEST(SurfacePrimitives, ArcFallsBackToASegmentWhereGdiWouldNot)
{
    struct Case {
        const char* name;
        RECT extent;
        RECT box;
        POINT start, end;
        GdiOp op;
    };
    const RECT unit{0, 0, 200, 100};     // x' = x, y' = 100 - y
    const RECT tenth{0, 0, 2000, 1000};  // a tenth of a unit per data unit
    const Case cases[] = {
        {"ordinary arc", unit, {0, 0, 100, 100}, {100, 50}, {50, 100}, GdiOp::Arc},
        {"box two units wide", unit, {10, 10, 12, 50}, {12, 30}, {10, 30}, GdiOp::Polyline},
        {"box two units high", unit, {10, 10, 50, 12}, {30, 12}, {30, 10}, GdiOp::Polyline},
        {"start at the centre", unit, {0, 0, 100, 100}, {50, 50}, {50, 100}, GdiOp::Polyline},
        {"end at the centre", unit, {0, 0, 100, 100}, {100, 50}, {50, 50}, GdiOp::Polyline},
        {"same start and end: whole ellipse", unit, {0, 0, 100, 100}, {100, 50}, {100, 50}, GdiOp::Arc},
        {"distinct ends that map together", tenth, {0, 0, 1000, 1000}, {900, 500}, {901, 500}, GdiOp::Polyline},
    };
    for (const Case& c : cases) {
        Mapped m(c.extent, {0, 0, 200, 100});
        m.s.DrawArc(c.box, c.start, c.end);
        ASSERT_EQ(m.dc.Records().size(), 1u) << c.name;
        EXPECT_EQ(m.dc.Records()[0].op, c.op) << c.name;
        const POINT s = ToDevice(m.s, c.start), e = ToDevice(m.s, c.end);
        if (c.op == GdiOp::Polyline) {
            EXPECT_EQ(m.dc.Records()[0].points, (std::vector<POINT>{s, e})) << c.name;
        } else {
            RECT b = c.box;
            m.s.DataToDeviceRect(b);
            // The expected arguments are the ordered device box followed by the two mapped ends.
            EXPECT_EQ(m.dc.Records()[0].args, (std::vector<int>{b.left, b.top, b.right, b.bottom, s.x, s.y, e.x, e.y}))
                << c.name;
        }
    }
}

TEST(SurfacePrimitives, SixteenBitGuardWhenZoomedIn)
{
    // With zoom z about (100, 50): x' = 100 + z (x - 100), y' = 50 + z (50 - y).
    struct Case {
        const char* name;
        std::function<void(CGdiDrawSurface&)> draw;
        bool drawnAtZoom200;
    };
    // At zoom 200, x = 263 maps to 100 + 200 * 163 = 32700 and fits in 16 bits, while 264 maps to
    // 32900 and does not. For boxes the magnitudes of opposite edges are added: 250 to 251 gives
    // 30100 + 30300, which is too much although the rectangle is only 200 wide.
    const Case cases[] = {
        {"small rectangle",
         [](CGdiDrawSurface& s) {
             s.DrawRectangle({99, 49, 101, 51});
         },
         true},
        {"rectangle across 40000 units",
         [](CGdiDrawSurface& s) {
             s.DrawRectangle({0, 49, 200, 51});
         },
         false},
        {"rectangle across 32000 units",
         [](CGdiDrawSurface& s) {
             s.DrawRectangle({20, 49, 180, 51});
         },
         true},
        {"small rectangle far out: the sum counts",
         [](CGdiDrawSurface& s) {
             s.DrawRectangle({250, 49, 251, 51});
         },
         false},
        {"ellipse across 40000 units",
         [](CGdiDrawSurface& s) {
             s.DrawEllipse({0, 49, 200, 51});
         },
         false},
        {"polyline to 32700",
         [](CGdiDrawSurface& s) {
             s.DrawPolyline(std::vector<POINT>{{99, 50}, {263, 50}});
         },
         true},
        {"polyline to 32900",
         [](CGdiDrawSurface& s) {
             s.DrawPolyline(std::vector<POINT>{{99, 50}, {264, 50}});
         },
         false},
        {"polygon to -32900",
         [](CGdiDrawSurface& s) {
             s.DrawPolygon(std::vector<POINT>{{99, 50}, {100, 215}, {98, 50}});
         },
         false},
        {"two-part polyline",
         [](CGdiDrawSurface& s) {
             s.DrawPolyPolyline(std::vector<POINT>{{99, 50}, {100, 50}, {264, 50}, {100, 51}},
                                std::vector<std::int32_t>{2, 2});
         },
         false},
        {"text far out",
         [](CGdiDrawSurface& s) {
             s.DrawText({264, 50}, "x");
         },
         false},
        {"text near",
         [](CGdiDrawSurface& s) {
             s.DrawText({101, 50}, "x");
         },
         true},
        {"circle of radius 16383 (box sum 32766)",
         [](CGdiDrawSurface& s) {
             s.DrawCircle({100, 50}, 16383);
         },
         true},
        {"circle of radius 16384",
         [](CGdiDrawSurface& s) {
             s.DrawCircle({100, 50}, 16384);
         },
         false},
        {"round rect with huge corners",
         [](CGdiDrawSurface& s) {
             s.DrawRoundRect({99, 49, 101, 51}, 200, 1);
         },
         false},
        {"round rect with small corners",
         [](CGdiDrawSurface& s) {
             s.DrawRoundRect({99, 49, 101, 51}, 1, 1);
         },
         true},
        {"arc whose start is far",
         [](CGdiDrawSurface& s) {
             s.DrawArc({95, 45, 105, 55}, {264, 50}, {100, 55});
         },
         false},
        {"arc inside",
         [](CGdiDrawSurface& s) {
             s.DrawArc({95, 45, 105, 55}, {105, 50}, {100, 55});
         },
         true},
    };
    struct Setting {
        const char* name;
        bool limit16;
        double zoom;
        bool guarded;
    };
    // The guard needs both a 16-bit device and a high zoom. At zoom 100, or without the limit,
    // each case must reach the device, the far ones included.
    const Setting settings[] = {
        {"16-bit device zoomed in", true, 200.0, true},
        {"16-bit device at zoom 100", true, 100.0, false},
        {"32-bit device", false, 200.0, false},
    };
    for (const Setting& st : settings) {
        for (const Case& c : cases) {
            CGdiDrawSurface s;
            CMetaFileDC dc;
            EXPECT_FALSE(s.GetLimit16()) << "coordinates are 32-bit on this platform";
            s.SetLimit16(st.limit16);
            s.SetMapping({0, 0, 200, 100}, {0, 0, 200, 100});
            s.Zoom(st.zoom);
            s.Begin(&dc);
            CFontSpec f{20, 0, vaBaseline, haLeft, 0, "Arial"};
            // The text cases need a font before they can draw. It is selected here and its records
            // are cleared, so that what remains comes from the case alone.
            s.SelectFont(f, "Courier New");
            dc.Clear();
            c.draw(s);
            const bool drawn = !dc.Records().empty();
            EXPECT_EQ(drawn, st.guarded ? c.drawnAtZoom200 : true) << st.name << ": " << c.name;
        }
    }
}

// The mapped points go through a buffer that is kept between calls. After 1000 points a triangle
// must send exactly 3, with none of the older points behind them.
TEST(SurfacePrimitives, BufferGrowsAndSmallerArraysStayExact)
{
    Mapped m({0, 0, 200, 100}, {0, 0, 200, 100});
    std::vector<POINT> many;
    for (std::int32_t i = 0; i < 1000; ++i)
        many.push_back({i % 200, i % 100});
    m.s.DrawPolygon(many);
    m.s.DrawPolygon(std::vector<POINT>{{1, 1}, {2, 2}, {3, 1}});
    const auto polys = m.dc.RecordsOf(GdiOp::Polygon);
    ASSERT_EQ(polys.size(), 2u);
    EXPECT_EQ(polys[0]->points.size(), 1000u);
    EXPECT_EQ(polys[1]->points, (std::vector<POINT>{{1, 99}, {2, 98}, {3, 99}}));
    m.s.DrawPolygon({});
    m.s.DrawPolyline({});
    EXPECT_EQ(m.dc.Count(GdiOp::Polyline), 0u) << "nothing to draw";
}

// Drawing before Begin, or after Begin with null, has to return without touching a device.
// SelectFont reports this as false, which tells texts not to draw. For the rest, getting through
// is the check.
TEST(SurfacePrimitives, WithoutAContextNothingHappens)
{
    CGdiDrawSurface s;
    s.SetMapping({0, 0, 200, 100}, {0, 0, 200, 100});
    s.SelectStyle(Colors(1, 2));
    CFontSpec f{20, 0, vaBaseline, haLeft, 0, "Arial"};
    EXPECT_FALSE(s.SelectFont(f, "Courier New"));
    s.DrawPolyline(std::vector<POINT>{{0, 0}, {1, 1}});
    s.DrawPolyPolyline(std::vector<POINT>{{0, 0}, {1, 1}}, std::vector<std::int32_t>{2});
    s.DrawRectangle({0, 0, 1, 1});
    s.DrawEllipse({0, 0, 1, 1});
    s.DrawArc({0, 0, 10, 10}, {10, 5}, {5, 10});
    s.DrawText({0, 0}, "x");
    s.DrawAngleArc({0, 0}, {1, 1}, 0, 90);
    s.Begin(nullptr);
    s.DrawCircle({0, 0}, 3);
}

// The vertices of a drawn polygon are the points DataToDevice gives, one by one, at
// every scale from none to beyond the 32-bit range (saturating) and for a scale that
// is not a number (every point at 0).
TEST(SurfacePrimitives, PolygonVerticesAreTheMappedPointsAtEveryScale)
{
    // The extreme values have different signs on the two axes, so that saturation in one
    // coordinate cannot hide behind the other.
    const std::vector<POINT> points{
        {0, 0},           {1, 1},        {-1, 7}, {333, -250}, {INT32_MAX, 0}, {0, INT32_MIN}, {INT32_MIN, INT32_MAX},
        {123456, 654321}, {-98765, 4321}};
    for (const double zoom : {1.0, 0.001, 7.5, 1e6, 1e12, 1e300, std::nan("")}) {
        // Neither rectangle starts at the origin, so an offset that is left out or applied twice
        // would show.
        Mapped m({-500, -300, 700, 900}, {3, 5, 643, 485});
        m.s.Zoom(zoom);
        m.s.DrawPolygon(points);
        const GdiRecord* r = LastOf(m.dc, GdiOp::Polygon);
        ASSERT_NE(r, nullptr);
        ASSERT_EQ(r->points.size(), points.size());
        for (std::size_t i = 0; i < points.size(); ++i)
            EXPECT_EQ(r->points[i], ToDevice(m.s, points[i])) << "zoom " << zoom << " point " << i;
    }
}

TEST(SurfacePrimitives, ExtremeCoordinatesSaturate)
{
    Mapped m({0, 0, 1, 1}, {0, 0, 200, 100});  // 200 device units per data unit
    m.s.Zoom(1e6);
    // The mapped values lie far outside the 32-bit range, where converting a double to an integer
    // is undefined in C++. They must be clamped first, which gives the limits checked below.
    m.s.DrawPolyline(std::vector<POINT>{{INT32_MIN, INT32_MIN}, {INT32_MAX, INT32_MAX}});
    const GdiRecord* r = LastOf(m.dc, GdiOp::Polyline);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->points[0].x, INT32_MIN);
    EXPECT_EQ(r->points[1].x, INT32_MAX);
    // Centre plus radius exceeds the 32-bit range here, as do the edges and corners in the next
    // two calls. No result is compared; the calls have to get through.
    m.s.DrawCircle({INT32_MAX, 0}, INT32_MAX);
    m.s.DrawRoundRect({INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX}, INT32_MAX, INT32_MIN);
    m.s.DrawArc({INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX}, {0, 0}, {1, 1});
    // INT32_MIN has no positive counterpart in 32 bits, so neither the half height nor the reduced
    // angle may be found by simply negating it. The text must still be sent once.
    CFontSpec f{INT32_MIN, INT32_MIN, vaMiddle, haLeft, 0, "Arial"};
    EXPECT_TRUE(m.s.SelectFont(f, "Courier New"));
    m.s.DrawText({INT32_MAX, INT32_MIN}, "x");
    EXPECT_EQ(m.dc.Count(GdiOp::TextOut), 1u);
}

}  // namespace
