// Drawings as GIS tools write them: hatches written by ogr2ogr (polygons with holes,
// multipolygons) and by ezdxf (edge loops of lines, arcs both ways, elliptic arcs and
// splines, polyline loops with bulges, outer loops with holes and islands, pattern
// fills). Expected points are worked out by hand from make_fixtures.py or are
// ogrinfo's reading of the same file.
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

#include "readers/autocad/autocad_source.h"
#include "tests/readers/autocad/autocad_test_util.h"

using namespace autocad_test;

namespace {

struct Feature {
    const CFeatureEntry* entry = nullptr;
    const CMapRegion* region = nullptr;
};

// The features of layer `layer` by name, each of which must be a region.
Feature RegionNamed(const CAutoCadSource& src, const std::string& layer, const std::string& name)
{
    for (const CMapLayer& l : src.Layers()) {
        if (l.name != layer)
            continue;
        for (const CFeatureEntry& f : l.features) {
            if (f.name != name)
                continue;
            const auto* region = dynamic_cast<const CMapRegion*>(f.object.get());
            if (!region)
                throw std::runtime_error(layer + "/" + name + " is a " + KindOf(f.object.get()));
            return {&f, region};
        }
        throw std::runtime_error("no feature " + name + " on " + layer);
    }
    throw std::runtime_error("no layer " + layer);
}

// Points in drawing units at `scale` data units per drawing unit, as text.
std::string Drawn(const std::vector<std::vector<std::pair<double, double>>>& parts, double scale)
{
    std::string s;
    for (const auto& part : parts) {
        s += "[";
        for (auto [x, y] : part)
            s += "(" + std::to_string(std::lround(x * scale)) + "," + std::to_string(std::lround(y * scale)) + ")";
        s += "]";
    }
    return s;
}

std::string Drawn(const CMapRegion& r)
{
    std::string s;
    for (const std::vector<POINT>& part : PartsOf(r.Points(), r.PartCounts())) {
        s += "[";
        for (const POINT& p : part)
            s += "(" + std::to_string(p.x) + "," + std::to_string(p.y) + ")";
        s += "]";
    }
    return s;
}

bool HasPoint(const CMapRegion& r, double x, double y, double scale)
{
    for (const POINT& p : r.Points())
        if (p.x == std::lround(x * scale) && p.y == std::lround(y * scale))
            return true;
    return false;
}

std::int32_t ColorOf(const CMapObject& o, std::uint16_t key)
{
    CAttrValue v;
    return o.attrs.Get(key, v) ? v.AsLong() : -999;
}

constexpr std::int32_t kBlue = 0xFF0000;

}  // namespace

TEST(AutoCadGis, PolygonsWithHolesWrittenByGdalAsHatches)
{
    // Extents (0, 0)-(70, 20): ten million data units per drawing unit. Each hatch is
    // one region whose parts are its loops, as ogrinfo reads the same file.
    CAutoCadSource src;
    ASSERT_TRUE(src.Open(FixturePath("gdal-hatch-r2004.dxf").string())) << src.FailureReason();
    ASSERT_EQ(1e7, src.scale);
    struct Case {
        const char* layer;
        std::size_t index;
        std::vector<std::vector<std::pair<double, double>>> parts;
    };
    const Case cases[] = {
        {"LAKES",
         0,
         {{{0, 0}, {0, 20}, {30, 20}, {30, 0}, {0, 0}},
          {{5, 5}, {10, 5}, {10, 10}, {5, 10}, {5, 5}},
          {{15, 5}, {25, 5}, {25, 15}, {15, 5}}}},
        {"ISLES", 0, {{{40, 0}, {50, 10}, {50, 0}, {40, 0}}}},
        {"ISLES", 1, {{{60, 0}, {60, 10}, {70, 10}, {70, 0}, {60, 0}}, {{62, 2}, {64, 2}, {64, 4}, {62, 2}}}},
    };
    for (const Case& c : cases) {
        const CMapLayer* layer = nullptr;
        for (const CMapLayer& l : src.Layers())
            if (l.name == c.layer)
                layer = &l;
        ASSERT_NE(nullptr, layer) << c.layer;
        ASSERT_LT(c.index, layer->features.size()) << c.layer;
        const auto* region = dynamic_cast<const CMapRegion*>(layer->features[c.index].object.get());
        ASSERT_NE(nullptr, region) << c.layer << " " << c.index;
        EXPECT_EQ(Drawn(c.parts, 1e7), Drawn(*region)) << c.layer << " " << c.index;
        // GDAL names no features; unnamed hatches stay apart.
        EXPECT_EQ("", layer->features[c.index].name);
    }
}

