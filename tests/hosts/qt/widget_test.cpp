// TintaraWidget as the control's site: painting, the mouse as the control's messages
// and events, the system clipboard with formats drawn on demand and kept after the
// widget is gone, pasted and dropped text.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QClipboard>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>

#include "hosts/qt/map_mime_data.h"
#include "hosts/qt/tintara_widget.h"
#include "platform/com/bstr.h"
#include "qt_host_support.h"
#include "thematic/color_ramp.h"
#include "thematic/thematic_state.h"
#include "thematic/user_data_text.h"

namespace {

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
    const CBinRecord* chosen = &bins.back();
    for (const CBinRecord& bin : bins) {
        VARIANT v;
        if (SUCCEEDED(VariantChangeType(&v, &bin.Value, 0, VT_R8)) && population < v.dblVal) {
            chosen = &bin;
            break;
        }
    }
    const COLORREF c = control.TranslateColor(chosen->Color, control.Palette().get());
    return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}

// A device point inside France (the centre of its largest ring's box).
bool FrancePixel(const CTesselCtrl& control, QPoint& out)
{
    for (const CMapLayer& layer : control.CurrentSource().Layers())
        for (const CFeatureEntry& f : layer.features) {
            if (f.name != "France" || f.object == nullptr) continue;
            const auto* region = dynamic_cast<const CMapRegion*>(f.object.get());
            if (region == nullptr) return false;
            std::size_t start = 0, best = 0, bestCount = 0;
            for (std::int32_t n : region->partCounts) {
                if (static_cast<std::size_t>(n) > bestCount) {
                    best = start;
                    bestCount = static_cast<std::size_t>(n);
                }
                start += static_cast<std::size_t>(n);
            }
            if (bestCount == 0 || best + bestCount > region->points.size()) return false;
            RECT box = kEmptyRect;
            for (std::size_t i = best; i < best + bestCount; ++i) GrowRect(box, region->points[i].x, region->points[i].y);
            const POINT data{static_cast<std::int32_t>((static_cast<std::int64_t>(box.left) + box.right) / 2),
                             static_cast<std::int32_t>((static_cast<std::int64_t>(box.top) + box.bottom) / 2)};
            POINT device;
            control.Surface().DataToDevice(device, data);
            out = QPoint(device.x, device.y);
            return true;
        }
    return false;
}

constexpr double kFrancePopulation = 67059887.0;

std::string WriteUserDataTextForTest(TintaraWidget& widget)
{
    return WriteUserDataText(widget.control().Thematic().UserData());
}

using WidgetTest = WidgetFixture;

TEST_F(WidgetTest, PaintsTheShadedMapAndFollowsResizes)
{
    TintaraWidget widget;
    widget.resize(640, 400);
    if (!OpenWorld(widget.control())) GTEST_SKIP() << "the world sample does not open";
    ASSERT_TRUE(widget.setDataText(QString::fromStdString(AnsiToUtf8(ReadBytes(SamplePath("world-pop.tsv"))))));
    QSignalSpy changes(&widget, &TintaraWidget::change);
    widget.show();
    const QImage shot = widget.grab().toImage();
    int w = 0, h = 0;
    widget.control().GetControlSize(&w, &h);
    EXPECT_EQ(QSize(w, h), QSize(640, 400));
    QPoint france;
    ASSERT_TRUE(FrancePixel(widget.control(), france));
    EXPECT_EQ(shot.pixelColor(france), FranceColour(widget.control(), kFrancePopulation));
    ASSERT_GE(changes.count(), 1);
    EXPECT_EQ(changes.last().at(0).toInt(), ceThematicData);
    SaveScreenshot(shot, "widget-world");

    widget.resize(320, 200);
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
    QTest::mouseClick(&widget, Qt::LeftButton, Qt::ControlModifier, QPoint(20, 30));
    ASSERT_EQ(downs.count(), 1);
    EXPECT_EQ(downs[0].at(0).toInt(), LEFT_BUTTON);
    EXPECT_EQ(downs[0].at(1).toInt(), CTRL_MASK);
    EXPECT_FLOAT_EQ(downs[0].at(2).toFloat(), 20.0f);
    EXPECT_FLOAT_EQ(downs[0].at(3).toFloat(), 30.0f);
    EXPECT_EQ(ups.count(), 1);
    EXPECT_EQ(clicks.count(), 1);
    QTest::mouseClick(&widget, Qt::RightButton, Qt::ShiftModifier, QPoint(5, 6));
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
    EXPECT_EQ(keys.first().at(0).toInt(), 0x1B);
    EXPECT_EQ(keys.last().at(0).toInt(), 'A');
    EXPECT_EQ(keys.last().at(1).toInt(), SHIFT_MASK | CTRL_MASK);
}

