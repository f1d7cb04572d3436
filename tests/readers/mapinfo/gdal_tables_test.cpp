// Tables written by GDAL's "MapInfo File" driver (tests/fixtures/mapinfo/gdal, made by
// source/make.sh from the GeoJSON beside it) and the world sample.
#include <gtest/gtest.h>
#include <optional>
#include <span>

#include <algorithm>
#include <typeinfo>

#include "tests/readers/mapinfo/mapinfo_fixtures.h"

using namespace mi_test;

namespace {

// Keeps a source together with the result of its Open, so a test can assert on ok and still print
// FailureReason() from the same source. The layers belong to the source, so pointers to features
// and objects taken from them hold only while the Opened that owns them is alive.
struct Opened {
    CMapInfoSource source;
    bool ok = false;
};

// Returns an object even when Open fails, with ok left false and the source kept for its failure
// reason. The result itself is therefore no sign of success: callers assert on ok before they
// index Layers().
std::unique_ptr<Opened> OpenTable(const std::filesystem::path& tab)
{
    auto o = std::make_unique<Opened>();
    o->ok = o->source.Open(Quoted(tab));
    return o;
}

// Linear search that returns the first feature with exactly this name, or null when there is none.
// The pointer refers into layer.features, so it holds only as long as that vector is unchanged.
const CFeatureEntry* Find(const CMapLayer& layer, const std::string& name)
{
    for (const CFeatureEntry& e : layer.features) {
        if (e.name == name)
            return &e;
    }
    return nullptr;
}

// Vertex counts of each part in stored order, for a region or a polyline: a square with a square
// hole gives {5, 5}, since each ring repeats its first vertex at the end. Any other object, and a
// null pointer too (dynamic_cast of null is null), gives an empty list.
std::vector<std::int32_t> Parts(const CMapObject* o)
{
    if (auto* r = dynamic_cast<const CMapRegion*>(o))
        return PartsOf(*r);
    if (auto* l = dynamic_cast<const CMapPolyline*>(o))
        return PartsOf(*l);
    return {};
}

}  // namespace