TEST(AutoCadGis, HatchBoundariesOfEveryKind)
{
    // Extents (0, 0)-(500, 60): a million data units per drawing unit. Curves are
    // flattened in steps of at most 5 degrees.
    CAutoCadSource src;
    ASSERT_TRUE(src.Open(FixturePath("gis-r2000.dxf").string())) << src.FailureReason();
    ASSERT_EQ(1e6, src.scale);
    const double s = 1e6;

    // Line (0,0)-(20,0), the half circle of centre (20, 10) through (30, 10) in 36
    // steps, lines back: 2 + 36 + 1 points and the closing one.
    const Feature pond = RegionNamed(src, "WATER", "Pond");
    EXPECT_EQ(40u, pond.region->Points().size());
    EXPECT_TRUE(pond.region->PartCounts().empty());
    EXPECT_EQ((RECT{0, 0, 30000000, 20000000}), pond.region->GetBounds());
    EXPECT_TRUE(HasPoint(*pond.region, 30, 10, s));
    for (std::size_t k = 2; k + 2 < pond.region->Points().size(); ++k) {
        const POINT p = pond.region->Points()[k];
        EXPECT_NEAR(10e6, std::hypot(p.x - 20e6, p.y - 10e6), 1.0) << k;
    }
    // A solid hatch by layer: filled and outlined in the layer's blue.
    EXPECT_EQ(kBlue, ColorOf(*pond.region, AttrKey::FillColor));
    EXPECT_EQ(kBlue, ColorOf(*pond.region, AttrKey::PenColor));

    // The elliptic arc of parameters 0 to 180 runs from (60, 10) over (50, 15) to (40, 10).
    const Feature oval = RegionNamed(src, "WATER", "Oval");
    EXPECT_EQ((RECT{40000000, 10000000, 60000000, 15000000}), oval.region->GetBounds());
    EXPECT_TRUE(HasPoint(*oval.region, 50, 15, s));
    EXPECT_EQ(38u, oval.region->Points().size());

    // The clockwise arc is the upper half: over (80, 15), never below y = 10.
    const Feature dome = RegionNamed(src, "WATER", "Dome");
    EXPECT_EQ((RECT{75000000, 10000000, 85000000, 15000000}), dome.region->GetBounds());
    EXPECT_TRUE(HasPoint(*dome.region, 80, 15, s));

    // The bulge of 1 bends the side (120, 0)-(120, 20) out to (130, 10).
    const Feature bay = RegionNamed(src, "WATER", "Bay");
    EXPECT_EQ((RECT{100000000, 0, 130000000, 20000000}), bay.region->GetBounds());
    EXPECT_TRUE(HasPoint(*bay.region, 130, 10, s));

    // Outer loop, hole and island: three parts, drawn by the alternate rule.
    const Feature atoll = RegionNamed(src, "WATER", "Atoll");
    EXPECT_EQ(Drawn({{{200, 0}, {260, 0}, {260, 60}, {200, 60}, {200, 0}},
                     {{210, 10}, {250, 10}, {250, 50}, {210, 50}, {210, 10}},
                     {{220, 20}, {240, 20}, {240, 40}, {220, 40}, {220, 20}}},
                    s),
              Drawn(*atoll.region));

    // The spline through its control points, closed by its line.
    const Feature sail = RegionNamed(src, "WATER", "Sail");
    EXPECT_EQ(Drawn({{{300, 0}, {320, 0}, {320, 20}, {300, 20}, {300, 0}}}, s), Drawn(*sail.region));

    // The pattern hatch is its outline: no fill of its own.
    const Feature lines = RegionNamed(src, "WATER", "");
    EXPECT_EQ(Drawn({{{0, 40}, {20, 40}, {20, 60}, {0, 60}, {0, 40}}}, s), Drawn(*lines.region));
    EXPECT_EQ(-1, ColorOf(*lines.region, AttrKey::FillColor));
    EXPECT_EQ(kBlue, ColorOf(*lines.region, AttrKey::PenColor));
}

