// What a pan costs while the mouse moves (the cached picture copied to the new place and
// the uncovered strips filled) against the full redraw that a change of the view costs,
// on the world sample at 640 x 480 in a headless site with a raster window.
#include <benchmark/benchmark.h>

#include <memory>

#include "control/tessel_ctrl.h"
#include "platform/olectl/headless_site.h"
#include "platform/olectl/window_messages.h"
#include "platform/qt/qt_application.h"
#include "platform/qt/qt_memory_dc.h"

namespace {

struct WorldWindow {
    WorldWindow()
    {
        EnsureQtApplication();
        site.makeDisplayDC = [] { return std::make_unique<CQtMemoryDC>(); };
        control.SetClientSite(&site);
        control.OnResetState();
        control.SetControlSize(640, 480);
        control.SetSpatialDataName(std::string("\"") + TINTARA_SOURCE_DIR + "/samples/world.tab\"");
        site.Paint(control);
    }
    CHeadlessSite site;
    CTesselCtrl control;
};

void BM_PanMove(benchmark::State& state)
{
    WorldWindow w;
    w.control.WindowProc(WM_LBUTTONDOWN, MK_LBUTTON | MK_CONTROL, MakePointLParam(320, 240));
    int i = 0;
    for (auto _ : state) {
        ++i;
        w.control.WindowProc(WM_MOUSEMOVE, MK_LBUTTON | MK_CONTROL, MakePointLParam(320 + i % 50, 240 + i % 30));
        w.site.propertyChanges.clear();
        w.site.events.clear();
    }
}
BENCHMARK(BM_PanMove);

void BM_RedrawAfterCentreChange(benchmark::State& state)
{
    WorldWindow w;
    int i = 0;
    for (auto _ : state) {
        ++i;
        w.control.SetCenter(CPointD{double(i % 50) * 10000.0, 0.0});
        w.site.Paint(w.control);
        w.site.invalidations.clear();
        w.site.events.clear();
    }
}
BENCHMARK(BM_RedrawAfterCentreChange);

}  // namespace
