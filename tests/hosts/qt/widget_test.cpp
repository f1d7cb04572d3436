// TintaraWidget as the control's site: painting, the mouse as the control's messages
// and events, the system clipboard with formats drawn on demand and kept after the
// widget is gone, pasted and dropped text.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QClipboard>
#include <QMenu>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include "automation/tessel_dispatch.h"
#include "hosts/qt/qt_clipboard.h"
#include "hosts/qt/tintara_widget.h"
#include "pages/about_box.h"
#include "platform/com/bstr.h"
#include "platform/olectl/window_messages.h"
#include "qt_host_support.h"
#include "resources/cursor_resources.h"
#include "resources/string_table.h"
#include "thematic/color_ramp.h"
#include "thematic/thematic_state.h"
#include "thematic/user_data_text.h"

namespace {

// Plays simulated Qt input and automation calls into TintaraWidget and checks what comes out as
// signals, control state, cursors, pixels and clipboard data. The fixture makes the application
// first and then empties the clipboard, which is shared by the whole process and would otherwise
// carry text from one test into the next. Colour checks find a device point in France through the
// control's own transform and compare it with the colour worked out from the bins. Menus are
// replaced by a callback and the modal About box is handled from a timer, so no test waits for a
// person.
struct WidgetFixture : ::testing::Test {
    WidgetFixture()
    {
        EnsureWidgetsApplication();
        QApplication::clipboard()->clear();
    }
};

// The colour France is drawn in: the colour of the first bin whose bound exceeds its
// population (the last bin otherwise).
QColor FranceColour(const CTesselCtrl& control, double population)
{
    const std::vector<CBinRecord>& bins = control.Thematic().Bins();
    // Starting from the last bin covers a population above every bound; there must be at least one
    // bin, since back() on an empty vector is undefined. With bounds 10, 50 and 100, a value of 60
    // takes the third bin, and so does 50, because a value equal to a bound belongs to the next
    // bin.
    const CBinRecord* chosen = &bins.back();
    for (const CBinRecord& bin : bins) {
        VARIANT v;
        // A bound that cannot be converted to a number is passed over and cannot be chosen here.
        if (SUCCEEDED(VariantChangeType(&v, &bin.Value, 0, VT_R8)) && population < v.dblVal) {
            chosen = &bin;
            break;
        }
    }
    // The bin's colour is first resolved against the control's palette. A COLORREF keeps red in
    // its low byte, unlike Qt's packed form, so the channels are taken out one by one.
    const COLORREF c = control.TranslateColor(chosen->Color, control.Palette().get());
    return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}

// A device point inside France (the centre of its largest ring's box).
bool FrancePixel(const CTesselCtrl& control, QPoint& out)
{
    for (const CMapLayer& layer : control.CurrentSource().Layers())
        for (const CFeatureEntry& f : layer.features) {
            // A France entry without an object is skipped and the search goes on, while one that
            // is not a region ends it with false.
            if (f.name != "France" || f.object == nullptr)
                continue;
            const auto* region = dynamic_cast<const CMapRegion*>(f.object.get());
            if (region == nullptr)
                return false;
            // The rings lie one after another in Points(), and start is the running offset of the
            // current one. Counts of 4, 9 and 5 give best = 4 and bestCount = 9, that is points 4
            // to 12. Largest here means most points, not greatest area.
            std::size_t start = 0, best = 0, bestCount = 0;
            for (std::int32_t n : region->PartCounts()) {
                if (static_cast<std::size_t>(n) > bestCount) {
                    best = start;
                    bestCount = static_cast<std::size_t>(n);
                }
                start += static_cast<std::size_t>(n);
            }
            // Without this check, an empty region or counts that run past the stored points would
            // make the loop below read outside the vector.
            if (bestCount == 0 || best + bestCount > region->Points().size())
                return false;
            RECT box = kEmptyRect;
            for (std::size_t i = best; i < best + bestCount; ++i)
                GrowRect(box, region->Points()[i].x, region->Points()[i].y);
            // The sum is taken in 64 bits because two 32-bit coordinates can overflow when added:
            // 1,500,000,000 + 1,000,000,000 does not fit, though their middle, 1,250,000,000,
            // does.
            const POINT data{static_cast<std::int32_t>((static_cast<std::int64_t>(box.left) + box.right) / 2),
                             static_cast<std::int32_t>((static_cast<std::int64_t>(box.top) + box.bottom) / 2)};
            POINT device;
            // Uses the control's present view, so the pixel holds until the next resize, pan or
            // zoom and must be looked up again after one.
            control.Surface().DataToDevice(device, data);
            out = QPoint(device.x, device.y);
            return true;
        }
    return false;
}

// Must agree with France's row in world-pop.tsv, or FranceColour may pick a bin other than the one
// the map was shaded with.
constexpr double kFrancePopulation = 67059887.0;

// The user data as the control writes it, in its ANSI encoding. Expected text with letters outside
// ASCII has to go through Utf8ToAnsi before it is compared.
std::string WriteUserDataTextForTest(TintaraWidget& widget)
{
    return WriteUserDataText(widget.control().Thematic().UserData());
}

using WidgetTest = WidgetFixture;

// A shown widget with the world shaded by population.
struct WorldWidget {
    // The population text is dropped whether or not the map opened, so tests of the data can run
    // without the sample; those that need the map look at world first. The size of 640 x 400 is
    // relied on by tests that expect the centre at (320, 200) or a picture of that size.
    WorldWidget()
    {
        widget.resize(640, 400);
        world = OpenWorld(widget.control());
        widget.dropText(QString::fromStdString(AnsiToUtf8(ReadBytes(SamplePath("world-pop.tsv")))));
        widget.show();
        // Paints at once, so the control has its size and view before the test sends any input.
        shot = widget.grab().toImage();
    }
    TintaraWidget widget;
    bool world = false;
    QImage shot;
};

TEST_F(WidgetTest, PaintsTheShadedMapAndFollowsResizes)
{
    TintaraWidget widget;
    widget.resize(640, 400);
    if (!OpenWorld(widget.control()))
        GTEST_SKIP() << "the world sample does not open";
    ASSERT_TRUE(widget.dropText(QString::fromStdString(AnsiToUtf8(ReadBytes(SamplePath("world-pop.tsv"))))));
    EXPECT_FALSE(widget.control().Thematic().UserData().IsEmpty());
    widget.show();
    // grab() renders without waiting for the window system, so the control's size can be read
    // straight afterwards.
    const QImage shot = widget.grab().toImage();
    int w = 0, h = 0;
    widget.control().GetControlSize(&w, &h);
    EXPECT_EQ(QSize(w, h), QSize(640, 400));
    QPoint france;
    ASSERT_TRUE(FrancePixel(widget.control(), france));
    // An exact match is expected: the point is meant to lie in the filled area, away from the
    // borders.
    EXPECT_EQ(shot.pixelColor(france), FranceColour(widget.control(), kFrancePopulation));
    SaveScreenshot(shot, "widget-world");

    widget.resize(320, 200);
    // The new size is checked after another grab, which brings the control up to date with the
    // resize.
    widget.grab();
    widget.control().GetControlSize(&w, &h);
    EXPECT_EQ(QSize(w, h), QSize(320, 200));
}

TEST_F(WidgetTest, MouseMessagesBecomeTheControlsEventsWithButtonsAndKeys)
{
    TintaraWidget widget;
    widget.resize(200, 100);
    widget.show();
    QSignalSpy downs(&widget, &TintaraWidget::mouseDown);
    QSignalSpy ups(&widget, &TintaraWidget::mouseUp);
    QSignalSpy clicks(&widget, &TintaraWidget::click);
    QSignalSpy doubles(&widget, &TintaraWidget::dblClick);
    QTest::mouseClick(&widget, Qt::LeftButton, Qt::NoModifier, QPoint(20, 30));
    ASSERT_EQ(downs.count(), 1);
    // The arguments of the signal are the button, the state of the shift keys, then x and y in
    // widget pixels.
    EXPECT_EQ(downs[0].at(0).toInt(), LEFT_BUTTON);
    EXPECT_EQ(downs[0].at(1).toInt(), 0);
    EXPECT_FLOAT_EQ(downs[0].at(2).toFloat(), 20.0f);
    EXPECT_FLOAT_EQ(downs[0].at(3).toFloat(), 30.0f);
    EXPECT_EQ(ups.count(), 1);
    EXPECT_EQ(clicks.count(), 1);
    widget.menuRunner = [](const CMenu&, QPoint) -> UINT { return 0; };
    QTest::mouseClick(&widget, Qt::RightButton, Qt::ShiftModifier, QPoint(5, 6));
    // The spy keeps counting, so the right press is the second entry, after the left one above.
    ASSERT_EQ(downs.count(), 2);
    EXPECT_EQ(downs[1].at(0).toInt(), RIGHT_BUTTON);
    EXPECT_EQ(downs[1].at(1).toInt(), SHIFT_MASK);

    // A double click as Qt delivers it: press, release, press, double click, release.
    downs.clear();
    clicks.clear();
    QTest::mouseClick(&widget, Qt::LeftButton, Qt::NoModifier, QPoint(50, 50));
    QTest::mousePress(&widget, Qt::LeftButton, Qt::NoModifier, QPoint(50, 50));
    QTest::mouseDClick(&widget, Qt::LeftButton, Qt::NoModifier, QPoint(50, 50));
    QTest::mouseRelease(&widget, Qt::LeftButton, Qt::NoModifier, QPoint(50, 50));
    QApplication::processEvents();
    EXPECT_EQ(doubles.count(), 1);
    EXPECT_EQ(downs.count(), 2);   // the first press and the double click
    EXPECT_EQ(clicks.count(), 1);  // the release that ends a double click is no click
    // After the last release no button may remain recorded as held, or later moves would look like
    // drags.
    EXPECT_EQ(widget.control().ButtonState(), 0);
}

TEST_F(WidgetTest, KeysAreReportedWithTheirShiftState)
{
    TintaraWidget widget;
    widget.show();
    QSignalSpy keys(&widget, &TintaraWidget::keyDown);
    QTest::keyClick(&widget, Qt::Key_Escape);
    QTest::keyClick(&widget, Qt::Key_A, Qt::ShiftModifier | Qt::ControlModifier);
    // The modifier keys are reported as they go down, as every key is.
    ASSERT_GE(keys.count(), 2);
    // The first argument is the virtual key code, 0x1B for Escape, and not Qt's own key number.
    EXPECT_EQ(keys.first().at(0).toInt(), 0x1B);
    // QTest presses the modifiers before the key itself, so A is the last entry, at an index that
    // depends on how many modifiers were sent.
    EXPECT_EQ(keys.last().at(0).toInt(), 'A');
    EXPECT_EQ(keys.last().at(1).toInt(), SHIFT_MASK | CTRL_MASK);
}

TEST_F(WidgetTest, AboutBoxShowsTheAboutBoxOverTheWindowOneAtATime)
{
    QWidget window;
    // The window is the parent and deletes the widget.
    auto* widget = new TintaraWidget(&window);
    window.show();
    ComPtr<IDispatch> map = MakeTesselDispatch(widget->control());
    QString title;
    QWidget* owner = nullptr;
    Qt::WindowModality modality = Qt::NonModal;
    bool secondReturned = false;
    // Kept for comparing addresses; neither pointer is followed after the box has closed.
    CAboutBox* first = nullptr;
    CAboutBox* afterSecond = nullptr;
    // AboutBox blocks its caller, so the checks made while the box is open are queued first and
    // run from its event loop.
    QTimer::singleShot(0, [&] {
        CAboutBox* box = CAboutBox::Current();
        ASSERT_NE(box, nullptr);
        first = box;
        title = box->windowTitle();
        owner = box->parentWidget();
        modality = box->windowModality();
        // A second AboutBox while the box is open (as from an event handler) returns at
        // once and opens no other box.
        DispatchCall(map.Get(), "AboutBox");
        secondReturned = true;
        afterSecond = CAboutBox::Current();
        // Closes the box; until then the outer call below does not return.
        QTest::keyClick(box, Qt::Key_Escape);
    });
    // The name is in lower case here and in mixed case above: members are looked up without regard
    // to case. The method has no result, hence VT_EMPTY.
    const VARIANT result = DispatchCall(map.Get(), "aboutbox");
    EXPECT_EQ(result.vt, VT_EMPTY);
    EXPECT_EQ(title, "About Tintara Control v1.1.0.73");
    // The box belongs to the top-level window, not to the map widget inside it.
    EXPECT_EQ(owner, &window);
    EXPECT_EQ(modality, Qt::ApplicationModal);
    EXPECT_TRUE(secondReturned);
    EXPECT_EQ(afterSecond, first);
    EXPECT_EQ(CAboutBox::Current(), nullptr);
}

TEST_F(WidgetTest, ACtrlDragPansWithTheFourHeadedArrow)
{
    WorldWidget w;
    if (!w.world)
        GTEST_SKIP() << "the world sample does not open";
    TintaraWidget& widget = w.widget;
    QSignalSpy changes(&widget, &TintaraWidget::change);
    const CPointD before = widget.control().GetCenter();
    QTest::mousePress(&widget, Qt::LeftButton, Qt::ControlModifier, QPoint(300, 200));
    // The cursor is checked in the middle of the drag, because it changes back when the button is
    // released.
    QTest::mouseMove(&widget, QPoint(340, 230));
    EXPECT_EQ(widget.currentCursor(), LoadSystemCursor(IDC_SIZEALL));
    QTest::mouseRelease(&widget, Qt::LeftButton, Qt::ControlModifier, QPoint(360, 240));
    const CPointD after = widget.control().GetCenter();
    // Dragged right and down: the view's centre moves left and up in data units.
    EXPECT_LT(after.x, before.x);
    // Device y grows downwards and data y upwards, so dragging 40 pixels down raises the centre's
    // y.
    EXPECT_GT(after.y, before.y);
    EXPECT_NE(widget.currentCursor(), LoadSystemCursor(IDC_SIZEALL));
    widget.grab();
    ASSERT_GE(changes.count(), 1);
    // The last change reported must name the centre as the property that changed.
    EXPECT_EQ(changes.last().at(0).toInt(), ceCenter);
}

TEST_F(WidgetTest, BandsZoomWithTheirCursorsInsideTheWidgetAndEscapeCancels)
{
    // One kind of band: the keys held, the cursor shown during the drag, and whether the scale
    // grows or shrinks.
    struct Case {
        Qt::KeyboardModifiers keys;
        unsigned cursor;
        bool zoomsIn;
    };
    for (const Case c : {Case{Qt::ShiftModifier, IDC_ZOOM_IN_CURSOR, true},
                         Case{Qt::ShiftModifier | Qt::ControlModifier, IDC_ZOOM_OUT_CURSOR, false}}) {
        // A new widget for each case, so both bands start from the same view and not from the zoom
        // the other left behind.
        WorldWidget w;
        if (!w.world)
            GTEST_SKIP() << "the world sample does not open";
        TintaraWidget& widget = w.widget;
        const double scale = widget.control().GetScaleFactor();
        QTest::mousePress(&widget, Qt::LeftButton, c.keys, QPoint(200, 100));
        QTest::mouseMove(&widget, QPoint(300, 180));
        EXPECT_EQ(widget.currentCursor(), LoadResourceCursor(static_cast<int>(c.cursor)));
        ASSERT_TRUE(widget.cursorClip().has_value());
        // While a band is drawn the pointer is confined to the widget. The rectangle is in screen
        // coordinates, hence the mapToGlobal.
        EXPECT_EQ(*widget.cursorClip(), QRect(widget.mapToGlobal(QPoint(0, 0)), widget.size()));
        QTest::mouseRelease(&widget, Qt::LeftButton, c.keys, QPoint(300, 180));
        // Releasing the button must free the pointer again, or it would stay locked inside the
        // widget.
        EXPECT_FALSE(widget.cursorClip().has_value());
        if (c.zoomsIn)
            EXPECT_GT(widget.control().GetScaleFactor(), scale);
        else
            EXPECT_LT(widget.control().GetScaleFactor(), scale);

        // Escape in the middle of a band gives it up.
        const double now = widget.control().GetScaleFactor();
        QTest::mousePress(&widget, Qt::LeftButton, c.keys, QPoint(100, 100));
        QTest::mouseMove(&widget, QPoint(200, 150));
        QTest::keyClick(&widget, Qt::Key_Escape);
        EXPECT_FALSE(widget.cursorClip().has_value());
        // The release after Escape carries the same keys, so it would finish the zoom if the band
        // were still alive. The scale has to stay exactly as it was.
        QTest::mouseRelease(&widget, Qt::LeftButton, c.keys, QPoint(200, 150));
        EXPECT_EQ(widget.control().GetScaleFactor(), now);
    }
}

TEST_F(WidgetTest, TheZoomCursorsComeFromTheResourcesWithTheirHotSpots)
{
    for (int id : {IDC_ZOOM_IN_CURSOR, IDC_ZOOM_OUT_CURSOR}) {
        const QCursor cursor = TintaraWidget::toQCursor(LoadResourceCursor(id));
        const CursorResource* resource = LoadCursorResource(static_cast<unsigned>(id));
        ASSERT_NE(resource, nullptr);
        // The hot spot is compared with the resource itself, so the test still holds when the
        // cursor's picture is replaced. A wrong one would shift where the pointer acts.
        EXPECT_EQ(cursor.hotSpot(), QPoint(resource->large.hotSpotX, resource->large.hotSpotY));
        EXPECT_EQ(cursor.pixmap().size(), QSize(32, 32));
    }
    // System cursors turn into Qt's standard shapes instead of pixmaps.
    EXPECT_EQ(TintaraWidget::toQCursor(LoadSystemCursor(IDC_SIZEALL)).shape(), Qt::SizeAllCursor);
    EXPECT_EQ(TintaraWidget::toQCursor(LoadSystemCursor(IDC_WAIT)).shape(), Qt::WaitCursor);
}

TEST_F(WidgetTest, TheContextMenuOpensFromTheRightButtonAndTheMenuKey)
{
    WorldWidget w;
    if (!w.world)
        GTEST_SKIP() << "the world sample does not open";
    TintaraWidget& widget = w.widget;
    // With no text on the clipboard Paste has to be greyed, which the list below expects.
    QApplication::clipboard()->clear();
    std::vector<CMenuItem> shown;
    QPoint shownAt;
    // Stands in for the user: it records the items and the place, then answers as if Zoom In had
    // been picked.
    widget.menuRunner = [&](const CMenu& menu, QPoint at) -> UINT {
        shown = menu.items;
        shownAt = at;
        return ID_MAP_ZOOM_IN;
    };
    const double scale = widget.control().GetScaleFactor();
    QTest::mouseClick(&widget, Qt::RightButton, Qt::NoModifier, QPoint(120, 90));
    ASSERT_FALSE(shown.empty());
    // The menu's place is passed in screen coordinates, so the clicked point is mapped before
    // comparing.
    EXPECT_EQ(shownAt, widget.mapToGlobal(QPoint(120, 90)));
    QStringList texts;
    for (const CMenuItem& item : shown)
        if (!item.separator)
            texts << QString::fromStdString(item.text) + (item.enabled ? "" : " (greyed)");
    EXPECT_EQ(texts, (QStringList{"Copy", "Paste (greyed)", "Recenter", "Zoom In", "Zoom Out", "Reset"}));
    // The returned command was carried out: one Zoom In multiplies the scale by the zoom amount.
    EXPECT_DOUBLE_EQ(widget.control().GetScaleFactor(), scale * widget.control().GetZoomAmount());

    // As a QMenu: the same items, greyed where the control greys them.
    CMenu menu;
    for (const CMenuItem& item : shown)
        menu.items.push_back(item);
    // The caller owns the menu. The pointer deletes it before the widget, its parent, goes, and Qt
    // then drops it from the parent's children, so it is not deleted twice.
    std::unique_ptr<QMenu> qmenu(TintaraWidget::buildMenu(menu, &widget));
    QStringList actions;
    for (QAction* a : qmenu->actions())
        if (!a->isSeparator())
            actions << a->text() + (a->isEnabled() ? "" : " (greyed)");
    EXPECT_EQ(actions, texts);

    // The menu key opens it at the control's centre; Paste is offered once there is text.
    QApplication::clipboard()->setText("France\t1\n");
    shown.clear();
    // Answers 0 this time, so the menu is looked at and nothing is carried out.
    widget.menuRunner = [&](const CMenu& m, QPoint at) -> UINT {
        shown = m.items;
        shownAt = at;
        return 0;
    };
    QTest::keyClick(&widget, Qt::Key_Menu);
    ASSERT_FALSE(shown.empty());
    // A key has no mouse position, so the menu goes to the middle of the 640 x 400 widget.
    EXPECT_EQ(shownAt, widget.mapToGlobal(QPoint(320, 200)));
    // The index counts separators too, so Paste must directly follow Copy for this to look at the
    // right item.
    EXPECT_TRUE(shown[1].enabled);
}

TEST_F(WidgetTest, CopyOffersEveryFormatDrawnWhenRead)
{
    // There is no skip when the sample does not open: the formats and the text are checked all the
    // same, and just the France pixel depends on the map.
    WorldWidget w;
    TintaraWidget& widget = w.widget;
    widget.control().SetBinAlgorithm(baEqualCount);
    widget.copyMap();
    const QMimeData* data = QApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    for (const QString& format : TintaraWidget::clipboardFormats())
        EXPECT_TRUE(data->hasFormat(format)) << format.toStdString();
    EXPECT_TRUE(widget.ownsClipboard());
    const std::string tsv = ReadBytes(SamplePath("world-pop.tsv"));
    // The sample file is ANSI while the clipboard carries UTF-8, so the file's bytes are converted
    // before the comparison.
    EXPECT_EQ(data->data(kMimeTsv).toStdString(), AnsiToUtf8(tsv));
    EXPECT_EQ(data->text().toStdString(), AnsiToUtf8(tsv));

    QImage png;
    ASSERT_TRUE(png.loadFromData(data->data("image/png"), "PNG"));
    EXPECT_EQ(png.size(), QSize(640, 400));
    if (w.world) {
        QPoint france;
        // The point is found in the widget's pixels and used in the PNG, which works because both
        // are 640 x 400.
        ASSERT_TRUE(FrancePixel(widget.control(), france));
        EXPECT_EQ(png.pixelColor(france), FranceColour(widget.control(), kFrancePopulation));
    }
    const QByteArray svg = data->data("image/svg+xml");
    EXPECT_TRUE(svg.contains("<svg")) << svg.left(100).toStdString();
    const QByteArray properties = data->data(kMimeProperties);
    EXPECT_FALSE(properties.isEmpty());

    // Drawn when asked: later data show in the next reading.
    widget.dropText("Italy\t30\n");
    // Reads through the same QMimeData fetched before the drop, which shows that the text is made
    // at each reading and not stored by copyMap.
    EXPECT_EQ(data->text(), "Italy\t30\n");
}

TEST_F(WidgetTest, TheClipboardKeepsTheDataAfterTheWidgetIsGone)
{
    // Held by a pointer so that the test can destroy the widget at a chosen moment.
    auto widget = std::make_unique<TintaraWidget>();
    widget->resize(120, 80);
    widget->control().SetBackColor(RGB(10, 200, 30));
    widget->dropText("A\t1\n");
    widget->copyMap();
    // The widget goes before anything has been read, so every format below must be produced
    // without it.
    widget.reset();
    const QMimeData* data = QApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->text(), "A\t1\n");
    QImage png;
    ASSERT_TRUE(png.loadFromData(data->data("image/png"), "PNG"));
    EXPECT_EQ(png.size(), QSize(120, 80));
    // No map is open, so the middle of the 120 x 80 picture shows the background colour set above.
    EXPECT_EQ(png.pixelColor(60, 40), QColor(10, 200, 30));
    EXPECT_TRUE(data->hasImage());
    EXPECT_FALSE(data->data("image/svg+xml").isEmpty());
}

