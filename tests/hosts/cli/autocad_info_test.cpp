// `tintara info --type AutoCAD`: drawings written by ezdxf read end to end, and a DWG
// drawing refused in one line; `tintara render` of a drawing as GIS tools write it.
#include <gtest/gtest.h>

#include "cli_run.h"

#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <string>

namespace {

QString Drawing(const char* file)
{
    return QStringLiteral(TINTARA_SOURCE_DIR) + "/tests/fixtures/autocad/" + file;
}

QJsonObject LayerNamed(const QJsonObject& root, const QString& name)
{
    for (const QJsonValue& l : root["layers"].toArray())
        if (l.toObject()["name"].toString() == name)
            return l.toObject();
    return {};
}

TEST(AutoCadInfo, PrintsLayersAndNamedFeaturesOfEveryForm)
{
    for (const char* file : {"entities-r12.dxf", "entities-r2000.dxf", "entities-r2000-binary.dxf"}) {
        SCOPED_TRACE(file);
        const CliRun run = RunTintara({"info", "--type", "AutoCAD", Drawing(file)});
        ASSERT_EQ(0, run.exitCode) << run.err.toStdString();
        QJsonParseError error;
        const QJsonObject root = QJsonDocument::fromJson(run.out, &error).object();
        ASSERT_EQ(QJsonParseError::NoError, error.error);
        EXPECT_EQ("AutoCAD", root["type"].toString());
        EXPECT_TRUE(root["isOpen"].toBool());

        const QJsonObject off = LayerNamed(root, "OFFLAYER");
        EXPECT_FALSE(off["visible"].toBool(true));
        EXPECT_EQ(1, off["featureCount"].toInt());
        const QJsonObject parcels = LayerNamed(root, "PARCELS");
        EXPECT_TRUE(parcels["visible"].toBool());
        bool ohio = false;
        for (const QJsonValue& f : parcels["features"].toArray()) {
            const QJsonObject o = f.toObject();
            if (o["name"].toString() != "Ohio")
                continue;
            ohio = true;
            EXPECT_EQ("CMapRegion", o["class"].toString());
            EXPECT_EQ(QJsonArray({5, 5}), o["parts"].toArray());
            EXPECT_EQ(QJsonArray({0, 0, 50000000, 20000000}), o["bounds"].toArray());
        }
        EXPECT_TRUE(ohio);
    }
}

TEST(AutoCadInfo, DwgDrawingRefusedInOneLine)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("site.dwg");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray("AC1032") + QByteArray(250, '\x01'));
    f.close();
    const CliRun run = RunTintara({"info", "--type", "AutoCAD", path});
    EXPECT_EQ(1, run.exitCode);
    EXPECT_TRUE(run.out.isEmpty());
    const QString err = QString::fromUtf8(run.err).trimmed();
    EXPECT_FALSE(err.contains('\n')) << err.toStdString();
    EXPECT_TRUE(err.endsWith(path + " is a DWG drawing; this build reads AutoCAD drawings saved as DXF"))
        << err.toStdString();
}

TEST(AutoCadInfo, MissingAndNonDrawingFilesFail)
{
    const CliRun missing = RunTintara({"info", "--type", "AutoCAD", "/nonexistent/plan.dxf"});
    EXPECT_EQ(1, missing.exitCode);
    EXPECT_TRUE(missing.err.contains("cannot be opened")) << missing.err.toStdString();
    const CliRun text = RunTintara({"info", "--type", "AutoCAD", Drawing("states-values.tsv")});
    EXPECT_EQ(1, text.exitCode);
    EXPECT_TRUE(text.err.contains("not a DXF drawing")) << text.err.toStdString();
}

}  // namespace

TEST(AutoCadRender, ColourSevenIsBlackOnLightBackgroundsAndWhiteOnDarkOnes)
{
    // gis-r2000.dxf spans (0, 0)-(500, 60); drawn on 500 x 60 pixels without keeping the
    // aspect, data (x, y) falls on pixel (x, 60 - y). The solid hatch over (140, 30)-(180,
    // 60) is on layer 0 (colour 7), the one over (140, 0)-(180, 20) has colour 7 itself;
    // the pond over (0, 0)-(30, 20) is on the blue layer WATER.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    struct Case {
        const char* back;
        QRgb background, seven;
    };
    const Case cases[] = {
        {"#FFFFFF", qRgb(255, 255, 255), qRgb(0, 0, 0)},
        {"#C0C0C0", qRgb(0xC0, 0xC0, 0xC0), qRgb(0, 0, 0)},
        {"#000000", qRgb(0, 0, 0), qRgb(255, 255, 255)},
        {"#000080", qRgb(0, 0, 0x80), qRgb(255, 255, 255)},
        // Luma 0.299 * 255 = 76: a pure red is dark.
        {"#FF0000", qRgb(255, 0, 0), qRgb(255, 255, 255)},
        // Luma 0.587 * 255 = 150: a pure green is light.
        {"#00FF00", qRgb(0, 255, 0), qRgb(0, 0, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.back);
        const QString out = dir.filePath("seven.png");
        const CliRun run =
            RunTintara({"render", Drawing("gis-r2000.dxf"), "--back-color", c.back, "--size", "500x60", "-o", out});
        ASSERT_EQ(0, run.exitCode) << run.err.toStdString();
        const QImage image(out);
        ASSERT_EQ(QSize(500, 60), image.size());
        EXPECT_EQ(c.seven, image.pixel(160, 15) | 0xFF000000u);         // layer 0, by layer
        EXPECT_EQ(c.seven, image.pixel(160, 50) | 0xFF000000u);         // colour 7 of its own
        EXPECT_EQ(qRgb(0, 0, 255), image.pixel(10, 50) | 0xFF000000u);  // blue whatever the background
        EXPECT_EQ(c.background, image.pixel(100, 30) | 0xFF000000u);
    }
}

