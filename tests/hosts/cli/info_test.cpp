// `tintara info` on MapInfo tables: the JSON document, the conversion of names to
// UTF-8, the exit codes and the error line.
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

// A value that is not an array gives an empty vector, and an element that is not a whole number
// becomes 0. Callers that index the result must check its size first.
std::vector<int> Ints(const QJsonValue& value)
{
    std::vector<int> ints;
    for (const QJsonValue& v : value.toArray())
        ints.push_back(v.toInt());
    return ints;
}

// The first feature with exactly this name, case included. When there is none the result is an
// empty object, whose lookups give empty strings, zeros and empty arrays, so the caller's
// comparison fails and nothing crashes.
QJsonObject Feature(const QJsonObject& layer, const QString& name)
{
    for (const QJsonValue& v : layer["features"].toArray()) {
        if (v.toObject()["name"].toString() == name)
            return v.toObject();
    }
    return {};
}

}  // namespace

TEST(MapInfoInfo, WorldSampleWithUtf8NamesAndFranceEastOfTheUnitedStates)
{
    const CliRun run = RunTintara({"info", SourcePath("samples/world.tab")});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QJsonObject root = ParseJson(run);
    EXPECT_EQ(root["type"].toString(), "MapInfo");
    EXPECT_TRUE(root["isOpen"].toBool());
    // The order is least x, least y, greatest x, greatest y, in degrees times the scale of 1e6
    // checked below: 83645130 is 83.64513 degrees north.
    EXPECT_EQ(Ints(root["extent"]), (std::vector<int>{-180000000, -90000000, 180000000, 83645130}));
    const QJsonObject coordSys = root["coordSys"].toObject();
    EXPECT_EQ(coordSys["projectionCode"].toInt(), 1);
    EXPECT_EQ(coordSys["xScale"].toDouble(), 1e6);
    EXPECT_EQ(coordSys["xDisplacement"].toDouble(1), 0.0);
    EXPECT_EQ(coordSys["yDisplacement"].toDouble(1), 0.0);
    // For these keys only their presence is checked, not their values.
    for (const char* key : {"unitCode", "yScale", "originLongitude", "originLatitude", "standardParallel1",
                            "standardParallel2", "falseEasting", "falseNorthing", "scaleFactor", "azimuth",
                            "semiMajorAxis", "semiMinorAxis", "eccentricity", "eccentricitySquared", "further"})
        EXPECT_TRUE(coordSys.contains(key)) << key;
    const QJsonArray layers = root["layers"].toArray();
    ASSERT_EQ(layers.size(), 1);
    const QJsonObject layer = layers[0].toObject();
    EXPECT_EQ(layer["name"].toString(), "name");
    EXPECT_EQ(layer["featureCount"].toInt(), 177);
    EXPECT_EQ(layer["features"].toArray().size(), 177);
    EXPECT_TRUE(layer["visible"].toBool() && layer["shadable"].toBool() && layer["pickable"].toBool());
    EXPECT_TRUE(layer["style"].isArray());
    EXPECT_TRUE(layer["labelStyle"].isObject());

    const QJsonObject fiji = Feature(layer, "Fiji");
    EXPECT_EQ(fiji["class"].toString(), "CMapRegion");
    EXPECT_EQ(fiji["parts"].toArray().size(), 3);
    // The points are counted over all three parts together.
    EXPECT_EQ(fiji["points"].toInt(), 22);
    EXPECT_FALSE(Feature(layer, QString::fromUtf8("C\xC3\xB4te d'Ivoire")).isEmpty()) << "the byte 0xF4 becomes U+00F4";
    const std::vector<int> france = Ints(Feature(layer, "France")["bounds"]);
    const std::vector<int> usa = Ints(Feature(layer, "United States of America")["bounds"]);
    // A feature that was not found gives an empty vector, so the sizes are asserted before the
    // elements are read.
    ASSERT_EQ(france.size(), 4u);
    ASSERT_EQ(usa.size(), 4u);
    // The west edge of France against the east edge of the United States: the two bounds do not
    // even overlap, and an x axis with its sign turned would swap them.
    EXPECT_GT(france[0], usa[2]) << "France lies east of the United States";
    EXPECT_GT(france[2], 0);
    EXPECT_LT(usa[0], -170000000);
}

