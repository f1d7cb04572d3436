// Spatial data and view: the choice of the source, the letterbox, the view properties.
#include <gtest/gtest.h>

#include <cmath>

#include "control_fixtures.h"
#include "readers/atlasgis/atlas_source.h"
#include "readers/autocad/autocad_source.h"
#include "readers/mapinfo/mapinfo_source.h"

namespace {

// The extent is in data units, the scales are units per metre on each axis, and bounds and
// expected are device pixels.
struct LetterboxCase {
    const char* what;
    RECT extent;
    double xScale, yScale;
    RECT bounds;
    bool keepAspect;
    RECT expected;
};

TEST(TesselViewTest, LetterboxOfKeepAspect)
{
    // The map takes the largest size of its shape that fits, centred. 200 x 100 data in 300 x 100
    // pixels is 200 wide around 150, so 50 to 250. Half the rounded size goes to each side, so an
    // odd width loses a pixel: 151 gives 75 and 75, while 152 gives 76 and 124 to 276 around 200.
    // The huge extent spans 4000000000 units, more than a signed 32-bit integer holds.
    const LetterboxCase cases[] = {
        {"data twice as wide", {0, 0, 200, 100}, 1, 1, {0, 0, 300, 100}, true, {50, 0, 250, 100}},
        {"stretched without", {0, 0, 200, 100}, 1, 1, {0, 0, 300, 100}, false, {0, 0, 300, 100}},
        {"tall control", {0, 0, 200, 100}, 1, 1, {0, 0, 100, 300}, true, {0, 125, 100, 175}},
        {"wide data in a wide control", {0, 0, 1000, 10}, 1, 1, {0, 0, 300, 100}, true, {0, 49, 300, 51}},
        // 150.5 rounds down; halfW = 75.
        {"width 150.5", {0, 0, 301, 256}, 1, 1, {0, 0, 400, 128}, true, {125, 0, 275, 128}},
        // 150.51 rounds up to 151; halfW is 75 all the same.
        {"width 150.51", {0, 0, 15051, 12800}, 1, 1, {0, 0, 400, 128}, true, {125, 0, 275, 128}},
        // 151.5 rounds down to 151 (half rounds down), 151.51 up to 152.
        {"width 151.5", {0, 0, 303, 256}, 1, 1, {0, 0, 400, 128}, true, {125, 0, 275, 128}},
        {"width 151.51", {0, 0, 15151, 12800}, 1, 1, {0, 0, 400, 128}, true, {124, 0, 276, 128}},
        {"offset bounds", {0, 0, 200, 100}, 1, 1, {10, 20, 310, 120}, true, {60, 20, 260, 120}},
        // Zero width or height: no aspect to keep, the map fills the bounds.
        {"zero height", {0, 5, 200, 5}, 1, 1, {0, 0, 300, 100}, true, {0, 0, 300, 100}},
        {"zero width", {7, 0, 7, 100}, 1, 1, {0, 0, 300, 100}, true, {0, 0, 300, 100}},
        {"single point", {7, 7, 7, 7}, 1, 1, {0, 0, 300, 100}, true, {0, 0, 300, 100}},
        // Units of unequal scales: 200 x 100 units at 2 units per metre across and 1 up
        // are 100 x 100 metres, a square.
        {"unequal scales", {0, 0, 200, 100}, 2, 1, {0, 0, 300, 100}, true, {100, 0, 200, 100}},
        {"equal scales", {0, 0, 200, 100}, 121.27, 121.27, {0, 0, 300, 100}, true, {50, 0, 250, 100}},
        {"bad scale ignored", {0, 0, 200, 100}, 0, 1, {0, 0, 300, 100}, true, {50, 0, 250, 100}},
        // Extremes: the spans are taken without overflow, the sliver keeps two pixels.
        {"huge extent", {-2000000000, -1, 2000000000, 1}, 1, 1, {0, 0, 300, 100}, true, {0, 49, 300, 51}},
        {"empty bounds", {0, 0, 200, 100}, 1, 1, {0, 0, 0, 0}, true, {0, 0, 0, 0}},
    };
    for (const LetterboxCase& c : cases) {
        SCOPED_TRACE(c.what);
        ControlInSite t;
        // The single feature is only filler; the third argument sets the extent that the case is
        // about. Nothing is drawn, as MapDeviceRect works from the open data and the bounds alone.
        OpenSynthetic(t.control, {{"A", {0, 0, 1, 1}}}, c.extent);
        t.control.CurrentSource().coordSys.xScale = c.xScale;
        t.control.CurrentSource().coordSys.yScale = c.yScale;
        t.control.SetKeepAspect(c.keepAspect);
        const RECT r = t.control.MapDeviceRect(c.bounds);
        EXPECT_EQ(r, c.expected) << r.left << "," << r.top << "," << r.right << "," << r.bottom;
    }
}

// The type is searched for a case-sensitive part, so "My AtlasGIS data" still finds AtlasGIS.
// AutoCAD wins when both names occur, and any other text, the empty one included, gives MapInfo.
TEST(TesselViewTest, SpatialDataTypeChoosesTheSource)
{
    struct Case {
        const char* type;
        int source;  // 0 MapInfo, 1 AtlasGIS, 2 AutoCAD
    };
    const Case cases[] = {
        {"MapInfo", 0},          {"", 0},
        {"AtlasGIS", 1},         {"atlasgis", 0},  // case-sensitive
        {"AutoCAD", 2},          {"AtlasGIS AutoCAD", 2},
        {"My AtlasGIS data", 1}, {"Autocad", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        ControlInSite t;
        t.control.SetSpatialDataType(c.type);
        t.control.SetSpatialDataName("/nonexistent/tintara/data");
        const CSpatialDataSource* s = &t.control.CurrentSource();
        EXPECT_EQ(dynamic_cast<const CMapInfoSource*>(s) != nullptr, c.source == 0);
        EXPECT_EQ(dynamic_cast<const CAtlasSource*>(s) != nullptr, c.source == 1);
        EXPECT_EQ(dynamic_cast<const CAutoCadSource*>(s) != nullptr, c.source == 2);
        EXPECT_FALSE(s->IsOpen());
        // A name that does not open raises nothing and leaves the empty extent.
        const CDataRect e = t.control.GetTotalDataExtent();
        // The empty extent is inside out, with the minimum at the top of the 32-bit range and the
        // maximum at the bottom. A width taken from it is negative, -4294967295, so code that
        // scales by the extent has to allow for that.
        EXPECT_EQ(e, (CDataRect{2147483647.0, 2147483647.0, -2147483648.0, -2147483648.0}));
        EXPECT_EQ(t.control.PendingChange(), ceCenterAndScale);
    }
}

TEST(TesselViewTest, SpatialDataPuts)
{
    ControlInSite t;
    t.control.SetSpatialDataName("/nonexistent/a.tab");
    // A new name resets the view as well, so the scale is announced first and the name after it.
    EXPECT_EQ(t.site.propertyChanges, (std::vector<DISPID>{dispidScaleFactor, dispidSpatialDataName}));
    EXPECT_TRUE(t.control.IsModified());
    // Moves the scale off 1.0, the value a reset gives, so that a reset by the repeated name would
    // show.
    t.control.SetScaleFactor(4.0);
    t.site.ClearRecords();

    // The same string: no reset, no reopen, no notification.
    t.control.SetSpatialDataName("/nonexistent/a.tab");
    EXPECT_EQ(t.control.GetScaleFactor(), 4.0);
    EXPECT_TRUE(t.site.propertyChanges.empty());
    // The wait cursor stands for an attempt to open data; a count of zero shows that the repeated
    // name did not reach the reader.
    EXPECT_EQ(t.site.waitCursorShown, 0);

    // An empty name closes the data and resets the view.
    OpenSynthetic(t.control, {{"A", {0, 0, 10, 10}}});
    t.control.SetSpatialDataName("");
    EXPECT_FALSE(t.control.CurrentSource().IsOpen());
    EXPECT_TRUE(t.control.CurrentSource().Layers().empty());
    EXPECT_EQ(t.control.GetScaleFactor(), 1.0);
    EXPECT_EQ(t.site.propertyChanges.back(), dispidSpatialDataName);

    t.control.SetSpatialDataType("AtlasGIS");
    EXPECT_EQ(t.site.propertyChanges.back(), dispidSpatialDataType);
    EXPECT_EQ(t.control.GetSpatialDataType(), "AtlasGIS");
}

TEST(TesselViewTest, PredefinedStringsOfSpatialDataType)
{
    // A bare control without a site is enough, since the lists of strings and values do not depend
    // on a container.
    CTesselCtrl control;
    std::vector<std::string> strings;
    std::vector<DWORD> cookies;
    ASSERT_TRUE(control.OnGetPredefinedStrings(dispidSpatialDataType, strings, cookies));
    EXPECT_EQ(strings, (std::vector<std::string>{"MapInfo", "AtlasGIS", "AutoCAD"}));
    EXPECT_EQ(cookies, (std::vector<DWORD>{0, 1, 2}));
    EXPECT_FALSE(control.OnGetPredefinedStrings(dispidSpatialDataName, strings, cookies));
    const char* expected[] = {"MapInfo", "AtlasGIS", "AutoCAD", ""};
    // Runs one past the last cookie on purpose: cookie 3 matches no string, yet the call succeeds
    // and gives an empty one.
    for (DWORD cookie = 0; cookie < 4; ++cookie) {
        VARIANT v;
        ASSERT_TRUE(control.OnGetPredefinedValue(dispidSpatialDataType, cookie, v));
        EXPECT_EQ(v.vt, VT_BSTR);
        EXPECT_EQ(v.bstrVal, expected[cookie]);
    }
}

// A control showing 0..200 x 0..100 in 200 x 100 pixels, drawn once.
struct MappedControl : ControlInSite {
    // One data unit falls on one pixel at scale 1, with the centre at 100, 50, which keeps the
    // expected numbers easy to work out. The paint comes first because the view properties need a
    // drawn mapping, and the records are cleared last so that a test sees only its own
    // notifications.
    MappedControl()
    {
        OpenSynthetic(control, {{"A", {0, 0, 100, 100}}, {"B", {100, 0, 200, 100}}});
        Paint();
        site.ClearRecords();
    }
    void Paint()
    {
        CMetaFileDC dc(SIZE{200, 100});
        control.OnDraw(&dc, RECT{0, 0, 200, 100});
    }
};

TEST(TesselViewTest, CenterMovesTheView)
{
    MappedControl t;
    CPointD c = t.control.GetCenter();
    EXPECT_DOUBLE_EQ(c.x, 100.0);
    EXPECT_DOUBLE_EQ(c.y, 50.0);
    t.control.SetCenter({60.0, 30.0});
    EXPECT_DOUBLE_EQ(t.control.GetCenter().x, 60.0);
    EXPECT_DOUBLE_EQ(t.control.GetCenter().y, 30.0);
    EXPECT_DOUBLE_EQ(t.control.GetPanOffset().x, 40.0);  // extent centre minus view centre
    EXPECT_DOUBLE_EQ(t.control.GetPanOffset().y, 20.0);
    EXPECT_EQ(t.control.PendingChange(), ceCenter);
    EXPECT_TRUE(t.site.propertyChanges.empty());  // no bound notification
    // The centre has to read the same after a paint as directly after the put, so a container may
    // ask for it at either moment.
    t.Paint();
    EXPECT_DOUBLE_EQ(t.control.GetCenter().x, 60.0);
    EXPECT_DOUBLE_EQ(t.control.GetCenter().y, 30.0);
}

struct RegionCase {
    const char* what;
    CDataRect rect;
    double scale;  // expected ScaleFactor afterwards
    CPointD centre;
};

// The longer side of the region picks the axis: 50 x 10 gives 200 / 50 = 4, and 10 x 20 gives 100
// / 20 = 5. A square goes by the height, 100 / 50 = 2. Reversed bounds have spans of -50 and -20,
// so the height decides again and its size counts: 100 / 20 = 5. The centre is the mean of the
// bounds either way round.
TEST(TesselViewTest, RegionOfInterestPut)
{
    // Extent 200 x 100.
    const RegionCase cases[] = {
        {"wider than tall: from the width", {0, 0, 50, 10}, 4.0, {25, 5}},
        {"taller than wide: from the height", {0, 0, 10, 20}, 5.0, {5, 10}},
        {"square: from the height", {10, 10, 60, 60}, 2.0, {35, 35}},
        // Reversed bounds compare as signed spans: -50 is not above -20, so the height.
        {"reversed bounds", {60, 60, 10, 40}, 5.0, {35, 50}},
        // No infinities: a zero side gives way to the other, no area keeps the scale.
        {"zero width", {30, 0, 30, 25}, 4.0, {30, 12.5}},
        {"zero height", {0, 40, 50, 40}, 4.0, {25, 40}},
        {"a point", {70, 20, 70, 20}, 3.0, {70, 20}},
    };
    for (const RegionCase& c : cases) {
        SCOPED_TRACE(c.what);
        MappedControl t;
        // No region with an area gives a scale of 3, so finding 3 afterwards means the scale was
        // kept, which only the single point may do.
        t.control.SetScaleFactor(3.0);
        t.site.ClearRecords();
        t.control.SetRegionOfInterest(c.rect);
        EXPECT_DOUBLE_EQ(t.control.GetScaleFactor(), c.scale);
        EXPECT_TRUE(std::isfinite(t.control.GetPanOffset().x));
        EXPECT_DOUBLE_EQ(t.control.GetCenter().x, c.centre.x);
        EXPECT_DOUBLE_EQ(t.control.GetCenter().y, c.centre.y);
        EXPECT_EQ(t.control.PendingChange(), ceCenterAndScale);
        // The scale is announced once in each case, even for the single point, where its value
        // does not change.
        EXPECT_EQ(t.site.propertyChanges, std::vector<DISPID>{dispidScaleFactor});
        t.Paint();
        const CDataRect roi = t.control.GetRegionOfInterest();
        for (double v : {roi.minX, roi.minY, roi.maxX, roi.maxY})
            EXPECT_TRUE(std::isfinite(v));
    }

    // Without data open the extent is empty: nothing to scale to, the scale stays.
    ControlInSite empty;
    empty.control.SetScaleFactor(3.0);
    empty.control.SetRegionOfInterest({0, 0, 50, 10});
    EXPECT_EQ(empty.control.GetScaleFactor(), 3.0);
    EXPECT_EQ(empty.control.PendingChange(), ceCenterAndScale);
}

TEST(TesselViewTest, RegionOfInterestGetIsTheDrawnRectangle)
{
    MappedControl t;
    const CDataRect roi = t.control.GetRegionOfInterest();
    EXPECT_NEAR(roi.minX, 0.0, 1.0);
    EXPECT_NEAR(roi.maxX, 200.0, 1.0);
    // The smaller and larger y are sorted out first because the drawn rectangle may come back with
    // its vertical bounds in either order. The tolerance of one unit equals one pixel here.
    EXPECT_NEAR(std::min(roi.minY, roi.maxY), 0.0, 1.0);
    EXPECT_NEAR(std::max(roi.minY, roi.maxY), 100.0, 1.0);
    const CDataRect extent = t.control.GetTotalDataExtent();
    EXPECT_EQ(extent, (CDataRect{0, 0, 200, 100}));
}

TEST(TesselViewTest, ScaleOfZeroOrBelowDrawsWithTheLastUsableScale)
{
    MappedControl t;
    t.control.SetScaleFactor(2.0);
    t.Paint();
    const CDataRect atTwo = t.control.GetRegionOfInterest();
    // The property returns the bad value as it was put, while the drawing stays at 2.0. The second
    // pass starts from a scale of 0, so it also shows that an unusable scale never replaces the
    // remembered one.
    for (double bad : {0.0, -1.0}) {
        SCOPED_TRACE(bad);
        t.control.SetScaleFactor(bad);
        EXPECT_EQ(t.control.GetScaleFactor(), bad);
        t.Paint();
        EXPECT_DOUBLE_EQ(t.control.Surface().GetZoom(), 2.0);
        const CDataRect roi = t.control.GetRegionOfInterest();
        EXPECT_EQ(roi, atTwo);
    }
}

TEST(TesselViewTest, RestoreDefaultView)
{
    MappedControl t;
    t.control.SetScaleFactor(8.0);
    t.control.SetCenter({10, 10});
    t.site.ClearRecords();
    t.control.RestoreDefaultView();
    EXPECT_EQ(t.control.GetScaleFactor(), 1.0);
    EXPECT_DOUBLE_EQ(t.control.GetPanOffset().x, 0.0);
    EXPECT_DOUBLE_EQ(t.control.GetPanOffset().y, 0.0);
    EXPECT_EQ(t.control.PendingChange(), ceCenterAndScale);
    // Only the scale is announced. The centre moves back too, but it has no bound notification and
    // shows in the pending change instead.
    EXPECT_EQ(t.site.propertyChanges, std::vector<DISPID>{dispidScaleFactor});
    EXPECT_TRUE(t.control.IsModified());
    t.Paint();
    EXPECT_DOUBLE_EQ(t.control.GetCenter().x, 100.0);
    EXPECT_DOUBLE_EQ(t.control.GetCenter().y, 50.0);
}

}  // namespace

namespace {

// A table written by GDAL in UTM: its units are not square, the square in metres is.
TEST(TesselViewTest, KeepAspectOfUnequalScalesFromARealTable)
{
    ControlInSite t;
    t.control.SetSpatialDataName(SourceDir() + "/tests/fixtures/control/utm31-square-1km.tab");
    const CSpatialDataSource& s = t.control.CurrentSource();
    if (!s.IsOpen())
        GTEST_SKIP() << "the MapInfo reader does not open the fixture";
    const RECT& e = s.extent;
    // Each bound becomes a double before the subtraction, so an extent wider than the 32-bit range
    // cannot overflow.
    const double w = static_cast<double>(e.right) - e.left;
    const double h = static_cast<double>(e.bottom) - e.top;
    // Guards the meaning of the test: if the raw units were nearly square, the expected square
    // would come out even with the scales left unused.
    ASSERT_GT(std::fabs(w / h - 1.0), 0.1) << "raw units happen to be square";
    EXPECT_NE(s.coordSys.xScale, s.coordSys.yScale);
    t.control.SetKeepAspect(true);
    const RECT r = t.control.MapDeviceRect(RECT{0, 0, 300, 100});
    EXPECT_EQ(r, (RECT{100, 0, 200, 100})) << r.left << "," << r.right;
}

}  // namespace

namespace {

TEST(TesselViewTest, ExtremeScalesKeepTheViewFinite)
{
    for (double scale : {1e-300, 1e-9, 1e9, 1e300}) {
        SCOPED_TRACE(scale);
        MappedControl t;
        t.control.SetScaleFactor(scale);
        t.Paint();
        const CDataRect roi = t.control.GetRegionOfInterest();
        for (double v : {roi.minX, roi.minY, roi.maxX, roi.maxY})
            EXPECT_TRUE(std::isfinite(v));
        const CPointD c = t.control.GetCenter();
        EXPECT_TRUE(std::isfinite(c.x) && std::isfinite(c.y));
        // The new scale comes from the extent and the region alone, 200 / 100 = 2, so the view
        // recovers from any of the extreme scales without a trace of them.
        t.control.SetRegionOfInterest({0, 0, 100, 50});
        EXPECT_DOUBLE_EQ(t.control.GetScaleFactor(), 2.0);
        t.Paint();
    }
}

}  // namespace
