// Decoding speed of DXF drawings: the DWG library's load and the drawing source's Open
// on synthetic drawings of growing size, against a plain scan of the same text for its
// lines (the least any reader of the format must do).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "readers/autocad/autocad_source.h"
#include "readers/autocad/dwg_library.h"

namespace {

// A drawing of n features: closed named lightweight polylines of 8 vertices, lines and
// texts on three layers, as a parcel map would hold them.
std::string MakeDrawing(int n)
{
    std::string s;
    // A polyline takes roughly 250 bytes and a line or text far fewer, so at the sizes measured
    // here the string is not regrown while it is filled.
    s.reserve(static_cast<std::size_t>(n) * 260);
    s += "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1015\n0\nENDSEC\n";
    s += "0\nSECTION\n2\nTABLES\n0\nTABLE\n2\nLAYER\n";
    for (const char* l : {"PARCELS", "ROADS", "LABELS"})
        s += std::string("0\nLAYER\n2\n") + l + "\n70\n0\n62\n3\n";
    s += "0\nENDTAB\n0\nTABLE\n2\nAPPID\n0\nAPPID\n2\nADE\n70\n0\n0\nENDTAB\n0\nENDSEC\n";
    s += "0\nSECTION\n2\nENTITIES\n";
    char buf[128];
    for (int i = 0; i < n; ++i) {
        // Features sit on a grid of 1000 columns with a pitch of 10; i / 1000 must stay an integer
        // division to give the row. Feature 2345 lands at x = 3450, y = 20 and, as 2345 % 3 is 2,
        // becomes a text.
        const double x = (i % 1000) * 10.0, y = (i / 1000) * 10.0;
        switch (i % 3) {
        case 0:
            s += "0\nLWPOLYLINE\n8\nPARCELS\n90\n8\n70\n1\n";
            // Vertices 0 to 3 run right along y at offsets 0, 2.5, 5 and 7.5, and 4 to 7 come back
            // along y + 8 from 7.5 to 0, so the outline does not cross itself. Group 70 with value
            // 1 closes it.
            for (int k = 0; k < 8; ++k) {
                std::snprintf(buf, sizeof buf, "10\n%.4f\n20\n%.4f\n", x + (k < 4 ? k : 7 - k) * 2.5,
                              y + (k < 4 ? 0.0 : 8.0));
                s += buf;
            }
            // The name travels as extended data of the application ADE, which the APPID table
            // above registers.
            std::snprintf(buf, sizeof buf, "1001\nADE\n1000\nNAME='P%d'\n", i);
            s += buf;
            break;
        case 1:
            std::snprintf(buf, sizeof buf, "0\nLINE\n8\nROADS\n10\n%.4f\n20\n%.4f\n11\n%.4f\n21\n%.4f\n", x, y, x + 9.5,
                          y + 0.5);
            s += buf;
            break;
        default:
            std::snprintf(buf, sizeof buf, "0\nTEXT\n8\nLABELS\n10\n%.4f\n20\n%.4f\n40\n1.5\n1\nLot %d\n", x, y, i);
            s += buf;
            break;
        }
    }
    s += "0\nENDSEC\n0\nEOF\n";
    return s;
}

void BM_ScanLines(benchmark::State& state)
{
    const std::string d = MakeDrawing(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        std::size_t lines = 0;
        // The length is always what remains from p to the end. After the final newline it is 0,
        // memchr returns null, and the loop ends before ++p could touch the null pointer.
        for (const char* p = d.data(); (p = static_cast<const char*>(std::memchr(p, '\n', d.data() + d.size() - p)));
             ++p)
            ++lines;
        benchmark::DoNotOptimize(lines);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * d.size()));
    state.SetComplexityN(state.range(0));
}

void BM_LoadDrawing(benchmark::State& state)
{
    const std::string d = MakeDrawing(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        // The handle is freed inside the timed loop, so the figure covers both loading and
        // release, and drawings do not pile up between iterations.
        DwgHandle h = dwgLoadMemory(d);
        benchmark::DoNotOptimize(h);
        dwgFree(h);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * d.size()));
    state.SetComplexityN(state.range(0));
}

void BM_OpenSource(benchmark::State& state)
{
    const std::string d = MakeDrawing(static_cast<int>(state.range(0)));
    const auto path =
        std::filesystem::temp_directory_path() / ("autocad_bench_" + std::to_string(state.range(0)) + ".dxf");
    {
        // Binary mode keeps the file byte for byte equal to d, whose size gives the throughput
        // below. The enclosing block closes the stream, so the text is flushed before the first
        // Open.
        std::ofstream out(path, std::ios::binary);
        out << d;
    }
    for (auto _ : state) {
        CAutoCadSource src;
        benchmark::DoNotOptimize(src.Open(path.string()));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * d.size()));
    state.SetComplexityN(state.range(0));
    std::filesystem::remove(path);
}

}  // namespace

// Runs at 1000, 10000 and 100000 features and fits the times to a linear cost; the other two use
// the same sizes, so the results compare directly.
BENCHMARK(BM_ScanLines)
    ->RangeMultiplier(10)
    ->Range(1000, 100000)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadDrawing)
    ->RangeMultiplier(10)
    ->Range(1000, 100000)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenSource)
    ->RangeMultiplier(10)
    ->Range(1000, 100000)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);
