// Drawing a layer again allocates nothing: the surface reuses its buffers, pens, brushes
// and fonts, the shade protocol its working list, and the style map is searched by the
// feature's own name. Counted through the global allocation functions, which this test
// program replaces (not under the address sanitizer, which keeps its own).
// The replacement delete frees what the replacement new took from malloc; GCC cannot
// see that pairing where it inlines them.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

#include <atomic>
#include <cstdlib>
#include <new>

#include <gtest/gtest.h>

#include "model/gdi_draw_surface.h"
#include "model/layer.h"

#if defined(__SANITIZE_ADDRESS__)
// Used both in #if and in a plain if: with 0 the operators below are left out, but the test body
// is still compiled and skips itself at run time.
#define TINTARA_COUNT_ALLOCATIONS 0
#else
#define TINTARA_COUNT_ALLOCATIONS 1
#endif

namespace {
// A constant start value sets this before dynamic initialisation, so allocations made by other
// static objects cannot run ahead of it. It is atomic because operator new may be called from more
// than one thread.
std::atomic<long> allocations{0};
}  // namespace

#if TINTARA_COUNT_ALLOCATIONS
// The standard array and nothrow forms forward to this one by default, so they are counted too.
// Direct calls to malloc and the over-aligned forms are not.
void* operator new(std::size_t size)
{
    ++allocations;
    // malloc(0) may return null, which would look like exhausted memory here and throw, so an
    // empty request takes one byte.
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept
{
    std::free(p);
}
// Compilers may call this sized form when the type is known. It has to free in the same way as the
// plain form, because both receive blocks from the malloc above.
void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}
#endif

namespace {

// A context that draws nothing and records nothing.
class CNullDC final : public CDC {
public:
    std::unique_ptr<CDC> CreateCompatibleDC() override { return nullptr; }
    BOOL LineTo(int, int) override { return TRUE; }
    BOOL Polyline(const POINT*, int) override { return TRUE; }
    BOOL PolyPolyline(const POINT*, const int*, int) override { return TRUE; }
    BOOL Polygon(const POINT*, int) override { return TRUE; }
    BOOL PolyPolygon(const POINT*, const int*, int) override { return TRUE; }
    BOOL Ellipse(int, int, int, int) override { return TRUE; }
    BOOL Rectangle(int, int, int, int) override { return TRUE; }
    BOOL RoundRect(int, int, int, int, int, int) override { return TRUE; }
    BOOL Arc(int, int, int, int, int, int, int, int) override { return TRUE; }
    BOOL AngleArc(int, int, DWORD, float, float) override { return TRUE; }
    void FillRect(const RECT&, const HBRUSH&) override {}
    BOOL BitBlt(int, int, int, int, CDC*, int, int, DWORD) override { return TRUE; }
    void DrawFocusRect(const RECT&) override {}
    BOOL TextOut(int, int, std::string_view) override { return TRUE; }
    BOOL ExtTextOut(int, int, UINT, const RECT*, std::string_view) override { return TRUE; }
    SIZE GetTextExtent(std::string_view) override { return {}; }
    int GetDeviceCaps(int index) const override { return index == LOGPIXELSY ? 96 : 0; }
};

CMapLayer MixedLayer()
{
    CMapLayer layer("mixed");
    layer.style.SetColor(AttrKey::PenColor, 0);
    layer.style.SetColor(AttrKey::FillColor, 0xC0C0C0);
    for (std::int32_t i = 0; i < 50; ++i) {
        auto region = std::make_unique<CMapRegion>();
        // Odd regions split their 7 points into parts of 4 and 3; even ones pass an empty part
        // list, so both forms are drawn.
        region->AssignPoints({{i, 0}, {i + 10, 0}, {i + 10, 10}, {i, 10}, {i + 2, 2}, {i + 4, 2}, {i + 4, 4}},
                             (i % 2) ? std::vector<std::int32_t>{4, 3} : std::vector<std::int32_t>{});
        // The bounds are computed before the move, since region is null afterwards.
        region->ComputeBounds();
        layer.AddFeature(std::move(region), "Region " + std::to_string(i));
        auto line = std::make_unique<CMapPolyline>();
        line->AssignPoints({{i, 0}, {i + 5, 5}, {i + 9, 1}, {i + 1, 1}}, {2, 2});
        line->ComputeBounds();
        // Lines carry a pen colour of their own, so drawing switches between it and the layer's
        // black pen.
        line->attrs.SetColor(AttrKey::PenColor, 0x00FF00);
        layer.AddFeature(std::move(line), "Line " + std::to_string(i));
        layer.AddFeature(std::make_unique<CMapPoint>(i, i), "Point " + std::to_string(i));
        auto text = std::make_unique<CMapText>();
        text->x = i;
        text->y = i;
        // Under the test's mapping of 100 data units onto 500, a height of 20 becomes 100 device
        // units, large enough to be drawn.
        text->height = 20;
        // At 34 characters this exceeds the inline storage of the common std::string
        // implementations, so a hidden copy while drawing would allocate and be counted.
        text->text = "A label longer than a short string";
        text->font = {0, 0, vaMiddle, haCenter, 0, ""};
        text->ComputeBounds();
        layer.AddFeature(std::move(text), "Text " + std::to_string(i));
    }
    return layer;
}

TEST(DrawAllocation, RedrawingALayerAllocatesNothing)
{
    if (!TINTARA_COUNT_ALLOCATIONS)
        GTEST_SKIP() << "allocations are not counted under the address sanitizer";
    const CMapLayer layer = MixedLayer();
    CNoCaseStyleMap styles;
    for (int i = 0; i < 50; i += 3) {
        styles["region " + std::to_string(i)].SetColor(AttrKey::ShadeColor, 0x0000FF);
        styles["LINE " + std::to_string(i)].SetColor(AttrKey::ShadeColor, 0x0000FF);
    }
    std::vector<const CAttrList*> shades;
    // Resolved once, outside the counted part; DrawResolved then takes the list in place of the
    // map.
    layer.ResolveShades(&styles, shades);

    CGdiDrawSurface surface;
    CNullDC dc;
    auto paint = [&](bool resolved) {
        surface.SetMapping({0, 0, 100, 100}, {0, 0, 500, 500});
        surface.Zoom(1.0);
        surface.Begin(&dc);
        surface.SetDefaultStyle(layer.style);
        surface.SetDefaultLabelStyle(layer.labelStyle);
        if (resolved)
            layer.DrawResolved(surface, {0, 0, 100, 100}, shades);
        else
            layer.DrawLayer(surface, {0, 0, 100, 100}, &styles);
    };
    // Both ways of drawing run once uncounted, so that buffers either of them needs have grown
    // before counting starts.
    paint(false);  // the first paint creates the surface's objects and buffers
    paint(true);
    for (const bool resolved : {false, true}) {
        // Read directly before the paint, and compared before the assertion builds its message, so
        // that the test framework's own allocations stay out of the difference.
        const long before = allocations.load();
        paint(resolved);
        EXPECT_EQ(allocations.load() - before, 0) << (resolved ? "resolved" : "searched");
    }
}

}  // namespace
