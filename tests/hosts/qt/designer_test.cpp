// The Qt Designer plugin as Designer and QUiLoader meet it: loaded with QPluginLoader,
// the widget made through its QDesignerCustomWidgetInterface with the designer's
// properties (read and written through the control's automation rules), the task menu
// opening the property pages, and a .ui form using the widget loaded by QUiLoader.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QMetaProperty>
#include <QPluginLoader>
#include <QTabWidget>
#include <QTimer>
#include <QUiLoader>
#include <QtDesigner/QDesignerFormEditorInterface>
#include <QtDesigner/QDesignerTaskMenuExtension>
#include <QtDesigner/QExtensionManager>
#include <QtUiPlugin/QDesignerCustomWidgetInterface>
#include <memory>

#include "qt_host_support.h"

namespace {

// The plugin's widget is its own copy of TintaraWidget: the tests reach it as Designer
// does, through its meta-object, never by casting it to the test's class.
QDesignerCustomWidgetInterface* Plugin()
{
    // The loader is a function static, so the plugin is loaded on the first call and all tests
    // share one root object, along with whatever state initialize() leaves in it.
    static QPluginLoader loader(QStringLiteral(TINTARA_DESIGNER_PLUGIN));
    // instance() is null when the library can't be loaded, and qobject_cast passes that null on.
    // It also gives null if the root object does not implement the interface, so one null check
    // covers both.
    return qobject_cast<QDesignerCustomWidgetInterface*>(loader.instance());
}

struct DesignerFixture : ::testing::Test {
    void SetUp() override
    {
        EnsureWidgetsApplication();
        // A fatal failure in SetUp keeps gtest from running the test body, which is why the tests
        // can call through Plugin() without checking it again.
        ASSERT_NE(Plugin(), nullptr)
            << QPluginLoader(QStringLiteral(TINTARA_DESIGNER_PLUGIN)).errorString().toStdString();
    }
};

using DesignerPluginTest = DesignerFixture;

// A form editor with an extension manager, as Designer hands its plugins one.
struct FormEditor : QDesignerFormEditorInterface {
    using QDesignerFormEditorInterface::setExtensionManager;
};

TEST_F(DesignerPluginTest, LoadsAndDescribesTheWidgetForTheWidgetBox)
{
    QDesignerCustomWidgetInterface* plugin = Plugin();
    EXPECT_EQ(plugin->name(), "TintaraWidget");
    EXPECT_EQ(plugin->group(), "Tintara");
    EXPECT_EQ(plugin->includeFile(), "hosts/qt/tintara_widget.h");
    EXPECT_FALSE(plugin->isContainer());
    EXPECT_FALSE(plugin->icon().isNull());
    EXPECT_TRUE(plugin->domXml().contains("class=\"TintaraWidget\""));
}

// One designer property: what is written, and what reads back (the control's value).
struct PropertyCase {
    const char* name;
    QVariant written;
    QVariant read;
};

TEST_F(DesignerPluginTest, TheWidgetsPropertiesGoThroughTheControlsAutomationProperties)
{
    std::unique_ptr<QWidget> widget(Plugin()->createWidget(nullptr));
    ASSERT_NE(widget, nullptr);
    EXPECT_STREQ(widget->metaObject()->className(), "TintaraWidget");
    // setProperty on an undeclared name creates a dynamic property that reads back whatever was
    // written. Finding each name in the meta-object first shows that the values below go through
    // declared properties.
    for (const char* name :
         {"SpatialDataName", "SpatialDataType", "BinCount", "BinAlgorithm", "ColorAlgorithm", "ReverseColorOrder",
          "BackColor", "KeepAspect", "ScaleFactor", "ZoomAmount", "EnableContextMenu"}) {
        const int index = widget->metaObject()->indexOfProperty(name);
        ASSERT_GE(index, 0) << name;
        const QMetaProperty p = widget->metaObject()->property(index);
        EXPECT_TRUE(p.isReadable() && p.isWritable() && p.isDesignable()) << name;
    }
    const QString world = QString::fromStdString(SamplePath("world.tab"));
    // The rows run in order on one widget, and a refused row expects what an earlier one left: 17
    // is written after 7 and still reads 7, and 0.5 after 4.0 reads 4.0. Moving a row can change
    // what its neighbours must expect.
    const PropertyCase cases[] = {
        {"BinCount", 7, 7},
        {"BinCount", 17, 7},  // refused: 1 to 16
        {"BinAlgorithm", 2, 2},
        {"ColorAlgorithm", 3, 3},
        {"ReverseColorOrder", true, true},
        {"BackColor", QColor(10, 200, 30), QColor(10, 200, 30)},
        {"KeepAspect", false, false},
        {"ScaleFactor", 2.5, 2.5},
        {"ZoomAmount", 4.0, 4.0},
        {"ZoomAmount", 0.5, 4.0},  // refused: below 1
        {"EnableContextMenu", false, false},
        {"SpatialDataType", QStringLiteral("AtlasGIS"), QStringLiteral("AtlasGIS")},
        {"SpatialDataType", QStringLiteral("MapInfo"), QStringLiteral("MapInfo")},
        {"SpatialDataName", world, world},
    };
    for (const PropertyCase& c : cases) {
        // The result of setProperty is not looked at; whether the control took the value is judged
        // by what reads back.
        widget->setProperty(c.name, c.written);
        EXPECT_EQ(widget->property(c.name), c.read) << c.name << " = " << c.written.toString().toStdString();
    }
}

TEST_F(DesignerPluginTest, TheTaskMenuOpensThePropertyPages)
{
    // setExtensionManager is protected in Qt's class, and the using-declaration in FormEditor
    // makes it callable here. The editor is declared before the widget, so it outlives the widget.
    FormEditor core;
    // The editor is the manager's parent and deletes it. The manager must be set before
    // initialize(), because the task menu is looked up in this same manager afterwards.
    auto* manager = new QExtensionManager(&core);
    core.setExtensionManager(manager);
    Plugin()->initialize(&core);
    EXPECT_TRUE(Plugin()->isInitialized());
    std::unique_ptr<QWidget> widget(Plugin()->createWidget(nullptr));
    auto* menu = qt_extension<QDesignerTaskMenuExtension*>(manager, widget.get());
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->taskActions().size(), 1);
    QAction* properties = menu->taskActions().front();
    EXPECT_EQ(properties->text(), "Properties...");
    EXPECT_EQ(menu->preferredEditAction(), properties);

