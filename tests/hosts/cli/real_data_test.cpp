// The command on data as GDAL and spreadsheets write them (tests/fixtures/text, written
// by make_fixtures.sh there): text input, the legend in all three outputs, failure
// reasons and exit codes, standard input and output, manual bins, property bags.
#include <gtest/gtest.h>

#include "cli_run.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>

#include <string>

namespace {

// Runs the built tintara command as a child process on fixture and sample data and judges it from
// outside, by exit code, the two output streams and the files it writes. Exit code 0 goes with
// success, 1 with data that cannot be used or warnings under --strict, and 2 with a wrong command
// line. Text input is checked through the JSON that `bins` prints; pictures are read back as
// images, or searched as bytes where they are SVG. Cases that depend on the working directory or
// on standard input go through RunIn, the others through RunTintara.
QString Fixture(const char* name)
{
    return SourcePath("tests/fixtures/text/") + QString::fromUtf8(name);
}
QString Sample(const char* name)
{
    return SourcePath("samples/") + QString::fromUtf8(name);
}

// Runs tintara in workDir with input on its standard input.
CliRun RunIn(const QString& workDir, const QStringList& args, const QByteArray& input = {})
{
    QProcess process;
    process.setWorkingDirectory(workDir);
    process.start(QStringLiteral(TINTARA_CLI), args);
    // write() only queues the input; closeWriteChannel() closes the pipe once the queue has been
    // sent. Without the close a command reading standard input to its end, as `--data -` does,
    // would wait until the time limit.
    process.write(input);
    process.closeWriteChannel();
    CliRun run;
    // Two minutes for the command to end. After a kill the second wait lets the process really
    // finish before the QProcess object goes away. The early return leaves run as CliRun
    // initialises it, with neither stream read.
    if (!process.waitForFinished(120000)) {
        process.kill();
        process.waitForFinished();
        return run;
    }
    // exitCode() means something only after a normal exit, so a crash is turned into -1, which
    // none of the expected codes equals.
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    return run;
}

// Turns a JSON array into a list that EXPECT_EQ can compare and print. A missing key or a value
// that is no array gives an empty list, and an element that is no string gives an empty string, so
// a wrong document shows up as a failed comparison.
QStringList Strings(const QJsonValue& array)
{
    QStringList list;
    for (const QJsonValue& v : array.toArray())
        list << v.toString();
    return list;
}

TEST(RealData, GdalTsvAndCsvWithByteOrderMarkReadAlike)
{
    // Both files go through the same expectations, so tab or comma and a leading byte order mark
    // may make no difference to the result. The file name is streamed into most checks to tell
    // which pass of the loop failed.
    for (const char* file : {"population-gdal.tsv", "population-gdal-bom.csv"}) {
        const CliRun run = RunTintara({"bins", "--shading", "--spatial", Sample("world.tab"), Fixture(file)});
        ASSERT_EQ(run.exitCode, 0) << file << run.err.toStdString();
        const QJsonObject doc = ParseJson(run);
        // Eight rows below the header, Chad's "NA" left out; "25,716,544" is a number.
        EXPECT_EQ(doc["dataFieldType"].toInt(), 1) << file;
        // Eight rows less Chad's make 7. Atlantis matches no country of the map, yet it stays
        // among the 7 and is reported apart, under "unmatched".
        EXPECT_EQ(doc["rows"].toInt(), 7) << file;
        EXPECT_EQ(Strings(doc["unmatched"]), QStringList{"Atlantis"}) << file;
        const QJsonArray ignored = doc["ignored"].toArray();
        ASSERT_EQ(ignored.size(), 1) << file;
        EXPECT_EQ(ignored[0]["line"].toInt(), 4);
        EXPECT_EQ(ignored[0]["reason"].toString(), "missing value");
        // The shading lists names of the map. The accented name shows that map text and UTF-8 data
        // met; the second check would catch a byte order mark taken for three characters in front
        // of the header's "name".
        QStringList shaded;
        for (const QJsonValue& v : doc["shading"].toArray())
            shaded << v["name"].toString();
        EXPECT_TRUE(shaded.contains(QString::fromUtf8("C\xC3\xB4te d'Ivoire"))) << file;
        EXPECT_FALSE(shaded.contains(QString::fromUtf8("\xC3\xAF\xC2\xBB\xC2\xBF"
                                                       "name")))
            << file;
        // Each bin: its index, the previous bound as lower, and counts that add up.
        const QJsonArray bins = doc["bins"].toArray();
        // Sums the counts over the bins. The total has to be 7 again, so the unmatched Atlantis is
        // counted in a bin too, while Chad, without a value, is in none.
        int rows = 0;
        for (int i = 0; i < bins.size(); ++i) {
            EXPECT_EQ(bins[i]["index"].toInt(), i);
            if (i == 0)
                EXPECT_TRUE(bins[i]["lower"].isNull());
            else
                EXPECT_EQ(bins[i]["lower"].toDouble(), bins[i - 1]["upper"].toDouble());
            // Seven characters: "#" and six hex digits.
            EXPECT_EQ(bins[i]["rgb"].toString().size(), 7);
            rows += bins[i]["count"].toInt();
        }
        EXPECT_EQ(rows, 7) << file;
        // Warnings alone leave the exit code at 0, as asserted above; they only show on standard
        // error until --strict is given.
        EXPECT_NE(run.err.indexOf("warning"), -1) << file;
        EXPECT_NE(run.err.indexOf("Atlantis"), -1) << file;
        // --strict: the same warnings fail.
        EXPECT_EQ(RunTintara({"bins", "--strict", "--spatial", Sample("world.tab"), Fixture(file)}).exitCode, 1);
    }
}

TEST(RealData, SemicolonCsvWithDecimalCommaAndNamedColumns)
{
    // Share: "0,1", "8,6", "2", "27,1", "2,5" with a decimal comma: five numbers.
    CliRun run = RunTintara({"bins", "--value-column", "Share", "--bins", "1", Fixture("population-semicolon.csv")});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    QJsonObject doc = ParseJson(run);
    EXPECT_EQ(doc["dataFieldType"].toInt(), 1);
    EXPECT_EQ(doc["rows"].toInt(), 5);
    // The command says on standard error how it took the comma, since the same "27,1" could be
    // read otherwise. It is a message beside a successful run, not a failure.
    EXPECT_NE(run.err.indexOf("decimal mark"), -1) << run.err.toStdString();
    // Population by its column number: Chad has none.
    run = RunTintara({"bins", "--value-column", "2", "--csv", Fixture("population-semicolon.csv")});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    doc = ParseJson(run);
    // The same five data rows as before, less the one without a population: 4 are read and 1 is
    // listed under "ignored" with its line. With Share all five had a value, so the choice of
    // column decides which rows count.
    EXPECT_EQ(doc["rows"].toInt(), 4);
    ASSERT_EQ(doc["ignored"].toArray().size(), 1);
    EXPECT_EQ(doc["ignored"].toArray()[0].toObject()["line"].toInt(), 4);
    // A column the header does not have is a data error.
    run = RunTintara({"bins", "--value-column", "GDP", Fixture("population-semicolon.csv")});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.indexOf("no column \"GDP\""), -1) << run.err.toStdString();
}

