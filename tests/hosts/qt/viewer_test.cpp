// The viewer: its command line, its window with the map and the bins, zooming, the
// documents it saves and opens, the About box; and screenshots of the window and of
// every property page for people to look at.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QLabel>
#include <QMenuBar>
#include <QMimeData>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "hosts/qt/tintara_widget.h"
#include "hosts/qt/viewer/viewer_window.h"
#include "pages/about_box.h"
#include "pages/bin_list.h"
#include "pages/prop_page.h"
#include "pages/property_frame.h"
#include "qt_host_support.h"

namespace {

// Drives ViewerWindow from outside: options, menus, zoom commands, documents and exports go in,
// and the results are read back through the map's control, the bin list, the coordinates label and
// the written files. The fixture's constructor makes the application object before a test builds
// its first widget, which Qt requires; the parsing test builds no widget and does without the
// fixture. Tests that show a window run the event loop by hand, so that pending updates arrive
// before the checks. ShowAboutBox blocks until the box closes, so that test works from timers
// queued beforehand.
struct ViewerFixture : ::testing::Test {
    ViewerFixture() { EnsureWidgetsApplication(); }
};

TEST(ViewerOptionsTest, Parsing)
{
    ViewerOptions o;
    QString error;
    ASSERT_TRUE(
        ParseViewerOptions({"world.tab", "--type", "MapInfo", "--data", "pop.tsv", "--properties", "doc"}, o, error));
    EXPECT_EQ(o.spatialData, "world.tab");
    EXPECT_EQ(o.type, "MapInfo");
    EXPECT_EQ(o.dataFile, "pop.tsv");
    EXPECT_EQ(o.propertiesFile, "doc");
    // Three ways to be refused: an option without its value, an option the parser does not take,
    // and a second map file. Each case parses into fresh options, so nothing carries over from the
    // line before.
    for (const QStringList& bad : {QStringList{"--data"}, QStringList{"--zoom", "2"}, QStringList{"a.tab", "b.tab"}}) {
        ViewerOptions none;
        EXPECT_FALSE(ParseViewerOptions(bad, none, error)) << bad.join(' ').toStdString();
        EXPECT_FALSE(error.isEmpty());
    }
}

using ViewerTest = ViewerFixture;

TEST_F(ViewerTest, OpensTheWorldWithDataAndTheDockShowsTheBins)
{
    ViewerWindow window;
    ViewerOptions options;
    options.spatialData = QString::fromStdString(SamplePath("world.tab"));
    options.dataFile = QString::fromStdString(SamplePath("world-pop.tsv"));
    if (!window.apply(options))
        GTEST_SKIP() << "the world sample does not open";
    window.show();
    QApplication::processEvents();
    CTesselCtrl& control = window.map()->control();
    EXPECT_FALSE(control.Thematic().UserData().IsEmpty());
    // The list holds one row more than there are bins, so the three bins set below must give four
    // rows.
    EXPECT_EQ(window.binList()->count(), control.GetBinCount() + 1);
    control.SetBinCount(3);
    // The list follows the control through the event loop, so the new count is read after pending
    // events have run.
    QApplication::processEvents();
    EXPECT_EQ(window.binList()->count(), 4);

    // The mouse over the map shows data coordinates.
    window.map()->grab();
    QTest::mouseMove(window.map(), QPoint(100, 100));
    // Sent straight to the map, so the check does not hang on how the platform delivers a
    // simulated move. No button is held, which makes it a hover and not a drag.
    QMouseEvent move(QEvent::MouseMove, QPointF(100, 100), QPointF(100, 100), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(window.map(), &move);
    EXPECT_TRUE(window.coordinates()->text().startsWith("X: ")) << window.coordinates()->text().toStdString();

    SaveScreenshot(window.grab().toImage(), "viewer");
}

TEST_F(ViewerTest, ClosingAfterACopyKeepsTheClipboardAndTheWindowsHandlersQuiet)
{
    {
        // The block destroys the window before the clipboard is read, so the text must outlive the
        // widget that supplied it.
        ViewerWindow window;
        window.map()->resize(160, 100);
        window.map()->dropText("Peru\t4\n");
        window.map()->control().SetBinCount(3);
        window.map()->copyMap();
        window.show();
        QApplication::processEvents();
    }
    const QMimeData* data = QApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->text(), "Peru\t4\n");
}

TEST_F(ViewerTest, ZoomAndReset)
{
    ViewerWindow window;
    CTesselCtrl& control = window.map()->control();
    control.SetZoomAmount(2.0);
    // With an amount of 2 the scale runs 1, 2, 1, 0.5. These are powers of two, exact in a double,
    // so plain equality is enough.
    window.zoomIn();
    EXPECT_EQ(control.GetScaleFactor(), 2.0);
    window.zoomOut();
    window.zoomOut();
    EXPECT_EQ(control.GetScaleFactor(), 0.5);
    window.resetView();
    EXPECT_EQ(control.GetScaleFactor(), 1.0);
}

TEST_F(ViewerTest, MenusHoldTheirCommands)
{
    ViewerWindow window;
    QStringList titles;
    for (QAction* menu : window.menuBar()->actions())
        titles << menu->text();
    EXPECT_EQ(titles, (QStringList{"&File", "&Edit", "&View", "&Map", "&Help"}));
    QStringList edit;
    // Index 1 is the Edit menu in the order checked above. Text and shortcut are joined with a bar
    // so that one comparison covers both.
    for (QAction* a : window.menuBar()->actions()[1]->menu()->actions())
        edit << a->text() + "|" + a->shortcut().toString();
    EXPECT_EQ(edit, (QStringList{"&Copy map|Ctrl+C", "&Paste data|Ctrl+V"}));
    EXPECT_EQ(ViewerWindow::openFilters().size(), 4);
    EXPECT_EQ(ViewerWindow::typeOfFilter(1), "AtlasGIS");
    EXPECT_EQ(ViewerWindow::typeOfFilter(3), "AutoCAD");
}

TEST_F(ViewerTest, DocumentsRoundTripAndExportsAreWritten)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    {
        ViewerWindow window;
        // The round trip proves something as long as 11 and 7.0 differ from the values a new
        // window starts with.
        window.map()->control().SetBinCount(11);
        window.map()->control().SetZoomAmount(7.0);
        ASSERT_TRUE(window.saveDocument(dir.filePath("map.tintara")));
        // Sets the size of the exported PNG, which is checked at the end as 200 x 100.
        window.map()->resize(200, 100);
        for (const char* name : {"map.png", "map.svg", "map.pdf"})
            EXPECT_TRUE(window.exportMap(dir.filePath(name))) << name;
        // The ending of the name picks the format, and one that is not supported is reported as
        // false.
        EXPECT_FALSE(window.exportMap(dir.filePath("map.bmp")));
    }
    // A second window, made after the first is gone, so the values can come only from the saved
    // document.
    ViewerWindow other;
    ASSERT_TRUE(other.openDocument(dir.filePath("map.tintara")));
    EXPECT_EQ(other.map()->control().GetBinCount(), 11);
    EXPECT_EQ(other.map()->control().GetZoomAmount(), 7.0);
    QImage png(dir.filePath("map.png"));
    EXPECT_EQ(png.size(), QSize(200, 100));
}

