// The committed fixture file sets, and what the reader makes of the "states" set: layers,
// features, geometry, names and the styles of its settings file.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "readers/atlasgis/atlas_file.h"
#include "tests/readers/atlasgis/atlas_fixtures.h"
#include "tests/vertex_vectors.h"

namespace {

using namespace atlas_test;

// Ties the committed fixture files to the writer, then reads them back through CAtlasFile. Each
// plan goes through BuildFileSet to bytes, which are compared with the files on disk; with the
// environment variable set, the files are rewritten first and the comparison runs on the new ones.
// The StatesFileSet tests open "states" afresh in SetUp and compare its layers with literal values
// through LayerNamed, ExpectShapes and ExpectBounds. The remaining tests open the other sets for
// one rule each, so a changed description can need new expected values here as well as regenerated
// files.
TEST(AtlasFixtures, FilesOnDiskAreWhatTheWriterWrites)
{
    // Presence alone counts, so even the value 0 turns rewriting on.
    const bool regenerate = std::getenv("TINTARA_REGENERATE_FIXTURES") != nullptr;
    for (const Fixture& fx : AllFixtures()) {
        const FileSetBytes bytes = BuildFileSet(fx.plan);
        if (regenerate) {
            std::filesystem::create_directories(FixtureDir());
            WriteFileSet(FixtureDir(), fx.base, bytes, fx.settings);
        }
        EXPECT_EQ(ReadBytes(FixturePath(fx.base, ".agf")), bytes.agf) << fx.base;
        EXPECT_EQ(ReadBytes(FixturePath(fx.base, ".aif")), bytes.aif) << fx.base;
        if (fx.settings) {
            // The settings text is compared byte for byte, so a checkout that converts line
            // endings fails here.
            const std::vector<uint8_t> lay(fx.settings->begin(), fx.settings->end());
            EXPECT_EQ(ReadBytes(FixturePath(fx.base, ".lay")), lay) << fx.base;
        } else {
            // A set described without settings must have no .lay on disk; a leftover one fails
            // here.
            EXPECT_FALSE(std::filesystem::exists(FixturePath(fx.base, ".lay"))) << fx.base;
        }
    }
}

// Returns the first layer with exactly this name, case included, or nullptr. The pointer goes into
// the caller's vector, so it lasts only until that vector is changed.
const CMapLayer* LayerNamed(const std::vector<CMapLayer>& layers, const std::string& name)
{
    for (const CMapLayer& layer : layers) {
        if (layer.name == name)
            return &layer;
    }
    return nullptr;
}

// Expected geometry of one feature. An empty `parts` means a single part; otherwise its counts
// include the closing vertices and add up to the number of points, as 4 + 4 = 8 for "Texas".
struct Shape {
    std::string name;
    std::vector<POINT> points;
    std::vector<int32_t> parts;
};

// Object is the concrete class the layer should hold. The dynamic_cast turns a feature of another
// class into a test failure instead of reading it as the wrong type.
template <class Object>
void ExpectShapes(const CMapLayer& layer, const std::vector<Shape>& expected)
{
    // The fatal checks guard the indexing below them. They leave this helper but not the calling
    // test, which goes on with its next statement.
    ASSERT_EQ(layer.features.size(), expected.size()) << layer.name;
    for (size_t i = 0; i < expected.size(); ++i) {
        const CFeatureEntry& f = layer.features[i];
        EXPECT_EQ(f.name, expected[i].name) << layer.name << " " << i;
        const auto* object = dynamic_cast<const Object*>(f.object.get());
        ASSERT_NE(object, nullptr) << layer.name << " " << i;
        ASSERT_EQ(object->Points().size(), expected[i].points.size()) << f.name;
        for (size_t k = 0; k < object->Points().size(); ++k) {
            EXPECT_EQ(object->Points()[k].x, expected[i].points[k].x) << f.name << " point " << k;
            EXPECT_EQ(object->Points()[k].y, expected[i].points[k].y) << f.name << " point " << k;
        }
        EXPECT_EQ(Vec(object->PartCounts()), expected[i].parts) << f.name;
        // Styles belong to the layer in these sets, so the objects carry no attributes of their
        // own.
        EXPECT_TRUE(object->attrs.IsEmpty()) << f.name;
    }
}

// Takes the expected box as left, top, right, bottom, where top is the smallest y and bottom the
// largest.
void ExpectBounds(const CMapObject& object, RECT expected)
{
    const RECT b = object.GetBounds();
    EXPECT_EQ(b.left, expected.left);
    EXPECT_EQ(b.top, expected.top);
    EXPECT_EQ(b.right, expected.right);
    EXPECT_EQ(b.bottom, expected.bottom);
}

class StatesFileSet : public ::testing::Test {
protected:
    // A fatal failure here makes GoogleTest skip the test body, so the tests can rely on an open
    // file and filled layers.
    void SetUp() override
    {
        ASSERT_TRUE(file.Open(FixturePath("states").string()));
        ASSERT_TRUE(file.ReadLayers(layers));
    }
    CAtlasFile file;
    std::vector<CMapLayer> layers;
};

TEST_F(StatesFileSet, HeaderCoordinateSystemAndLayerTable)
{
    EXPECT_EQ(file.state, CAtlasFile::kOpened);
    EXPECT_EQ(file.extent.left, 0);
    EXPECT_EQ(file.extent.top, 0);
    EXPECT_EQ(file.extent.right, 300);
    EXPECT_EQ(file.extent.bottom, 300);
    // Both counts cover the whole index: 11 records less 2 deleted leaves the 9 features (2 + 4 +
    // 2 + 1) that the layers hold.
    EXPECT_EQ(file.recordCount, 11);
    EXPECT_EQ(file.deletedCount, 2);
    EXPECT_EQ(file.entryCount, 5);

    // "TM" with metres; its origin longitude comes from offset 40.
    EXPECT_EQ(file.coordSys.projectionCode, 8);
    EXPECT_EQ(file.coordSys.unitCode, 3);
    EXPECT_EQ(file.coordSys.originLongitude, -93.0);
    EXPECT_EQ(file.coordSys.falseEasting, 500000.0);
    EXPECT_EQ(file.coordSys.scaleFactor, 0.9996);
    EXPECT_EQ(file.coordSys.xScale, 1.0);

    // Kind digits dropped where they equal the kind; "1Lakes" is a region layer.
    std::vector<std::string> names;
    // The table keeps the fully deleted entry "Old", which is why it has five names while
    // ReadLayers gives four layers.
    for (const CAtlasLayerEntry& e : file.layerTable)
        names.push_back(e.name);
    EXPECT_EQ(names, (std::vector<std::string>{"States", "Rivers", "Cities", "Old", "1Lakes"}));
}

TEST_F(StatesFileSet, LayersInTableOrderWithoutTheDeletedEntry)
{
    struct Expected {
        std::string name;
        int16_t layerType;
        size_t features;
    } expected[] = {{"States", 1, 2}, {"Rivers", 2, 4}, {"Cities", 4, 2}, {"1Lakes", 1, 1}};
    // Fatal because the loop indexes `expected` by the number of layers actually read.
    ASSERT_EQ(layers.size(), std::size(expected));
    for (size_t i = 0; i < layers.size(); ++i) {
        EXPECT_EQ(layers[i].name, expected[i].name);
        EXPECT_EQ(layers[i].layerType, expected[i].layerType) << expected[i].name;
        EXPECT_EQ(layers[i].features.size(), expected[i].features) << expected[i].name;
        EXPECT_TRUE(layers[i].visible && layers[i].shadable && layers[i].pickable) << expected[i].name;
    }
    // `layers` was empty before ReadLayers, so this file's layers start at index 0.
    EXPECT_EQ(file.firstLayer, 0);
}

// Each part ends by repeating its first vertex. "Texas" has two parts with three distinct corners
// each, so its counts are 4 and 4.
TEST_F(StatesFileSet, RegionsAreClosedPerPart)
{
    ExpectShapes<CMapRegion>(
        *LayerNamed(layers, "States"),
        {{"Alabama", {{0, 0}, {100, 0}, {100, 100}, {0, 100}, {0, 0}}, {}},
         {"Texas", {{200, 0}, {300, 0}, {300, 100}, {200, 0}, {220, 20}, {260, 20}, {240, 60}, {220, 20}}, {4, 4}}});
    // The second part lies within x 220 to 260 and y 20 to 60, inside the first, so the box is
    // that of the first part.
    ExpectBounds(*LayerNamed(layers, "States")->features[1].object, {200, 0, 300, 100});
    ExpectShapes<CMapRegion>(*LayerNamed(layers, "1Lakes"),
                             {{"Lake Ohrid", {{10, 10}, {20, 10}, {15, 18}, {10, 10}}, {}}});
}

TEST_F(StatesFileSet, LinesWithPartsAndTwoPointSegments)
{
    ExpectShapes<CMapPolyline>(*LayerNamed(layers, "Rivers"),
                               {{"Nile", {{0, 200}, {50, 250}, {100, 200}, {0, 300}, {100, 300}}, {3, 2}},
                                {"Ferry", {{30, 20}, {10, 40}}, {}},  // 0x08: from maxX to minX
                                {"Canal", {{10, 40}, {30, 20}}, {}},  // 0x10: from maxY to minY
                                {"Dyke", {{1, 2}, {3, 4}}, {}}});
    // "Ferry" runs from right to left, yet its box still has left below right.
    ExpectBounds(*LayerNamed(layers, "Rivers")->features[1].object, {10, 20, 30, 40});
}

TEST_F(StatesFileSet, PointsCopyTheLayerSymbolWithoutItsFace)
{
    const CMapLayer& cities = *LayerNamed(layers, "Cities");
    ASSERT_EQ(cities.features.size(), 2u);
    const struct {
        std::string name;
        int32_t x, y;
    } expected[] = {{"Springfield", 150, 150}, {"", 160, 170}};
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(cities.features[i].name, expected[i].name);
        const auto* symbol = dynamic_cast<const CMapSymbolText*>(cities.features[i].object.get());
        ASSERT_NE(symbol, nullptr);
        EXPECT_EQ(symbol->x, expected[i].x);
        EXPECT_EQ(symbol->y, expected[i].y);
        // A point's bounds are a box of no width or height at its position.
        ExpectBounds(*symbol, {expected[i].x, expected[i].y, expected[i].x, expected[i].y});
        // The settings gave the layer the character 65 ("A") at 12 points in palette 23.
        EXPECT_EQ(symbol->text, "A");
        EXPECT_EQ(symbol->pointSize, 12);
        EXPECT_EQ(symbol->font.color, 0x008000u);
        EXPECT_EQ(symbol->font.vAlign, vaMiddle);
        EXPECT_EQ(symbol->font.hAlign, haCenter);
        EXPECT_EQ(symbol->font.faceName, "");
    }
    // The layer keeps the face name that its symbols leave empty.
    EXPECT_EQ(cities.labelStyle.font.faceName, "Carta S");
}