// Each table must open as one layer with the expected names. Whole vectors are compared, so a
// missing, extra or reordered row fails as well as a misspelt one.
TEST(GdalTables, OpenWithNamesClassesAndParts)
{
    struct Case {
        const char* table;
        const char* layerName;
        std::vector<std::string> names;
    };
    // Accented names are written as single ANSI bytes: \xF4 is o with circumflex, \xE3 a with
    // tilde, \xE9 e with acute. A hex escape takes in every hex digit that follows it, so a new
    // name with a letter from a to f right after the escape needs its literal split in two there.
    const Case cases[] = {
        {"points", "name", {"Paris", "Abidjan, C\xF4te d'Ivoire", "Suva", "Lima"}},
        {"lines", "name", {"Two points", "Long road", "River parts", "Small parts", "Tiny line"}},
        {"polygons", "name", {"Square", "Square with hole", "Islands", "Small lake", "Small pair"}},
        {"utm", "name", {"Field A", "Field B", "Track", "Well"}},
        // Charset "Neutral" over UTF-8 bytes: the names come out in the ANSI code page.
        {"neutral", "name", {"C\xF4te d'Ivoire", "S\xE3o Tom\xE9", "Plain"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.table);
        auto o = OpenTable(GdalDir() / (std::string(c.table) + ".tab"));
        ASSERT_TRUE(o->ok) << o->source.FailureReason();
        // Must come before Layers()[0], which has nothing to refer to in a source without layers.
        // A failed ASSERT leaves the whole test, so the tables after the failing one are not
        // tried; the trace tells which one it was.
        ASSERT_EQ(o->source.Layers().size(), 1u);
        const CMapLayer& layer = o->source.Layers()[0];
        EXPECT_EQ(layer.name, c.layerName);
        EXPECT_EQ(FeatureNames(layer), c.names);
        EXPECT_FALSE(IsEmptyRect(o->source.extent));
    }
}

// Checks how lines and regions come out of their different stored forms: first the class and the
// part sizes of every case, then a few vertices of chosen objects. Where vertices are compared, a
// difference of 2 units, two millionths of a degree, is allowed.
TEST(GdalTables, GeometryOfEachObjectKind)
{
    // Longitude/latitude tables from GDAL: 1e6 units per degree, X not negated.
    auto lines = OpenTable(GdalDir() / "lines.tab");
    ASSERT_TRUE(lines->ok);
    const CMapLayer& l = lines->source.Layers()[0];
    struct LineCase {
        const char* name;
        std::vector<std::int32_t> parts;
    };
    const LineCase lineCases[] = {
        {"Two points", {2}},      // a line object
        {"Long road", {4}},       // a polyline
        {"River parts", {3, 2}},  // a multi-part polyline
        {"Small parts", {3, 2}},  // the same, compressed
        {"Tiny line", {3}},       // a compressed polyline
    };
    for (const LineCase& c : lineCases) {
        SCOPED_TRACE(c.name);
        const CFeatureEntry* e = Find(l, c.name);
        ASSERT_NE(e, nullptr);
        // A simple two-point line, a polyline, a multi-part one and the compressed forms must all
        // arrive as the same class, so code that uses the objects needs no case for each stored
        // form.
        ASSERT_NE(dynamic_cast<const CMapPolyline*>(e->object.get()), nullptr);
        EXPECT_EQ(Parts(e->object.get()), c.parts);
    }
    // The first vertex is 120 degrees west, 30 north: -120 * 1e6 = -120000000 and 30 * 1e6 =
    // 30000000. The negative x also shows that west keeps its sign. The loop above has already
    // asserted that this feature exists and is a polyline.
    auto* road = dynamic_cast<const CMapPolyline*>(Find(l, "Long road")->object.get());
    EXPECT_NEAR(road->Points()[0].x, -120000000, 2);
    EXPECT_NEAR(road->Points()[0].y, 30000000, 2);
    // The second vertex is at 5.002, 45.003 degrees, only thousandths of a degree from a whole
    // one, so a mistake in restoring compressed coordinates would show far beyond the tolerance.
    auto* tiny = dynamic_cast<const CMapPolyline*>(Find(l, "Tiny line")->object.get());
    EXPECT_NEAR(tiny->Points()[1].x, 5002000, 2);
    EXPECT_NEAR(tiny->Points()[1].y, 45003000, 2);

    auto polygons = OpenTable(GdalDir() / "polygons.tab");
    ASSERT_TRUE(polygons->ok);
    const CMapLayer& p = polygons->source.Layers()[0];
    struct RegionCase {
        const char* name;
        std::vector<std::int32_t> parts;
        RECT bounds;  // degrees
    };
    const RegionCase regionCases[] = {
        {"Square", {5}, {0, 0, 10, 10}},
        {"Square with hole", {5, 5}, {20, 0, 30, 10}},
        {"Islands", {4, 5, 5, 5}, {-60, -10, -20, 0}},
        {"Small lake", {5, 5}, {7, 46, 7, 46}},  // compressed, with a hole
        {"Small pair", {4, 5}, {8, 46, 8, 46}},  // compressed, two parts
    };
    for (const RegionCase& c : regionCases) {
        SCOPED_TRACE(c.name);
        const CFeatureEntry* e = Find(p, c.name);
        ASSERT_NE(e, nullptr);
        auto* region = dynamic_cast<const CMapRegion*>(e->object.get());
        ASSERT_NE(region, nullptr);
        EXPECT_EQ(PartsOf(*region), c.parts);
        // The parts share one vertex array, so their sizes must add up to its length: "Islands"
        // has 4 + 5 + 5 + 5 = 19 points. A hole counts like any other part.
        std::size_t total = 0;
        for (std::int32_t n : c.parts)
            total += static_cast<std::size_t>(n);
        EXPECT_EQ(region->Points().size(), total);
        // Bounds are in units and the expected ones in whole degrees, so each edge is divided by
        // 1e6, which truncates toward zero. That is why "Small lake", which has a vertex at x
        // 7010000, expects 7 for both left and right, and why an edge expected at 10 would fail if
        // it came out as 9999999.
        const RECT& b = region->GetBounds();
        EXPECT_EQ(b.left / 1000000, c.bounds.left);
        EXPECT_EQ(b.top / 1000000, c.bounds.top);
        EXPECT_EQ(b.right / 1000000, c.bounds.right);
        EXPECT_EQ(b.bottom / 1000000, c.bounds.bottom);
        // Every vertex, those of holes included, must lie within the object's bounds, with one
        // unit of slack on each side.
        for (const POINT& pt : region->Points()) {
            EXPECT_GE(pt.x, b.left - 1);
            EXPECT_LE(pt.x, b.right + 1);
            EXPECT_GE(pt.y, b.top - 1);
            EXPECT_LE(pt.y, b.bottom + 1);
        }
    }
    // The outer ring takes indices 0 to 4 and the hole starts at 5, so index 6 is the hole's
    // second vertex. Checking it shows that the second ring is placed as precisely as the first.
    auto* lake = dynamic_cast<const CMapRegion*>(Find(p, "Small lake")->object.get());
    EXPECT_NEAR(lake->Points()[1].x, 7010000, 2);
    EXPECT_NEAR(lake->Points()[6].y, 46008000, 2);  // the hole's second vertex
}

// A point object is read as a CMapSymbolText, the class that also serves symbols drawn from a
// font. Paris at 2.3522 east, 48.8566 north becomes 2352200, 48856600 at 1e6 units per degree.
TEST(GdalTables, PointsAreSymbolsAtTheirPlaces)
{
    auto o = OpenTable(GdalDir() / "points.tab");
    ASSERT_TRUE(o->ok);
    auto* paris = dynamic_cast<const CMapSymbolText*>(Find(o->source.Layers()[0], "Paris")->object.get());
    ASSERT_NE(paris, nullptr);
    EXPECT_NEAR(paris->x, 2352200, 2);
    EXPECT_NEAR(paris->y, 48856600, 2);
    EXPECT_EQ(paris->font.faceName, "MapInfo Symbols");
    EXPECT_EQ(o->source.coordSys.projectionCode, 1);
}

// The projection parameters are compared exactly, without a tolerance: 0.9996 has no exact binary
// form, so the reader has to deliver the very double that the literal gives.
TEST(GdalTables, ProjectedTableKeepsItsCoordinateSystemAndShapes)
{
    auto o = OpenTable(GdalDir() / "utm.tab");
    ASSERT_TRUE(o->ok);
    EXPECT_EQ(o->source.coordSys.projectionCode, 8);  // transverse Mercator
    EXPECT_EQ(o->source.coordSys.scaleFactor, 0.9996);
    EXPECT_EQ(o->source.coordSys.originLongitude, 15.0);
    const CMapLayer& layer = o->source.Layers()[0];
    EXPECT_NE(dynamic_cast<const CMapRegion*>(Find(layer, "Field B")->object.get()), nullptr);
    EXPECT_EQ(Parts(Find(layer, "Field B")->object.get()), (std::vector<std::int32_t>{5, 5}));
    EXPECT_NE(dynamic_cast<const CMapPolyline*>(Find(layer, "Track")->object.get()), nullptr);
    EXPECT_NE(dynamic_cast<const CMapSymbolText*>(Find(layer, "Well")->object.get()), nullptr);
    // Field B lies north-east of Field A in stored units too.
    const RECT& a = Find(layer, "Field A")->object->GetBounds();
    // Stored y grows northward, so a rectangle's top is its southern edge and its bottom the
    // northern one. Hence b.top > a.bottom says that B's southern edge lies north of A's northern
    // edge.
    const RECT& b = Find(layer, "Field B")->object->GetBounds();
    EXPECT_GT(b.left, a.right);
    EXPECT_GT(b.top, a.bottom);
}

// The 150 cells must come back in file order, index 0 as "Cell 1" and index 149 as "Cell 150",
// each with its own region of five vertices. A row that lost its object on the way from one data
// block to the next would fail the region check.
TEST(GdalTables, ManyDataBlocksWithIndexBlocksBetween)
{
    auto o = OpenTable(GdalDir() / "grid.tab");
    ASSERT_TRUE(o->ok);
    const CMapLayer& layer = o->source.Layers()[0];
    ASSERT_EQ(layer.features.size(), 150u);
    for (std::size_t i = 0; i < layer.features.size(); ++i) {
        EXPECT_EQ(layer.features[i].name, "Cell " + std::to_string(i + 1));
        auto* r = dynamic_cast<const CMapRegion*>(layer.features[i].object.get());
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->Points().size(), 5u);
    }
}