TEST(MapInfoInfo, SummaryLeavesOutTheFeatures)
{
    const CliRun run = RunTintara({"info", "--summary", "--type", "MapInfo",
                                   "\"" + SourcePath("tests/fixtures/mapinfo/gdal/points.tab") + "\" \"" +
                                       SourcePath("tests/fixtures/mapinfo/gdal/lines.tab") + "\""});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QJsonArray layers = ParseJson(run)["layers"].toArray();
    ASSERT_EQ(layers.size(), 2);
    // The layers follow the order of the tables in NAME, and the count is still given although the
    // features are not listed.
    EXPECT_EQ(layers[0].toObject()["featureCount"].toInt(), 4);
    EXPECT_EQ(layers[1].toObject()["featureCount"].toInt(), 5);
    EXPECT_FALSE(layers[0].toObject().contains("features"));
}

TEST(MapInfoInfo, FeaturesOfEachKind)
{
    const CliRun run = RunTintara({"info", SourcePath("tests/fixtures/mapinfo/gdal/lines.tab")});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QJsonObject layer = ParseJson(run)["layers"].toArray()[0].toObject();
    const QJsonObject river = Feature(layer, "River parts");
    EXPECT_EQ(river["class"].toString(), "CMapPolyline");
    // Each entry of "parts" is the number of points in that part, so 3 + 2 gives the 5 points
    // checked next.
    EXPECT_EQ(Ints(river["parts"]), (std::vector<int>{3, 2}));
    EXPECT_EQ(river["points"].toInt(), 5);
    EXPECT_EQ(Ints(Feature(layer, "Two points")["bounds"]), (std::vector<int>{10000000, 50000000, 11000000, 51000000}));

    const CliRun points = RunTintara({"info", SourcePath("tests/fixtures/mapinfo/gdal/points.tab")});
    const QJsonObject paris = Feature(ParseJson(points)["layers"].toArray()[0].toObject(), "Paris");
    EXPECT_EQ(paris["class"].toString(), "CMapSymbolText");
    EXPECT_EQ(paris["points"].toInt(), 1);
}

// Data that cannot be opened give exit code 1 and bad usage gives 2; either way standard output
// stays empty, so a reader of the JSON never gets half a document.
TEST(MapInfoInfo, ExitCodesAndTheErrorLine)
{
    struct Case {
        const char* what;
        QStringList args;
        int exitCode;
        const char* err;
    };
    const QString missing = SourcePath("tests/fixtures/mapinfo/none.tab");
    // Some usage cases name the missing file as well and still expect 2, not 1: the arguments are
    // checked before any file is opened.
    const Case cases[] = {
        {"missing file", {"info", missing}, 1, "could not open MapInfo data \""},
        {"not a table header",
         {"info", SourcePath("tests/fixtures/mapinfo/gdal/points.dat")},
         1,
         "not a MapInfo table header"},
        {"missing NAME", {"info"}, 2, "missing NAME"},
        {"unknown option", {"info", "--frobnicate", missing}, 2, "unknown option"},
        {"two NAME arguments", {"info", missing, missing}, 2, "expected one NAME"},
        {"--type without value", {"info", "--type"}, 2, "--type needs a value"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const CliRun run = RunTintara(c.args);
        EXPECT_EQ(run.exitCode, c.exitCode);
        EXPECT_TRUE(run.out.isEmpty());
        EXPECT_TRUE(run.err.contains(c.err)) << run.err.toStdString();
    }
    // The loop looks for parts of the message; here the whole of standard error is compared, so a
    // second line or another prefix would fail.
    const CliRun run = RunTintara({"info", missing});
    EXPECT_EQ(run.err.trimmed().toStdString(),
              "tintara: could not open MapInfo data \"" + missing.toStdString() + "\": no such file");
}

// Help that was asked for is a success: it goes to standard output with exit code 0, unlike the
// usage errors above.
TEST(MapInfoInfo, HelpDescribesTheCommand)
{
    const CliRun info = RunTintara({"info", "--help"});
    EXPECT_EQ(info.exitCode, 0);
    EXPECT_TRUE(info.out.contains("tintara info [--type TYPE] [--feature-names FIELD] [--summary | --fields] NAME"));
    const CliRun top = RunTintara({"--help"});
    EXPECT_EQ(top.exitCode, 0);
    EXPECT_TRUE(top.out.contains("info"));
}
