// The control's paints at 2000 x 1000 over the MapInfo tables that bench/render/run.sh
// writes, each shaded by its user data (every region named, five bins):
//   FullRedraw     the picture is stale (a BackColor put), the shading is not: the map
//                  is drawn again into the cached bitmap, which is then copied out;
//   ShadedRedraw   the shading is stale too (a ReverseColorOrder put, which recomputes
//                  the bins; the put itself is not timed): the style map is rebuilt
//                  before the drawing;
//   CachedRepaint  nothing is stale: the paint copies the cached bitmap, whatever the
//                  number of features.
#include <benchmark/benchmark.h>

#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>

#include "bench/render/render_data.h"
#include "control/tessel_ctrl.h"
#include "model/data_source.h"
#include "platform/olectl/headless_site.h"
#include "platform/qt/qt_application.h"
#include "platform/qt/qt_memory_dc.h"

namespace {

constexpr int kWidth = 2000;
constexpr int kHeight = 1000;
constexpr RECT kBounds{0, 0, kWidth, kHeight};

// One control per data set, opened and shaded once, painted once.
struct Loaded {
    CHeadlessSite site;
    CTesselCtrl control;
    std::unique_ptr<CQtBitmapDC> dc;
    size_t features = 0;
};

Loaded* Load(const RenderDataSet& set, std::string& error)
{
    static std::map<std::string, std::unique_ptr<Loaded>> cache;
    auto it = cache.find(set.base);
    if (it != cache.end())
        return it->second.get();
    EnsureQtApplication();
    auto loaded = std::make_unique<Loaded>();
    CTesselCtrl& control = loaded->control;
    control.SetClientSite(&loaded->site);
    control.OnResetState();
    control.SetSpatialDataName(RenderDataPath(std::string(set.base) + ".tab"));
    if (!control.CurrentSource().IsOpen()) {
        error = "cannot open " + RenderDataPath(std::string(set.base) + ".tab") + " (run bench/render/run.sh)";
        return nullptr;
    }
    std::ifstream tsv(RenderDataPath(std::string(set.base) + ".tsv"), std::ios::binary);
    std::ostringstream text;
    text << tsv.rdbuf();
    loaded->site.clipboard.SetText(std::move(text).str());
    if (!control.Paste() || control.Thematic().UserData().IsEmpty()) {
        error = "no user data in " + RenderDataPath(std::string(set.base) + ".tsv");
        return nullptr;
    }
    for (const CMapLayer& layer : control.CurrentSource().Layers())
        loaded->features += layer.features.size();
    loaded->dc = std::make_unique<CQtBitmapDC>(kWidth, kHeight);
    control.OnDraw(loaded->dc.get(), kBounds, kBounds);
    return cache.emplace(set.base, std::move(loaded)).first->second.get();
}

void SetCounters(benchmark::State& state, const Loaded& loaded)
{
    state.counters["regions"] = double(loaded.features);
    state.counters["per_region"] = benchmark::Counter(
        double(loaded.features), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_FullRedraw(benchmark::State& state, const RenderDataSet& set)
{
    std::string error;
    Loaded* loaded = Load(set, error);
    if (!loaded) {
        state.SkipWithError(error.c_str());
        return;
    }
    CTesselCtrl& control = loaded->control;
    const OLE_COLOR colors[2] = {0x00FFFFFF, 0x00FFFFFE};
    int i = 0;
    for (auto _ : state) {
        control.SetBackColor(colors[++i & 1]);
        control.OnDraw(loaded->dc.get(), kBounds, kBounds);
        benchmark::DoNotOptimize(loaded->dc->Pixels());
    }
    SetCounters(state, *loaded);
}

void BM_ShadedRedraw(benchmark::State& state, const RenderDataSet& set)
{
    std::string error;
    Loaded* loaded = Load(set, error);
    if (!loaded) {
        state.SkipWithError(error.c_str());
        return;
    }
    CTesselCtrl& control = loaded->control;
    for (auto _ : state) {
        state.PauseTiming();
        control.SetReverseColorOrder(control.GetReverseColorOrder());
        state.ResumeTiming();
        control.OnDraw(loaded->dc.get(), kBounds, kBounds);
        benchmark::DoNotOptimize(loaded->dc->Pixels());
    }
    SetCounters(state, *loaded);
}

void BM_CachedRepaint(benchmark::State& state, const RenderDataSet& set)
{
    std::string error;
    Loaded* loaded = Load(set, error);
    if (!loaded) {
        state.SkipWithError(error.c_str());
        return;
    }
    CTesselCtrl& control = loaded->control;
    control.OnDraw(loaded->dc.get(), kBounds, kBounds);
    for (auto _ : state) {
        control.OnDraw(loaded->dc.get(), kBounds, kBounds);
        benchmark::DoNotOptimize(loaded->dc->Pixels());
    }
    if (control.NeedsRedraw())
        state.SkipWithError("the paint did not leave the picture current");
    SetCounters(state, *loaded);
}

const int registered = [] {
    for (const RenderDataSet& set : kRenderDataSets) {
        using Fn = void (*)(benchmark::State&, const RenderDataSet&);
        const std::pair<const char*, Fn> kinds[] = {
            {"FullRedraw/", BM_FullRedraw}, {"ShadedRedraw/", BM_ShadedRedraw}, {"CachedRepaint/", BM_CachedRepaint}};
        for (auto [name, fn] : kinds) {
            benchmark::RegisterBenchmark((std::string(name) + set.label).c_str(), fn, set)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
        }
    }
    return 0;
}();

}  // namespace
