// The attribute fields at the command: `info --fields` and the fields in info's JSON,
// --feature-names and --value-field of render and info, layer names of tables opened
// together, and the refusals of field names the data do not have.
#include <gtest/gtest.h>

#include "cli_run.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <string>

namespace {

QString Sample(const char* name)
{
    return SourcePath("samples/") + QLatin1String(name);
}
QString Gdal(const char* name)
{
    return SourcePath("tests/fixtures/mapinfo/gdal/") + QLatin1String(name);
}

// The names keep the order of the JSON array, so a test can compare the whole list. A document
// without layers gives an empty list.
QStringList LayerNames(const QJsonObject& info)
{
    QStringList names;
    for (const QJsonValue& layer : info["layers"].toArray())
        names << layer.toObject()["name"].toString();
    return names;
}

// Needs the output of info without --summary: a layer that has no "features" array gives an empty
// list, not an error.
QStringList FeatureNames(const QJsonObject& layer)
{
    QStringList names;
    for (const QJsonValue& f : layer["features"].toArray())
        names << f.toObject()["name"].toString();
    return names;
}

// Each test gets a temporary folder of its own for the files it writes; QTemporaryDir removes it
// when the fixture is destroyed.
class FieldsCommand : public testing::Test {
protected:
    // A fatal failure in SetUp keeps the test body from running, so no test writes through an
    // invalid folder.
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    QString File(const char* name) const { return dir.filePath(QLatin1String(name)); }
    QTemporaryDir dir;
};

}  // namespace

// The same table is read in both forms, as aligned text and as JSON, and the two must agree on
// names, types and widths.
TEST(FieldsInfo, FieldsAsTextAndJson)
{
    // typed.ogrinfo.txt lists these fields: code String (2), label String (20),
    // count and small Integer, ratio Real (10.3), share Real, founded Date, member
    // Integer (1): MapInfo's Char, Integer, Decimal, Float, Date.
    const CliRun text = RunTintara({"info", "--fields", Gdal("typed.tab")});
    ASSERT_EQ(text.exitCode, 0) << text.err.toStdString();
    // The whole text is compared, so the column padding counts too. Only the Decimal field shows a
    // width with decimals, and the types without a width of their own show 0.
    EXPECT_EQ(text.out.toStdString(), "layer 1 \"code\": 8 fields\n"
                                      "  code     Char     2\n"
                                      "  label    Char     20\n"
                                      "  count    Integer  0\n"
                                      "  small    Integer  0\n"
                                      "  ratio    Decimal  10,3\n"
                                      "  share    Float    0\n"
                                      "  founded  Date     0\n"
                                      "  member   Integer  0\n");

    const CliRun json = RunTintara({"info", "--summary", Gdal("typed.tab")});
    ASSERT_EQ(json.exitCode, 0) << json.err.toStdString();
    const QJsonArray fields = ParseJson(json)["layers"].toArray()[0].toObject()["fields"].toArray();
    ASSERT_EQ(fields.size(), 8);
    // The fields keep the table's order: code is 0, label 1, count 2, small 3 and ratio 4.
    const QJsonObject ratio = fields[4].toObject();
    EXPECT_EQ(ratio["name"].toString(), "ratio");
    EXPECT_EQ(ratio["type"].toString(), "Decimal");
    EXPECT_EQ(ratio["width"].toInt(), 10);
    EXPECT_EQ(ratio["decimals"].toInt(), 3);
    // Comparing the whole object also shows that a Char field has no other keys, such as
    // "decimals".
    EXPECT_EQ(fields[1].toObject(), (QJsonObject{{"name", "label"}, {"type", "Char"}, {"width", 20}}));

    // AtlasGIS: the name and the code of each feature's stored text.
    const CliRun atlas = RunTintara({"info", "--fields", SourcePath("tests/fixtures/atlasgis/counties.agf")});
    ASSERT_EQ(atlas.exitCode, 0) << atlas.err.toStdString();
    EXPECT_EQ(atlas.out.toStdString(), "layer 1 \"Counties\": 2 fields\n  Name  Char     5\n  Code  Char     0\n");
    // A drawing has no attribute table.
    const CliRun drawing = RunTintara({"info", "--fields", SourcePath("tests/fixtures/autocad/sample-r12.dxf")});
    ASSERT_EQ(drawing.exitCode, 0) << drawing.err.toStdString();
    EXPECT_TRUE(drawing.out.contains(": no fields\n"));
}

