// `tintara info` and `tintara render` on MapInfo interchange files: the same layers and
// the same picture as the same data written as a native table.
#include <gtest/gtest.h>

#include "cli_run.h"

#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>

// Runs `info` on each fixture in both formats and compares the JSON field by field: `type` against
// a fixed text, `extent`, `coordSys` and `layers` against the native table's answer.
TEST(MifInfo, LayersAreThoseOfTheNativeTable)
{
    for (const char* name : {"polygons", "styled", "points"}) {
        SCOPED_TRACE(name);
        const std::string base = std::string("tests/fixtures/mapinfo/gdal/") + name;
        const CliRun mif = RunTintara({"info", SourcePath((base + ".mif").c_str())});
        const CliRun tab = RunTintara({"info", SourcePath((base + ".tab").c_str())});
        // Fatal on purpose: without a successful run there is no output worth parsing, so the
        // remaining names are not tried either.
        ASSERT_EQ(mif.exitCode, 0) << mif.err.toStdString();
        ASSERT_EQ(tab.exitCode, 0) << tab.err.toStdString();
        EXPECT_TRUE(mif.err.isEmpty()) << mif.err.toStdString();
        const QJsonObject m = ParseJson(mif);
        const QJsonObject t = ParseJson(tab);
        EXPECT_EQ(m["type"].toString(), "MapInfo");
        EXPECT_EQ(m["extent"], t["extent"]);
        EXPECT_EQ(m["coordSys"], t["coordSys"]);
        EXPECT_EQ(m["layers"], t["layers"]);
    }
}

TEST(MifInfo, WhatWasNotReadIsAWarning)
{
    // A Region whose vertices stop short, between two points that read.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString mif = dir.filePath("cut.mif");
    QFile out(mif);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write("Version 300\nCharset \"WindowsLatin1\"\nDelimiter \",\"\nCoordSys Earth Projection 1, 104\n"
              "Columns 1\n  name Char(10)\nData\nPoint 1 1\nRegion 1\n 5\n0 0\n1 0\nPoint 2 2\n");
    out.close();
    QFile mid(dir.filePath("cut.mid"));
    ASSERT_TRUE(mid.open(QIODevice::WriteOnly));
    // One attribute row for each of the three objects, the cut one included.
    mid.write("\"a\"\n\"b\"\n\"c\"\n");
    mid.close();
    const CliRun run = RunTintara({"info", "--summary", mif});
    // A file read in part is still a success for `info`; the loss shows only as a warning in the
    // error output.
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains("tintara info: warning: read partly: Region not read")) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains("cut.mif, line 9)")) << run.err.toStdString();
    // Three objects less the cut Region: reading goes on after it, so the second Point is counted.
    EXPECT_EQ(ParseJson(run)["layers"].toArray()[0].toObject()["featureCount"].toInt(), 2);
    // With `--strict` the same file makes `render` fail.
    const CliRun strict = RunTintara({"render", mif, "--strict", "-o", dir.filePath("x.png")});
    EXPECT_EQ(strict.exitCode, 1) << strict.err.toStdString();

    // The attribute file alone is not accepted as input.
    const CliRun bad = RunTintara({"info", SourcePath("tests/fixtures/mapinfo/gdal/points.mid")});
    EXPECT_EQ(bad.exitCode, 1);
}

TEST(MifRender, DrawsTheSamePictureAsTheNativeTable)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString base = SourcePath("tests/fixtures/mapinfo/gdal/polygons");
    const QString mifPng = dir.filePath("mif.png");
    const QString tabPng = dir.filePath("tab.png");
    // Both runs get the same explicit size, since images of different sizes never compare equal.
    const CliRun mif = RunTintara({"render", base + ".mif", "--size", "320x200", "-o", mifPng});
    const CliRun tab = RunTintara({"render", base + ".tab", "--size", "320x200", "-o", tabPng});
    ASSERT_EQ(mif.exitCode, 0) << mif.err.toStdString();
    ASSERT_EQ(tab.exitCode, 0) << tab.err.toStdString();
    const QImage a(mifPng), b(tabPng);
    // Two images that failed to load are both null and would compare equal, so this has to come
    // before the comparison.
    ASSERT_FALSE(a.isNull());
    EXPECT_EQ(a, b);
    // Something is drawn: not every pixel has the colour of the first.
    bool drawn = false;
    // Two blank pictures would be equal too. The scan ends at the first pixel that differs from
    // the top left one.
    for (int y = 0; y < a.height() && !drawn; ++y)
        for (int x = 0; x < a.width() && !drawn; ++x)
            drawn = a.pixel(x, y) != a.pixel(0, 0);
    EXPECT_TRUE(drawn);
}
