// Reading pasted user data and classifying it: the work between a paste and the first
// repaint of the shading.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "thematic/thematic_state.h"
#include "thematic/user_data_text.h"

namespace {

// Rows "County 0123456 TAB value", the names in random order so that nothing profits
// from sorted input; values with two decimals over a wide range.
std::string MakeText(int rows, bool textValues, int distinctTexts)
{
    std::mt19937 random(42);
    std::string text;
    text.reserve(static_cast<std::size_t>(rows) * 26);
    char line[64];
    for (int i = 0; i < rows; ++i) {
        const unsigned name = random() % 10000000u;
        if (textValues)
            std::snprintf(line, sizeof line, "County %07u\tClass %06u\r\n", name,
                          static_cast<unsigned>(random() % static_cast<unsigned>(distinctTexts)));
        else
            std::snprintf(line, sizeof line, "County %07u\t%u.%02u\r\n", name, static_cast<unsigned>(random() % 100000),
                          static_cast<unsigned>(random() % 100));
        text += line;
    }
    return text;
}

const std::string& NumericText()
{
    static const std::string text = MakeText(1000000, false, 0);
    return text;
}

void BM_ReadUserDataText(benchmark::State& state)
{
    const std::string& text = NumericText();
    CUserDataTable table;
    for (auto _ : state) {
        ReadUserDataText(text, table);
        benchmark::DoNotOptimize(table.RowCount());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.size()));
    state.counters["rows"] = static_cast<double>(table.RowCount());
}
BENCHMARK(BM_ReadUserDataText)->Unit(benchmark::kMillisecond);

void BM_WriteUserDataText(benchmark::State& state)
{
    CUserDataTable table;
    ReadUserDataText(NumericText(), table);
    std::size_t bytes = 0;
    for (auto _ : state) {
        const std::string out = WriteUserDataText(table);
        bytes = out.size();
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_WriteUserDataText)->Unit(benchmark::kMillisecond);

// RecomputeBins followed by ApplyShading, as a paste followed by a repaint does.
void Classify(benchmark::State& state, const std::string& text, short algorithm, int bins)
{
    CThematicState thematic;
    CUserDataTable table;
    ReadUserDataText(text, table);
    thematic.SetUserData(std::move(table));
    thematic.ResizeBins(bins);
    thematic.binAlgorithm = algorithm;
    for (auto _ : state) {
        thematic.RecomputeBins();
        thematic.ApplyShading();
        benchmark::DoNotOptimize(thematic.StyleMap().Size());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * thematic.UserData().RowCount()));
    state.counters["shaded"] = static_cast<double>(thematic.StyleMap().Size());
}

void BM_ClassifyNumeric(benchmark::State& state)
{
    Classify(state, NumericText(), static_cast<short>(state.range(0)), 16);
}
BENCHMARK(BM_ClassifyNumeric)
    ->ArgName("algorithm")
    ->Arg(baDefault)
    ->Arg(baEqualInterval)
    ->Arg(baEqualCount)
    ->Unit(benchmark::kMillisecond);

void BM_ClassifyExactMatch(benchmark::State& state)
{
    // 100,000 rows, each value a text of its own (nearly all distinct).
    static const std::string text = MakeText(100000, true, 1000000);
    Classify(state, text, baExactMatch, 16);
}
BENCHMARK(BM_ClassifyExactMatch)->Unit(benchmark::kMillisecond);

void BM_ClassifyExactMatchAllShaded(benchmark::State& state)
{
    // 1,000,000 rows over 16 texts: every row finds its bin and is shaded.
    static const std::string text = MakeText(1000000, true, 16);
    Classify(state, text, baExactMatch, 16);
}
BENCHMARK(BM_ClassifyExactMatchAllShaded)->Unit(benchmark::kMillisecond);

// Drawing's and the legend's lookup: every name of a shaded million looked up once, in
// the order the rows give them, on one thread.
void BM_StyleMapFindEveryName(benchmark::State& state)
{
    CThematicState thematic;
    CUserDataTable table;
    ReadUserDataText(NumericText(), table);
    thematic.SetUserData(std::move(table));
    thematic.RecomputeBins();
    thematic.ApplyShading();
    std::size_t found = 0;
    for (auto _ : state) {
        for (const CUserDataRow& row : thematic.UserData().Rows())
            found += thematic.StyleMap().FindIndex(row.Name()) < thematic.StyleMap().Size() ? 1 : 0;
        benchmark::DoNotOptimize(found);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * thematic.UserData().RowCount()));
}
BENCHMARK(BM_StyleMapFindEveryName)->Unit(benchmark::kMillisecond);

// The same lookups a chunk of names at a time (FindIndices), as the legend counts do.
void BM_StyleMapFindIndicesEveryName(benchmark::State& state)
{
    CThematicState thematic;
    CUserDataTable table;
    ReadUserDataText(NumericText(), table);
    thematic.SetUserData(std::move(table));
    thematic.RecomputeBins();
    thematic.ApplyShading();
    std::vector<std::string_view> names;
    for (const CUserDataRow& row : thematic.UserData().Rows())
        names.push_back(row.Name());
    std::vector<std::size_t> found(names.size());
    for (auto _ : state) {
        thematic.StyleMap().FindIndices(names, found);
        benchmark::DoNotOptimize(found.data());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * thematic.UserData().RowCount()));
}
BENCHMARK(BM_StyleMapFindIndicesEveryName)->Unit(benchmark::kMillisecond);

}  // namespace