// The same table is read twice and only --feature-names differs, so a change in the layer's name
// or the features' names comes from the option.
TEST(FieldsInfo, FeatureNamesChooseTheNamingField)
{
    // GDAL wrote iso_a3 as the first character field: by default the features are named
    // by codes, and the layer after that field.
    const CliRun codes = RunTintara({"info", Gdal("south-america-codes.tab")});
    ASSERT_EQ(codes.exitCode, 0) << codes.err.toStdString();
    const QJsonObject byCode = ParseJson(codes)["layers"].toArray()[0].toObject();
    EXPECT_EQ(byCode["name"].toString(), "iso_a3");
    EXPECT_TRUE(FeatureNames(byCode).contains("BRA"));

    // The option is given as NAME while the layer comes back as "name": the field is found
    // whatever the case, and is reported in the table's spelling.
    const CliRun names = RunTintara({"info", "--feature-names", "NAME", Gdal("south-america-codes.tab")});
    ASSERT_EQ(names.exitCode, 0) << names.err.toStdString();
    const QJsonObject byName = ParseJson(names)["layers"].toArray()[0].toObject();
    EXPECT_EQ(byName["name"].toString(), "name");
    const QStringList list = FeatureNames(byName);
    EXPECT_EQ(list.size(), 13);
    EXPECT_TRUE(list.contains("Brazil"));
    // The codes must be gone, not merely joined by the country names.
    EXPECT_FALSE(list.contains("BRA"));
}

TEST(FieldsInfo, TablesSharingANameFieldGiveLayersNamedAfterTheTables)
{
    // Two tables go in as one NAME argument, each path in its own quotes. No shell is involved, so
    // the quotes reach the command and it splits the list itself.
    const QString both = "\"" + Gdal("south-america.tab") + "\" \"" + Sample("world.tab") + "\"";
    const CliRun run = RunTintara({"info", "--summary", both});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    // Named after their name field, the two layers could not be told apart; the table's file name
    // without its suffix takes its place, in the order the tables were given.
    EXPECT_EQ(LayerNames(ParseJson(run)), (QStringList{"south-america", "world"}));
    // One table keeps the name of its name field.
    const CliRun one = RunTintara({"info", "--summary", Sample("world.tab")});
    EXPECT_EQ(LayerNames(ParseJson(one)), (QStringList{"name"}));
}

// Three renders differ only in where the values come from: the table's own field, a TSV of the
// same values, or nowhere. The first two must match and the third must not.
TEST_F(FieldsCommand, ValueFieldGivesThePictureOfATsvOfTheSameValues)
{
    // world-pop-est.tsv was written by ogr2ogr from the world sample's name and pop_est.
    const QStringList common{"--bins", "5",        "--bin-algorithm", "equal-count", "--color-algorithm",
                             "reds",   "--legend", "--size",          "640x480"};
    const CliRun field = RunTintara(
        QStringList{"render", Sample("world.tab"), "--value-field", "pop_est", "-o", File("field.png")} + common);
    ASSERT_EQ(field.exitCode, 0) << field.err.toStdString();
    EXPECT_FALSE(field.err.contains("warning")) << field.err.toStdString();
    const CliRun tsv =
        RunTintara(QStringList{"render", Sample("world.tab"), "--data",
                               SourcePath("tests/fixtures/text/world-pop-est.tsv"), "-o", File("tsv.png")} +
                   common);
    ASSERT_EQ(tsv.exitCode, 0) << tsv.err.toStdString();
    // The control picture has the same options but no values. Without it, two pictures that were
    // both left unshaded would pass the comparison.
    const CliRun none = RunTintara(QStringList{"render", Sample("world.tab"), "-o", File("none.png")} + common);
    ASSERT_EQ(none.exitCode, 0) << none.err.toStdString();
    const QImage a(File("field.png")), b(File("tsv.png")), c(File("none.png"));
    // Two null QImages compare equal, so an unreadable pair would pass as a match. Checking one is
    // enough, as a null image differs from a loaded one.
    ASSERT_FALSE(a.isNull());
    EXPECT_TRUE(a == b) << "--value-field paints another picture than the same values as a TSV";
    EXPECT_FALSE(a == c) << "--value-field shaded nothing";
}

// The counts in the warnings show the join at work: by code none of the TSV's 177 rows finds a
// feature, while by name the table's 13 countries each take one, which leaves 177 - 13 = 164.
TEST_F(FieldsCommand, FeatureNamesAndValueFieldTogether)
{
    // Named by country names, the features meet the sample TSV's rows; by codes they do not.
    const QStringList data{"--data", Sample("world-pop.tsv"), "-o", File("map.png")};
    const CliRun codes = RunTintara(QStringList{"render", Gdal("south-america-codes.tab")} + data);
    // Rows that reach no feature are only a warning, so the exit code stays 0.
    ASSERT_EQ(codes.exitCode, 0) << codes.err.toStdString();
    EXPECT_TRUE(codes.err.contains("177 rows name no feature of the map")) << codes.err.toStdString();
    const CliRun names =
        RunTintara(QStringList{"render", Gdal("south-america-codes.tab"), "--feature-names", "name"} + data);
    ASSERT_EQ(names.exitCode, 0) << names.err.toStdString();
    EXPECT_TRUE(names.err.contains("164 rows name no feature of the map")) << names.err.toStdString();

    // Here the values come from the table itself, so choosing another naming field must not cost
    // any feature its value or bring up a warning.
    const CliRun both = RunTintara({"render", Gdal("south-america-codes.tab"), "--feature-names", "name",
                                    "--value-field", "pop_est", "-o", File("both.png")});
    EXPECT_EQ(both.exitCode, 0) << both.err.toStdString();
    EXPECT_FALSE(both.err.contains("warning")) << both.err.toStdString();
}

