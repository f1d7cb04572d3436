// Open-and-read of a table of 100,000 regions with 8 vertices each, uncompressed and
// compressed, written once into a scratch directory by the test writer. Reports the
// bytes of the .map and .dat read per second and the vertices per second.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <string>

#include "model/layer.h"
#include "readers/mapinfo/map_file.h"
#include "readers/mapinfo/mapinfo_source.h"
#include "readers/mapinfo/mapinfo_table.h"
#include "tests/readers/mapinfo/mapinfo_writer.h"

namespace {

using namespace mi_test;

constexpr int kRegions = 100000;
constexpr int kVertices = 8;

struct Table {
    std::filesystem::path tab;
    std::size_t bytes = 0;
};

// An octagon-like ring of 8 vertices around (x, y), as offsets when compressed.
Sec Ring(std::int32_t x, std::int32_t y)
{
    Sec s;
    const std::int32_t d[kVertices][2] = {{0, 0}, {40, -10}, {80, 0}, {90, 40}, {80, 80}, {40, 90}, {0, 80}, {0, 0}};
    for (const auto& p : d)
        s.pts.push_back({x + p[0], y + p[1]});
    return s;
}

// The map file of `regions` regions, and their attribute rows when `rows` is given.
Bytes MapOf(bool compressed, int regions, std::vector<Row>* rows = nullptr)
{
    MapWriter w;
    w.counts = {0, 0, regions, 0};
    w.bounds = {0, 0, 100000, 100000};
    w.maxCoordSize = -1;
    w.indexBlockAfterData = false;
    const int perBlock = 492 / RecordLength(compressed ? 13 : 14);
    for (int i = 0; i < regions; ++i) {
        const std::int32_t x = (i % 1000) * 100, y = (i / 1000) * 100;
        if (i % perBlock == 0)
            w.Block(x, y);
        if (compressed)
            w.Add(RegionC(i + 1, x, y, {Ring(0, 0)}, 0, 0));
        else
            w.Add(Region(i + 1, {Ring(x, y)}, 0, 0));
        if (rows)
            rows->push_back(Row{false, {Chars("Region " + std::to_string(i + 1))}});
    }
    return w.Build();
}

Table Write(bool compressed)
{
    auto dir = std::filesystem::temp_directory_path() /
               ("tintara_mapinfo_bench_" + std::to_string(::getpid()) + (compressed ? "_c" : "_u"));
    std::filesystem::create_directories(dir);
    std::vector<Row> rows;
    rows.reserve(kRegions);
    Bytes map = MapOf(compressed, kRegions, &rows);
    Bytes dat = Dat({{"NAME", 'C', 16}}, rows);
    WriteTable(dir, "regions",
               "!table\n!version 300\n!charset WindowsLatin1\n\nDefinition Table\n  Type NATIVE\n"
               "  Fields 1\n    name Char (16) ;\n",
               map, dat);
    return Table{dir / "regions.tab", map.size() + dat.size()};
}

const Table& Tables(bool compressed)
{
    static const Table tables[2] = {Write(false), Write(true)};
    return tables[compressed ? 1 : 0];
}

void OpenAndRead(benchmark::State& state, bool compressed)
{
    const Table& table = Tables(compressed);
    const std::string name = "\"" + table.tab.string() + "\"";
    std::size_t features = 0;
    for (auto _ : state) {
        CMapInfoSource source;
        source.Open(name);
        features = source.Layers().empty() ? 0 : source.Layers()[0].features.size();
        benchmark::DoNotOptimize(source.extent);
    }
    if (features != static_cast<std::size_t>(kRegions))
        state.SkipWithError("the table did not read whole");
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(table.bytes));
    state.counters["vertices/s"] =
        benchmark::Counter(static_cast<double>(kRegions) * kVertices * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate);
}

void BM_OpenAndReadRegions(benchmark::State& state)
{
    OpenAndRead(state, false);
}
void BM_OpenAndReadCompressedRegions(benchmark::State& state)
{
    OpenAndRead(state, true);
}