    QStringList tabs;
    // trigger() does not return while the modal frame is open, so the inspection is queued
    // beforehand and runs from the frame's own event loop. Queued after trigger(), it would never
    // get the chance to close the frame. The ASSERT leaves just the lambda; tabs then stays empty
    // and the comparison below fails too.
    QTimer::singleShot(0, [&tabs] {
        QWidget* frame = QApplication::activeModalWidget();
        ASSERT_NE(frame, nullptr);
        if (auto* tabWidget = frame->findChild<QTabWidget*>())
            for (int i = 0; i < tabWidget->count(); ++i)
                tabs << tabWidget->tabText(i);
        // Closing the frame ends its modal loop and lets trigger() return, after which tabs can be
        // compared.
        frame->close();
    });
    properties->trigger();
    EXPECT_EQ(tabs, QStringList({"General", "Layers", "Feature Alias", "Map Control", "Color"}));
}

TEST_F(DesignerPluginTest, AFormUsingTheWidgetLoadsThroughQUiLoader)
{
    QFile file(QStringLiteral(TINTARA_SOURCE_DIR "/tests/fixtures/designer/map_form.ui"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QByteArray ui = file.readAll();
    // The form holds a placeholder for the samples directory. It is filled in before the buffer is
    // opened, since QBuffer reads from ui itself and not from a copy.
    ui.replace("@SAMPLES@", QByteArray(TINTARA_SOURCE_DIR "/samples"));
    QBuffer buffer(&ui);
    ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));

    QUiLoader loader;
    // Dropping the default search paths keeps an installed copy of the plugin from being picked up
    // in place of the one under test. addPluginPath takes a directory, hence the absolutePath() of
    // the plugin file.
    loader.clearPluginPaths();
    loader.addPluginPath(QFileInfo(QStringLiteral(TINTARA_DESIGNER_PLUGIN)).absolutePath());
    EXPECT_TRUE(loader.availableWidgets().contains("TintaraWidget"));
    std::unique_ptr<QWidget> form(loader.load(&buffer));
    ASSERT_NE(form, nullptr) << loader.errorString().toStdString();
    // The child is found by its object name as a plain QWidget, and its class is then checked by
    // name through the meta-object.
    QWidget* map = form->findChild<QWidget*>(QStringLiteral("map"));
    ASSERT_NE(map, nullptr);
    EXPECT_STREQ(map->metaObject()->className(), "TintaraWidget");
    EXPECT_EQ(map->property("SpatialDataName").toString(), QStringLiteral(TINTARA_SOURCE_DIR "/samples/world.tab"));
    EXPECT_EQ(map->property("SpatialDataType").toString(), "MapInfo");
    EXPECT_EQ(map->property("BinCount").toInt(), 7);
    EXPECT_EQ(map->property("ColorAlgorithm").toInt(), 1);
    EXPECT_TRUE(map->property("ReverseColorOrder").toBool());
    EXPECT_EQ(map->property("BackColor").value<QColor>(), QColor(10, 200, 30));
    EXPECT_DOUBLE_EQ(map->property("ZoomAmount").toDouble(), 3.0);
    EXPECT_FALSE(map->property("EnableContextMenu").toBool());
    // Shown, it draws the opened map over the form's background colour.
    form->resize(400, 300);
    form->show();
    // Pixel (1, 1) lies in the corner, where the background is expected to show and not the map.
    const QImage shot = map->grab().toImage();
    EXPECT_EQ(shot.pixelColor(1, 1), QColor(10, 200, 30));
    SaveScreenshot(form->grab().toImage(), "designer-form");
}

}  // namespace