// Each case must end with the usage exit code 2, its message on standard error, nothing on
// standard output and no picture.
TEST_F(FieldsCommand, FieldsTheDataDoNotHaveAreRefused)
{
    const QString world = Sample("world.tab");
    struct Case {
        QStringList args;
        int exitCode;
        const char* message;
    };
    // The messages are looked for as parts of standard error, so a case may give just the piece
    // that matters to it. The field pop is refused although pop_est begins with it: a field name
    // must match as a whole.
    const Case cases[] = {
        {{"render", world, "--value-field", "pop"},
         2,
         "--value-field: no shadable layer has a field pop (numeric fields: pop_est, gdp_md_est)"},
        {{"render", world, "--value-field", "name"},
         2,
         "--value-field: name is a Char field, not a number (numeric fields: pop_est, gdp_md_est)"},
        {{"render", world, "--feature-names", "iso"},
         2,
         "--feature-names: the spatial data has no field iso (its fields: name, iso_a3, continent, pop_est, "
         "gdp_md_est)"},
        {{"render", world, "--value-field", "pop_est", "--data", Sample("world-pop.tsv")},
         2,
         "--value-field and --data both give the user data; give one of them"},
        {{"render", world, "--value-field", ""}, 2, "--value-field needs the name of a field"},
        {{"render", SourcePath("tests/fixtures/autocad/sample-r12.dxf"), "--value-field", "pop"},
         2,
         "(numeric fields: none)"},
        {{"info", "--feature-names", "iso", world}, 2, "--feature-names: the spatial data has no field iso"},
        {{"info", "--fields", "--summary", world}, 2, "--summary and --fields choose different outputs"},
    };
    for (const Case& c : cases) {
        // The checks below are shared by all the cases, so the trace puts the failing command line
        // into the report.
        SCOPED_TRACE(c.args.join(' ').toStdString());
        QStringList args = c.args;
        // Only the render cases need an output file. They share one path, so the single check
        // after the loop covers them all.
        if (args[0] == "render")
            args << "-o" << File("refused.png");
        const CliRun run = RunTintara(args);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err.toStdString();
        EXPECT_TRUE(run.err.contains(c.message)) << run.err.toStdString();
        EXPECT_TRUE(run.out.isEmpty());
    }
    EXPECT_FALSE(QFile::exists(File("refused.png")));
}

// Tiles shaded from the field and tiles shaded from a TSV with the same codes and values must be
// the same files, byte for byte. A field that is not a number is refused as in render.
TEST_F(FieldsCommand, TilesTakeTheFieldOptionsToo)
{
    const QStringList common{"--bins", "5", "--bin-algorithm", "equal-count", "--zoom", "0-1", "--tile-size", "64"};
    // world-pop-est-iso.tsv: ogr2ogr's iso_a3 and pop_est of the world sample.
    const CliRun field = RunTintara(QStringList{"tiles", Sample("world.tab"), "--feature-names", "iso_a3",
                                                "--value-field", "pop_est", "-o", File("field")} +
                                    common);
    ASSERT_EQ(field.exitCode, 0) << field.err.toStdString();
    const CliRun tsv =
        RunTintara(QStringList{"tiles", Sample("world.tab"), "--feature-names", "iso_a3", "--data",
                               SourcePath("tests/fixtures/text/world-pop-est-iso.tsv"), "-o", File("tsv")} +
                   common);
    ASSERT_EQ(tsv.exitCode, 0) << tsv.err.toStdString();
    int compared = 0;
    // The walk goes over the TSV run's files. Cutting the folder's own path off the front leaves
    // the relative part, so tsv/x is compared with field/x.
    QDirIterator it(File("tsv"), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile a(path), b(File("field") + path.mid(File("tsv").size()));
        // A tile that the field run did not write fails to open and ends the test here, before two
        // reads could be compared.
        ASSERT_TRUE(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly)) << b.fileName().toStdString();
        EXPECT_EQ(a.readAll(), b.readAll()) << path.toStdString();
        ++compared;
    }
    // An empty folder would pass the loop without comparing anything, so a minimum number of files
    // is required.
    EXPECT_GT(compared, 2);
    const CliRun refused =
        RunTintara(QStringList{"tiles", Sample("world.tab"), "--value-field", "name", "-o", File("refused")} + common);
    // Only failure itself is checked here, not which exit code it gives.
    EXPECT_NE(refused.exitCode, 0);
    EXPECT_TRUE(refused.err.contains("name is a Char field, not a number")) << refused.err.toStdString();
}
