/*
 * Checks what a layer draws and with which colours, how feature entries are copied, and how a data
 * source opens and closes. Square makes regions with a known fill, and a fake surface records the
 * calls, so a test can read the chosen colour back from the SelectStyle call that precedes each
 * primitive. Shading is checked along two paths that must agree: DrawLayer looks names up while
 * drawing, whereas ResolveShades fills a list of pointers that DrawResolved uses later.
 */
#include "model/layer.h"

#include <gtest/gtest.h>

#include "fake_surface.h"
#include "model/data_source.h"

namespace {

// The fill 0x00AAAA marks a feature drawn in its own colour. Bounds are computed once the points
// are in place, because culling depends on them.
std::unique_ptr<CMapObject> Square(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1)
{
    auto r = std::make_unique<CMapRegion>();
    r->AssignPoints({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}});
    r->ComputeBounds();
    r->attrs.SetColor(AttrKey::FillColor, 0x00AAAA);
    return r;
}

// Returns -999 when the style has no fill; no colour expected in these tests has that value, so a
// missing fill cannot pass for a match.
std::int32_t FillOf(const SurfaceCall& c)
{
    CAttrValue v;
    return c.style.Get(AttrKey::FillColor, v) ? v.AsLong() : -999;
}

TEST(MapLayer, NewLayersAreVisibleShadablePickableAndEmpty)
{
    const CMapLayer layers[] = {CMapLayer(), CMapLayer("States")};
    for (const CMapLayer& l : layers) {
        EXPECT_EQ(l.layerType, 0);
        EXPECT_EQ(l.visible, TRUE);
        EXPECT_EQ(l.shadable, TRUE);
        EXPECT_EQ(l.pickable, TRUE);
        EXPECT_TRUE(l.style.IsEmpty());
        EXPECT_TRUE(l.features.empty());
        EXPECT_EQ(l.labelStyle.pointSize, 0);
        EXPECT_TRUE(l.labelStyle.font.faceName.empty());
    }
    EXPECT_EQ(layers[1].name, "States");
}

TEST(MapLayer, DrawLayerCullsInclusively)
{
    const RECT clip{0, 0, 100, 100};
    struct Case {
        const char* name;
        RECT bounds;
        bool drawn;
    };
    // The clip's edges belong to it: a left side at 100 still touches, 101 misses, and a right
    // side at -1 misses on the other side. "Above" has the larger y, so y grows upwards in these
    // names.
    const Case cases[] = {
        {"inside", {10, 10, 20, 20}, true},
        {"touching the right edge", {100, 10, 120, 20}, true},
        {"touching the bottom corner", {-20, -20, 0, 0}, true},
        {"just right", {101, 10, 120, 20}, false},
        {"just above", {10, 101, 20, 120}, false},
        {"just left", {-20, 10, -1, 20}, false},
        {"just below", {10, -20, 20, -1}, false},
        {"covering", {-1000, -1000, 1000, 1000}, true},
        {"empty bounds", kEmptyRect, false},
    };
    for (const Case& c : cases) {
        CMapLayer layer("L");
        if (c.bounds == kEmptyRect) {
            auto none = std::make_unique<CMapRegion>();  // no points: empty bounds
            none->ComputeBounds();
            layer.AddFeature(std::move(none), "f");
        } else {
            layer.AddFeature(Square(c.bounds.left, c.bounds.top, c.bounds.right, c.bounds.bottom), "f");
        }
        CFakeSurface s;
        layer.DrawLayer(s, clip);
        // A culled feature must not even select a style, so the absence of calls is what counts.
        EXPECT_EQ(!s.calls.empty(), c.drawn) << c.name;
    }
}