TEST(WorldSample, CountriesWithNamesAndFranceEastOfTheUnitedStates)
{
    auto o = OpenTable(SamplesDir() / "world.tab");
    ASSERT_TRUE(o->ok) << o->source.FailureReason();
    ASSERT_EQ(o->source.Layers().size(), 1u);
    const CMapLayer& layer = o->source.Layers()[0];
    EXPECT_EQ(layer.name, "name");
    EXPECT_EQ(layer.features.size(), 177u);
    const CFeatureEntry* france = Find(layer, "France");
    const CFeatureEntry* usa = Find(layer, "United States of America");
    ASSERT_NE(france, nullptr);
    ASSERT_NE(usa, nullptr);
    ASSERT_NE(Find(layer, "Fiji"), nullptr);
    ASSERT_NE(Find(layer, "C\xF4te d'Ivoire"), nullptr);
    // Every country needs an object; the bounds checks below also dereference the United States'
    // object without a further test.
    for (const CFeatureEntry& e : layer.features)
        ASSERT_NE(e.object, nullptr) << e.name;
    // France, French Guiana included, lies wholly east of the United States.
    auto* fr = dynamic_cast<const CMapRegion*>(france->object.get());
    ASSERT_NE(fr, nullptr);
    // The left edge of France's bounds is compared with the right edge of the United States', so
    // the bounds may not even touch. With x negated the order would be reversed and this would
    // fail.
    EXPECT_GT(fr->GetBounds().left, usa->object->GetBounds().right);
    EXPECT_GT(fr->GetBounds().right, 0);
    EXPECT_LT(usa->object->GetBounds().left, -170000000);
    // About a tenth of a degree around Paris, 2.3 to 2.4 east and 48.8 to 48.9 north, in the order
    // left, top, right, bottom with the southern edge as top. It must meet the bounds of France,
    // not its outline.
    const RECT paris{2300000, 48800000, 2400000, 48900000};
    EXPECT_TRUE(RectsMeet(fr->GetBounds(), paris));
    // The extent spans the globe with west negative.
    EXPECT_EQ(o->source.extent.left, -180000000);
    EXPECT_EQ(o->source.extent.right, 180000000);
}

