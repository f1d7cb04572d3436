// The legend's counts: rows per bin, features drawn per bin, features without data and
// rows that reach no feature, over names that differ in case, repeated rows (the last
// decides), aliases, layers that are not shaded and features without an object.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "hosts/cli/legend.h"
#include "model/layer.h"
#include "model/map_object.h"
#include "thematic/thematic_state.h"

namespace {

VARIANT Number(double v)
{
    VARIANT value;
    value.vt = VT_R8;
    value.dblVal = v;
    return value;
}

void AddPoint(CMapLayer& layer, const std::string& name)
{
    layer.AddFeature(std::make_unique<CMapPoint>(), name);
}

TEST(LegendFacts, CountsByNameWithCaseRepeatsAliasesAndUnshadedLayers)
{
    CThematicState state;
    state.binAlgorithm = baManualRange;
    state.ResizeBins(3);
    for (std::size_t i = 0; i < 3; ++i)
        state.SetBin(i, CBinRecord(Number(10.0 * static_cast<double>(i + 1)), 0));
    CUserDataTable table;
    for (const auto& [name, value] : std::vector<std::pair<std::string, std::string>>{
             {"a", "5"}, {"b", "15"}, {"Land", "15"}, {"x", "5"}, {"ghost", "5"}, {"f", "5"}, {"A", "25"}})
        table.Append(CUserDataRow({name, value}));
    state.SetUserData(std::move(table));
    state.SetAlias("c", "Land");
    state.SetAlias("d", "land");
    state.SetAlias("nowhere", "Ghost");
    state.RecomputeBins();
    ASSERT_EQ(state.RowBins(), (std::vector<int>{0, 1, 1, 0, 0, 0, 2}));

    CMapLayer shaded;
    for (const char* name : {"a", "b", "c", "d", "e"})
        AddPoint(shaded, name);
    shaded.AddFeature(nullptr, "f");
    CMapLayer unshaded;
    unshaded.shadable = FALSE;
    AddPoint(unshaded, "B");

    const tintara::cli::BinFacts facts = tintara::cli::ComputeBinFacts(state, {&shaded, &unshaded});
    ASSERT_EQ(facts.bins.size(), 3u);
    EXPECT_EQ(facts.bins[0].rows, 4);         // a, x, ghost, f
    EXPECT_EQ(facts.bins[1].rows, 2);         // b, Land
    EXPECT_EQ(facts.bins[2].rows, 1);         // A
    EXPECT_EQ(facts.bins[0].features, 0);     // "a" takes the later row "A"
    EXPECT_EQ(facts.bins[1].features, 3);     // b, and c and d through the alias
    EXPECT_EQ(facts.bins[2].features, 1);     // a
    EXPECT_EQ(facts.featuresWithoutData, 1);  // e; f has no object, B is not shaded
    EXPECT_EQ(facts.unmatched, (std::vector<std::string>{"x", "ghost"}));

    const tintara::cli::BinFacts noLayers = tintara::cli::ComputeBinFacts(state, {});
    EXPECT_EQ(noLayers.bins[0].rows, 4);
    EXPECT_EQ(noLayers.bins[1].features, 0);
    EXPECT_TRUE(noLayers.unmatched.empty());
}

}  // namespace