TEST(AutoCadGis, NamedHatchesJoinAreasOfTheirName)
{
    // Two hatches and a closed polyline of one name on one layer become one region of
    // three parts; an unnamed hatch beside them stays apart.
    const std::string square = "0\nHATCH\n8\nL\n70\n1\n91\n1\n92\n2\n72\n0\n73\n1\n93\n3\n"
                               "10\n0\n20\n0\n10\n1\n20\n0\n10\n1\n20\n1\n97\n0\n75\n0\n76\n1\n98\n0\n";
    const std::string named = "1001\nADE\n1000\nNAME='Lot'\n";
    const std::string polyline =
        "0\nLWPOLYLINE\n8\nL\n90\n3\n70\n1\n10\n5\n20\n5\n10\n6\n20\n5\n10\n6\n20\n6\n" + named;
    const std::string data = MinimalDxf(square + named + square + named + polyline + square, {},
                                        "0\nTABLE\n2\nAPPID\n0\nAPPID\n2\nADE\n70\n0\n0\nENDTAB\n");
    CAutoCadSource src;
    ASSERT_TRUE(src.Open(WriteTemp("named-hatches.dxf", data))) << src.FailureReason();
    const Feature lot = RegionNamed(src, "L", "Lot");
    EXPECT_EQ(3u, lot.region->PartCounts().size());
    const Feature unnamed = RegionNamed(src, "L", "");
    EXPECT_TRUE(unnamed.region->PartCounts().empty());
}

TEST(AutoCadGis, InsertsNamedByTheirNameAttributeOrByTheRuleChosen)
{
    // The four inserts of layer SITES (handles 40, 43, 47, 4A): a NAME attribute "Well 7";
    // OWNER then NAME "Spring"; NAME "Attribute" with extended data "Extended"; no
    // attributes at all.
    struct Case {
        DwgNameRule rule;
        std::vector<std::string> names;
    };
    const Case cases[] = {
        {DwgNameRule::ExtendedDataOrAttribute, {"Well 7", "Spring", "Extended", ""}},
        {DwgNameRule::ExtendedData, {"", "", "Extended", ""}},
        {DwgNameRule::Layer, {"SITES", "SITES", "SITES", "SITES"}},
        {DwgNameRule::Handle, {"40", "43", "47", "4A"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.rule));
        CAutoCadSource src;
        src.nameRule = c.rule;
        ASSERT_TRUE(src.Open(FixturePath("gis-r2000.dxf").string())) << src.FailureReason();
        std::vector<std::string> names;
        for (const CMapLayer& l : src.Layers()) {
            if (l.name != "SITES")
                continue;
            for (const CFeatureEntry& f : l.features) {
                EXPECT_EQ("blockref", KindOf(f.object.get()));
                names.push_back(f.name.Str());
            }
        }
        EXPECT_EQ(c.names, names);
        if (c.rule == DwgNameRule::Layer) {
            // Every hatch of WATER now has the name WATER: they join into one region.
            const Feature water = RegionNamed(src, "WATER", "WATER");
            for (const CMapLayer& l : src.Layers()) {
                if (l.name == "WATER") {
                    EXPECT_EQ(1u, l.features.size());
                }
            }
            EXPECT_LT(6u, water.region->PartCounts().size());
        }
    }
}
