// What the command says when data were read only in part: a map file cut short opens
// with fewer features, listed under "warnings" by `info` and said on stderr by `info`,
// `render` and `bins`; `--strict` makes render fail on it. Pasted text that the
// control stops reading early says how many rows were read and where it stopped.
#include <gtest/gtest.h>

#include "cli_run.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <filesystem>
#include <string>

namespace {

class ReadPartly : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // The world sample (177 countries) with its map file cut at a quarter: 12
        // objects of the first data block lie before the cut.
        for (const char* ext : {".tab", ".dat", ".map"})
            ASSERT_TRUE(QFile::copy(SourcePath("samples/world") + ext, File("world") + ext));
        std::filesystem::resize_file(File("world.map").toStdString(), 26496);
    }
    QString File(const QString& name) const { return dir.filePath(name); }

    QTemporaryDir dir;
};

TEST_F(ReadPartly, InfoListsTheWarningsAndSaysThemOnStderr)
{
    const CliRun run = RunTintara({"info", "--summary", File("world.tab")});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QJsonObject root = ParseJson(run);
    EXPECT_EQ(root["layers"].toArray()[0].toObject()["featureCount"].toInt(), 12);
    const QJsonArray warnings = root["warnings"].toArray();
    ASSERT_EQ(warnings.size(), 3);
    const QJsonObject coordinates = warnings[1].toObject();
    EXPECT_EQ(coordinates["reason"].toString(),
              "coordinates of a data block lie beyond the end of the file (it is cut short); reading ended there");
    EXPECT_EQ(coordinates["file"].toString(), File("world.map"));
    EXPECT_EQ(coordinates["offset"].toInt(), 22016);
    EXPECT_FALSE(coordinates.contains("line"));
    EXPECT_EQ(warnings[2].toObject()["reason"].toString(), "12 of the 177 objects its header counts were read");
    const QString line = "tintara info: warning: read partly: 12 of the 177 objects its header counts were read (" +
                         File("world.map") + ")\n";
    EXPECT_TRUE(run.err.contains(line.toUtf8())) << run.err.toStdString();
    EXPECT_EQ(run.err.count("tintara info: warning: read partly: "), 3) << run.err.toStdString();

    // The whole sample: an empty list, nothing on stderr.
    const CliRun whole = RunTintara({"info", "--summary", SourcePath("samples/world.tab")});
    ASSERT_EQ(whole.exitCode, 0);
    EXPECT_TRUE(ParseJson(whole)["warnings"].toArray().isEmpty());
    EXPECT_EQ(whole.err, "");
}

TEST_F(ReadPartly, RenderWarnsAndFailsUnderStrict)
{
    const CliRun run = RunTintara({"render", File("world.tab"), "--size", "64x48", "-o", File("a.png")});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(run.err.count("tintara render: warning: " + File("world.tab").toUtf8() + ": read partly: "), 3)
        << run.err.toStdString();
    EXPECT_TRUE(run.err.contains("tintara render: 3 warnings\n")) << run.err.toStdString();
    EXPECT_TRUE(QFile::exists(File("a.png")));

    const CliRun strict = RunTintara({"render", File("world.tab"), "--strict", "--size", "64x48", "-o", File("b.png")});
    EXPECT_EQ(strict.exitCode, 1);
    EXPECT_TRUE(strict.err.contains("3 warnings with --strict: no picture written")) << strict.err.toStdString();
    EXPECT_FALSE(QFile::exists(File("b.png")));

    const CliRun bins = RunTintara({"bins", "--spatial", File("world.tab"), SourcePath("samples/world-pop.tsv")});
    EXPECT_EQ(bins.err.count("tintara bins: warning: " + File("world.tab").toUtf8() + ": read partly: "), 3)
        << bins.err.toStdString();
}

// Pasted as they are (--raw), lines ending in CR CR LF read as a row and an empty line:
// the control keeps the first row only, and the command says so.
TEST_F(ReadPartly, RawTextThatStopsEarlySaysWhere)
{
    QFile data(File("crcrlf.tsv"));
    ASSERT_TRUE(data.open(QIODevice::WriteOnly));
    data.write("Chad\t1\r\r\nMali\t2\r\r\nPeru\t3\r\r\n");
    data.close();
    const QStringList args{
        "render",     SourcePath("samples/world.tab"), "--raw", "--data", File("crcrlf.tsv"), "--size", "64x48", "-o",
        File("c.png")};
    const CliRun run = RunTintara(args);
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QByteArray line = "tintara render: warning: " + File("crcrlf.tsv").toUtf8() +
                            ": reading stopped before the end, at line 1 (byte 7), where the control reads an empty "
                            "line: 1 rows were read, 20 bytes from there on were not (the lines end in CR CR LF, "
                            "which the control reads as a line end and an empty line)\n";
    EXPECT_TRUE(run.err.contains(line)) << run.err.toStdString();
    const CliRun strict = RunTintara(QStringList(args) << "--strict");
    EXPECT_EQ(strict.exitCode, 1) << strict.err.toStdString();

    // Text that ends in line ends or the NUL of clipboard text stops at its end: no word.
    QFile clean(File("clean.tsv"));
    ASSERT_TRUE(clean.open(QIODevice::WriteOnly));
    clean.write(QByteArray("Chad\t1\nMali\t2\n\n\r\n\0", 18));
    clean.close();
    const CliRun quiet = RunTintara({"render", SourcePath("samples/world.tab"), "--raw", "--data", File("clean.tsv"),
                                     "--size", "64x48", "-o", File("d.png")});
    ASSERT_EQ(quiet.exitCode, 0) << quiet.err.toStdString();
    EXPECT_FALSE(quiet.err.contains("reading stopped")) << quiet.err.toStdString();
}

}  // namespace