// GoogleTest builds a new fixture object for each test, so each has an empty directory of its own,
// removed with the object. That is what lets a test conclude from a missing or present file what
// its own commands did.
class RenderRealData : public ::testing::Test {
protected:
    QString File(const char* name) const { return dir.filePath(QString::fromUtf8(name)); }
    QTemporaryDir dir;
};

TEST_F(RenderRealData, LegendSwatchesAreDrawnInTheirBinColours)
{
    const CliRun run = RunTintara({"render", Sample("world.tab"), "--data", Sample("world-pop.tsv"), "--bin-algorithm",
                                   "equal-count", "--color-algorithm", "reds", "--legend", "outside-right", "--size",
                                   "400x300", "-o", File("legend.png")});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QImage image(File("legend.png"));
    // --size gives the size of the map; a legend outside it widens the picture and leaves the
    // height alone. The strip therefore starts at x = 400, and the count below needs the picture
    // to be wider than that.
    ASSERT_GT(image.width(), 400);
    ASSERT_EQ(image.height(), 300);
    // The five reds of equal-count bins (the ramp's colours), each a swatch in the strip.
    for (QRgb colour :
         {qRgb(0xFF, 0xFA, 0xFA), qRgb(0xFF, 0x96, 0x96), qRgb(0xED, 0, 0), qRgb(0xA5, 0, 0), qRgb(0x5D, 0, 0)}) {
        // Counts from x = 400 on, because the map to the left is filled with the same five reds
        // and would hide a missing swatch. The mask drops the alpha byte, and each comparison adds
        // 0 or 1. 200 pixels correspond to a swatch of 20 by 10.
        int pixels = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 400; x < image.width(); ++x)
                pixels += (image.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF);
        EXPECT_GE(pixels, 200) << std::hex << colour;
    }
}