TEST(MapLayer, ShadesByNameWithoutRegardToCase)
{
    CNoCaseStyleMap styles;
    styles["Ohio"].SetColor(AttrKey::ShadeColor, 0x0000FF);
    // The hex escape ends before the "l" because that is no hex digit. A name going on with a
    // letter from a to f would need its literal split in two.
    styles["\xCEle-de-France"].SetColor(AttrKey::ShadeColor, 0x00FF00);
    struct Case {
        const char* name;
        const char* feature;
        BOOL shadable;
        bool withMap;
        std::int32_t fill;
    };
    // A fill of 0x00AAAA means that no shade was applied. In Latin-1, \xCE and \xEE are the two
    // cases of one letter, yet they do not match, since only ASCII letters are folded.
    const Case cases[] = {
        {"exact name", "Ohio", TRUE, true, 0x0000FF},
        {"other case", "oHIO", TRUE, true, 0x0000FF},
        {"ASCII letters fold around bytes above 127", "\xCELE-DE-FRANCE", TRUE, true, 0x00FF00},
        {"bytes above 127 compare as they are", "\xEEle-de-France", TRUE, true, 0x00AAAA},
        {"not in the map", "Utah", TRUE, true, 0x00AAAA},
        {"prefix only", "Ohi", TRUE, true, 0x00AAAA},
        {"layer not shadable", "Ohio", FALSE, true, 0x00AAAA},
        {"no map", "Ohio", TRUE, false, 0x00AAAA},
    };
    for (const Case& c : cases) {
        CMapLayer layer("L");
        layer.shadable = c.shadable;
        layer.AddFeature(Square(0, 0, 10, 10), c.feature);
        CFakeSurface s;
        layer.DrawLayer(s, RECT{0, 0, 100, 100}, c.withMap ? &styles : nullptr);
        ASSERT_EQ(s.Ops(), (std::vector<std::string>{"SelectStyle", "DrawPolygon"})) << c.name;
        EXPECT_EQ(FillOf(s.calls[0]), c.fill) << c.name;

        // Resolved beforehand, the drawing is the same.
        std::vector<const CAttrList*> shades;
        // The list holds plain pointers, so styles is kept alive until DrawResolved has finished.
        layer.ResolveShades(c.withMap ? &styles : nullptr, shades);
        CFakeSurface r;
        layer.DrawResolved(r, RECT{0, 0, 100, 100}, shades);
        ASSERT_EQ(r.calls.size(), 2u) << c.name;
        EXPECT_EQ(FillOf(r.calls[0]), c.fill) << c.name << " (resolved)";
    }
}

TEST(MapLayer, ResolvedShadesFollowTheFlagsAtDrawTime)
{
    CNoCaseStyleMap styles;
    styles["a"].SetColor(AttrKey::ShadeColor, 0x0000FF);
    CMapLayer layer("L");
    layer.AddFeature(Square(0, 0, 10, 10), "A");
    // The name would match the map, so a null entry for this feature can only come from its
    // missing object. The list still needs the entry to stay aligned with the feature indexes.
    layer.AddFeature(nullptr, "a");
    layer.AddFeature(Square(0, 0, 10, 10), "a");
    std::vector<const CAttrList*> shades;
    layer.ResolveShades(&styles, shades);
    ASSERT_EQ(shades.size(), 3u);
    EXPECT_EQ(shades[1], nullptr) << "no object, no lookup";

    // The list still holds the shades, so the own fill seen below shows that shadable is read when
    // drawing and not only when resolving.
    layer.shadable = FALSE;
    CFakeSurface off;
    layer.DrawResolved(off, RECT{0, 0, 100, 100}, shades);
    // Two features with objects give two calls each, a style and a primitive. Indexes 0 and 2 are
    // therefore the styles of the first and third features.
    ASSERT_EQ(off.calls.size(), 4u);
    EXPECT_EQ(FillOf(off.calls[0]), 0x00AAAA);

    layer.shadable = TRUE;
    CFakeSurface shortList;
    // Passes one pointer for three features. The first is shaded, and the third must fall back to
    // its own fill instead of reading past the end of the span.
    layer.DrawResolved(shortList, RECT{0, 0, 100, 100}, std::span(shades).first(1));
    ASSERT_EQ(shortList.calls.size(), 4u);
    EXPECT_EQ(FillOf(shortList.calls[0]), 0x0000FF);
    EXPECT_EQ(FillOf(shortList.calls[2]), 0x00AAAA) << "features past the list are unshaded";

    layer.visible = FALSE;
    CFakeSurface hidden;
    layer.DrawResolved(hidden, RECT{0, 0, 100, 100}, shades);
    EXPECT_TRUE(hidden.calls.empty());
}

// A style map with the IsEmpty/Find shape (as the thematic engine keeps it).
class CFindStyleMap {
public:
    CNoCaseStyleMap map;
    mutable int lookups = 0;
    bool IsEmpty() const { return map.empty(); }
    const CAttrList* Find(std::string_view name) const
    {
        ++lookups;
        const auto it = map.find(name);
        return it == map.end() ? nullptr : &it->second;
    }
};

TEST(MapLayer, TakesStyleMapsWithFind)
{
    CFindStyleMap styles;
    CMapLayer layer("L");
    layer.AddFeature(Square(0, 0, 10, 10), "utah");
    // Lies outside the clip but has a matching name, so a single lookup below shows that culling
    // comes before the search.
    layer.AddFeature(Square(500, 500, 510, 510), "Utah");
    CFakeSurface empty;
    layer.DrawLayer(empty, RECT{0, 0, 100, 100}, &styles);
    EXPECT_EQ(styles.lookups, 0) << "an empty map is not searched";
    styles.map["UTAH"].SetColor(AttrKey::ShadeColor, 0x123456);
    CFakeSurface s;
    layer.DrawLayer(s, RECT{0, 0, 100, 100}, &styles);
    ASSERT_EQ(s.calls.size(), 2u);
    EXPECT_EQ(FillOf(s.calls[0]), 0x123456);
    EXPECT_EQ(styles.lookups, 1) << "culled features are not looked up";
}

