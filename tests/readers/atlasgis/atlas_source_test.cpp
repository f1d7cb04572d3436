// The AtlasGIS source over several file sets: quoted paths, the coordinate-system
// check, the extent and isOpen.
#include "readers/atlasgis/atlas_source.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/readers/atlasgis/atlas_fixtures.h"

namespace {

using atlas_test::FixturePath;

// Puts the full fixture path between double quotes. Calls can be joined with or without a space,
// and the cases below use both forms, so the closing quote alone has to end a path.
std::string Quoted(const std::string& base)
{
    return "\"" + FixturePath(base).string() + "\"";
}

// Keeps the source's own layer order, so one vector comparison checks the count, the names and the
// order together.
std::vector<std::string> LayerNames(const CSpatialDataSource& source)
{
    std::vector<std::string> names;
    for (const CMapLayer& layer : source.Layers())
        names.push_back(layer.name);
    return names;
}

// One call of Open with the state expected after it. A row with open false still lists layers,
// extent and projection, because a refused source is checked just as fully.
struct SourceCase {
    const char* what;
    std::string name;
    bool open;
    std::vector<std::string> layers;
    RECT extent;
    int16_t projection;
    std::string reason;  // held by FailureReason; empty: no reason given
};

TEST(AtlasSource, OpensTheFileSetsItsNameLists)
{
    // With both sets open, the expected extent is the union of these two: left min(0, 400) = 0,
    // right max(300, 600) = 600, bottom max(300, 200) = 300.
    const RECT states{0, 0, 300, 300};
    const RECT counties{400, 0, 600, 200};
    const std::vector<std::string> statesLayers{"States", "Rivers", "Cities", "1Lakes"};
    // Takes its first list by value, so statesLayers stays unchanged for the later rows.
    auto plus = [](std::vector<std::string> a, const std::vector<std::string>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    // A closed source does not imply projection -1: the row with a missing set and an unknown
    // layer kind expects 8 beside an empty extent, while the index-file and empty-path rows expect
    // -1. The index-file row overwrites the three letters before the closing quote, turning agf
    // into aif.
    const SourceCase cases[] = {
        {"one unquoted path", FixturePath("states").string(), true, statesLayers, states, 8, ""},
        {"a path in other letter case", (atlas_test::FixtureDir() / "States.AGF").string(), true, statesLayers, states,
         8, ""},
        {"two sets in one coordinate system",
         Quoted("states") + " " + Quoted("counties"),
         true,
         plus(statesLayers, {"Counties"}),
         {0, 0, 600, 300},
         8,
         ""},
        {"another coordinate system is left out",
         Quoted("states") + Quoted("world") + Quoted("counties"),
         true,
         plus(statesLayers, {"Counties"}),
         {0, 0, 600, 300},
         8,
         "world.agf\": its coordinate system differs from that of the first file set"},
        {"the first set decides the coordinate system",
         Quoted("world") + Quoted("states"),
         true,
         {"Capitals"},
         {-1000, -1000, 1000, 1000},
         -1,
         "states.agf\": its coordinate system differs"},
        {"a missing set is skipped",
         Quoted("missing") + Quoted("counties"),
         true,
         {"Counties"},
         counties,
         8,
         "missing.agf\": no such file"},
        {"an unknown layer kind leaves its set out",
         Quoted("unknown_kind") + Quoted("counties"),
         true,
         {"Counties"},
         counties,
         8,
         "unknown_kind.agf\": a record names a layer of unknown kind 7"},
        {"a set with an unknown kind after a read one",
         Quoted("counties") + Quoted("unknown_kind"),
         true,
         {"Counties"},
         counties,
         8,
         "unknown kind 7"},
        {"empty quoted paths are skipped", "\"\" " + Quoted("counties") + " \"\"", true, {"Counties"}, counties, 8, ""},
        {"nothing opens",
         Quoted("missing") + Quoted("unknown_kind"),
         false,
         {},
         kEmptyRect,
         8,
         "missing.agf\": no such file; \""},
        {"an index file given as the set",
         Quoted("states").replace(Quoted("states").size() - 4, 3, "aif"),
         false,
         {},
         kEmptyRect,
         -1,
         "states.aif\": not an AtlasGIS geographic file"},
        {"no path at all", "\"\"", false, {}, kEmptyRect, -1, "no file set named"},
    };
    for (const SourceCase& c : cases) {
        // A new source for each row keeps layers, extent and failure text of one row out of the
        // next.
        CAtlasSource source;
        EXPECT_EQ(source.Open(c.name), c.open) << c.what;
        EXPECT_EQ(source.IsOpen(), c.open) << c.what;
        EXPECT_EQ(LayerNames(source), c.layers) << c.what;
        EXPECT_EQ(source.extent.left, c.extent.left) << c.what;
        EXPECT_EQ(source.extent.top, c.extent.top) << c.what;
        EXPECT_EQ(source.extent.right, c.extent.right) << c.what;
        EXPECT_EQ(source.extent.bottom, c.extent.bottom) << c.what;
        EXPECT_EQ(source.coordSys.projectionCode, c.projection) << c.what;
        if (c.reason.empty()) {
            EXPECT_EQ(source.FailureReason(), "") << c.what;
        } else {
            // Only a fragment is searched for, since the full text holds the fixture directory,
            // which differs between machines.
            EXPECT_NE(source.FailureReason().find(c.reason), std::string::npos)
                << c.what << ": " << source.FailureReason();
        }
    }
}

TEST(AtlasSource, SettingsApplyToEachSetsOwnLayers)
{
    // counties' version 3 settings leave its layer alone, states' settings style States.
    CAtlasSource source;
    // Must be fatal, as must the size check: the lines below index the layers directly. The four
    // layers of states take indices 0 to 3, so Counties is index 4.
    ASSERT_TRUE(source.Open(Quoted("states") + Quoted("counties")));
    ASSERT_EQ(source.Layers().size(), 5u);
    EXPECT_TRUE(source.Layers()[0].style.Has(AttrKey::Hatch));
    EXPECT_FALSE(source.Layers()[4].style.Has(AttrKey::Pen));
}

// Reuses one object for two sets whose coordinate systems differ.
TEST(AtlasSource, CloseThenOpenAnother)
{
    CAtlasSource source;
    ASSERT_TRUE(source.Open(Quoted("world")));
    source.Close();
    EXPECT_FALSE(source.IsOpen());
    EXPECT_TRUE(source.Layers().empty());
    EXPECT_TRUE(IsEmptyRect(source.extent));
    EXPECT_EQ(source.coordSys.projectionCode, -1);  // Close keeps the record
    // If world still counted as the first set, counties would be left out for its different
    // system. Opening with projection 8 and only its own layer shows that the comparison starts
    // anew.
    ASSERT_TRUE(source.Open(Quoted("counties")));
    EXPECT_EQ(source.coordSys.projectionCode, 8);
    EXPECT_EQ(LayerNames(source), std::vector<std::string>{"Counties"});
}

}  // namespace