// The baseline: only bringing the .map and .dat bytes into memory through the file
// moniker, as the reader does before it decodes anything.
void BM_LoadFilesOnly(benchmark::State& state)
{
    const Table& table = Tables(false);
    std::filesystem::path base = table.tab;
    for (auto _ : state) {
        Bytes map, dat;
        LoadTableFile(base.replace_extension(".map").string(), map);
        LoadTableFile(base.replace_extension(".dat").string(), dat);
        benchmark::DoNotOptimize(map.data());
        benchmark::DoNotOptimize(dat.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(table.bytes));
}

// The decoder alone: the .map bytes already in memory, each object dropped once made.
void BM_DecodeObjectsOnly(benchmark::State& state)
{
    const Table& table = Tables(state.range(0) != 0);
    std::filesystem::path base = table.tab;
    Bytes map;
    LoadTableFile(base.replace_extension(".map").string(), map);
    std::size_t objects = 0;
    for (auto _ : state) {
        CMapFile file;
        file.ReadHeader(map);
        objects = 0;
        CFeatureEntry entry;
        std::int32_t row = 0;
        while (file.ReadNextObject(entry, row))
            ++objects;
        benchmark::DoNotOptimize(entry.object.get());
    }
    if (objects != static_cast<std::size_t>(kRegions))
        state.SkipWithError("the map file did not read whole");
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(map.size()));
    state.counters["vertices/s"] =
        benchmark::Counter(static_cast<double>(kRegions) * kVertices * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate);
}

// One decoding of map on threads (in runs whatever its size), the objects kept until the
// end as a layer keeps them (with room for reserve made first) and freed outside the
// timing. Returns how many were read.
std::size_t DecodeKept(benchmark::State& state, const Bytes& map, unsigned threads, std::size_t reserve)
{
    CMapFile::DecodePlan plan;
    plan.threads = threads;
    plan.minFileBytes = 0;
    std::vector<CFeatureEntry> kept;
    kept.reserve(reserve);
    CMapFile file;
    file.SetDecodePlan(plan);
    file.ReadHeader(map);
    CFeatureEntry entry;
    std::int32_t row = 0;
    while (file.ReadNextObject(entry, row))
        kept.push_back(std::move(entry));
    const std::size_t objects = kept.size();
    state.PauseTiming();
    kept.clear();
    state.ResumeTiming();
    return objects;
}

// The decoder on threads: range(0) compressed or not, range(1) the threads (the file
// decoded in runs whatever its size). The objects are kept until the end, as a layer
// keeps them, so that their allocation is part of the figure.
void BM_DecodeOnThreads(benchmark::State& state)
{
    const Table& table = Tables(state.range(0) != 0);
    std::filesystem::path base = table.tab;
    Bytes map;
    LoadTableFile(base.replace_extension(".map").string(), map);
    std::size_t objects = 0;
    for (auto _ : state)
        objects = DecodeKept(state, map, static_cast<unsigned>(state.range(1)), kRegions);
    if (objects != static_cast<std::size_t>(kRegions))
        state.SkipWithError("the map file did not read whole");
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(map.size()));
}

// Where threads start to pay: map files of range(0) regions (about 110 bytes each) read
// on range(1) threads in runs of the default size, the objects kept.
void BM_DecodeSizeOnThreads(benchmark::State& state)
{
    const Bytes map = MapOf(false, static_cast<int>(state.range(0)));
    for (auto _ : state)
        DecodeKept(state, map, static_cast<unsigned>(state.range(1)), 0);
    state.counters["map bytes"] = static_cast<double>(map.size());
}

BENCHMARK(BM_DecodeObjectsOnly)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeSizeOnThreads)
    ->ArgsProduct({{2000, 5000, 10000, 20000, 40000}, {1, 2, 4, 8}})
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();
BENCHMARK(BM_DecodeOnThreads)->ArgsProduct({{0, 1}, {1, 2, 4, 8}})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LoadFilesOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenAndReadRegions)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenAndReadCompressedRegions)->Unit(benchmark::kMillisecond);

}  // namespace
