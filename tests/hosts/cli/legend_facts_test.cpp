// The legend's counts: rows per bin, features drawn per bin, features without data and
// rows that reach no feature, over names that differ in case, repeated rows (the last
// decides), aliases, layers that are not shaded and features without an object.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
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

// Bins below 10, 20 and 30; rows that differ in case, repeat, pass through aliases or
// name no feature.
CThematicState RangeStateWithAliases()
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
    return state;
}

// The features the cases count: a to e and an "f" without an object in a shaded layer,
// and a "B" in a layer that is not shaded.
void FillLayersOfTheCases(CMapLayer& shaded, CMapLayer& unshaded)
{
    for (const char* name : {"a", "b", "c", "d", "e"})
        AddPoint(shaded, name);
    shaded.AddFeature(nullptr, "f");
    unshaded.shadable = FALSE;
    AddPoint(unshaded, "B");
}

TEST(LegendFacts, CountsByNameWithCaseRepeatsAliasesAndUnshadedLayers)
{
    const CThematicState state = RangeStateWithAliases();
    ASSERT_EQ(state.RowBins(), (std::vector<int>{0, 1, 1, 0, 0, 0, 2}));

    CMapLayer shaded;
    CMapLayer unshaded;
    FillLayersOfTheCases(shaded, unshaded);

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

// The counts read from the shading that ApplyShading built (the style map's entries and
// their bins), not from a sort of the names: the same cases give the same hand-worked
// counts, and a change of the aliases after the shading is counted as it stands.
TEST(LegendFacts, CountsFromTheShadingAsFromTheNames)
{
    CThematicState state = RangeStateWithAliases();
    state.ApplyShading();
    ASSERT_NE(state.ShadingFacts(), nullptr);
    CMapLayer shaded;
    CMapLayer unshaded;
    FillLayersOfTheCases(shaded, unshaded);
    const tintara::cli::BinFacts facts = tintara::cli::ComputeBinFacts(state, {&shaded, &unshaded});
    ASSERT_EQ(facts.bins.size(), 3u);
    EXPECT_EQ(facts.bins[0].rows, 4);
    EXPECT_EQ(facts.bins[1].rows, 2);
    EXPECT_EQ(facts.bins[2].rows, 1);
    EXPECT_EQ(facts.bins[0].features, 0);
    EXPECT_EQ(facts.bins[1].features, 3);
    EXPECT_EQ(facts.bins[2].features, 1);
    EXPECT_EQ(facts.featuresWithoutData, 1);
    EXPECT_EQ(facts.unmatched, (std::vector<std::string>{"x", "ghost"}));
    const tintara::cli::BinFacts noLayers = tintara::cli::ComputeBinFacts(state, {});
    EXPECT_EQ(noLayers.bins[0].rows, 4);
    EXPECT_TRUE(noLayers.unmatched.empty());

    // Exact values: an alias takes the row's bin to the feature it names, and the row's
    // own name is not shaded; rows without a bin still reach the features they name.
    CThematicState exact;
    exact.binAlgorithm = baManualExactMatch;
    exact.ResizeBins(2);
    exact.SetBin(0, CBinRecord(VARIANT(std::string("red")), 0));
    exact.SetBin(1, CBinRecord(VARIANT(std::string("blue")), 0));
    CUserDataTable table;
    for (const auto& [name, value] : std::vector<std::pair<std::string, std::string>>{{"p", "red"},
                                                                                      {"Q", "blue"},
                                                                                      {"r", "green"},
                                                                                      {"s", "RED"},
                                                                                      {"alias1", "blue"},
                                                                                      {"zz", "green"},
                                                                                      {"v", "red"}})
        table.Append(CUserDataRow({name, value}));
    exact.SetUserData(std::move(table));
    exact.SetAlias("t", "alias1");
    exact.RecomputeBins();
    CMapLayer layer;
    for (const char* name : {"p", "q", "r", "s", "t", "alias1", "u"})
        AddPoint(layer, name);
    for (const bool shadedFirst : {false, true}) {
        SCOPED_TRACE(shadedFirst ? "from the shading" : "from the names");
        if (shadedFirst) {
            exact.ApplyShading();
            ASSERT_NE(exact.ShadingFacts(), nullptr);
        }
        const tintara::cli::BinFacts e = tintara::cli::ComputeBinFacts(exact, {&layer});
        ASSERT_EQ(e.bins.size(), 2u);
        EXPECT_EQ(e.bins[0].rows, 3);         // p, s, v
        EXPECT_EQ(e.bins[1].rows, 2);         // Q, alias1
        EXPECT_EQ(e.bins[0].features, 2);     // p, s
        EXPECT_EQ(e.bins[1].features, 2);     // q, t (through alias1)
        EXPECT_EQ(e.featuresWithoutData, 3);  // r, alias1, u
        EXPECT_EQ(e.unmatched, (std::vector<std::string>{"zz", "v"}));
    }

    // An alias given after the shading: the counts follow the aliases as they are now.
    exact.SetAlias("u", "v");
    EXPECT_EQ(exact.ShadingFacts(), nullptr);
    const tintara::cli::BinFacts later = tintara::cli::ComputeBinFacts(exact, {&layer});
    EXPECT_EQ(later.bins[0].features, 3);  // p, s, u
    EXPECT_EQ(later.featuresWithoutData, 2);
    EXPECT_EQ(later.unmatched, (std::vector<std::string>{"zz"}));
}

// Enough features and rows to be counted on the worker threads.
TEST(LegendFacts, ManyFeaturesCountedFromTheShadingOnAnyNumberOfThreads)
{
    CThematicState state;
    state.binAlgorithm = baManualRange;
    state.ResizeBins(3);
    for (std::size_t i = 0; i < 3; ++i)
        state.SetBin(i, CBinRecord(Number(static_cast<double>(i + 1)), 0));
    // Row i names feature i (in another case) with the value i % 3, in bin i % 3; every
    // seventh row names no feature, and every eleventh has a value no bin takes.
    constexpr int kRows = 150000;
    constexpr int kFeatures = 160000;
    CUserDataTable table;
    std::vector<std::int64_t> rows(3, 0), features(3, 0);
    std::int64_t withoutData = kFeatures;
    std::vector<std::string> unmatched;
    for (int i = 0; i < kRows; ++i) {
        const bool ghost = i % 7 == 0;
        const bool noBin = i % 11 == 0;
        const std::string name = (ghost ? "ghost" : "n") + std::to_string(i);
        table.Append(CUserDataRow({name, noBin ? "x" : std::to_string(i % 3)}));
        if (!noBin)
            ++rows[static_cast<std::size_t>(i % 3)];
        if (ghost)
            unmatched.push_back(name);
        if (!ghost && !noBin) {
            ++features[static_cast<std::size_t>(i % 3)];
            --withoutData;
        }
    }
    state.SetUserData(std::move(table));
    state.RecomputeBins();
    CMapLayer layer;
    for (int i = 0; i < kFeatures; ++i)
        AddPoint(layer, "N" + std::to_string(i));
    state.ApplyShading();
    ASSERT_NE(state.ShadingFacts(), nullptr);
    for (const char* threads : {"1", "3", "16"}) {
        SCOPED_TRACE(std::string(threads) + " threads");
        setenv("TINTARA_THREADS", threads, 1);
        const tintara::cli::BinFacts facts = tintara::cli::ComputeBinFacts(state, {&layer});
        for (std::size_t b = 0; b < 3; ++b) {
            EXPECT_EQ(facts.bins[b].rows, rows[b]) << b;
            EXPECT_EQ(facts.bins[b].features, features[b]) << b;
        }
        EXPECT_EQ(facts.featuresWithoutData, withoutData);
        EXPECT_EQ(facts.unmatched, unmatched);
    }
    unsetenv("TINTARA_THREADS");
}

}  // namespace
