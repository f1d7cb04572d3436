// `tintara register`, `unregister` and `registry`, and the containers creating the
// control by name through a registry: the built module is registered into a registry of
// the test's own.
#include <gtest/gtest.h>

#include "cli_run.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdlib>
#include <string>

namespace {

// Drives the registration commands against a registry that is a directory inside the test's
// temporary folder, named by --registry or, for commands run without that option, by
// TINTARA_REGISTRY. Registering writes the entries, `registry` prints them as lines of
// tab-separated fields, and unregistering takes them out again. The container test then renders
// one map with the linked control, with the registered one and with a registration whose module is
// missing, and expects the same picture three times. This constant is the start of the line listed
// for the control.
constexpr const char* kControlLine =
    "{6C1B7E01-4F0D-4A3C-9E51-2B7A10C43D01}\tTintrix.TintrixCtrl.1\tOrvel Tintara Control\t";

// A file that cannot be opened reads as empty, the same as an empty file, so a caller that needs
// real content has to check for it, as the container test does before it edits the class key.
QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Sets TINTARA_REGISTRY for the commands the test runs, and unsets it after.
class RegistryEnv {
public:
    // setenv() copies the string, so the temporary byte array may go at the end of the statement;
    // the 1 replaces a value already set. The variable is set in the test process and inherited by
    // the commands started while this object lives. The destructor removes it and does not bring
    // back an earlier value.
    explicit RegistryEnv(const QString& dir) { ::setenv("TINTARA_REGISTRY", dir.toLocal8Bit().constData(), 1); }
    ~RegistryEnv() { ::unsetenv("TINTARA_REGISTRY"); }
};

TEST(RegisterCommand, RegistersListsAndUnregistersTheModule)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString registry = dir.filePath("registry");

    // Registered twice on purpose: the second run meets the entries of the first and has to
    // succeed as well.
    for (int i = 0; i < 2; ++i) {
        const CliRun reg = RunTintara({"register", "--registry", registry});
        EXPECT_EQ(reg.exitCode, 0) << reg.err.toStdString();
        EXPECT_TRUE(reg.out.contains("registered in")) << reg.out.toStdString();
    }
    const CliRun list = RunTintara({"registry", "--registry", registry});
    ASSERT_EQ(list.exitCode, 0) << list.err.toStdString();
    const std::string text = list.out.toStdString();
    const std::size_t control = text.find(kControlLine);
    // An assertion, because the next search starts at this position. Starting there keeps a
    // "creatable" on an earlier line from satisfying the check meant for the control.
    ASSERT_NE(control, std::string::npos) << text;
    EXPECT_NE(text.find("\tcreatable\n", control), std::string::npos) << text;
    EXPECT_NE(text.find("Tessel.CLayersPropPage\tOrvel Tintara Layers Property Page\t"), std::string::npos) << text;
    EXPECT_NE(text.find("{6C1B7E00-4F0D-4A3C-9E51-2B7A10C43D00}\t1.1\tTintaraLib\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Controls that are safely scriptable\t{6C1B7E01-4F0D-4A3C-9E51-2B7A10C43D01}\n"),
              std::string::npos)
        << text;

    const CliRun unreg = RunTintara({"unregister", "--registry", registry});
    EXPECT_EQ(unreg.exitCode, 0) << unreg.err.toStdString();
    const std::string after = RunTintara({"registry", "--registry", registry}).out.toStdString();
    EXPECT_EQ(after.find("Tintrix.TintrixCtrl.1"), std::string::npos) << after;
    // The two categories stay listed after the control has left them; "-" then stands where the
    // class id was.
    EXPECT_NE(after.find("Controls that are safely scriptable\t-\n"), std::string::npos) << after;
    EXPECT_NE(after.find("Controls safely initializable from persistent data\t-\n"), std::string::npos) << after;
}

