// The frame of the control: palette, flags, general properties, the deferred Change.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>

#include "control_fixtures.h"

namespace {

// Packs an entry as 0xRRGGBB, with red in the high byte. This is the reverse of COLORREF, so the
// constants in these tests read in red, green, blue order.
std::uint32_t Rgb(const PALETTEENTRY& e)
{
    return (static_cast<std::uint32_t>(e.peRed) << 16) | (static_cast<std::uint32_t>(e.peGreen) << 8) | e.peBlue;
}

TEST(TesselPaletteTest, HoldsTheFixedEntries)
{
    const LOGPALETTE& log = CTesselCtrl::DisplayLogPalette();
    // Stops the test if the size is wrong, because the checks below index up to entry 255.
    ASSERT_EQ(log.palPalEntry.size(), 256u);
    // The version number that Windows expects in a LOGPALETTE.
    EXPECT_EQ(log.palVersion, 0x300);
    struct Fixed {
        int index;
        std::uint32_t rgb;
    };
    const Fixed fixed[] = {
        {0, 0x000000},   {1, 0x800000},   {7, 0xC0C0C0},   {8, 0xC0DCC0},   {9, 0xA6CAF0},   {10, 0x040404},
        {17, 0x292929},  {18, 0x555555},  {21, 0x393939},  {22, 0xFF7C80},  {24, 0xD60093},  {28, 0xADA990},
        {233, 0xA50021}, {234, 0x5F5F5F}, {239, 0xB2B2B2}, {245, 0xF8F8F8}, {246, 0xFFFBF0}, {247, 0xA0A0A4},
        {248, 0x808080}, {249, 0xFF0000}, {252, 0x0000FF}, {255, 0xFFFFFF},
    };
    for (const Fixed& f : fixed)
        EXPECT_EQ(Rgb(log.palPalEntry[f.index]), f.rgb) << "entry " << f.index;
    // No entry asks for special treatment, such as being reserved for animation.
    for (const PALETTEENTRY& e : log.palPalEntry)
        EXPECT_EQ(e.peFlags, 0);

    // Entries 29 to 232 are cube colours; with the corners among the system entries, all
    // but four of the 216 cube colours are present.
    std::set<std::uint32_t> all;
    // A set, because the checks below ask whether a colour is present anywhere, and repeated
    // entries must count once.
    for (const PALETTEENTRY& e : log.palPalEntry)
        all.insert(Rgb(e));
    // A cube colour has each channel at a multiple of 0x33, which gives six levels from 0 to 0xFF.
    // 0xFF7C80 is not one: 0x7C is 124, which leaves 22 when divided by 51.
    auto isCube = [](std::uint32_t c) {
        for (int shift : {0, 8, 16})
            if (((c >> shift) & 0xFF) % 0x33 != 0)
                return false;
        return true;
    };
    for (int i = 29; i <= 232; ++i)
        EXPECT_TRUE(isCube(Rgb(log.palPalEntry[i]))) << "entry " << i;
    int cubePresent = 0;
    // Six steps in each of three channels visit the 216 colours of the cube, 0xFF included since
    // it is 5 x 0x33.
    for (int r = 0; r <= 0xFF; r += 0x33)
        for (int g = 0; g <= 0xFF; g += 0x33)
            for (int b = 0; b <= 0xFF; b += 0x33)
                cubePresent += all.count((r << 16) | (g << 8) | b) ? 1 : 0;
    // 216 less the four colours named in the next loop.
    EXPECT_EQ(cubePresent, 212);
    for (std::uint32_t missing : {0x0033FFu, 0x00FF33u, 0x3300FFu, 0x33FF00u})
        EXPECT_EQ(all.count(missing), 0u);

    // The palette is there without a site or a reset, and the set offered to the container has the
    // same entries as the shared table.
    CTesselCtrl control;
    ASSERT_NE(control.Palette(), nullptr);
    EXPECT_EQ(control.Palette()->Size(), 256u);
    LOGPALETTE set;
    EXPECT_TRUE(control.OnGetColorSet(set));
    EXPECT_EQ(set.palPalEntry, log.palPalEntry);
}

TEST(TesselFrameTest, NewControlState)
{
    // Neither sited nor reset, so these are the values from construction alone. The data type is
    // still empty here, while a reset control reports MapInfo.
    CTesselCtrl control;
    int w = 0, h = 0;
    control.GetControlSize(&w, &h);
    EXPECT_EQ(w, 150);
    EXPECT_EQ(h, 100);
    // Compared for equality, so a flag that is added fails the test as much as one that is lost.
    EXPECT_EQ(control.GetControlFlags(),
              static_cast<DWORD>(COleControl::noFlickerActivate | COleControl::windowlessActivate |
                                 COleControl::canOptimizeDraw));
    // No picture has been cached yet, so the first paint has to draw.
    EXPECT_TRUE(control.NeedsRedraw());
    EXPECT_EQ(control.PendingChange(), 0);
    EXPECT_EQ(control.GetScaleFactor(), 1.0);
    EXPECT_EQ(control.GetZoomAmount(), 2.0);
    EXPECT_FALSE(control.GetKeepAspect());
    EXPECT_TRUE(control.GetEnableContextMenu());
    EXPECT_EQ(control.GetSpatialDataType(), "");
    EXPECT_FALSE(control.CurrentSource().IsOpen());
}

TEST(TesselFrameTest, ResetGivesTheDefaults)
{
    // The fixture has already given the control its site and its reset state, so the getters can
    // be read straight away.
    ControlInSite t;
    CTesselCtrl& c = t.control;
    EXPECT_EQ(c.GetSpatialDataType(), "MapInfo");
    EXPECT_EQ(c.GetSpatialDataName(), "");
    EXPECT_EQ(c.GetBinCount(), 5);
    EXPECT_EQ(c.GetBinAlgorithm(), 0);
    EXPECT_EQ(c.GetColorAlgorithm(), 6);
    EXPECT_FALSE(c.GetReverseColorOrder());
    EXPECT_EQ(c.GetZoomAmount(), 2.0);
    EXPECT_TRUE(c.GetEnableContextMenu());
    EXPECT_EQ(c.GetBackColor(), SystemColor(COLOR_WINDOW));
    // Taking the defaults is not an edit, so a new control must not ask to be saved.
    EXPECT_FALSE(c.IsModified());
    EXPECT_EQ(c.LoadedVersion(), kTesselPersistVersion);
}

// One put and the message it must raise; the message also tells the loop whether the put should be
// accepted.
struct GeneralPut {
    const char* what;
    std::function<void(CTesselCtrl&)> put;
    const char* error;  // "" when accepted
};

TEST(TesselFrameTest, GeneralPutsValidate)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Most limits are tried on both sides. NaN fails the comparison with 1.0 and so gets the range
    // message for the zoom, while infinity passes that comparison and is refused as not finite.
    // The scale has no range, so 0 and negative values are accepted.
    const GeneralPut cases[] = {
        {"zoom 1.0", [](CTesselCtrl& c) { c.SetZoomAmount(1.0); }, ""},
        {"zoom 0.999", [](CTesselCtrl& c) { c.SetZoomAmount(0.999); }, "Number must be greater than or equal to 1.0!"},
        {"zoom -3", [](CTesselCtrl& c) { c.SetZoomAmount(-3); }, "Number must be greater than or equal to 1.0!"},
        {"zoom NaN", [nan](CTesselCtrl& c) { c.SetZoomAmount(nan); }, "Number must be greater than or equal to 1.0!"},
        {"zoom inf", [inf](CTesselCtrl& c) { c.SetZoomAmount(inf); }, "Invalid property value"},
        {"scale 0", [](CTesselCtrl& c) { c.SetScaleFactor(0.0); }, ""},
        {"scale -2", [](CTesselCtrl& c) { c.SetScaleFactor(-2.0); }, ""},
        {"scale NaN", [nan](CTesselCtrl& c) { c.SetScaleFactor(nan); }, "Invalid property value"},
        {"scale inf", [inf](CTesselCtrl& c) { c.SetScaleFactor(-inf); }, "Invalid property value"},
        {"bins 16", [](CTesselCtrl& c) { c.SetBinCount(16); }, ""},
        {"bins 17", [](CTesselCtrl& c) { c.SetBinCount(17); }, "Value must be between 1 and 16!"},
        {"bins 0", [](CTesselCtrl& c) { c.SetBinCount(0); }, "Value must be between 1 and 16!"},
        {"algorithm 5", [](CTesselCtrl& c) { c.SetBinAlgorithm(5); }, ""},
        {"algorithm 6", [](CTesselCtrl& c) { c.SetBinAlgorithm(6); }, "Value must be between 0 and 5!"},
        {"algorithm -1", [](CTesselCtrl& c) { c.SetBinAlgorithm(-1); }, "Value must be between 0 and 5!"},
        {"colour 7", [](CTesselCtrl& c) { c.SetColorAlgorithm(7); }, ""},
        {"colour 8", [](CTesselCtrl& c) { c.SetColorAlgorithm(8); }, "Value must be between 0 and 7!"},
        {"colour -1", [](CTesselCtrl& c) { c.SetColorAlgorithm(-1); }, "Value must be between 0 and 7!"},
        {"centre NaN",
         [nan](CTesselCtrl& c) {
             // One bad coordinate is enough to refuse the whole point.
             c.SetCenter({nan, 0});
         },
         "Invalid property value"},
        {"region inf",
         [inf](CTesselCtrl& c) {
             c.SetRegionOfInterest({0, 0, inf, 1});
         },
         "Invalid property value"},
    };
    for (const GeneralPut& gp : cases) {
        SCOPED_TRACE(gp.what);
        ControlInSite t;
        CPropertyBag before;
        // A snapshot of the saved properties, to be compared with a second one after a refused
        // put.
        t.control.SaveProperties(before);
        SCODE scode = S_OK;
        EXPECT_EQ(ErrorOf([&] { gp.put(t.control); }, &scode), gp.error);
        // An accepted put is expected to change the state, so the checks that nothing moved apply
        // only to refused ones.
        if (*gp.error == '\0')
            continue;
        EXPECT_EQ(scode, CTL_E_INVALIDPROPERTYVALUE);
        // A put that fails changes nothing.
        CPropertyBag after;
        t.control.SaveProperties(after);
        EXPECT_EQ(after, before);
        // Validation has to come before any side effect: the container must not be told of a
        // change that did not happen, and no Change may be left for the next paint.
        EXPECT_TRUE(t.site.propertyChanges.empty());
        EXPECT_EQ(t.control.PendingChange(), 0);
    }
}

