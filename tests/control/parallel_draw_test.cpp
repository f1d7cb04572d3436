// A redraw drawn in bands on several threads gives the same pixels as one drawn on one
// thread: on the world sample (shaded), on drawings with texts, and on a dense synthetic
// map of regions, wide and hatched outlines, lines, texts and symbols that cross the
// band edges.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "control_fixtures.h"
#include "platform/qt/qt_application.h"
#include "platform/qt/qt_memory_dc.h"

namespace {

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The picture of the control's map at the size, drawn on the given number of threads
// with banding from the first feature on.
QImage Picture(CTesselCtrl& control, int width, int height, unsigned threads)
{
    control.SetParallelDrawing(threads, 0);
    control.SetNeedsRedraw();
    CQtBitmapDC dc(width, height);
    control.OnDraw(&dc, RECT{0, 0, width, height});
    return dc.Image();
}

// The first pixel where the pictures differ, as text; empty when they are equal.
std::string FirstDifference(const QImage& a, const QImage& b)
{
    if (a.size() != b.size())
        return "sizes differ";
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y))
                return "pixel (" + std::to_string(x) + ", " + std::to_string(y) + ")";
    return {};
}

void ExpectSameOnThreads(CTesselCtrl& control, const char* what)
{
    for (const auto& [w, h] : {std::pair{640, 480}, std::pair{333, 517}}) {
        const QImage one = Picture(control, w, h, 1);
        for (const unsigned threads : {2u, 3u, 7u})
            EXPECT_EQ(FirstDifference(one, Picture(control, w, h, threads)), "")
                << what << " at " << w << "x" << h << " on " << threads << " threads";
    }
}

CAttrList Style(std::int32_t fill, const CPenRecord& pen, const CHatchRecord* hatch)
{
    CAttrList style;
    style.SetColor(AttrKey::FillColor, fill);
    style.Set(AttrKey::Pen, CAttrValue::MakePen(pen));
    if (hatch != nullptr)
        style.Set(AttrKey::Hatch, CAttrValue::MakeHatch(*hatch));
    return style;
}

TEST(ParallelDraw, WorldSampleShaded)
{
    EnsureQtApplication();
    ControlInSite c;
    c.control.SetSpatialDataName(SourceDir() + "/samples/world.tab");
    ASSERT_TRUE(c.control.CurrentSource().IsOpen());
    c.site.clipboard.SetText(ReadFile(SourceDir() + "/samples/world-pop.tsv"));
    c.control.Paste();
    ExpectSameOnThreads(c.control, "world");
    c.control.SetScaleFactor(4.0);
    ExpectSameOnThreads(c.control, "world at four times the scale");
}

// A large source shaded again takes the style-map entries it found before when the new
// map has the same names: after every change (colours, bins, other rows, other spelling
// of the names) the picture is the one a control shaded once with the same settings
// draws.
TEST(ParallelDraw, ReshadedPicturesEqualPicturesShadedOnce)
{
    EnsureQtApplication();
    const std::string world = ReadFile(SourceDir() + "/samples/world-pop.tsv");
    // Every other row, its name in capitals: other entries, spelt otherwise.
    std::string other;
    {
        std::istringstream in(world);
        std::string line;
        for (int n = 0; std::getline(in, line); ++n) {
            if (n % 2 != 0)
                continue;
            for (char& ch : line) {
                if (ch == '\t')
                    break;
                if (ch >= 'a' && ch <= 'z')
                    ch = static_cast<char>(ch - 'a' + 'A');
            }
            other += line + "\n";
        }
    }
    // As many rows, one name not on the map: the entries after it in key order move.
    const std::string renamed = "Atlantis" + world.substr(world.find('\t'));
    auto paste = [](ControlInSite& c, const std::string& text) {
        c.site.clipboard.SetText(text);
        c.control.Paste();
    };
    using Step = std::function<void(ControlInSite&)>;
    const std::vector<std::pair<Step, const char*>> steps = {
        {[&](ControlInSite& c) { paste(c, world); }, "first shading"},
        {[](ControlInSite& c) { c.control.SetReverseColorOrder(true); }, "reversed colours"},
        {[](ControlInSite& c) { c.control.SetBinCount(3); }, "three bins"},
        {[](ControlInSite& c) { c.control.SetReverseColorOrder(false); }, "colours back"},
        {[&](ControlInSite& c) { paste(c, other); }, "other rows, other spelling"},
        {[](ControlInSite& c) { c.control.SetBinCount(7); }, "seven bins of the other rows"},
        {[&](ControlInSite& c) { paste(c, world); }, "the first rows again"},
        {[](ControlInSite& c) { c.control.SetReverseColorOrder(true); }, "reversed again"},
        {[&](ControlInSite& c) { paste(c, renamed); }, "one name replaced"},
        {[](ControlInSite& c) { c.control.SetBinCount(4); }, "four bins"},
    };
    ControlInSite reshaded;
    reshaded.control.SetSpatialDataName(SourceDir() + "/samples/world.tab");
    ASSERT_TRUE(reshaded.control.CurrentSource().IsOpen());
    for (std::size_t k = 0; k < steps.size(); ++k) {
        steps[k].first(reshaded);
        const QImage again = Picture(reshaded.control, 333, 517, 3);
        ControlInSite once;
        once.control.SetSpatialDataName(SourceDir() + "/samples/world.tab");
        for (std::size_t j = 0; j <= k; ++j)
            steps[j].first(once);
        EXPECT_EQ(FirstDifference(again, Picture(once.control, 333, 517, 3)), "") << steps[k].second;
    }
}

