// Inputs that are not regular files: a FIFO that no process writes is never waited on
// for ever. Every reader of spatial data refuses pipes, devices and folders with one
// message; the command's own inputs (user data, forms) read pipes, giving up on a
// named pipe that no writer opens.
#include <gtest/gtest.h>

#include "cli_run.h"
#include "hosts/cli/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <string>
#include <thread>

namespace {

class Pipes : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    // A FIFO named `name` in the test's folder.
    QString Fifo(const char* name)
    {
        const QString path = dir.filePath(QLatin1String(name));
        EXPECT_EQ(::mkfifo(path.toLocal8Bit().constData(), 0600), 0);
        return path;
    }
    QTemporaryDir dir;
};

TEST_F(Pipes, EveryReaderRefusesAFifoWithTheSameReason)
{
    struct Case {
        const char* file;
        const char* type;  // nullptr: chosen by the name or the first bytes
    };
    for (const Case& c : {Case{"map.tab", nullptr}, Case{"set.agf", nullptr}, Case{"plan.dxf", nullptr},
                          Case{"noextension", nullptr}, Case{"plan2", "dxf"}, Case{"set2", "AtlasGIS"}}) {
        SCOPED_TRACE(c.file);
        const QString fifo = Fifo(c.file);
        QStringList args{"info"};
        if (c.type)
            args << "--type" << c.type;
        const CliRun run = RunTintara(args << fifo);
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_TRUE(run.err.contains("is not a regular file (a pipe, a device or a folder)")) << run.err.toStdString();
    }
}

// A table whose map file is a FIFO: refused, naming the map file.
TEST_F(Pipes, ATableWithAFifoForItsMapFileIsRefused)
{
    for (const char* ext : {".tab", ".dat"})
        ASSERT_TRUE(QFile::copy(SourcePath("samples/world") + ext, dir.filePath(QString("world") + ext)));
    const QString map = Fifo("world.map");
    const CliRun run = RunTintara({"info", dir.filePath("world.tab")});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains(
        ("the map file is not a regular file (a pipe, a device or a folder): \"" + map + "\"").toUtf8()))
        << run.err.toStdString();
}

TEST_F(Pipes, UserDataFromANamedPipeIsReadOrGivenUp)
{
    const std::string fifo = Fifo("data.tsv").toStdString();
    std::string bytes, message;
    // Nobody writes: given up after the wait.
    EXPECT_FALSE(tintara::cli::ReadWholeFile(fifo, bytes, message, 1 << 20, 200));
    EXPECT_EQ(message, "no writer on the pipe within 200 ms");

    // A writer that comes, writes and goes: everything it wrote is read.
    std::thread writer([&fifo] {
        const int fd = ::open(fifo.c_str(), O_WRONLY);
        if (fd < 0)
            return;
        const char text[] = "Chad\t1\nMali\t2\n";
        (void)!::write(fd, text, sizeof text - 1);
        ::close(fd);
    });
    const bool read = tintara::cli::ReadWholeFile(fifo, bytes, message, 1 << 20, 5000);
    writer.join();
    ASSERT_TRUE(read) << message;
    EXPECT_EQ(bytes, "Chad\t1\nMali\t2\n");
}

}  // namespace