TEST(MapLayer, HiddenLayersAndNullObjectsDrawNothing)
{
    CMapLayer layer("L");
    layer.AddFeature(nullptr, "nothing");
    layer.AddFeature(Square(0, 0, 1, 1), "a");
    CFakeSurface s;
    layer.DrawLayer(s, RECT{0, 0, 10, 10});
    EXPECT_EQ(s.calls.size(), 2u);
    layer.visible = FALSE;
    CFakeSurface hidden;
    layer.DrawLayer(hidden, RECT{0, 0, 10, 10});
    EXPECT_TRUE(hidden.calls.empty());
}

TEST(MapLayer, DrawsFeaturesInOrder)
{
    CMapLayer layer("L");
    for (std::int32_t i = 0; i < 3; ++i)
        layer.AddFeature(std::make_unique<CMapPoint>(i, i), "p");
    CFakeSurface s;
    layer.DrawLayer(s, RECT{0, 0, 10, 10});
    ASSERT_EQ(s.calls.size(), 6u);
    // Calls come in pairs, so 2 * i + 1 is the primitive of feature i: calls 1, 3 and 5 must have
    // x = 0, 1 and 2.
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_EQ(s.calls[2 * i + 1].points[0].x, static_cast<std::int32_t>(i));
}

TEST(FeatureEntry, CopiesCloneTheObject)
{
    CFeatureEntry a(std::make_unique<CMapPoint>(1, 2), "A");
    CFeatureEntry b = a;
    ASSERT_NE(b.object, nullptr);
    EXPECT_NE(b.object.get(), a.object.get());
    EXPECT_EQ(b.name, "A");

    CFeatureEntry empty(nullptr, "E");
    // Assigning an entry without an object must drop the clone that b held before.
    b = empty;
    EXPECT_EQ(b.object, nullptr);
    EXPECT_EQ(b.name, "E");
    b = a;
    // Self-assignment must not release the object before it is cloned; the bounds below show that
    // the point survived.
    b = b;
    ASSERT_NE(b.object, nullptr);
    EXPECT_EQ(b.object->GetBounds(), (RECT{1, 2, 1, 2}));

    CMapLayer layer("L");
    layer.AddFeature(std::make_unique<CMapPoint>(3, 3), "p");
    const CMapLayer copy = layer;
    EXPECT_NE(copy.features[0].object.get(), layer.features[0].object.get());
}

class CTestSource : public CSpatialDataSource {
public:
    bool Open(const std::string&) override
    {
        CMapLayer l("one");
        l.AddFeature(std::make_unique<CMapPoint>(5, 5), "p");
        AddLayer(std::move(l));
        // The first call replaces the empty extent and the second joins (-1, 0, 2, 3) to (5, 5, 5,
        // 5), giving (-1, 0, 5, 5).
        GrowExtent({5, 5, 5, 5});
        GrowExtent({-1, 0, 2, 3});
        // Differs from the initial -1, so the check after Close can tell a kept coordinate system
        // from a reset one.
        coordSys.projectionCode = 8;
        MarkOpen();
        return true;
    }
};

TEST(SpatialDataSource, StartsClosedAndCloseKeepsTheCoordinateSystem)
{
    CTestSource s;
    EXPECT_FALSE(s.IsOpen());
    EXPECT_TRUE(s.Layers().empty());
    EXPECT_EQ(s.extent, kEmptyRect);
    EXPECT_EQ(s.coordSys.projectionCode, -1);
    EXPECT_EQ(s.coordSys.unitCode, -1);
    EXPECT_EQ(s.coordSys.xScale, 1.0);
    EXPECT_EQ(s.coordSys.semiMajorAxis, 6378206.4);
    EXPECT_EQ(s.coordSys.semiMinorAxis, 6356583.8);
    // The squared eccentricity follows from the two axes as 1 - b² / a², so changing either
    // default axis means changing this value too.
    EXPECT_DOUBLE_EQ(s.coordSys.eccentricity * s.coordSys.eccentricity, 0.006768657997291205);

    ASSERT_TRUE(s.Open("x"));
    EXPECT_EQ(s.extent, (RECT{-1, 0, 5, 5}));
    s.Close();
    EXPECT_FALSE(s.IsOpen());
    EXPECT_TRUE(s.Layers().empty());
    EXPECT_EQ(s.extent, kEmptyRect);
    EXPECT_EQ(s.coordSys.projectionCode, 8);
}

}  // namespace