TEST_F(StatesFileSet, SettingsFileStylesTheNamedLayers)
{
    CAttrValue v;
    // States: pen palette 5, dotted; horizontal hatch in red on green.
    const CAttrList& states = LayerNamed(layers, "States")->style;
    ASSERT_TRUE(states.Get(AttrKey::Pen, v));
    EXPECT_EQ(v.AsPen().style, psDot);
    EXPECT_EQ(v.AsPen().color, 0x808080);
    EXPECT_EQ(v.AsPen().width, 1);
    ASSERT_TRUE(states.Get(AttrKey::Hatch, v));
    EXPECT_EQ(v.AsHatch().style, hsHorizontal);
    // Colours hold red in the low byte: full red is 0x0000FF and full green 0x00FF00.
    EXPECT_EQ(v.AsHatch().color, 0x0000FF);
    EXPECT_EQ(v.AsHatch().background, 0x00FF00);

    // Rivers (named in capitals): solid blue pen of doubled width (41 + 1) / 14 * 2.
    ASSERT_TRUE(LayerNamed(layers, "Rivers")->style.Get(AttrKey::Pen, v));
    EXPECT_EQ(v.AsPen().style, psSolid);
    EXPECT_EQ(v.AsPen().color, 0xFF0000);
    EXPECT_EQ(v.AsPen().width, 6);

    // 1Lakes has a Layer block without ObjAttr: it keeps the region defaults.
    const CAttrList& lakes = LayerNamed(layers, "1Lakes")->style;
    ASSERT_TRUE(lakes.Get(AttrKey::PenColor, v));
    EXPECT_EQ(v.AsLong(), 0);
    ASSERT_TRUE(lakes.Get(AttrKey::FillColor, v));
    EXPECT_EQ(v.AsLong(), -1);
    // Defaults use the PenColor key, settings the Pen key, so the missing Pen shows that no
    // settings reached this layer.
    EXPECT_FALSE(lakes.Has(AttrKey::Pen));
}

