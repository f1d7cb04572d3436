// Drawing a layer of regions through CGdiDrawSurface and DrawLayer onto the raster
// context (CQtBitmapDC), against the limit: the same polygons mapped and drawn straight
// onto a QImage of the same size with QPainter, a one-pixel pen, a solid brush set when
// the colour changes, and no antialiasing. Both run over 100,000 and 1,000,000 regions
// of ten vertices, shaded in five colours, laid out on a grid over a 2000 x 1000 image.
//
// The figure that matters is the ratio DrawLayer / DirectQPainter at the same size.
// lookup: 0 shade lists resolved once beforehand (DrawResolved), 1 one search per
// feature in the model's hashed map, 2 the same in the thematic engine's sorted map.
#include <QColor>
#include <QImage>
#include <QPainter>
#include <QPen>
#include <QPoint>
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "model/gdi_draw_surface.h"
#include "model/layer.h"
#include "platform/qt/qt_application.h"
#include "platform/qt/qt_memory_dc.h"
#include "thematic/style_map.h"

namespace {

constexpr int kWidth = 2000;
constexpr int kHeight = 1000;
constexpr std::int32_t kDataWidth = 2000000;
constexpr std::int32_t kDataHeight = 1000000;
constexpr std::int32_t kShades[5] = {0x0000ED, 0x3030F0, 0x6060F4, 0x9090F8, 0xC0C0FC};

struct Data {
    CMapLayer layer{"regions"};
    CNoCaseStyleMap styles;    // the model's hashed map
    CStyleMap sortedStyles;    // the thematic engine's sorted map
    std::vector<int> shadeOf;  // per region, index into kShades
};

// Ten-vertex rings on a grid of cells, each ring inside its cell.
const Data& Regions(int n)
{
    static std::map<int, std::unique_ptr<Data>> cache;
    auto& slot = cache[n];
    if (slot)
        return *slot;
    slot = std::make_unique<Data>();
    Data& d = *slot;
    const int cols = static_cast<int>(std::ceil(std::sqrt(2.0 * n)));
    const int rows = (n + cols - 1) / cols;
    const double cw = double(kDataWidth) / cols, ch = double(kDataHeight) / rows;
    std::uint32_t seed = 12345;
    d.layer.style.SetColor(AttrKey::PenColor, 0);
    d.layer.style.SetColor(AttrKey::FillColor, 0xC0C0C0);
    d.layer.features.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        auto r = std::make_unique<CMapRegion>();
        std::vector<POINT> pts;
        const double cx = (i % cols + 0.5) * cw, cy = (i / cols + 0.5) * ch;
        for (int k = 0; k < 10; ++k) {
            seed = seed * 1664525u + 1013904223u;
            const double a = k * 0.6283185307179586, f = 0.3 + 0.15 * ((seed >> 16) % 100) / 100.0;
            pts.push_back({static_cast<std::int32_t>(cx + std::cos(a) * cw * f),
                           static_cast<std::int32_t>(cy + std::sin(a) * ch * f)});
        }
        r->AssignPoints(std::move(pts));
        r->ComputeBounds();
        std::string name = "Region " + std::to_string(i);
        const int shade = (i / 7) % 5;
        d.shadeOf.push_back(shade);
        d.styles[name].SetColor(AttrKey::ShadeColor, kShades[shade]);
        d.layer.AddFeature(std::move(r), std::move(name));
    }
    CStyleMapBuilder builder;
    std::size_t lists[5];
    for (int k = 0; k < 5; ++k) {
        CAttrList l;
        l.SetColor(AttrKey::ShadeColor, kShades[k]);
        lists[k] = builder.AddList(l);
    }
    builder.Reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        builder.Assign(d.layer.features[static_cast<std::size_t>(i)].name,
                       lists[d.shadeOf[static_cast<std::size_t>(i)]]);
    builder.Build(d.sortedStyles);
    return d;
}