TEST(ParallelDraw, DrawingWithTexts)
{
    EnsureQtApplication();
    ControlInSite c;
    c.control.SetSpatialDataType("AutoCAD");
    c.control.SetSpatialDataName(SourceDir() + "/tests/fixtures/autocad/sample-r2000.dxf");
    ASSERT_TRUE(c.control.CurrentSource().IsOpen());
    ExpectSameOnThreads(c.control, "sample drawing");
}

TEST(ParallelDraw, DenseMapOfEveryKind)
{
    EnsureQtApplication();
    ControlInSite c;
    OpenSynthetic(c.control, {{"frame", {0, 0, 10000, 10000}}});
    CMapLayer& layer = c.control.CurrentSource().EditLayer(0);
    std::mt19937 random(7);
    auto coordinate = [&] { return static_cast<std::int32_t>(random() % 10001); };
    const CHatchRecord hatch{hsDiagonalCross, 0x0000FF, 0, -1};
    for (int i = 0; i < 400; ++i) {
        const std::int32_t x = coordinate(), y = coordinate();
        const std::int32_t size = 50 + static_cast<std::int32_t>(random() % 3000);
        auto region = std::make_unique<CMapRegion>();
        region->AssignPoints(
            {{x, y}, {x + size, y + size / 3}, {x + size / 2, y + size}, {x - size / 3, y + size / 2}, {x, y}});
        region->ComputeBounds();
        const int kind = static_cast<int>(random() % 4);
        const int width = kind == 0 ? 180 : kind == 1 ? 24 : 1 + static_cast<int>(random() % 5);
        region->SetAttrs(Style(static_cast<std::int32_t>(random() & 0xFFFFFF), {psSolid, 0x202020, -1, 0, width},
                               i % 5 == 0 ? &hatch : nullptr));
        layer.AddFeature(std::move(region), "r" + std::to_string(i));

        auto line = std::make_unique<CMapPolyline>();
        line->AssignPoints({{coordinate(), coordinate()}, {coordinate(), coordinate()}, {coordinate(), coordinate()}});
        line->ComputeBounds();
        line->SetAttrs(Style(-1, {i % 3 == 0 ? psDash : psSolid, 0x8000FF, -1, 0, 1 + i % 3}, nullptr));
        layer.AddFeature(std::move(line), "l" + std::to_string(i));

        if (i % 8 == 0) {
            auto text = std::make_unique<CMapText>();
            text->x = coordinate();
            text->y = coordinate();
            text->text = "Label " + std::to_string(i);
            text->height = 1500 + 300 * (i % 5);
            text->font.angle = (i % 3) * 300;
            text->ComputeBounds();
            layer.AddFeature(std::move(text), "t" + std::to_string(i));
            auto symbol = std::make_unique<CMapSymbolText>();
            symbol->x = coordinate();
            symbol->y = coordinate();
            symbol->text = "#";
            symbol->pointSize = 96;
            symbol->ComputeBounds();
            layer.AddFeature(std::move(symbol), "s" + std::to_string(i));
        }
    }
    ExpectSameOnThreads(c.control, "dense map");
}

}  // namespace