// One feature for each kind of style, looked up by name. Texts and symbols carry font, size and
// colour in their own members, while the pen and the hatch are found in the object's attributes.
TEST(GdalTables, TextsSymbolsAndStylesFromToolDefinitions)
{
    auto o = OpenTable(GdalDir() / "styled.tab");
    ASSERT_TRUE(o->ok) << o->source.FailureReason();
    const CMapLayer& layer = o->source.Layers()[0];
    ASSERT_EQ(layer.features.size(), 5u);

    auto* label = dynamic_cast<const CMapText*>(Find(layer, "Hello label")->object.get());
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text, "Hello");
    EXPECT_EQ(label->font.faceName, "Arial");
    EXPECT_EQ(label->font.angle, 300);
    EXPECT_EQ(label->font.color, 0xFF0000u);  // blue as 0x00BBGGRR
    EXPECT_GT(label->height, 0);

    auto* fontPoint = dynamic_cast<const CMapSymbolText*>(Find(layer, "Font point")->object.get());
    ASSERT_NE(fontPoint, nullptr);
    EXPECT_EQ(fontPoint->text, "A");
    EXPECT_EQ(fontPoint->pointSize, 14);
    // The lowest byte is red, so 0x0000FF is pure red here and 0x00FF00, on the symbol below, pure
    // green.
    EXPECT_EQ(fontPoint->font.color, 0x0000FFu);
    EXPECT_EQ(fontPoint->font.faceName, "MapInfo Cartographic");

    auto* symbol = dynamic_cast<const CMapSymbolText*>(Find(layer, "Symbol point")->object.get());
    ASSERT_NE(symbol, nullptr);
    EXPECT_EQ(symbol->text, "#");  // MapInfo symbol 34 is character 35
    EXPECT_EQ(symbol->pointSize, 18);
    EXPECT_EQ(symbol->font.color, 0x00FF00u);
    EXPECT_EQ(symbol->font.faceName, "MapInfo Symbols");

    CAttrValue pen;
    // Get reports whether the attribute is present, and pen means something only when it is. The
    // assertion thus stops the test before a default value could be compared as if it had been
    // read.
    ASSERT_TRUE(Find(layer, "Dashed line")->object->attrs.Get(AttrKey::Pen, pen));
    EXPECT_EQ(pen.AsPen().style, psDash);
    EXPECT_EQ(pen.AsPen().color, 0x0000FF);
    EXPECT_EQ(pen.AsPen().width, 1);  // styled pens are one pixel wide
    CAttrValue hatch;
    ASSERT_TRUE(Find(layer, "Hatched area")->object->attrs.Get(AttrKey::Hatch, hatch));
    EXPECT_EQ(hatch.AsHatch().style, hsHorizontal);
    EXPECT_EQ(hatch.AsHatch().color, 0xFF0000);
}

