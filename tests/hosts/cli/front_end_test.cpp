// The tintara command's front end: the commands run in its own process start without
// the libraries of script and serve, and those two run from the commands' folder fixed
// beside the front end, never from a place the environment names.
#include <gtest/gtest.h>

#include "cli_run.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

namespace {

TEST(FrontEnd, StartsWithoutTheLibrariesOfScriptAndServe)
{
    // The dynamic loader lists what it would load for the executable, and runs nothing.
    QProcess loader;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LD_TRACE_LOADED_OBJECTS"), QStringLiteral("1"));
    loader.setProcessEnvironment(env);
    loader.start(QStringLiteral(TINTARA_CLI), {});
    ASSERT_TRUE(loader.waitForFinished(60000));
    const QByteArray libraries = loader.readAllStandardOutput();
    EXPECT_TRUE(libraries.contains("libQt6Gui.so")) << libraries.toStdString();
    for (const char* library : {"libQt6Qml.so", "libQt6Network.so", "libQt6HttpServer.so", "libQt6WebSockets.so"})
        EXPECT_FALSE(libraries.contains(library)) << library;
}

TEST(FrontEnd, RunsScriptAndServeFromItsOwnCommandsFolderOnly)
{
    EXPECT_EQ(RunTintara({"script", "--help"}).exitCode, 0);
    EXPECT_EQ(RunTintara({"serve", "--help"}).exitCode, 0);

    // A copy of the front end without its commands' folder, and a tintara-script on the
    // PATH and in the working folder: neither is run.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString copy = dir.filePath(QStringLiteral("bin/tintara"));
    ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("bin"))));
    ASSERT_TRUE(QFile::copy(QStringLiteral(TINTARA_CLI), copy));
    for (const QString& fake :
         {dir.filePath(QStringLiteral("tintara-script")), dir.filePath(QStringLiteral("bin/tintara-script"))}) {
        QFile script(fake);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\necho fake\n");
        script.close();
        script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PATH"),
               dir.path() + ":" + dir.filePath(QStringLiteral("bin")) + ":" + env.value("PATH"));
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(dir.path());
    process.start(copy, {QStringLiteral("script"), QStringLiteral("--help")});
    ASSERT_TRUE(process.waitForFinished(60000));
    const QByteArray out = process.readAllStandardOutput();
    const QByteArray err = process.readAllStandardError();
    EXPECT_EQ(process.exitCode(), 1);
    EXPECT_FALSE(out.contains("fake")) << out.toStdString();
    EXPECT_TRUE(err.startsWith("tintara script: cannot run " + QDir::cleanPath(dir.path()).toUtf8()))
        << err.toStdString();
    EXPECT_TRUE(err.contains("/libexec/tintara/tintara-script: No such file or directory")) << err.toStdString();
}

}  // namespace
