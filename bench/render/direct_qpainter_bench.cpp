// The limit that the control's redraw is measured against: the same polygons drawn
// straight onto a 2000 x 1000 QImage with QPainter, one drawPolygon per ring, a solid
// brush, a one-pixel pen and no antialiasing. The polygons come from the shapefiles that
// bench/render/run.sh writes (the same geometry as the MapInfo tables the control draws).
#include <QImage>
#include <QPainter>
#include <QPen>
#include <QPoint>
#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

#include "bench/render/render_data.h"
#include "bench/render/shapefile.h"

namespace {

constexpr int kWidth = 2000;
constexpr int kHeight = 1000;

const ShapeRings* LoadRings(const std::string& base, std::string& error)
{
    static std::map<std::string, ShapeRings> cache;
    auto it = cache.find(base);
    if (it != cache.end())
        return &it->second;
    ShapeRings rings;
    if (!ReadShapeRings(RenderDataPath(base + ".shp"), rings, error))
        return nullptr;
    return &cache.emplace(base, std::move(rings)).first->second;
}

// Maps the extent onto the whole image, y up in the data and down on the image.
struct Mapping {
    double sx, sy, minX, maxY;
    explicit Mapping(const ShapeRings& r)
        : sx(kWidth / (r.maxX - r.minX)),
          sy(kHeight / (r.maxY - r.minY)),
          minX(r.minX),
          maxY(r.maxY)
    {}
    QPoint operator()(double x, double y) const { return QPoint(int((x - minX) * sx), int((maxY - y) * sy)); }
};

void Prepare(QPainter& painter)
{
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QPen(QColor(0, 0, 0), 1));
    painter.setBrush(QColor(237, 0, 0));
}

void SetCounters(benchmark::State& state, const ShapeRings& rings)
{
    state.counters["regions"] = double(rings.RecordCount());
    state.counters["per_region"] = benchmark::Counter(
        double(rings.RecordCount()), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Maps every vertex from data units on each draw (as any renderer must), into one buffer.
void BM_DirectQPainter(benchmark::State& state, const RenderDataSet& set)
{
    std::string error;
    const ShapeRings* rings = LoadRings(set.base, error);
    if (!rings) {
        state.SkipWithError((error + " (run bench/render/run.sh)").c_str());
        return;
    }
    Mapping map(*rings);
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    std::vector<QPoint> points;
    for (auto _ : state) {
        image.fill(Qt::white);
        QPainter painter(&image);
        Prepare(painter);
        for (size_t r = 0; r < rings->RingCount(); ++r) {
            uint32_t first = rings->ringStarts[r], last = rings->ringStarts[r + 1];
            points.clear();
            for (uint32_t k = first; k < last; ++k)
                points.push_back(map(rings->xy[2 * k], rings->xy[2 * k + 1]));
            painter.drawPolygon(points.data(), int(points.size()), Qt::OddEvenFill);
        }
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
    SetCounters(state, *rings);
}

// The same with every ring mapped beforehand: only the QPainter calls are timed.
void BM_DirectQPainterPremapped(benchmark::State& state, const RenderDataSet& set)
{
    std::string error;
    const ShapeRings* rings = LoadRings(set.base, error);
    if (!rings) {
        state.SkipWithError((error + " (run bench/render/run.sh)").c_str());
        return;
    }
    Mapping map(*rings);
    std::vector<QPoint> points;
    points.reserve(rings->xy.size() / 2);
    for (size_t k = 0; k < rings->xy.size() / 2; ++k)
        points.push_back(map(rings->xy[2 * k], rings->xy[2 * k + 1]));
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    for (auto _ : state) {
        image.fill(Qt::white);
        QPainter painter(&image);
        Prepare(painter);
        for (size_t r = 0; r < rings->RingCount(); ++r) {
            uint32_t first = rings->ringStarts[r], last = rings->ringStarts[r + 1];
            painter.drawPolygon(points.data() + first, int(last - first), Qt::OddEvenFill);
        }
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
    SetCounters(state, *rings);
}

const int registered = [] {
    for (const RenderDataSet& set : kRenderDataSets) {
        benchmark::RegisterBenchmark((std::string("DirectQPainter/") + set.label).c_str(), BM_DirectQPainter, set)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        benchmark::RegisterBenchmark((std::string("DirectQPainterPremapped/") + set.label).c_str(),
                                     BM_DirectQPainterPremapped, set)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    }
    return 0;
}();

}  // namespace
