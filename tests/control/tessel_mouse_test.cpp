// Mouse, keyboard and context menu: the drags by key combination, picking, the pan
// picture and its end, the zoom bands, Escape, the menu and its commands, CurDataX/Y.
#include <gtest/gtest.h>

#include <cmath>

#include "interaction_fixtures.h"
#include "model/map_object.h"
#include "resources/cursor_resources.h"
#include "resources/menu_resources.h"
#include "resources/string_table.h"

namespace {

using Fixture = InteractiveControl;

// Copies the pixels into a vector of its own, so that a later drawing into the same bitmap cannot
// change the copy and two pictures compare with one ==. It reads Width * Height values from Bits()
// in one run, so the rows must lie next to each other without padding. The width is widened to
// size_t before the multiplication.
std::vector<std::uint32_t> Pixels(const CBitmap& b)
{
    return {b.Bits(), b.Bits() + std::size_t(b.Width()) * b.Height()};
}

TEST(TesselMouseTest, ButtonDownFlagsChooseTheDrag)
{
    // Names the expected outcome only. The control has no such enum; the test compares its three
    // state queries with these values.
    enum Drag { Pan, ZoomIn, ZoomOut, Pick };
    struct Case {
        const char* what;
        UINT flags;
        Drag drag;
        HCURSOR cursor;
    };
    // The combination must match as a whole. A second button held down turns a drag back into a
    // pick: left + ctrl pans, but left + ctrl + right picks, and left + shift + middle does not
    // start a band.
    const Case cases[] = {
        {"left + ctrl", MK_LBUTTON | MK_CONTROL, Pan, LoadSystemCursor(IDC_SIZEALL)},
        {"left + shift", MK_LBUTTON | MK_SHIFT, ZoomIn, LoadResourceCursor(215)},
        {"left + ctrl + shift", MK_LBUTTON | MK_CONTROL | MK_SHIFT, ZoomOut, LoadResourceCursor(216)},
        {"left", MK_LBUTTON, Pick, LoadSystemCursor(IDC_ARROW)},
        {"left + right", MK_LBUTTON | MK_RBUTTON, Pick, LoadSystemCursor(IDC_ARROW)},
        {"left + ctrl + right", MK_LBUTTON | MK_CONTROL | MK_RBUTTON, Pick, LoadSystemCursor(IDC_ARROW)},
        {"left + shift + middle", MK_LBUTTON | MK_SHIFT | MK_MBUTTON, Pick, LoadSystemCursor(IDC_ARROW)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new control for each case, because a drag started by one button press would still be
        // running in the next case.
        Fixture t;
        t.Send(WM_LBUTTONDOWN, c.flags, 50, 50);
        EXPECT_EQ(t.control.IsPanning(), c.drag == Pan);
        EXPECT_EQ(t.control.IsZoomInBand(), c.drag == ZoomIn);
        EXPECT_EQ(t.control.IsZoomOutBand(), c.drag == ZoomOut);
        EXPECT_EQ(t.site.cursor, c.cursor);
        // A pick hits A under the point; a drag picks nothing.
        EXPECT_EQ(t.control.PickedFeatures().size(), c.drag == Pick ? 1u : 0u);
        const bool band = c.drag == ZoomIn || c.drag == ZoomOut;
        // The cursor is confined only while a band is being dragged. A pan leaves it free, so it
        // may run past the window edge.
        EXPECT_EQ(t.site.cursorClip.has_value(), band);
        if (band) {
            const RECT window{0, 0, 200, 100};
            EXPECT_EQ(*t.site.cursorClip, window);
        }
        // The base handler captured the mouse and fired MouseDown (Button 1).
        EXPECT_TRUE(t.site.captured);
        // ASSERT rather than EXPECT, because the next line indexes the first event and must not
        // run on an empty list.
        ASSERT_EQ(t.site.EventsOf(DISPID_MOUSEDOWN).size(), 1u);
        EXPECT_EQ(t.site.EventsOf(DISPID_MOUSEDOWN)[0]->args[0].iVal, LEFT_BUTTON);
    }
}

TEST(TesselMouseTest, CtrlClickWhilePanningPicks)
{
    Fixture t;
    t.Send(WM_LBUTTONDOWN, MK_LBUTTON | MK_CONTROL, 50, 50);
    ASSERT_TRUE(t.control.IsPanning());
    // A second button press arrives with no release between. It picks at its own point, x = 150 in
    // area B, instead of restarting the pan, and the pan state survives it.
    t.Send(WM_LBUTTONDOWN, MK_LBUTTON | MK_CONTROL, 150, 50);
    ASSERT_EQ(t.control.PickedFeatures().size(), 1u);
    EXPECT_EQ(t.control.PickedFeatures()[0].feature->name, "B");
    EXPECT_TRUE(t.control.IsPanning());
}

TEST(TesselMouseTest, ClickPicksEveryHitOfEveryPickableLayerInDrawingOrder)
{
    Fixture t;
    CSpatialDataSource& source = t.control.CurrentSource();
    // Three layers with one square each over (40..60, 40..60); the middle one is not pickable.
    auto square = [] {
        auto region = std::make_unique<CMapRegion>();
        // The ring is closed by repeating its first point, so a square takes five points, which is
        // the 5 passed as the part size. The bounds are computed from the points and so come after
        // them.
        region->AssignPoints({{40, 40}, {60, 40}, {60, 60}, {40, 60}, {40, 40}}, {5});
        region->ComputeBounds();
        return region;
    };
    const char* names[] = {"Lower", "Hidden", "Upper"};
    for (const char* name : names) {
        CMapLayer layer(name);
        layer.AddFeature(square(), std::string(name) + " square");
        layer.pickable = std::string(name) != "Hidden";
        // The layer is moved into the source, so its feature and its pickable flag have to be set
        // before this line.
        source.AddLayer(std::move(layer));
    }
    // Data (50, 50) is device (50, 50); the squares lie inside A.
    t.Send(WM_LBUTTONDOWN, MK_LBUTTON, 50, 50);
    t.Send(WM_LBUTTONUP, 0, 50, 50);
    const auto& picked = t.control.PickedFeatures();
    // Three picks are expected: A from the fixture's own layer, then Lower and Upper. Hidden also
    // covers the point but is skipped for its flag. The order is that in which the layers lie in
    // the source, with the bottom one first.
    ASSERT_EQ(picked.size(), 3u);
    EXPECT_EQ(picked[0].layerName, "Areas");
    EXPECT_EQ(picked[0].feature->name, "A");
    EXPECT_EQ(picked[1].layerName, "Lower");
    EXPECT_EQ(picked[2].layerName, "Upper");
    EXPECT_EQ(picked[2].feature->name, "Upper square");
    // A pick neither repaints nor fires Change; the host hears Click.
    EXPECT_FALSE(t.site.RepaintPending());
    EXPECT_TRUE(t.ChangeReasons().empty());
    EXPECT_EQ(t.site.EventsOf(DISPID_CLICK).size(), 1u);
    // One pick shows the wait cursor once, however many layers it goes through.
    EXPECT_EQ(t.site.waitCursorShown, 1);
    EXPECT_FALSE(t.site.captured);
    // Closing the data empties the picks.
    t.control.SetSpatialDataName("nothing here.tab");
    EXPECT_TRUE(t.control.PickedFeatures().empty());
}

TEST(TesselMouseTest, PickWithNoDataFindsNothing)
{
    // This control has no data open, unlike the fixture of the other tests, so the pick has to
    // cope with no layers at all.
    ControlInSite t;
    t.control.WindowProc(WM_LBUTTONDOWN, MK_LBUTTON, MakePointLParam(10, 10));
    EXPECT_TRUE(t.control.PickedFeatures().empty());
}

TEST(TesselMouseTest, PanMovesTheCachedPictureAndFillsTheUncoveredStrips)
{
    struct Case {
        int toX, toY;  // from (50, 50)
    };
    // The two drags go in opposite directions to uncover all four edges: (+30, +10) bares strips
    // at the left and top, (-30, -5) at the right and bottom.
    for (const Case c : {Case{80, 60}, Case{20, 45}}) {
        SCOPED_TRACE(c.toX);
        Fixture t;
        // The pan draws into the window bitmap itself, so the comparison needs a copy taken before
        // the drag.
        const HBITMAP before = t.site.WindowBitmap()->Copy();
        t.Send(WM_LBUTTONDOWN, MK_LBUTTON | MK_CONTROL, 50, 50);
        t.Send(WM_MOUSEMOVE, MK_LBUTTON | MK_CONTROL, c.toX, c.toY);
        const int dx = c.toX - 50, dy = c.toY - 50;
        const COLORREF back = kInteractionBack;
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 200; ++x) {
                // Goes back from a window pixel to the pixel it came from. For the drag (+30,
                // +10), window (80, 60) must show the old (50, 50), while window x = 29 gives sx =
                // -1, which lies outside the old picture and must have the background colour.
                const int sx = x - dx, sy = y - dy;
                const bool uncovered = sx < 0 || sx >= 200 || sy < 0 || sy >= 100;
                const COLORREF want = uncovered ? back : before->GetPixel(sx, sy);
                // ASSERT stops at the first wrong pixel; EXPECT could report up to 20000 of them
                // for one shifted picture.
                ASSERT_EQ(t.WindowPixel(x, y), want) << x << "," << y;
            }
        EXPECT_GE(t.site.focusRequests, 1);
        // Nothing was redrawn: the view changes at the release.
        EXPECT_FALSE(t.site.RepaintPending());
    }
}

TEST(TesselMouseTest, PanEndKeepsTheGrabbedDataPointUnderTheCursor)
{
    Fixture t;
    t.Send(WM_LBUTTONDOWN, MK_LBUTTON | MK_CONTROL, 50, 50);
    t.Send(WM_MOUSEMOVE, MK_LBUTTON | MK_CONTROL, 80, 60);
    // The flags of the release no longer hold MK_LBUTTON, since that button has just gone up; Ctrl
    // is still held.
    t.Send(WM_LBUTTONUP, MK_CONTROL, 80, 60);
    EXPECT_FALSE(t.control.IsPanning());
    EXPECT_EQ(t.site.cursor, LoadSystemCursor(IDC_ARROW));
    // The view centre (100, 50) moved against the drag of (30, 10) pixels: device y
    // grows downward, data y upward.
    EXPECT_NEAR(t.control.GetCenter().x, 70.0, 1.0);
    EXPECT_NEAR(t.control.GetCenter().y, 60.0, 1.0);
    t.Paint();
    EXPECT_EQ(t.ChangeReasons(), std::vector<short>{ceCenter});
    // Data (50, 50), under (50, 50) at the start, is under (80, 60) now.
    t.Send(WM_MOUSEMOVE, 0, 80, 60);
    // With the centre at (70, 60), device (80, 60) is 20 pixels left of the window centre and 10
    // below it: 70 - 20 = 50 and 60 - 10 = 50. The tolerance of one unit allows for rounding to
    // whole pixels.
    EXPECT_NEAR(t.control.GetCurDataX(), 50.0, 1.0);
    EXPECT_NEAR(t.control.GetCurDataY(), 50.0, 1.0);
    EXPECT_TRUE(t.control.IsModified());
}

TEST(TesselMouseTest, EscapeDuringAPanRestoresThePictureAndKeepsTheView)
{
    Fixture t;
    const std::vector<std::uint32_t> before = Pixels(*t.site.WindowBitmap());
    const CPointD centre = t.control.GetCenter();
    t.Send(WM_LBUTTONDOWN, MK_LBUTTON | MK_CONTROL, 50, 50);
    t.Send(WM_MOUSEMOVE, MK_LBUTTON | MK_CONTROL, 90, 70);
    // Makes sure that the drag did change the picture. Otherwise the equality after Escape would
    // hold even if nothing were restored.
    EXPECT_NE(Pixels(*t.site.WindowBitmap()), before);
    t.Key(VK_ESCAPE);
    EXPECT_FALSE(t.control.IsPanning());
    EXPECT_EQ(t.site.cursor, LoadSystemCursor(IDC_ARROW));
    // After a pan the old picture comes back through a repaint, so the pixels are compared only
    // once Paint has run.
    ASSERT_TRUE(t.site.RepaintPending());
    t.Paint();
    EXPECT_EQ(Pixels(*t.site.WindowBitmap()), before);
    // The release after Escape is a plain release: no view change.
    t.Send(WM_LBUTTONUP, 0, 90, 70);
    // Compared exactly, without a tolerance: an abandoned pan must not touch the centre, not even
    // by converting it to pixels and back.
    EXPECT_EQ(t.control.GetCenter().x, centre.x);
    EXPECT_EQ(t.control.GetCenter().y, centre.y);
    // Painting first makes sure that a Change event raised along with a repaint would be counted
    // too.
    t.Paint();
    EXPECT_TRUE(t.ChangeReasons().empty());
}

TEST(TesselMouseTest, EscapeWithoutADragDoesNothing)
{
    Fixture t;
    t.Key(VK_ESCAPE);
    // With no drag to end, Escape must neither ask for a repaint nor set the arrow cursor again.
    EXPECT_TRUE(t.site.invalidations.empty());
    EXPECT_TRUE(t.site.cursorChanges.empty());
}

TEST(TesselMouseTest, BandIsDrawnAsAFocusRectangleAndErasedAgain)
{
    Fixture t;
    const HBITMAP bitmap = t.site.WindowBitmap()->Copy();
    const std::vector<std::uint32_t> before = Pixels(*bitmap);
    t.Send(WM_LBUTTONDOWN, MK_LBUTTON | MK_SHIFT, 20, 20);
    t.Send(WM_MOUSEMOVE, MK_LBUTTON | MK_SHIFT, 60, 50);
    EXPECT_EQ(t.control.BandRect(), (RECT{20, 20, 60, 50}));
    // The focus rectangle inverts every other pixel of its border, from its corner.
    EXPECT_NE(t.WindowPixel(20, 20), bitmap->GetPixel(20, 20));
    EXPECT_EQ(t.WindowPixel(21, 20), bitmap->GetPixel(21, 20));
    // A point inside the band keeps its colour, because the rectangle is a frame and is not
    // filled.
    EXPECT_EQ(t.WindowPixel(40, 35), bitmap->GetPixel(40, 35));
    // Moving back over the origin and escaping leaves the window as it was.
    t.Send(WM_MOUSEMOVE, MK_LBUTTON | MK_SHIFT, 10, 90);
    // The band is normalised. Dragged from (20, 20) to (10, 90) it runs leftward, and still its
    // left edge 10 is less than its right edge 20.
    EXPECT_EQ(t.control.BandRect(), (RECT{10, 20, 20, 90}));
    // Unlike a pan, a band is wiped off at once: the pixels are compared below without a Paint
    // between. The comparison covers the whole window, so a remainder of the first band, 40 x 30,
    // would show up as well.
    t.Key(VK_ESCAPE);
    EXPECT_EQ(Pixels(*t.site.WindowBitmap()), before);
    EXPECT_FALSE(t.site.cursorClip.has_value());
    EXPECT_FALSE(t.control.IsZoomInBand());
}

// A zoom-in band counts as a band only when both sides are longer than 5 pixels: 6 x 6 is enough,
// 5 x 40 and 40 x 5 are not. Smaller ones, a plain click included, zoom by the fixed factor, here
// 2, about the middle of the band. A zoom-out band takes the fixed factor even at 100 x 60.
TEST(TesselMouseTest, BandReleaseZoomsByTheBandOrByZoomAmount)
{
    struct Case {
        const char* what;
        UINT flags;
        POINT from, to;
        // For a large enough band this is the smaller of 200 / width and 100 / height, so that the
        // whole band stays visible. A band of 50 x 20 gives 4 and 5, hence 4; a band of 40 x 40
        // gives 5 and 2.5, hence 2.5.
        double scale;
        // The middle of the band with y turned over. From (60, 80) to (10, 60) the middle is
        // device (35, 70), which is data (35, 30). Half pixels, such as 22.5 for the 5 x 40 band,
        // fall within the tolerance of one unit.
        CPointD centre;  // data units
    };
    // One data unit per pixel; the extent is 200 wide and 100 high.
    const Case cases[] = {
        {"shift click without moving zooms in about the point", MK_SHIFT, {150, 25}, {150, 25}, 2.0, {150, 75}},
        {"6 x 6 zooms to the band, taking the height", MK_SHIFT, {20, 20}, {26, 26}, 100.0 / 6, {23, 77}},
        {"5 x 40 zooms in", MK_SHIFT, {20, 20}, {25, 60}, 2.0, {22, 60}},
        {"40 x 5 zooms in", MK_SHIFT, {20, 20}, {60, 25}, 2.0, {40, 78}},
        {"square band takes the height", MK_SHIFT, {100, 10}, {140, 50}, 100.0 / 40, {120, 70}},
        {"wide band takes the width", MK_SHIFT, {60, 80}, {10, 60}, 200.0 / 50, {35, 30}},
        {"zoom-out band zooms out whatever its size", MK_SHIFT | MK_CONTROL, {20, 20}, {120, 80}, 0.5, {70, 50}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Fixture t;
        t.Send(WM_LBUTTONDOWN, MK_LBUTTON | c.flags, c.from.x, c.from.y);
        t.Send(WM_MOUSEMOVE, MK_LBUTTON | c.flags, c.to.x, c.to.y);
        t.Send(WM_LBUTTONUP, c.flags, c.to.x, c.to.y);
        EXPECT_NEAR(t.control.GetScaleFactor(), c.scale, 1e-9);
        EXPECT_NEAR(t.control.GetCenter().x, c.centre.x, 1.0);
        EXPECT_NEAR(t.control.GetCenter().y, c.centre.y, 1.0);
        EXPECT_FALSE(t.site.cursorClip.has_value());
        EXPECT_EQ(t.site.cursor, LoadSystemCursor(IDC_ARROW));
        EXPECT_FALSE(t.control.IsZoomInBand() || t.control.IsZoomOutBand());
        t.Paint();
        // Centre and scale change together, and the host must hear of it as one event, not as two.
        EXPECT_EQ(t.ChangeReasons(), std::vector<short>{ceCenterAndScale});
    }
}

TEST(TesselMouseTest, EveryMoveNotifiesCurDataXAndCurDataY)
{
    Fixture t;
    t.Send(WM_MOUSEMOVE, 0, 10, 30);
    // Device x equals data x in this view, and y is turned over in the height of 100: 100 - 30 =
    // 70.
    EXPECT_EQ(t.control.GetCurDataX(), 10.0);
    EXPECT_EQ(t.control.GetCurDataY(), 70.0);
    t.Send(WM_MOUSEMOVE, 0, 150, 90);
    EXPECT_EQ(t.control.GetCurDataX(), 150.0);
    EXPECT_EQ(t.control.GetCurDataY(), 10.0);
    // Two notifications for each move, X before Y, which makes four for two moves.
    EXPECT_EQ(t.site.propertyChanges,
              (std::vector<DISPID>{dispidCurDataX, dispidCurDataY, dispidCurDataX, dispidCurDataY}));
    ASSERT_EQ(t.site.EventsOf(DISPID_MOUSEMOVE).size(), 2u);
    // Without a drawing the conversion gives the device point.
    ControlInSite fresh;
    fresh.control.WindowProc(WM_MOUSEMOVE, 0, MakePointLParam(7, 9));
    EXPECT_EQ(fresh.control.GetCurDataX(), 7.0);
    EXPECT_EQ(fresh.control.GetCurDataY(), 9.0);
}

// The context menu: shown through the site with its enabling rules.
std::vector<std::pair<std::string, bool>> MenuSeen(const CHeadlessSite& site)
{
    // Reads the menu shown last, so a menu must have been shown before the call; back() on an
    // empty list is undefined. Separators become "-", which keeps their places in the comparison.
    std::vector<std::pair<std::string, bool>> out;
    for (const CMenuItem& item : site.menusShown.back().menu.items)
        out.emplace_back(item.separator ? "-" : item.text, item.enabled);
    return out;
}

TEST(TesselMouseTest, RightClickShowsMenu204WithItsEnablingRules)
{
    Fixture t;
    // An origin away from zero tells screen and client points apart: client (30, 40) must open the
    // menu at screen (330, 240), while the anchor stays in client units.
    t.site.windowOrigin = POINT{300, 200};
    t.Send(WM_RBUTTONDOWN, MK_RBUTTON, 30, 40);
    t.Send(WM_RBUTTONUP, 0, 30, 40);
    ASSERT_EQ(t.site.menusShown.size(), 1u);
    const auto& shown = t.site.menusShown[0];
    EXPECT_EQ(shown.screenPoint, (POINT{330, 240}));
    // Tests the one bit, so that other flags may be set beside it.
    EXPECT_EQ(shown.flags & TPM_RIGHTBUTTON, TPM_RIGHTBUTTON);
    // No text on the clipboard: Paste is greyed.
    using Seen = std::vector<std::pair<std::string, bool>>;
    EXPECT_EQ(MenuSeen(t.site), (Seen{{"Copy", true},
                                      {"Paste", false},
                                      {"-", true},
                                      {"Recenter", true},
                                      {"Zoom In", true},
                                      {"Zoom Out", true},
                                      {"-", true},
                                      {"Reset", true}}));
    std::vector<UINT> ids;
    for (const CMenuItem& item : shown.menu.items)
        ids.push_back(item.id);
    // Separators carry the id 0, which is also what a menu returns when nothing is chosen.
    EXPECT_EQ(ids, (std::vector<UINT>{32775, 32777, 0, 32768, 32773, 32774, 0, 32772}));
    EXPECT_EQ(t.control.AnchorPoint(), (POINT{30, 40}));
    // The events of the click came first.
    EXPECT_EQ(t.site.EventsOf(DISPID_MOUSEUP).size(), 1u);
    EXPECT_EQ(t.site.EventsOf(DISPID_MOUSEUP)[0]->args[0].iVal, RIGHT_BUTTON);
    EXPECT_EQ(t.site.EventsOf(DISPID_CLICK).size(), 1u);

    // With text on the clipboard and no data open: only Paste.
    ControlInSite empty;
    empty.site.clipboard.SetText("A\t1\n");
    // The message is sent directly, without a right click. Its point is in screen units, as
    // WM_CONTEXTMENU defines it.
    empty.control.WindowProc(WM_CONTEXTMENU, 0, MakePointLParam(5, 5));
    EXPECT_EQ(MenuSeen(empty.site), (Seen{{"Copy", false},
                                          {"Paste", true},
                                          {"-", true},
                                          {"Recenter", false},
                                          {"Zoom In", false},
                                          {"Zoom Out", false},
                                          {"-", true},
                                          {"Reset", false}}));
}

TEST(TesselMouseTest, EnableContextMenuFalseShowsNoMenuButTheEventsFire)
{
    Fixture t;
    // The setting suppresses the menu alone. The mouse events of the right button must still reach
    // the host, which may want to show a menu of its own.
    t.control.SetEnableContextMenu(false);
    t.Send(WM_RBUTTONDOWN, MK_RBUTTON, 30, 40);
    t.Send(WM_RBUTTONUP, 0, 30, 40);
    EXPECT_TRUE(t.site.menusShown.empty());
    EXPECT_EQ(t.site.EventsOf(DISPID_MOUSEDOWN).size(), 1u);
    EXPECT_EQ(t.site.EventsOf(DISPID_MOUSEUP).size(), 1u);
    EXPECT_EQ(t.site.EventsOf(DISPID_CLICK).size(), 1u);
}

TEST(TesselMouseTest, MenuCommandsRunAtTheMenuPoint)
{
    struct Case {
        const char* what;
        UINT command;
        double scale;
        CPointD centre;
        short reason;
    };
    // Only recenter uses the menu point: device (30, 40) is data (30, 100 - 40). The two zooms
    // keep the centre (100, 50). Reset reports centre and scale even though the view already has
    // both values.
    const Case cases[] = {
        {"recenter", ID_MAP_RECENTER, 1.0, {30, 60}, ceCenter},
        {"zoom in", ID_MAP_ZOOM_IN, 2.0, {100, 50}, ceScale},
        {"zoom out", ID_MAP_ZOOM_OUT, 0.5, {100, 50}, ceScale},
        {"reset", ID_MAP_RESET, 1.0, {100, 50}, ceCenterAndScale},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Fixture t;
        // A negative origin, as on a monitor left of the main one, puts the menu point at screen
        // (-10, 55). The sign of x has to survive the packing into the message parameter.
        t.site.windowOrigin = POINT{-40, 15};
        const UINT command = c.command;
        // Stands in for the user's choice: the site calls it with the menu and takes the returned
        // id as the chosen command.
        t.site.chooseMenuCommand = [command](const CMenu&) { return command; };
        const POINT screen = t.site.ClientToScreen(POINT{30, 40});
        t.control.WindowProc(WM_CONTEXTMENU, 0, MakePointLParam(screen.x, screen.y));
        EXPECT_EQ(t.control.GetScaleFactor(), c.scale);
        EXPECT_NEAR(t.control.GetCenter().x, c.centre.x, 1.0);
        EXPECT_NEAR(t.control.GetCenter().y, c.centre.y, 1.0);
        t.Paint();
        EXPECT_EQ(t.ChangeReasons(), std::vector<short>{c.reason});
    }
}

TEST(TesselMouseTest, KeyboardMenuOpensAtTheCentreAndRecentersThere)
{
    Fixture t;
    t.site.windowOrigin = POINT{300, 200};
    // Moves the centre away from the default (100, 50). Otherwise a command that put the view back
    // to its start would pass for a recenter.
    t.control.SetCenter({20, 20});
    t.Paint();
    // Drops what the set-up above has recorded, so that the checks see only the effects of the
    // menu.
    t.site.ClearRecords();
    t.site.chooseMenuCommand = [](const CMenu& menu) { return menu.FindByText("Recenter")->id; };
    // The point (-1, -1) is how Windows marks a context menu asked for from the keyboard. It is no
    // real position, so the control puts the middle of its window in its place: (300 + 100, 200 +
    // 50) on the screen.
    t.control.WindowProc(WM_CONTEXTMENU, 0, MakePointLParam(-1, -1));
    ASSERT_EQ(t.site.menusShown.size(), 1u);
    EXPECT_EQ(t.site.menusShown[0].screenPoint, (POINT{400, 250}));
    EXPECT_EQ(t.control.AnchorPoint(), (POINT{100, 50}));
    // The centre of the window shows the view centre already.
    EXPECT_NEAR(t.control.GetCenter().x, 20.0, 1.0);
    EXPECT_NEAR(t.control.GetCenter().y, 20.0, 1.0);
}

TEST(TesselMouseTest, GreyedCommandsCannotBeChosen)
{
    ControlInSite t;
    // Insists on Zoom In although it is greyed here, as no data is open. The site must turn the
    // choice into 0, and the scale stays at 1.
    t.site.chooseMenuCommand = [](const CMenu&) { return UINT{ID_MAP_ZOOM_IN}; };
    t.control.WindowProc(WM_CONTEXTMENU, 0, MakePointLParam(5, 5));
    ASSERT_EQ(t.site.menusShown.size(), 1u);
    EXPECT_EQ(t.site.menusShown[0].chosen, 0u);
    EXPECT_EQ(t.control.GetScaleFactor(), 1.0);
}

TEST(TesselMouseTest, ZoomInBeyondTheRangeOfDoublesLeavesTheScale)
{
    Fixture t;
    // The largest double is about 1.8e308, so 1e308 times 10 overflows to infinity. The command
    // must then leave the scale exactly as it was and must not throw.
    t.control.SetScaleFactor(1e308);
    t.control.SetZoomAmount(10.0);
    EXPECT_NO_THROW(t.control.OnCommand(ID_MAP_ZOOM_IN));
    EXPECT_EQ(t.control.GetScaleFactor(), 1e308);
}

TEST(TesselResourcesTest, CursorsAndMenu)
{
    for (unsigned id : {215u, 216u}) {
        SCOPED_TRACE(id);
        const CursorResource* c = LoadCursorResource(id);
        // The pointer is null for an unknown id, as for 217 below, so the test has to stop here
        // before reading through it.
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->large.width, 32);
        EXPECT_EQ(c->large.height, 32);
        EXPECT_EQ(c->large.hotSpotX, 9);
        EXPECT_EQ(c->large.hotSpotY, 8);
        EXPECT_EQ(c->small.width, 16);
        EXPECT_EQ(c->small.height, 16);
        EXPECT_EQ(c->small.hotSpotX, 7);
        EXPECT_EQ(c->small.hotSpotY, 7);
        for (const CursorImage* image : {&c->large, &c->small}) {
            EXPECT_EQ(image->rows.size(), std::size_t(image->height));
            // The picture is held as text, one character per pixel, so each row must be as long as
            // the image is wide.
            for (std::string_view row : image->rows)
                EXPECT_EQ(row.size(), std::size_t(image->width));
            // The mask has one bit per pixel: 32 / 8 * 32 = 128 bytes for the large image, 16 / 8
            // * 16 = 32 for the small one.
            EXPECT_EQ(image->AndMask().size(), std::size_t(image->width / 8 * image->height));
            // The hot spot is the centre of the sign inside the glass.
            EXPECT_EQ(image->Pixel(image->hotSpotX, image->hotSpotY), '#');
        }
        // The plus has a vertical bar above the centre; the minus has none.
        EXPECT_EQ(c->large.Pixel(9, 6) == '#', id == 215u);
    }
    EXPECT_EQ(LoadCursorResource(217), nullptr);
    // Six commands and two separators, the same eight entries that the right-click test lists.
    EXPECT_EQ(LoadMenuTemplate(IDR_MAP_CONTEXT_MENU).size(), 8u);
    EXPECT_TRUE(LoadMenuTemplate(205).empty());
    // The prompts share the command ids.
    EXPECT_STREQ(LoadResString(ID_MAP_COPY), "Copy entire map to clipboard");
    EXPECT_STREQ(LoadResString(ID_MAP_RECENTER), "This will recenter the map here");
    EXPECT_STREQ(LoadResString(ID_MAP_PASTE), "");
}

}  // namespace