TEST(TesselFrameTest, ScaleFactorPutOfTheSameValueDoesNothing)
{
    ControlInSite t;
    // 1.0 is the scale the control already has, so the put must return before it marks, notifies
    // or repaints.
    t.control.SetScaleFactor(1.0);
    EXPECT_FALSE(t.control.IsModified());
    EXPECT_EQ(t.control.PendingChange(), 0);
    EXPECT_TRUE(t.site.propertyChanges.empty());
    t.control.SetScaleFactor(-0.5);  // stored as it is
    EXPECT_EQ(t.control.GetScaleFactor(), -0.5);
    EXPECT_EQ(t.control.PendingChange(), ceScale);
    EXPECT_EQ(t.site.propertyChanges, std::vector<DISPID>{dispidScaleFactor});
    EXPECT_TRUE(t.site.RepaintPending());
}

TEST(TesselFrameTest, ModifiedAndNotificationsOfTheGeneralPuts)
{
    ControlInSite t;
    // Unlike the context menu flag below, this put compares with the current value first and does
    // nothing when they are equal.
    t.control.SetKeepAspect(false);  // the current value
    EXPECT_FALSE(t.control.IsModified());
    EXPECT_FALSE(t.site.RepaintPending());
    t.control.SetEnableContextMenu(true);  // the current value, yet modified
    EXPECT_TRUE(t.control.IsModified());
    EXPECT_FALSE(t.site.RepaintPending());
    EXPECT_TRUE(t.site.propertyChanges.empty());

    // The zoom amount does not alter the picture, so the container is notified but no repaint is
    // requested.
    t.control.SetZoomAmount(3.0);
    EXPECT_FALSE(t.site.RepaintPending());
    EXPECT_EQ(t.site.propertyChanges, std::vector<DISPID>{dispidZoomAmount});

    t.control.SetKeepAspect(true);
    EXPECT_TRUE(t.site.RepaintPending());
    // The earlier zoom notification is still in the list, so the newest entry is the one to look
    // at.
    EXPECT_EQ(t.site.propertyChanges.back(), dispidKeepAspect);
    EXPECT_EQ(t.control.PendingChange(), 0);  // no Change reason
}