TEST_F(WidgetTest, CopyOffersEveryFormatDrawnWhenRead)
{
    auto widget = std::make_unique<TintaraWidget>();
    widget->resize(300, 200);
    const bool world = OpenWorld(widget->control());
    widget->setDataText("France\t10\nSpain\t20\n");
    widget->copyMap();
    const QMimeData* data = QApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    for (const QString& format : TintaraWidget::clipboardFormats())
        EXPECT_TRUE(data->hasFormat(format)) << format.toStdString();
    EXPECT_TRUE(widget->ownsClipboard());
    EXPECT_EQ(data->text(), "France\t10\nSpain\t20\n");
    EXPECT_EQ(data->data(kMimeTsv), QByteArray("France\t10\nSpain\t20\n"));

    // Drawn when asked: later data show in the next reading.
    widget->setDataText("Italy\t30\n");
    EXPECT_EQ(data->text(), "Italy\t30\n");

    QImage png;
    ASSERT_TRUE(png.loadFromData(data->data("image/png"), "PNG"));
    EXPECT_EQ(png.size(), QSize(300, 200));
    const QByteArray svg = data->data("image/svg+xml");
    EXPECT_TRUE(svg.contains("<svg")) << svg.left(100).toStdString();
    const QByteArray properties = data->data(kMimeProperties);
    EXPECT_FALSE(properties.isEmpty());
    if (world) {
        EXPECT_TRUE(properties.contains("world.tab"));
    }
}

TEST_F(WidgetTest, TheClipboardKeepsTheDataAfterTheWidgetIsGone)
{
    auto widget = std::make_unique<TintaraWidget>();
    widget->resize(120, 80);
    widget->control().SetBackColor(RGB(10, 200, 30));
    widget->setDataText("A\t1\n");
    widget->copyMap();
    widget.reset();
    const QMimeData* data = QApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->text(), "A\t1\n");
    QImage png;
    ASSERT_TRUE(png.loadFromData(data->data("image/png"), "PNG"));
    EXPECT_EQ(png.size(), QSize(120, 80));
    EXPECT_EQ(png.pixelColor(60, 40), QColor(10, 200, 30));
    EXPECT_TRUE(data->hasImage());
    EXPECT_FALSE(data->data("image/svg+xml").isEmpty());
}

TEST_F(WidgetTest, PasteReadsTheSystemClipboardsText)
{
    TintaraWidget widget;
    QApplication::clipboard()->clear();
    EXPECT_FALSE(widget.pasteData());
    EXPECT_TRUE(widget.control().Thematic().UserData().IsEmpty());
    QApplication::clipboard()->setText(QString::fromUtf8("Côte d'Ivoire\t5\nPeru\t7\n"));
    EXPECT_TRUE(widget.pasteData());
    const std::string text = WriteUserDataTextForTest(widget);
    EXPECT_EQ(text, Utf8ToAnsi("Côte d'Ivoire\t5\nPeru\t7\n"));
}

TEST(DropEffectTest, ByTheKeysHeld)
{
    struct Case {
        bool text;
        Qt::KeyboardModifiers keys;
        Qt::DropAction effect;
    };
    const Case cases[] = {
        {false, Qt::NoModifier, Qt::IgnoreAction},
        {false, Qt::ControlModifier, Qt::IgnoreAction},
        {true, Qt::NoModifier, Qt::MoveAction},
        {true, Qt::ShiftModifier, Qt::MoveAction},
        {true, Qt::ControlModifier, Qt::CopyAction},
        {true, Qt::ControlModifier | Qt::ShiftModifier, Qt::IgnoreAction},
    };
    for (const Case& c : cases) EXPECT_EQ(TintaraWidget::dropEffect(c.text, c.keys), c.effect);
}

TEST_F(WidgetTest, DroppedTextBecomesTheUserData)
{
    TintaraWidget widget;
    widget.resize(100, 100);
    widget.show();
    QMimeData mime;
    mime.setText("Chile\t3\n");
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton, Qt::ControlModifier);
    QApplication::sendEvent(&widget, &enter);
    EXPECT_TRUE(enter.isAccepted());
    EXPECT_EQ(enter.dropAction(), Qt::CopyAction);
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&widget, &drop);
    EXPECT_TRUE(drop.isAccepted());
    EXPECT_EQ(drop.dropAction(), Qt::MoveAction);
    EXPECT_EQ(WriteUserDataTextForTest(widget), "Chile\t3\n");

    // Ctrl and Shift together refuse the drop and change nothing.
    QMimeData other;
    other.setText("Peru\t1\n");
    QDropEvent refused(QPointF(10, 10), Qt::CopyAction | Qt::MoveAction, &other, Qt::LeftButton,
                       Qt::ControlModifier | Qt::ShiftModifier);
    QApplication::sendEvent(&widget, &refused);
    EXPECT_FALSE(refused.isAccepted());
    EXPECT_EQ(WriteUserDataTextForTest(widget), "Chile\t3\n");
}

TEST_F(WidgetTest, DroppedFilesAreReported)
{
    TintaraWidget widget;
    widget.show();
    QSignalSpy files(&widget, &TintaraWidget::filesDropped);
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile("/tmp/world.tab")});
    QDragEnterEvent enter(QPoint(1, 1), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&widget, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(1, 1), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&widget, &drop);
    ASSERT_EQ(files.count(), 1);
    EXPECT_EQ(files[0].at(0).toStringList(), QStringList{"/tmp/world.tab"});
    EXPECT_EQ(TintaraWidget::typeForFile("/x/A.TAB"), "MapInfo");
    EXPECT_EQ(TintaraWidget::typeForFile("/x/b.agf"), "AtlasGIS");
    EXPECT_EQ(TintaraWidget::typeForFile("/x/c.dxf"), "AutoCAD");
    EXPECT_EQ(TintaraWidget::typeForFile("/x/d.tsv"), "");
}

}  // namespace