TEST_F(WidgetTest, PasteReadsTheSystemClipboardsText)
{
    TintaraWidget widget;
    QApplication::clipboard()->clear();
    // With nothing to paste the call reports false and leaves the user data empty.
    EXPECT_FALSE(widget.pasteData());
    EXPECT_TRUE(widget.control().Thematic().UserData().IsEmpty());
    // The accented letter takes two bytes in UTF-8 and one in ANSI, so a missing conversion would
    // show in the comparison below.
    QApplication::clipboard()->setText(QString::fromUtf8("Côte d'Ivoire\t5\nPeru\t7\n"));
    EXPECT_TRUE(widget.pasteData());
    EXPECT_EQ(WriteUserDataTextForTest(widget), Utf8ToAnsi("Côte d'Ivoire\t5\nPeru\t7\n"));
}

TEST_F(WidgetTest, DroppedTextBecomesTheUserDataByTheKeysHeld)
{
    TintaraWidget widget;
    widget.resize(100, 100);
    widget.show();
    // The keys held during the drag, the drop action they must lead to, and whether the text is
    // accepted at all.
    struct Case {
        Qt::KeyboardModifiers keys;
        Qt::DropAction effect;
        bool taken;
    };
    const Case cases[] = {
        {Qt::ControlModifier, Qt::CopyAction, true},
        {Qt::NoModifier, Qt::MoveAction, true},
        {Qt::ShiftModifier, Qt::MoveAction, true},
        {Qt::ControlModifier | Qt::ShiftModifier, Qt::IgnoreAction, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        // The number grows with each case, from 1 to 4, so text left by an earlier drop cannot
        // pass for the new one.
        const std::string text = "Chile\t" + std::to_string(++n) + "\n";
        const std::string before = WriteUserDataTextForTest(widget);
        QMimeData mime;
        mime.setText(QString::fromStdString(text));
        // Both copy and move are offered, so the keys alone decide between them.
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton, c.keys);
        QApplication::sendEvent(&widget, &enter);
        EXPECT_EQ(enter.isAccepted(), c.taken) << n;
        QDropEvent drop(QPointF(10, 10), Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton, c.keys);
        QApplication::sendEvent(&widget, &drop);
        EXPECT_EQ(drop.isAccepted(), c.taken) << n;
        if (c.taken) {
            // The action is compared just for accepted drops; a refused one is judged by its
            // unchanged data.
            EXPECT_EQ(drop.dropAction(), c.effect) << n;
        }
        // A refused drop must leave the earlier data alone: after the fourth case the text is
        // still the third one, "Chile\t3\n".
        EXPECT_EQ(WriteUserDataTextForTest(widget), c.taken ? text : before) << n;
    }
}

TEST_F(WidgetTest, DroppedFilesAreReported)
{
    TintaraWidget widget;
    widget.show();
    QSignalSpy files(&widget, &TintaraWidget::filesDropped);
    QMimeData mime;
    // The file need not exist: the widget passes on the path and leaves opening it to whoever
    // receives the signal.
    mime.setUrls({QUrl::fromLocalFile("/tmp/world.tab")});
    QDragEnterEvent enter(QPoint(1, 1), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&widget, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(1, 1), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&widget, &drop);
    ASSERT_EQ(files.count(), 1);
    EXPECT_EQ(files[0].at(0).toStringList(), QStringList{"/tmp/world.tab"});
    // The type follows from the ending, in capitals or small letters; an ending that is no map
    // format, such as tsv, gives an empty string.
    EXPECT_EQ(TintaraWidget::typeForFile("/x/A.TAB"), "MapInfo");
    EXPECT_EQ(TintaraWidget::typeForFile("/x/b.agf"), "AtlasGIS");
    EXPECT_EQ(TintaraWidget::typeForFile("/x/c.dxf"), "AutoCAD");
    EXPECT_EQ(TintaraWidget::typeForFile("/x/d.tsv"), "");
}

}  // namespace