TEST_F(ViewerTest, ScreenshotsOfEveryPropertyPage)
{
    ViewerWindow window;
    // The result is not checked: the pages are pictured with or without the sample map.
    OpenWorld(window.map()->control());
    CPropertyFrame frame(window.map()->control(), &window);
    frame.show();
    for (int i = 0; i < frame.PageCount(); ++i) {
        frame.Tabs()->setCurrentIndex(i);
        // Lets the newly chosen page lay itself out before its picture is taken.
        QApplication::processEvents();
        const QImage image = frame.grab().toImage();
        EXPECT_FALSE(image.isNull());
        // The tab's title becomes the file name: a tab called "Two Words" would be written as
        // page-two-words.png.
        QString name = frame.Tabs()->tabText(i).toLower();
        name.replace(' ', '-');
        SaveScreenshot(image, "page-" + name);
    }
}

TEST_F(ViewerTest, TheAboutBoxIsOneAtATime)
{
    QWidget owner;
    owner.show();
    bool secondReturned = false;
    // Starts as true so that the false expected below must come from the second call.
    bool secondShown = true;
    QString title;
    bool okDefault = false;
    bool okFocused = false;
    Qt::WindowModality modality = Qt::NonModal;
    // Queued before the blocking call below, so it runs inside the box's own event loop while the
    // box is open.
    QTimer::singleShot(0, [&] {
        CAboutBox* box = CAboutBox::Current();
        ASSERT_NE(box, nullptr);
        // The box's properties are copied out here because the box no longer exists when they are
        // checked.
        title = box->windowTitle();
        okDefault = box->OkButton()->isDefault();
        okFocused = box->focusWidget() == box->OkButton();
        modality = box->windowModality();
        // A second request while the box is shown returns at once.
        secondShown = ShowAboutBox(&owner);
        secondReturned = true;
        SaveScreenshot(box->grab().toImage(), "about");
        // Comes last: Return presses the default button, which closes the box and lets the outer
        // ShowAboutBox return.
        QTest::keyClick(box, Qt::Key_Return);
    });
    EXPECT_TRUE(ShowAboutBox(&owner));
    EXPECT_TRUE(secondReturned);
    EXPECT_FALSE(secondShown);
    EXPECT_EQ(title, "About Tintara Control v1.1.0.73");
    EXPECT_TRUE(okDefault);
    EXPECT_TRUE(okFocused);
    EXPECT_EQ(modality, Qt::ApplicationModal);
    EXPECT_EQ(CAboutBox::Current(), nullptr);

    // Escape closes it too.
    QTimer::singleShot(0, [] { QTest::keyClick(CAboutBox::Current(), Qt::Key_Escape); });
    EXPECT_TRUE(ShowAboutBox(&owner));
}

}  // namespace
