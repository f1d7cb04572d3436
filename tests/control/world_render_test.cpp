// The world sample shaded by population, painted into a bitmap, probed pixel by pixel.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "control_fixtures.h"
#include "platform/qt/qt_application.h"
#include "platform/qt/qt_memory_dc.h"
#include "thematic/number_text.h"

namespace {

constexpr OLE_COLOR kBack = 0x00F0E0D0;  // no ramp colour

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// A point well inside the largest part of the named feature (the middle of its box).
bool InteriorPoint(const CTesselCtrl& c, const std::string& name, POINT& out)
{
    for (const CMapLayer& layer : c.CurrentSource().Layers())
        for (const CFeatureEntry& f : layer.features) {
            if (f.name != name || f.object == nullptr)
                continue;
            const auto* region = dynamic_cast<const CMapRegion*>(f.object.get());
            if (region == nullptr)
                return false;
            // No part counts: all points form one part.
            std::size_t start = 0, best = 0, bestCount = region->PartCounts().empty() ? region->Points().size() : 0;
            for (std::size_t p = 0; p < region->PartCounts().size(); ++p) {
                const std::size_t n = static_cast<std::size_t>(region->PartCounts()[p]);
                if (n > bestCount) {
                    best = start;
                    bestCount = n;
                }
                start += n;
            }
            if (bestCount == 0 || best + bestCount > region->Points().size())
                return false;
            RECT box = kEmptyRect;
            for (std::size_t i = best; i < best + bestCount; ++i)
                GrowRect(box, region->Points()[i].x, region->Points()[i].y);
            out = POINT{static_cast<std::int32_t>((static_cast<std::int64_t>(box.left) + box.right) / 2),
                        static_cast<std::int32_t>((static_cast<std::int64_t>(box.top) + box.bottom) / 2)};
            return true;
        }
    return false;
}

struct WorldMap : ControlInSite {
    WorldMap()
    {
        EnsureQtApplication();
        control.SetSpatialDataName(SourceDir() + "/samples/world.tab");
        site.clipboard.SetText(ReadFile(SourceDir() + "/samples/world-pop.tsv"));
        control.Paste();
        control.SetBinCount(5);
        control.SetBinAlgorithm(baEqualCount);
        control.SetColorAlgorithm(caReds);
        control.SetKeepAspect(true);
        control.SetBackColor(kBack);
    }
    COLORREF At(const POINT& data) const
    {
        POINT device;
        control.Surface().DataToDevice(device, data);
        return dc.GetPixel(device.x, device.y) & 0x00FFFFFF;
    }
    CQtBitmapDC dc{800, 600};
};

TEST(WorldRenderTest, FranceTheOceanAndTheLetterbox)
{
    WorldMap w;
    ASSERT_TRUE(w.control.CurrentSource().IsOpen()) << "samples/world.tab did not open";
    ASSERT_EQ(w.control.Thematic().UserData().RowCount(), 177u);
    w.control.OnDraw(&w.dc, RECT{0, 0, 800, 600});

    // 177 distinct populations in five equal-count bins: quotas 36, 36, 35, 35, 35, so the
    // bins end (exclusive) at the 36th, 72nd, 107th, 142nd and 177th smallest value
    // (Namibia, Serbia, Senegal, Iraq, China). The red ramp gives bins 0 to 4 shades 15,
    // 11, 8, 4 and 0: (255, 250, 250), (255, 150, 150), (237, 0, 0), (165, 0, 0) and
    // (93, 0, 0), palette-relative; a bitmap of true colour shows them as they are.
    struct Probe {
        const char* name;
        COLORREF colour;  // 0x00BBGGRR
    };
    const Probe probes[] = {
        {"Botswana", 0x00FAFAFF},   // 2,303,697: bin 0, shade 15
        {"Mongolia", 0x009696FF},   // 3,225,167: bin 1, shade 11
        {"Bolivia", 0x000000ED},    // 11,513,100: bin 2, shade 8
        {"Australia", 0x000000A5},  // 25,364,307: bin 3, shade 4
        {"France", 0x0000005D},     // 67,059,887: bin 4, shade 0
    };
    for (const Probe& p : probes) {
        POINT inside;
        ASSERT_TRUE(InteriorPoint(w.control, p.name, inside)) << p.name;
        EXPECT_EQ(w.At(inside), p.colour) << p.name;
    }

    // The ocean off West Africa, between the features' boxes, is the background.
    const RECT extent = w.control.CurrentSource().extent;
    const POINT gulf{static_cast<std::int32_t>(extent.left + (extent.right - extent.left) * 0.49),
                     static_cast<std::int32_t>(extent.top + (extent.bottom - extent.top) * 0.5)};
    EXPECT_EQ(w.At(gulf), kBack);

    // The world is wider than 4:3: bands above and below the map.
    const RECT r = w.control.MapDeviceRect(RECT{0, 0, 800, 600});
    ASSERT_GT(r.top, 2);
    for (int x : {0, 400, 799}) {
        EXPECT_EQ(w.dc.GetPixel(x, 0) & 0xFFFFFF, kBack);
        EXPECT_EQ(w.dc.GetPixel(x, r.top - 2) & 0xFFFFFF, kBack);
        EXPECT_EQ(w.dc.GetPixel(x, 599) & 0xFFFFFF, kBack);
        EXPECT_EQ(w.dc.GetPixel(x, r.bottom + 1) & 0xFFFFFF, kBack);
    }

    // A repaint with nothing stale is a copy of the same picture.
    const QImage first = w.dc.Image();
    w.control.OnDraw(&w.dc, RECT{0, 0, 800, 600});
    EXPECT_TRUE(w.dc.Image() == first);
}

}  // namespace