namespace {

// The line of render's standard error that lists the data rows matching no feature;
// empty when every row matched.
std::string UnmatchedLine(const QByteArray& err)
{
    for (const QByteArray& line : err.split('\n'))
        if (line.contains("name no feature of the map"))
            return line.toStdString();
    return {};
}

}  // namespace

TEST(AutoCadRender, NameFromChoosesHowTheDrawingsFeaturesAreNamed)
{
    // The inserts of layer SITES have handles 40, 43, 47, 4A and NAME attributes
    // "Well 7", "Spring", "Attribute" (this one with extended data "Extended") and none.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString data = dir.filePath("names.tsv");
    {
        QFile f(data);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("Well 7\t1\nExtended\t2\nSITES\t3\n40\t4\nAttribute\t5\n");
    }
    const QString out = dir.filePath("names.png");
    const QString form = dir.filePath("drawing.form");
    {
        const CliRun saved = RunTintara({"render", Drawing("gis-r2000.dxf"), "--save-properties", form, "-o", out});
        ASSERT_EQ(0, saved.exitCode) << saved.err.toStdString();
    }
    struct Case {
        QStringList options;
        const char* unmatched;
    };
    const Case cases[] = {
        {{}, "3 rows name no feature of the map: \"SITES\", \"40\", \"Attribute\""},
        {{"--name-from", "xdata"}, "4 rows name no feature of the map: \"Well 7\", \"SITES\", \"40\", \"Attribute\""},
        {{"--name-from", "layer"},
         "4 rows name no feature of the map: \"Well 7\", \"Extended\", \"40\", \"Attribute\""},
        {{"--name-from", "handle"},
         "4 rows name no feature of the map: \"Well 7\", \"Extended\", \"SITES\", \"Attribute\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options.join(' ').toStdString());
        // The drawing named on the command line, and named by a property bag.
        for (const QStringList& source : {QStringList{Drawing("gis-r2000.dxf")}, QStringList{"--properties", form}}) {
            const CliRun run =
                RunTintara(QStringList{"render"} + source + c.options + QStringList{"--data", data, "-o", out});
            ASSERT_EQ(0, run.exitCode) << run.err.toStdString();
            EXPECT_EQ(std::string("tintara render: warning: ") + c.unmatched, UnmatchedLine(run.err))
                << run.err.toStdString();
        }
    }
    const CliRun bad = RunTintara({"render", Drawing("gis-r2000.dxf"), "--name-from", "colour", "-o", out});
    EXPECT_EQ(2, bad.exitCode);
    EXPECT_TRUE(bad.err.contains("--name-from takes layer, handle or xdata, not 'colour'")) << bad.err.toStdString();
}

TEST(AutoCadInfo, NameFromChoosesHowTheDrawingsFeaturesAreNamed)
{
    // The inserts of layer SITES have handles 40, 43, 47, 4A and NAME attributes
    // "Well 7", "Spring", "Attribute" (this one with extended data "Extended") and none.
    struct Case {
        QStringList options;
        QJsonArray sites;
    };
    const Case cases[] = {
        {{}, {"Well 7", "Spring", "Extended", ""}},
        {{"--name-from", "xdata"}, {"", "", "Extended", ""}},
        {{"--name-from", "LAYER"}, {"SITES", "SITES", "SITES", "SITES"}},
        {{"--name-from=handle"}, {"40", "43", "47", "4A"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options.join(' ').toStdString());
        const CliRun run = RunTintara(QStringList{"info"} + c.options + QStringList{Drawing("gis-r2000.dxf")});
        ASSERT_EQ(0, run.exitCode) << run.err.toStdString();
        QJsonArray names;
        for (const QJsonValue& f : LayerNamed(QJsonDocument::fromJson(run.out).object(), "SITES")["features"].toArray())
            names.append(f.toObject()["name"]);
        EXPECT_EQ(c.sites, names);
    }
    const CliRun bad = RunTintara({"info", "--name-from", "colour", Drawing("gis-r2000.dxf")});
    EXPECT_EQ(2, bad.exitCode);
    EXPECT_TRUE(bad.err.contains("--name-from takes layer, handle or xdata, not 'colour'")) << bad.err.toStdString();
    const CliRun missing = RunTintara({"info", Drawing("gis-r2000.dxf"), "--name-from"});
    EXPECT_EQ(2, missing.exitCode);
    EXPECT_TRUE(missing.err.contains("--name-from needs layer, handle or xdata")) << missing.err.toStdString();
}