TEST(GdalTables, TablesWithoutObjectsOpenWithTheirRows)
{
    // GDAL writes a header and an empty block for a table whose geometries are all null
    // (ogrinfo lists the rows "alpha" and "beta") and for one without rows.
    struct Case {
        const char* table;
        std::vector<std::string> names;
    };
    // The inner empty braces are an empty name list: "empty" must still open with one layer, just
    // without features. For "nogeom" the rows stay as named features whose object is null.
    const Case cases[] = {{"nogeom", {"alpha", "beta"}}, {"empty", {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.table);
        auto o = OpenTable(GdalDir() / (std::string(c.table) + ".tab"));
        ASSERT_TRUE(o->ok) << o->source.FailureReason();
        ASSERT_EQ(o->source.Layers().size(), 1u);
        const CMapLayer& layer = o->source.Layers()[0];
        EXPECT_EQ(FeatureNames(layer), c.names);
        for (const CFeatureEntry& e : layer.features)
            EXPECT_EQ(e.object, nullptr);
        // With no object to extend it, the extent stays empty, the opposite of what the tables
        // with objects are checked for.
        EXPECT_TRUE(IsEmptyRect(o->source.extent));
    }
}

TEST(GdalTables, CompressedRegionOfOneSectionOfFourVertices)
{
    // A closed triangle written by GDAL as a compressed region whose size field holds 32;
    // ogrinfo reads POLYGON ((2 48,2.001 48.0,2.001 48.001,2 48)), in millionths of a
    // degree here.
    auto o = OpenTable(GdalDir() / "triangle.tab");
    ASSERT_TRUE(o->ok) << o->source.FailureReason();
    ASSERT_EQ(o->source.Layers().size(), 1u);
    const CMapLayer& layer = o->source.Layers()[0];
    ASSERT_EQ(layer.features.size(), 1u);
    auto* region = dynamic_cast<const CMapRegion*>(layer.features[0].object.get());
    ASSERT_NE(region, nullptr);
    const std::vector<POINT> expected{
        {2000000, 48000000}, {2001000, 48000000}, {2001000, 48001000}, {2000000, 48000000}};
    // Asserted before the loop, which indexes both lists up to this size. The fourth vertex
    // repeats the first, so the closing point must be read from the file too. The coordinates are
    // compared exactly, unlike the other compressed shapes: 2.001 degrees is 2001000 units.
    ASSERT_EQ(region->Points().size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(region->Points()[i].x, expected[i].x) << i;
        EXPECT_EQ(region->Points()[i].y, expected[i].y) << i;
    }
}

// GDAL writes blocks of 16 KiB when asked (-dsco BLOCKSIZE=16384): every object reads as
// in the same table written in 512-byte blocks (whose reading the tests above check
// against ogrinfo's), and ogrinfo's first ring of "Square with hole" is checked here.
TEST(GdalTables, BlocksOf16KiBReadAsIn512ByteBlocks)
{
    for (const char* table : {"polygons", "lines"}) {
        SCOPED_TRACE(table);
        auto small = OpenTable(GdalDir() / (std::string(table) + ".tab"));
        auto large = OpenTable(GdalDir() / (std::string(table) + "16k.tab"));
        ASSERT_TRUE(small->ok && large->ok) << large->source.FailureReason();
        EXPECT_TRUE(large->source.Warnings().empty());
        const auto& a = small->source.Layers().at(0).features;
        const auto& b = large->source.Layers().at(0).features;
        // The loop walks both lists by one index, which requires equal lengths; features are
        // paired by position, and their names are then compared to confirm the pairing.
        ASSERT_EQ(a.size(), b.size());
        for (std::size_t i = 0; i < a.size(); ++i) {
            SCOPED_TRACE(a[i].name);
            EXPECT_EQ(a[i].name, b[i].name);
            ASSERT_NE(b[i].object, nullptr);
            // Applied to the dereferenced object, typeid gives its actual class rather than
            // CMapObject, so a region read as a polyline would be caught even if its points were
            // the same.
            EXPECT_EQ(typeid(*a[i].object), typeid(*b[i].object));
            EXPECT_EQ(Parts(a[i].object.get()), Parts(b[i].object.get()));
            // The edges are put into vectors so that one comparison covers all four and a failure
            // prints both sets of numbers.
            const RECT ra = a[i].object->GetBounds(), rb = b[i].object->GetBounds();
            EXPECT_EQ(std::vector<std::int32_t>({ra.left, ra.top, ra.right, ra.bottom}),
                      std::vector<std::int32_t>({rb.left, rb.top, rb.right, rb.bottom}));
            // Copies the vertices into pairs, which can be compared and printed as a list. For an
            // object that is neither region nor polyline p stays unset and the list is empty.
            auto points = [](const CMapObject* o) {
                std::vector<std::pair<std::int32_t, std::int32_t>> out;
                std::optional<std::span<const POINT>> p;
                if (auto* r = dynamic_cast<const CMapRegion*>(o))
                    p = r->Points();
                else if (auto* l = dynamic_cast<const CMapPolyline*>(o))
                    p = l->Points();
                if (p)
                    for (const POINT& q : *p)
                        out.emplace_back(q.x, q.y);
                return out;
            };
            EXPECT_EQ(points(a[i].object.get()), points(b[i].object.get()));
        }
    }
    // ogrinfo: POLYGON ((20 0,30 0,30 10,20 10,20 0),(22 2,22 8,28 8,28 2,22 2))
    auto large = OpenTable(GdalDir() / "polygons16k.tab");
    // Checked against ogrinfo's coordinates, so that an error shared by both block sizes is caught
    // too. Index 1 is the outer ring's 30 0, x 30 * 1e6; index 6 is the second vertex of the hole,
    // which starts at 5: 22 8, y 8 * 1e6.
    const auto* hole =
        dynamic_cast<const CMapRegion*>(Find(large->source.Layers().at(0), "Square with hole")->object.get());
    ASSERT_NE(hole, nullptr);
    EXPECT_EQ(PartsOf(*hole), (std::vector<std::int32_t>{5, 5}));
    EXPECT_EQ(hole->Points()[1].x, 30000000);
    EXPECT_EQ(hole->Points()[6].y, 8000000);
}
