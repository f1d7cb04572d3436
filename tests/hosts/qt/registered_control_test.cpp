// The viewer with the control module registered: its map's control comes from the
// module through the registry, draws and copies as the linked-in one does, and the
// viewer falls back to the linked-in control when the registered module is missing or
// nothing is registered. The property pages carry the class ids the module registers.
#include <dlfcn.h>

#include <cstdlib>
#include <filesystem>

#include <gtest/gtest.h>

#include <QClipboard>
#include <QMimeData>
#include <QTemporaryDir>

#include "hosts/qt/tintara_widget.h"
#include "hosts/qt/viewer/viewer_window.h"
#include "pages/page_list.h"
#include "platform/com/bstr.h"
#include "platform/com/class_factory.h"
#include "platform/com/registry.h"
#include "qt_host_support.h"

namespace {

// Registers the control module into a temporary registry directory, which the process
// uses (TINTARA_REGISTRY) while the fixture lives.
struct RegisteredModule : ::testing::Test {
    void SetUp() override
    {
        EnsureWidgetsApplication();
        QApplication::clipboard()->clear();
        ASSERT_TRUE(dir.isValid());
        registry = std::filesystem::path(dir.path().toStdString()) / "registry";
        ::setenv("TINTARA_REGISTRY", registry.c_str(), 1);
    }
    void TearDown() override { ::unsetenv("TINTARA_REGISTRY"); }

    void Register()
    {
        void* module = ::dlopen(TINTARA_MODULE_PATH, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(module, nullptr) << ::dlerror();
        auto registerServer = reinterpret_cast<DllRegisterServerFn>(::dlsym(module, "DllRegisterServer"));
        ASSERT_NE(registerServer, nullptr);
        ASSERT_EQ(registerServer(), S_OK);
    }

    QTemporaryDir dir;
    std::filesystem::path registry;
};

// The world shaded by population in a shown widget of 320 x 200, and its picture.
QImage ShadedWorld(TintaraWidget& widget)
{
    widget.resize(320, 200);
    if (!OpenWorld(widget.control()))
        return QImage();
    widget.dropText(QString::fromStdString(AnsiToUtf8(ReadBytes(SamplePath("world-pop.tsv")))));
    widget.show();
    return widget.grab().toImage();
}

using RegisteredControlTest = RegisteredModule;

TEST_F(RegisteredControlTest, TheViewersControlComesFromTheModuleAndDrawsAndCopiesAsTheLinkedOne)
{
    Register();
    {
        ViewerWindow viewer;
        EXPECT_TRUE(viewer.map()->controlFromModule());
        ViewerOptions options;
        options.spatialData = QString::fromStdString(SamplePath("world.tab"));
        options.dataFile = QString::fromStdString(SamplePath("world-pop.tsv"));
        EXPECT_TRUE(viewer.apply(options));
        EXPECT_EQ(viewer.map()->control().CurrentSource().Layers().size(), 1u);
    }

    TintaraWidget byName(nullptr, CContainedControl::Creation::ByName);
    ASSERT_TRUE(byName.controlFromModule());
    const QImage fromModule = ShadedWorld(byName);
    if (fromModule.isNull())
        GTEST_SKIP() << "the world sample does not open";
    TintaraWidget linked;
    EXPECT_FALSE(linked.controlFromModule());
    const QImage fromLinked = ShadedWorld(linked);
    EXPECT_TRUE(fromModule == fromLinked) << "the module's control drew another picture";

    byName.copyMap();
    const QMimeData* data = QApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    QImage png;
    ASSERT_TRUE(png.loadFromData(data->data("image/png"), "PNG"));
    EXPECT_TRUE(png.convertToFormat(QImage::Format_RGB32) == fromLinked.convertToFormat(QImage::Format_RGB32));
    EXPECT_EQ(data->text().toStdString(), AnsiToUtf8(ReadBytes(SamplePath("world-pop.tsv"))));
}

TEST_F(RegisteredControlTest, TheViewerFallsBackToTheLinkedControl)
{
    {
        // Nothing registered.
        ViewerWindow viewer;
        EXPECT_FALSE(viewer.map()->controlFromModule());
        viewer.map()->control().SetBinCount(4);
        EXPECT_EQ(viewer.map()->control().GetBinCount(), 4);
    }
    // Registered, but the module is no longer where the registry says.
    Register();
    CLSID clsid;
    ASSERT_EQ(CLSIDFromProgID("Tintrix.TintrixCtrl.1", &clsid), S_OK);
    const CRegistry reg(registry);
    std::optional<CRegKey> key = reg.Get(CRegistry::kClasses, clsid);
    ASSERT_TRUE(key.has_value());
    key->Set(regkey::kInprocServer, (registry / "gone" / "libtintara-control.so").string());
    ASSERT_EQ(reg.Put(CRegistry::kClasses, clsid, *key), S_OK);
    ViewerWindow viewer;
    EXPECT_FALSE(viewer.map()->controlFromModule());
    EXPECT_FALSE(ShadedWorld(*viewer.map()).isNull());
    // A host that asks for the linked-in control gets it with the module registered.
    ViewerWindow linked(nullptr, CContainedControl::Creation::Linked);
    EXPECT_FALSE(linked.map()->controlFromModule());
}

TEST_F(RegisteredControlTest, ThePagesCarryTheClassIdsTheModuleRegisters)
{
    Register();
    const std::vector<CPropPageInfo>& pages = TesselPropPages();
    ASSERT_EQ(pages.size(), 5u);
    for (std::size_t i = 0; i < 4; ++i) {
        CLSID registered;
        ASSERT_EQ(CLSIDFromProgID(pages[i].progId, &registered), S_OK) << pages[i].progId;
        EXPECT_EQ(GuidToString(registered), GuidToString(pages[i].clsid)) << pages[i].className;
        const std::optional<CRegKey> key = CRegistry(registry).Get(CRegistry::kClasses, registered);
        ASSERT_TRUE(key.has_value());
        EXPECT_EQ(key->Value(regkey::kDefault).value_or(""), pages[i].typeName);
    }
    // The stock colour page is the system's, not the module's.
    EXPECT_FALSE(CRegistry(registry).Get(CRegistry::kClasses, pages[4].clsid).has_value());
}

}  // namespace