TEST(TesselFrameTest, ChangeReportsTheLastReasonOnce)
{
    ControlInSite t;
    OpenSynthetic(t.control, {{"A", {0, 0, 100, 100}}});
    CMetaFileDC dc(SIZE{200, 100});
    // Uses up the first paint, so that each step below starts with nothing pending from the setup.
    t.control.OnDraw(&dc, RECT{0, 0, 200, 100});
    t.site.ClearRecords();

    // The steps run in order on one control, so each starts from the view and data the previous
    // one left.
    struct Step {
        const char* what;
        std::function<void(ControlInSite&)> act;
        short reason;  // of the next paint; 0: no Change
    };
    const Step steps[] = {
        {"scale then centre",
         [](ControlInSite& s) {
             s.control.SetScaleFactor(2.0);
             s.control.SetCenter({10, 10});
         },
         1},
        {"centre then scale",
         [](ControlInSite& s) {
             // The values differ from those of the step before. A scale put of the value already
             // held does nothing, and would leave the reason at 1 from the centre.
             s.control.SetCenter({20, 20});
             s.control.SetScaleFactor(3.0);
         },
         2},
        {"restore", [](ControlInSite& s) { s.control.RestoreDefaultView(); }, 3},
        {"region",
         [](ControlInSite& s) {
             s.control.SetRegionOfInterest({0, 0, 50, 50});
         },
         3},
        {"paste after zoom",
         [](ControlInSite& s) {
             // Leaves reason 2 pending, which the paste must replace with 4.
             s.control.SetScaleFactor(5.0);
             s.site.clipboard.SetText("A\t1\n");
             EXPECT_TRUE(s.control.Paste());
         },
         4},
        {"zoom amount, keep aspect, bins",
         [](ControlInSite& s) {
             // These puts do change the control, some of them its picture too, yet none gives a
             // reason, so the paint stays silent.
             s.control.SetZoomAmount(4.0);
             s.control.SetKeepAspect(true);
             s.control.SetBinCount(3);
             s.control.SetBinAlgorithm(1);
             s.control.FlushUserData();
             s.control.SetEnableContextMenu(false);
         },
         0},
        {"nothing", [](ControlInSite&) {}, 0},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.act(t);
        // Cleared after the act, so the events counted below come from the paint alone.
        t.site.ClearRecords();
        t.control.OnDraw(&dc, RECT{0, 0, 200, 100});
        const auto changes = t.site.EventsOf(eventidChange);
        if (step.reason == 0) {
            EXPECT_TRUE(changes.empty());
            continue;
        }
        ASSERT_EQ(changes.size(), 1u);
        ASSERT_EQ(changes[0]->args.size(), 1u);
        EXPECT_EQ(changes[0]->args[0].vt, VT_I2);
        EXPECT_EQ(changes[0]->args[0].iVal, step.reason);
        // The paint takes the reason with it; if it stayed, the next paint would fire the same
        // Change again.
        EXPECT_EQ(t.control.PendingChange(), 0);
    }
}