QColor ToQColor(std::int32_t c)
{
    return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

void SetCounters(benchmark::State& state, int n)
{
    state.counters["per_region"] =
        benchmark::Counter(double(n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_DirectQPainter(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    const Data& d = Regions(n);
    const double sx = double(kWidth) / kDataWidth, sy = double(kHeight) / kDataHeight;
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    std::vector<QPoint> points;
    for (auto _ : state) {
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setPen(QPen(QColor(0, 0, 0), 1));
        int brush = -1;
        for (std::size_t i = 0; i < d.layer.features.size(); ++i) {
            const auto& region = static_cast<const CMapRegion&>(*d.layer.features[i].object);
            if (d.shadeOf[i] != brush) {
                brush = d.shadeOf[i];
                painter.setBrush(ToQColor(kShades[brush]));
            }
            points.clear();
            for (const POINT& p : region.Points())
                points.emplace_back(int(p.x * sx), int(kHeight - p.y * sy));
            painter.drawPolygon(points.data(), int(points.size()), Qt::OddEvenFill);
        }
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
    SetCounters(state, n);
}

// How DrawLayer finds each feature's shade list.
enum Lookup { kResolved = 0, kHashed = 1, kSorted = 2 };

void Draw(const Data& d, CGdiDrawSurface& surface, const RECT& clip, int lookup,
          const std::vector<const CAttrList*>& resolved)
{
    switch (lookup) {
    case kResolved: d.layer.DrawResolved(surface, clip, resolved); break;
    case kHashed: d.layer.DrawLayer(surface, clip, &d.styles); break;
    default: d.layer.DrawLayer(surface, clip, &d.sortedStyles); break;
    }
}

// The whole redraw as the control makes it; range(1) is the Lookup.
void BM_DrawLayer(benchmark::State& state)
{
    EnsureQtApplication();
    const int n = static_cast<int>(state.range(0));
    const int lookup = static_cast<int>(state.range(1));
    const Data& d = Regions(n);
    std::vector<const CAttrList*> resolved;
    d.layer.ResolveShades(&d.styles, resolved);
    CQtBitmapDC dc(kWidth, kHeight);
    CGdiDrawSurface surface;
    const RECT extent{0, 0, kDataWidth, kDataHeight};
    for (auto _ : state) {
        dc.FillSolidRect(RECT{0, 0, kWidth, kHeight}, RGB(255, 255, 255));
        surface.SetMapping(extent, RECT{0, 0, kWidth, kHeight});
        surface.Zoom(1.0);
        surface.Begin(&dc);
        RECT clip{0, 0, kWidth, kHeight};
        surface.DeviceToDataRect(clip);
        surface.SetDefaultStyle(d.layer.style);
        surface.SetDefaultLabelStyle(d.layer.labelStyle);
        Draw(d, surface, clip, lookup, resolved);
        benchmark::DoNotOptimize(dc.Pixels());
    }
    SetCounters(state, n);
}

// The model's own share: the same drawing onto a context that records nothing.
class CNullDC final : public CQtBitmapDC {
public:
    CNullDC() : CQtBitmapDC(1, 1) {}
    BOOL Polygon(const POINT* p, int n) override
    {
        benchmark::DoNotOptimize(p);
        return n > 0;
    }
};

void BM_DrawLayerNoDevice(benchmark::State& state)
{
    EnsureQtApplication();
    const int n = static_cast<int>(state.range(0));
    const int lookup = static_cast<int>(state.range(1));
    const Data& d = Regions(n);
    std::vector<const CAttrList*> resolved;
    d.layer.ResolveShades(&d.styles, resolved);
    CNullDC dc;
    CGdiDrawSurface surface;
    for (auto _ : state) {
        surface.SetMapping(RECT{0, 0, kDataWidth, kDataHeight}, RECT{0, 0, kWidth, kHeight});
        surface.Begin(&dc);
        surface.SetDefaultStyle(d.layer.style);
        Draw(d, surface, RECT{0, 0, kDataWidth, kDataHeight}, lookup, resolved);
    }
    SetCounters(state, n);
}

// Resolving the shade lists once, after a change of the style map.
void BM_ResolveShades(benchmark::State& state)
{
    const Data& d = Regions(static_cast<int>(state.range(0)));
    std::vector<const CAttrList*> resolved;
    for (auto _ : state) {
        if (state.range(1) == kSorted)
            d.layer.ResolveShades(&d.sortedStyles, resolved);
        else
            d.layer.ResolveShades(&d.styles, resolved);
        benchmark::DoNotOptimize(resolved.data());
    }
    SetCounters(state, static_cast<int>(state.range(0)));
}

// Culling: a clip that meets one region in a thousand.
void BM_DrawLayerCulled(benchmark::State& state)
{
    EnsureQtApplication();
    const int n = static_cast<int>(state.range(0));
    const Data& d = Regions(n);
    CQtBitmapDC dc(kWidth, kHeight);
    CGdiDrawSurface surface;
    for (auto _ : state) {
        surface.SetMapping(RECT{0, 0, kDataWidth, kDataHeight}, RECT{0, 0, kWidth, kHeight});
        surface.Begin(&dc);
        surface.SetDefaultStyle(d.layer.style);
        d.layer.DrawLayer(surface, RECT{0, 0, kDataWidth / 40, kDataHeight / 25}, &d.styles);
    }
    SetCounters(state, n);
}

BENCHMARK(BM_DirectQPainter)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DrawLayer)
    ->ArgsProduct({{100000, 1000000}, {kResolved, kHashed, kSorted}})
    ->ArgNames({"regions", "lookup"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_DrawLayerNoDevice)
    ->ArgsProduct({{1000000}, {kResolved, kHashed, kSorted}})
    ->ArgNames({"regions", "lookup"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_ResolveShades)
    ->ArgsProduct({{1000000}, {kHashed, kSorted}})
    ->ArgNames({"regions", "lookup"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_DrawLayerCulled)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
