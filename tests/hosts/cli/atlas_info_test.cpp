// `tintara info --type AtlasGIS`: the AtlasGIS fixture file sets read end to end.
#include <gtest/gtest.h>

#include "cli_run.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <string>
#include <vector>

namespace {

// Runs the command line tool on AtlasGIS fixtures and checks its exit code, its JSON document and
// its messages. A run passes its files as one argument, each path in double quotes and parted by
// spaces, so the quotes tell where one path ends. One test follows a set of three files in which
// one is left out but the run still succeeds; the other has a file that yields nothing and fails.
// Layers and features are looked up by position, so the checks depend on the order in which they
// are printed.
QString Quoted(const char* base)
{
    return "\"" + QStringLiteral(TINTARA_SOURCE_DIR) + "/tests/fixtures/atlasgis/" + base + ".agf\"";
}

// A missing key or a value that is no array gives an empty vector, and an element that is no whole
// number gives 0, so a malformed field fails the comparison instead of stopping the test.
std::vector<int> Ints(const QJsonValue& value)
{
    std::vector<int> ints;
    for (const QJsonValue& v : value.toArray())
        ints.push_back(v.toInt());
    return ints;
}

TEST(AtlasInfo, PrintsTheFileSetsInOneCoordinateSystem)
{
    // world names another coordinate system and is left out.
    const CliRun run =
        RunTintara({"info", "--type", "AtlasGIS", Quoted("states") + " " + Quoted("world") + " " + Quoted("counties")});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(run.out, &error);
    ASSERT_EQ(error.error, QJsonParseError::NoError) << run.out.toStdString();
    const QJsonObject root = doc.object();
    // Leaving a file out is only a warning: it goes to standard error, the exit code stays 0 and
    // standard output still parses as one document.
    EXPECT_TRUE(run.err.contains("world.agf\": its coordinate system differs")) << run.err.toStdString();
    EXPECT_EQ(root["type"].toString(), "AtlasGIS");

    // Going through QVariant also accepts a number such as 1, which QJsonValue's own toBool would
    // read as false.
    EXPECT_TRUE(root["isOpen"].toVariant().toBool());
    EXPECT_EQ(Ints(root["extent"]), (std::vector<int>{0, 0, 600, 300}));
    EXPECT_EQ(root["coordSys"].toObject()["projectionCode"].toInt(), 8);

    struct Layer {
        std::string name;
        int layerType;
        int featureCount;
    } expected[] = {{"States", 1, 2}, {"Rivers", 2, 4}, {"Cities", 4, 2}, {"1Lakes", 1, 1}, {"Counties", 1, 2}};
    const QJsonArray layers = root["layers"].toArray();
    // Fatal on purpose: the loop indexes expected by i, so a longer array would read past its end.
    ASSERT_EQ(layers.size(), qsizetype(std::size(expected)));
    for (qsizetype i = 0; i < layers.size(); ++i) {
        const QJsonObject layer = layers[i].toObject();
        EXPECT_EQ(layer["name"].toString().toStdString(), expected[i].name);
        EXPECT_EQ(layer["layerType"].toInt(), expected[i].layerType) << expected[i].name;
        EXPECT_EQ(layer["featureCount"].toInt(), expected[i].featureCount) << expected[i].name;
        EXPECT_EQ(layer["features"].toArray().size(), expected[i].featureCount) << expected[i].name;
    }

    // A two-part region closed per part, and a two-point line running from maxX to minX.
    const QJsonObject texas = layers[0].toObject()["features"].toArray()[1].toObject();
    EXPECT_EQ(texas["name"].toString(), "Texas");
    EXPECT_EQ(texas["class"].toString(), "CMapRegion");
    EXPECT_EQ(Ints(texas["bounds"]), (std::vector<int>{200, 0, 300, 100}));
    // The parts must add up to the point count below: 4 + 4 = 8.
    EXPECT_EQ(Ints(texas["parts"]), (std::vector<int>{4, 4}));
    EXPECT_EQ(texas["points"].toInt(), 8);
    const QJsonObject ferry = layers[1].toObject()["features"].toArray()[1].toObject();
    EXPECT_EQ(ferry["name"].toString(), "Ferry");
    EXPECT_EQ(ferry["class"].toString(), "CMapPolyline");
    const QJsonObject springfield = layers[2].toObject()["features"].toArray()[0].toObject();
    EXPECT_EQ(springfield["class"].toString(), "CMapSymbolText");
    EXPECT_EQ(Ints(springfield["bounds"]), (std::vector<int>{150, 150, 150, 150}));
    EXPECT_EQ(Ints(ferry["bounds"]), (std::vector<int>{10, 20, 30, 40}));
    EXPECT_EQ(ferry["points"].toInt(), 2);
    // The name stored after its 0x04 code prefix.
    EXPECT_EQ(layers[0].toObject()["features"].toArray()[0].toObject()["name"].toString(), "Alabama");
}

TEST(AtlasInfo, SaysWhyNothingWasRead)
{
    const CliRun run = RunTintara({"info", "--type", "AtlasGIS", Quoted("unknown_kind")});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.out.isEmpty()) << run.out.toStdString();
    EXPECT_TRUE(run.err.contains("a record names a layer of unknown kind 7")) << run.err.toStdString();
}

}  // namespace