TEST(TesselFrameTest, BackColorChangeMakesThePictureStale)
{
    ControlInSite t;
    CMetaFileDC dc(SIZE{20, 20});
    // The first paint makes the picture current, so that the stale state below can be put down to
    // the colour.
    t.control.OnDraw(&dc, RECT{0, 0, 20, 20});
    EXPECT_FALSE(t.control.NeedsRedraw());
    t.control.SetBackColor(0x00FF0000);
    EXPECT_TRUE(t.control.NeedsRedraw());
    EXPECT_TRUE(t.site.RepaintPending());
    EXPECT_EQ(t.site.propertyChanges, std::vector<DISPID>{DISPID_BACKCOLOR});
}

TEST(TesselFrameTest, RefreshShowsTheCachedPictureAgain)
{
    ControlInSite t;
    OpenSynthetic(t.control, {{"A", {0, 0, 100, 100}}, {"B", {100, 0, 200, 100}}});
    CMetaFileDC first(SIZE{200, 100});
    t.control.OnDraw(&first, RECT{0, 0, 200, 100});
    EXPECT_EQ(CountAreas(first.Records()), 2u);

    t.control.Refresh();
    // Refresh asks for the repaint and then for the window to be updated at once, but it does not
    // mark the cached picture stale.
    EXPECT_EQ(t.site.updateWindowCalls, 1);
    EXPECT_TRUE(t.site.RepaintPending());
    EXPECT_FALSE(t.control.NeedsRedraw());
    CMetaFileDC second(SIZE{200, 100});
    t.control.OnDraw(&second, RECT{0, 0, 200, 100});
    // Nothing stale: the paint is one bitmap copy, no drawing through the surface.
    EXPECT_EQ(CountAreas(second.Records()), 0u);
    EXPECT_EQ(CountDeep(second.Records(), GdiOp::FillRect), 0u);
    EXPECT_EQ(second.Count(GdiOp::BitBlt), 1u);
}

}  // namespace