TEST_F(RenderRealData, LegendIsTextAndVectorsInSvgAndPdf)
{
    const CliRun svg = RunTintara({"render", Sample("world.tab"), "--data", Fixture("population-gdal.tsv"), "--legend",
                                   "top-right", "--title", "People", "-o", File("legend.svg")});
    ASSERT_EQ(svg.exitCode, 0) << svg.err.toStdString();
    QFile file(File("legend.svg"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // The angle brackets tie each text to the content of an element, so a title drawn as outlines
    // would not be found. "&lt;" is the XML form of the "<" in a bin's label.
    for (const char* text : {">People<", ">no data<", ">&lt; "})
        EXPECT_TRUE(bytes.contains(text)) << text;
    // The header's column name is the title when none is given.
    const CliRun pdf = RunTintara({"render", Sample("world.tab"), "--data", Fixture("population-gdal.tsv"), "--legend",
                                   "-o", File("legend.pdf")});
    EXPECT_EQ(pdf.exitCode, 0) << pdf.err.toStdString();
    // Here --legend stands without a position and is followed by -o, which must be taken as the
    // next option and not as the legend's value. The output format follows from the file's
    // extension.
    const CliRun titled = RunTintara({"render", Sample("world.tab"), "--data", Fixture("population-gdal.tsv"),
                                      "--legend", "-o", File("titled.svg")});
    QFile titledFile(File("titled.svg"));
    ASSERT_TRUE(titledFile.open(QIODevice::ReadOnly));
    EXPECT_TRUE(titledFile.readAll().contains(">pop_est<"));
}

TEST_F(RenderRealData, SpatialDataThatDoNotOpenFailWithTheReadersReason)
{
    struct Case {
        QStringList args;
        int exitCode;
        const char* message;
    };
    // Each message is a fragment that has to occur on standard error. The first ends at the colon,
    // leaving the reader's own reason open. --set replaces the path given as argument, so the
    // second case fails on /nonexistent.tab although world.tab exists. Two bin values with one
    // colour are refused for their unequal number, and the last case fails only because --strict
    // counts the warnings for that data.
    const Case cases[] = {
        {{"/nonexistent/world.tab"}, 1, "cannot open the spatial data /nonexistent/world.tab (as MapInfo): "},
        {{Sample("world.tab"), "--set", "SpatialDataName=/nonexistent.tab"},
         1,
         "cannot open the spatial data /nonexistent.tab"},
        {{Sample("world.tab"), "--type", "shapefile"}, 2, "unknown --type 'shapefile'"},
        {{Sample("world.tab"), "--bins", "0"}, 2, "--bins needs a whole number from 1 to 16"},
        {{Sample("world.tab"), "--legend=middle"}, 2, "--legend takes top-left"},
        {{Sample("world.tab"), "--bin-values", "1,2"}, 2, "--bin-values needs --bin-colors"},
        {{Sample("world.tab"), "--bin-values", "1,2", "--bin-colors", "#ff0000"}, 2, "as many entries"},
        {{Sample("world.tab"), "--bin-values", "1", "--bin-colors", "red"}, 2, "#RRGGBB"},
        {{Sample("world.tab"), "--encoding", "latin9"}, 2, "--encoding takes"},
        {{Sample("world.tab"), "--data", Fixture("population-gdal.tsv"), "--strict"}, 1, "--strict"},
    };
    for (const Case& c : cases) {
        QStringList args{"render"};
        args << c.args << "-o" << File("out.png");
        const CliRun run = RunTintara(args);
        EXPECT_EQ(run.exitCode, c.exitCode) << args.join(' ').toStdString() << "\n" << run.err.toStdString();
        EXPECT_NE(run.err.indexOf(c.message), -1) << args.join(' ').toStdString() << "\n" << run.err.toStdString();
        // All cases name the same output file, so it must still be missing after each of them: a
        // failed render leaves no picture, whether it stopped at the options or at the data.
        EXPECT_FALSE(QFile::exists(File("out.png")));
    }
}

TEST_F(RenderRealData, TypesAreFoundByNameCaseAndExtension)
{
    const QString dxf = SourcePath("tests/fixtures/autocad/sample-r2000.dxf");
    // The type can be left to the extension or given by name in upper or lower case, and "dxf" and
    // "autocad" both open the drawing. Each list goes to `render` and to `info`, so both commands
    // have to accept the same forms.
    for (const QStringList& args :
         {QStringList{dxf}, QStringList{"--type", "dxf", dxf}, QStringList{"--type", "autocad", dxf},
          QStringList{"--type", "MAPINFO", Sample("world.tab")}}) {
        CliRun run = RunTintara(QStringList{"render"} << args << "-o" << File("t.png"));
        EXPECT_EQ(run.exitCode, 0) << args.join(' ').toStdString() << run.err.toStdString();
        run = RunTintara(QStringList{"info", "--summary"} << args);
        EXPECT_EQ(run.exitCode, 0) << args.join(' ').toStdString() << run.err.toStdString();
    }
    // By the first bytes: a drawing under another name.
    QFile::copy(dxf, File("drawing.txt"));
    const CliRun run = RunTintara({"info", "--summary", File("drawing.txt")});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(ParseJson(run)["type"].toString(), "AutoCAD");
}

TEST_F(RenderRealData, StandardInputAndOutput)
{
    QFile data(Sample("world-pop.tsv"));
    ASSERT_TRUE(data.open(QIODevice::ReadOnly));
    // "-" stands for standard input after --data and for standard output after -o. With no file
    // extension to go by, the output is PNG unless --format names another, as the SVG run below
    // does.
    const CliRun png = RunIn(dir.path(), {"render", Sample("world.tab"), "--data", "-", "--size", "200x100", "-o", "-"},
                             data.readAll());
    ASSERT_EQ(png.exitCode, 0) << png.err.toStdString();
    QImage image;
    // Decoding the whole stream also shows that nothing but the picture went to standard output; a
    // message printed ahead of the PNG signature would make this fail.
    ASSERT_TRUE(image.loadFromData(png.out, "PNG"));
    EXPECT_EQ(image.size(), QSize(200, 100));
    const CliRun svg = RunIn(dir.path(), {"render", Sample("world.tab"), "--format", "svg", "-o", "-"});
    ASSERT_EQ(svg.exitCode, 0) << svg.err.toStdString();
    EXPECT_TRUE(svg.out.startsWith("<?xml"));
    // Both commands ran in this directory, so a "-" taken for a file name would have left a file
    // called "-" here.
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
}

TEST_F(RenderRealData, ManualBinsFromTheCommandLine)
{
    const CliRun run = RunTintara({"render", Sample("world.tab"), "--data", Sample("world-pop.tsv"), "--bin-values",
                                   "10000000,100000000,2000000000", "--bin-colors", "#FF0000,#00ff00,#0000FF", "-o",
                                   File("manual.svg")});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    QFile file(File("manual.svg"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // The colours were given in mixed case and come out in lower case in the SVG.
    for (const char* fill : {"fill=\"#ff0000\"", "fill=\"#00ff00\"", "fill=\"#0000ff\""})
        EXPECT_TRUE(bytes.contains(fill)) << fill;
}

TEST_F(RenderRealData, PropertyBagPathsAreRelativeToTheBag)
{
    QDir root(dir.path());
    ASSERT_TRUE(root.mkpath("project/maps"));
    // A MapInfo table is a set of files, so its parts are copied together into project/maps, apart
    // from the bag that will lie in project.
    for (const char* part : {"world.tab", "world.map", "world.dat", "world.id"})
        ASSERT_TRUE(QFile::copy(Sample(part), root.filePath(QString("project/maps/") + part)));
    CliRun run = RunIn(
        dir.path(), {"render", "project/maps/world.tab", "--save-properties", "project/map.form", "-o", "first.png"});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    QFile form(root.filePath("project/map.form"));
    ASSERT_TRUE(form.open(QIODevice::ReadOnly));
    // The path typed was project/maps/world.tab, relative to the working directory. The bag lies
    // in project, so it stores maps/world.tab.
    EXPECT_TRUE(form.readAll().contains("SpatialDataName=maps/world.tab\n"));
    // Loaded from elsewhere, the bag still finds its map.
    run = RunIn(root.filePath("project/maps"), {"render", "--properties", "../map.form", "-o", "second.png"});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
}

TEST_F(RenderRealData, AntialiasingSmoothsPngEdges)
{
    // Renders the map with the extra options and returns how many different colours the picture
    // holds. Each call writes the same a.png again, and the picture is read before the next call
    // replaces it.
    auto colours = [&](const QStringList& extra) {
        QStringList args{"render", Sample("world.tab"), "--size", "300x150", "-o", File("a.png")};
        const CliRun run = RunTintara(args << extra);
        EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
        const QImage image(File("a.png"));
        QSet<QRgb> set;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                set.insert(image.pixel(x, y));
        return set.size();
    };
    // Without: the outline and the fills only; with: the blends along every edge.
    const int plain = colours({});
    const int smooth = colours({"--antialias"});
    // The two limits lie well apart, so the test tells blended edges from hard ones without
    // depending on the exact number of blends.
    EXPECT_LE(plain, 4);
    EXPECT_GT(smooth, 10);
}

TEST(CommandVersion, NamesTheFileVersionAndTheCommit)
{
    const CliRun run = RunTintara({"--version"});
    EXPECT_EQ(run.exitCode, 0);
    // Only the part up to the commit is compared, since what follows changes with the commit that
    // was built.
    EXPECT_TRUE(run.out.startsWith("tintara 1.1.0.73 (commit ")) << run.out.toStdString();
}

}  // namespace