namespace {

TEST(WorldRenderTest, ARecordedPictureIsNotReusedAsPixels)
{
    EnsureQtApplication();
    ControlInSite t;
    OpenSynthetic(t.control, {{"A", {0, 0, 100, 100}}});
    t.control.SetBackColor(kBack);
    CMetaFileDC recording(SIZE{40, 20});
    t.control.OnDraw(&recording, RECT{0, 0, 40, 20});
    CQtBitmapDC raster(40, 20);
    t.control.OnDraw(&raster, RECT{0, 0, 40, 20});
    EXPECT_EQ(raster.GetPixel(39, 10) & 0xFFFFFF, kBack);
    // Another paint of the same kind is a copy again.
    CMetaFileDC again(SIZE{40, 20});
    CQtBitmapDC raster2(40, 20);
    t.control.OnDraw(&raster2, RECT{0, 0, 40, 20});
    EXPECT_FALSE(t.control.NeedsRedraw());
    EXPECT_EQ(raster2.GetPixel(39, 10) & 0xFFFFFF, kBack);
}

}  // namespace

namespace {

TEST(WorldRenderTest, ARebuiltPictureReplacesEveryPixel)
{
    EnsureQtApplication();
    ControlInSite t;
    OpenSynthetic(t.control, {{"A", {0, 0, 100, 100}}, {"B", {100, 0, 200, 100}}});
    CQtBitmapDC dc(40, 20);
    t.control.SetBackColor(0x000000FF);
    t.control.OnDraw(&dc, RECT{0, 0, 40, 20});
    t.control.SetScaleFactor(0.25);  // the map shrinks: its old pixels must go
    t.control.SetBackColor(0x0000FF00);
    t.control.OnDraw(&dc, RECT{0, 0, 40, 20});
    for (int x : {0, 2, 37, 39})
        EXPECT_EQ(dc.GetPixel(x, 1) & 0xFFFFFF, 0x0000FF00u) << x;
}

}  // namespace

namespace {

// Shade lists are looked up once per change of the data: new rows, a new classification
// and new spatial data must each show in the next picture.
TEST(WorldRenderTest, EachChangeOfDataOrFeaturesShowsInTheNextPicture)
{
    EnsureQtApplication();
    ControlInSite t;
    OpenSynthetic(t.control, {{"A", {0, 0, 100, 100}}, {"B", {200, 0, 300, 100}}});
    t.control.SetBackColor(kBack);
    t.control.SetBinCount(2);
    t.control.SetBinAlgorithm(baExactMatch);
    CQtBitmapDC dc(300, 100);
    auto colourOfA = [&] {
        t.control.OnDraw(&dc, RECT{0, 0, 300, 100});
        POINT device;
        t.control.Surface().DataToDevice(device, POINT{50, 50});
        return dc.GetPixel(device.x, device.y) & 0xFFFFFF;
    };
    t.site.clipboard.SetText("A\tx\nB\ty\n");
    t.control.Paste();
    const COLORREF first = colourOfA();
    t.site.clipboard.SetText("A\ty\nB\tx\n");
    t.control.Paste();
    const COLORREF swapped = colourOfA();
    EXPECT_NE(first, swapped);
    t.control.SetReverseColorOrder(true);
    EXPECT_EQ(colourOfA(), first);

    // The same number of features under other names: A is no longer in the data.
    OpenSynthetic(t.control, {{"C", {0, 0, 100, 100}}, {"D", {200, 0, 300, 100}}});
    t.control.SetKeepAspect(true);  // any change that makes the picture stale
    const COLORREF unshaded = colourOfA();
    EXPECT_NE(unshaded, first);
    EXPECT_NE(unshaded, swapped);
}

}  // namespace