TEST(AtlasFixtureSets, VersionThreeSettingsChangeNothing)
{
    CAtlasFile file;
    std::vector<CMapLayer> layers;
    ASSERT_TRUE(file.Open(FixturePath("counties").string()));
    ASSERT_TRUE(file.ReadLayers(layers));
    ASSERT_EQ(layers.size(), 1u);
    // The same pair of defaults that "1Lakes" keeps: black pen and -1 for no fill.
    CAttrList defaults;
    defaults.SetColor(AttrKey::PenColor, 0x000000);
    defaults.SetColor(AttrKey::FillColor, -1);
    EXPECT_TRUE(layers[0].style == defaults);
    EXPECT_EQ(layers[0].features.size(), 2u);
}

TEST(AtlasFixtureSets, LowerCaseProjectionNameTakesNothing)
{
    // Opened after a "TM" set with the same object, "tm" still gives the default record.
    CAtlasFile file;
    // "states" is opened first so that its values, such as the false easting of 500000, would show
    // up below if Close or the next Open left them in place.
    ASSERT_TRUE(file.Open(FixturePath("states").string()));
    file.Close();
    ASSERT_TRUE(file.Open(FixturePath("world").string()));
    const CCoordSys defaults;
    EXPECT_EQ(file.coordSys.projectionCode, -1);
    EXPECT_EQ(file.coordSys.unitCode, -1);
    EXPECT_EQ(file.coordSys.falseEasting, 0.0);
    EXPECT_TRUE(SameCoordSys(file.coordSys, defaults));
}

TEST(AtlasFixtureSets, UnknownKindTakesBackTheFilesLayers)
{
    CAtlasFile file;
    // ReadLayers appends to the caller's vector. The layer already in it must survive the failure,
    // while those added from this file must go.
    std::vector<CMapLayer> layers(1, CMapLayer("Earlier"));
    // Opening succeeds; the unknown kind makes the later ReadLayers fail.
    ASSERT_TRUE(file.Open(FixturePath("unknown_kind").string()));
    EXPECT_FALSE(file.ReadLayers(layers));
    ASSERT_EQ(layers.size(), 1u);
    EXPECT_EQ(layers[0].name, "Earlier");
}

}  // namespace