TEST(RegisterCommand, FailuresSayWhich)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The class folder is taken by a plain file: the type library goes in, the classes cannot.
    const QString registry = dir.filePath("registry");
    // The registry directory is made beforehand so that a plain file can take the name CLSID
    // inside it before `register` runs.
    ASSERT_TRUE(QDir().mkpath(registry));
    QFile blocker(registry + "/CLSID");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const CliRun blocked = RunTintara({"register", "--registry", registry});
    EXPECT_EQ(blocked.exitCode, 1);
    EXPECT_TRUE(blocked.err.contains("0x80040201 (SELFREG_E_CLASS")) << blocked.err.toStdString();

    // A path after the options names the module to register in place of the built one. The message
    // must speak of loading, although CLSID is still blocked: the module is loaded before anything
    // of it can be registered.
    const CliRun missing = RunTintara({"register", "--registry", registry, dir.filePath("no-such-module.so")});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_TRUE(missing.err.contains("cannot load")) << missing.err.toStdString();

    const CliRun extra = RunTintara({"registry", "--registry", registry, "surplus"});
    // An argument too many is a usage error, 2, unlike the two failures above, which end with 1.
    EXPECT_EQ(extra.exitCode, 2);
}

TEST(RegisterCommand, ContainersCreateTheRegisteredControlAndFallBackWithoutIt)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString registry = dir.filePath("registry");
    const QStringList render = {
        "render", SourcePath("samples/world.tab"), "--data", SourcePath("samples/world-pop.tsv"), "--size", "200x100",
        "-o"};

    // The reference picture, rendered before this test registers anything or sets the variable.
    const CliRun linked = RunTintara(render + QStringList{dir.filePath("linked.png")});
    ASSERT_EQ(linked.exitCode, 0) << linked.err.toStdString();

    ASSERT_EQ(RunTintara({"register", "--registry", registry}).exitCode, 0);
    {
        // The inner scope bounds the life of env: the variable is gone again at the closing brace,
        // before the registration is altered.
        const RegistryEnv env(registry);
        const CliRun created = RunTintara(render + QStringList{dir.filePath("created.png")});
        ASSERT_EQ(created.exitCode, 0) << created.err.toStdString();

        const QString script = dir.filePath("second.js");
        QFile file(script);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The script sets BinCount on a second control and prints it beside that of the
        // container's own map. "7 5" shows two separate objects, and the caught error shows that
        // an unknown name reaches the script as an exception it can handle.
        file.write("var second = host.create('Tintrix.TintrixCtrl.1');\n"
                   "second.BinCount = 7;\n"
                   "print(second.BinCount, map.BinCount);\n"
                   "try { host.create('No.Such.Class'); } catch (e) { print(e.message); }\n");
        file.close();
        const CliRun run = RunTintara({"script", script});
        EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
        EXPECT_EQ(run.out.toStdString(), "7 5\nhost.create: no class is registered as 'No.Such.Class'\n");
    }
    // The same picture whichever way the control came.
    EXPECT_EQ(ReadAll(dir.filePath("created.png")), ReadAll(dir.filePath("linked.png")));

    // A registration whose module is gone: the container falls back to its own control.
    const QString control = registry + "/CLSID/{6C1B7E01-4F0D-4A3C-9E51-2B7A10C43D01}";
    QByteArray key = ReadAll(control);
    ASSERT_FALSE(key.isEmpty());
    // Only the module's file name in the class key changes. The control is still found by name,
    // and it is the loading of its module that fails, which is the case the fallback is for.
    key.replace("libtintara-control.so", "libtintara-gone.so");
    QFile rewrite(control);
    ASSERT_TRUE(rewrite.open(QIODevice::WriteOnly | QIODevice::Truncate));
    rewrite.write(key);
    rewrite.close();
    {
        const RegistryEnv env(registry);
        const CliRun fallback = RunTintara(render + QStringList{dir.filePath("fallback.png")});
        ASSERT_EQ(fallback.exitCode, 0) << fallback.err.toStdString();
        // No --registry here: the variable set by env leads the command to the altered registry,
        // where the listing reports the module while the render above still succeeded.
        EXPECT_NE(RunTintara({"registry"}).out.indexOf("module not loadable"), -1);
    }
    EXPECT_EQ(ReadAll(dir.filePath("fallback.png")), ReadAll(dir.filePath("linked.png")));
}

}  // namespace