namespace {

TEST(TesselFrameTest, BinCountResizesKeepingTheFirstBins)
{
    ControlInSite t;
    t.control.SetBinAlgorithm(baManualRange);  // the manual modes keep values and colours
    t.control.SetColorAlgorithm(caManual);
    // A reference to the control's own list and not a copy, so the checks after each resize see
    // the current bins.
    const auto& bins = t.control.Thematic().Bins();
    ASSERT_EQ(bins.size(), 5u);
    // Gives each bin its own value and colour, 10 with 0x010101 up to 50 with 0x050505, so a bin
    // that moved or was recomputed can be told apart.
    for (std::size_t i = 0; i < 5; ++i)
        t.control.SetBin(i, CBinRecord(VARIANT(10.0 * (i + 1)), 0x00010101u * (i + 1)));
    t.site.ClearRecords();
    t.control.SetBinCount(7);
    ASSERT_EQ(t.control.GetBinCount(), 7);
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(bins[i].Value.dblVal, 10.0 * (i + 1));
        EXPECT_EQ(bins[i].Color, 0x00010101u * (i + 1));
    }
    // Growing from 5 to 7 adds at the end; under the manual modes nothing fills the new bins, so
    // they stay empty.
    EXPECT_TRUE(bins[5].IsEmptyBin());
    EXPECT_TRUE(bins[6].IsEmptyBin());
    EXPECT_EQ(t.site.propertyChanges.back(), dispidBinCount);
    EXPECT_TRUE(t.control.IsModified());
    // Shrinking cuts from the end as well, so the second bin still holds 20.
    t.control.SetBinCount(2);
    ASSERT_EQ(t.control.GetBinCount(), 2);
    EXPECT_EQ(bins[1].Value.dblVal, 20.0);
    // A put of the same count recomputes all the same.
    t.site.ClearRecords();
    t.control.SetBinCount(2);
    EXPECT_TRUE(t.site.RepaintPending());
    EXPECT_EQ(t.site.propertyChanges, std::vector<DISPID>{dispidBinCount});
}

}  // namespace

namespace {

// The thematic puts recompute the bins even for the value they hold; none sets a
// Change reason.
TEST(TesselFrameTest, ThematicPutsRecomputeEveryTime)
{
    // An empty notified list is an expectation in itself: the put must send no property
    // notification.
    struct Case {
        const char* what;
        std::function<void(CTesselCtrl&)> put;
        std::vector<DISPID> notified;
    };
    // Each put writes back what its getter returns, so the effects seen below cannot come from a
    // changed value.
    const Case cases[] = {
        {"bin algorithm", [](CTesselCtrl& c) { c.SetBinAlgorithm(c.GetBinAlgorithm()); }, {dispidBinAlgorithm}},
        {"colour algorithm",
         [](CTesselCtrl& c) { c.SetColorAlgorithm(c.GetColorAlgorithm()); },
         {dispidColorAlgorithm}},
        {"reverse order", [](CTesselCtrl& c) { c.SetReverseColorOrder(c.GetReverseColorOrder()); }, {}},
        {"bin count", [](CTesselCtrl& c) { c.SetBinCount(c.GetBinCount()); }, {dispidBinCount}},
        {"flush rows", [](CTesselCtrl& c) { c.FlushUserData(); }, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ControlInSite t;
        OpenSynthetic(t.control, {{"A", {0, 0, 100, 100}}});
        // Rows are needed for the flush case, because flushing an empty control leaves the picture
        // current.
        t.site.clipboard.SetText("A\t1\n");
        ASSERT_TRUE(t.control.Paste());
        CMetaFileDC dc(SIZE{20, 20});
        // The paint makes the picture current and fires the Change of the paste; with the two
        // resets that follow, the checks see the put alone.
        t.control.OnDraw(&dc, RECT{0, 0, 20, 20});
        t.control.SetModifiedFlag(false);
        t.site.ClearRecords();
        c.put(t.control);
        EXPECT_TRUE(t.control.NeedsRedraw());
        // Both the shading and the cached picture must be marked: a redraw with old shading would
        // show the old bin colours.
        EXPECT_TRUE(t.control.Thematic().ShadingStale());
        EXPECT_TRUE(t.control.IsModified());
        EXPECT_TRUE(t.site.RepaintPending());
        EXPECT_EQ(t.site.propertyChanges, c.notified);
        EXPECT_EQ(t.control.PendingChange(), 0);
    }
}

}  // namespace
