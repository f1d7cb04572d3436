// Soak: each kind of source opened, painted and closed by a new control, round after
// round. Resident memory after the warm-up (caches of Qt's fonts, the allocator's
// arenas) stays within 5% of what it was after the first hundred rounds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <unistd.h>

#include "control/tessel_ctrl.h"
#include "model/data_source.h"
#include "model/layer.h"
#include "platform/olectl/headless_site.h"
#include "platform/qt/qt_application.h"
#include "platform/qt/qt_memory_dc.h"

namespace {

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer's quarantine of freed memory grows the resident size by design; under
// it the rounds run for the leak checker and the reports, fewer and without the measure.
constexpr bool kMeasure = false;
constexpr int kRounds = 300;
#else
constexpr bool kMeasure = true;
constexpr int kRounds = 5000;
#endif
constexpr int kWarmUp = 100;

long ResidentKiB()
{
    long pages = 0, resident = 0;
    if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    return resident * (::sysconf(_SC_PAGESIZE) / 1024);
}

struct Source {
    const char* type;
    const char* path;  // under the source tree
};

// Opens, paints at 120 x 90 and closes one source with a new control; the count of
// features drawn is returned to show the round did real work.
std::size_t Round(const Source& s)
{
    CHeadlessSite site;
    CTesselCtrl control;
    control.SetClientSite(&site);
    control.SetControlSize(120, 90);
    control.OnResetState();
    control.SetSpatialDataType(s.type);
    control.SetSpatialDataName(std::string(TINTARA_SOURCE_DIR) + "/" + s.path);
    std::size_t features = 0;
    for (const CMapLayer& layer : control.CurrentSource().Layers())
        features += layer.features.size();
    CQtBitmapDC dc(120, 90);
    const RECT bounds{0, 0, 120, 90};
    control.OnDraw(&dc, bounds, bounds);
    control.SetSpatialDataName("");
    return features;
}

}  // namespace

TEST(Soak, OpeningPaintingAndClosingEveryKindOfSourceHoldsMemoryFlat)
{
    EnsureQtApplication();
    const Source sources[] = {
        {"MapInfo", "tests/fixtures/mapinfo/gdal/polygons.tab"},
        {"AtlasGIS", "tests/fixtures/atlasgis/states.agf"},
        {"AutoCAD", "tests/fixtures/autocad/states-r12.dxf"},
    };
    for (const Source& s : sources)
        ASSERT_GT(Round(s), 0u) << s.path << " does not open";
    long afterWarmUp = 0;
    long highest = 0;
    for (int round = 1; round <= kRounds; ++round) {
        for (const Source& s : sources)
            Round(s);
        if (round == kWarmUp)
            afterWarmUp = ResidentKiB();
        if (round > kWarmUp)
            highest = std::max(highest, ResidentKiB());
    }
    if (!kMeasure)
        return;
    RecordProperty("resident_kib_after_warm_up", std::to_string(afterWarmUp));
    RecordProperty("resident_kib_highest_after", std::to_string(highest));
    ASSERT_GT(afterWarmUp, 0);
    EXPECT_LE(highest, afterWarmUp + afterWarmUp / 20) << "resident " << afterWarmUp << " KiB after " << kWarmUp
                                                       << " rounds, up to " << highest << " KiB after " << kRounds;
}
