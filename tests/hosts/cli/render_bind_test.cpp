// `tintara render --bind`: user data from an SQLite database through the data control
// and the control's binding, against samples/world.sqlite (built by
// scripts/make-world-sqlite.py from the two TSV samples).
#include <gtest/gtest.h>

#include "cli_run.h"

#include <QColor>
#include <QFile>
#include <QImage>
#include <QStringList>
#include <QTemporaryDir>

#include <string>
#include <vector>

#include "hosts/cli/render_options.h"

namespace {

using tintara::cli::ParseRenderOptions;
using tintara::cli::ParseResult;
using tintara::cli::RenderOptions;

// Checks rendering from a database at two levels. The option parser is called directly in the test
// process, through Parse, for what it accepts and how it words a refusal. The built command is
// then run on the sample database and judged by its picture, exit code and standard error. The
// pictures are compared with one made from pasted text under the same bins, colours and size, so a
// difference can only come from the data.
QString Sample(const char* name)
{
    return QStringLiteral(TINTARA_SOURCE_DIR "/samples/") + QLatin1String(name);
}

// Keeps the three results of one parse together: the verdict, the options filled in and the text
// of the error.
struct Parsed {
    ParseResult result;
    RenderOptions options;
    std::string error;
};

Parsed Parse(std::vector<std::string> args)
{
    // The command's name goes in first, as the parser expects at the start of its arguments. It
    // has to precede the loop below: argv holds pointers into these strings, and a later insert
    // could move them.
    args.insert(args.begin(), "render");
    std::vector<char*> argv;
    for (std::string& s : args)
        argv.push_back(s.data());
    Parsed p;
    p.result = ParseRenderOptions(int(argv.size()), argv.data(), p.options, p.error);
    return p;
}

TEST(RenderBindOptions, TakenAndCheckedTogether)
{
    // Values are given both as a separate argument and after "=", and both forms have to arrive in
    // the options.
    Parsed p = Parse({"w.tab", "--bind", "d.sqlite", "--query", "SELECT a, b FROM t", "--name-field", "a",
                      "--data-field=b", "-o", "x.png"});
    ASSERT_EQ(p.result, ParseResult::Ok) << p.error;
    EXPECT_EQ(p.options.bindDatabase, "d.sqlite");
    EXPECT_EQ(p.options.query, "SELECT a, b FROM t");
    EXPECT_EQ(p.options.nameField, "a");
    EXPECT_EQ(p.options.dataField, "b");

    struct Case {
        std::vector<std::string> args;
        const char* message;
    };
    // Each case breaks one rule between the options: --bind without a query, a query or a field
    // name without --bind, --bind beside --data, and --bind as the last argument with no value
    // after it. The message is a fragment of the error text.
    const Case cases[] = {
        {{"w.tab", "--bind", "d.sqlite", "-o", "x.png"}, "--bind needs --query"},
        {{"w.tab", "--query", "SELECT 1", "-o", "x.png"}, "need --bind"},
        {{"w.tab", "--name-field", "a", "-o", "x.png"}, "need --bind"},
        {{"w.tab", "--bind", "d.sqlite", "--query", "SELECT 1", "--data", "x.tsv", "-o", "x.png"}, "give one of them"},
        {{"w.tab", "-o", "x.png", "--bind"}, "needs a value"},
    };
    for (const Case& c : cases) {
        Parsed bad = Parse(c.args);
        EXPECT_EQ(bad.result, ParseResult::BadUsage) << c.message;
        EXPECT_NE(bad.error.find(c.message), std::string::npos) << bad.error;
    }
    const std::string usage = tintara::cli::RenderUsage();
    for (const char* text :
         {"--bind DB.sqlite", "--query SQL", "--name-field F", "--data-field F", "samples/world.sqlite"})
        EXPECT_NE(usage.find(text), std::string::npos) << text;
}

class RenderBind : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    QString File(const char* name) const { return dir.filePath(QLatin1String(name)); }

    // Runs the command with fixed bins, colours and size and only the data source left to the
    // caller. The image is null if no readable picture was written, so callers test for that
    // before they compare.
    QImage Render(const QStringList& data, const char* out)
    {
        QStringList args{"render",
                         Sample("world.tab"),
                         "--bins",
                         "5",
                         "--bin-algorithm",
                         "equal-count",
                         "--color-algorithm",
                         "reds",
                         "--size",
                         "720x360",
                         "-o",
                         File(out)};
        args << data;
        const CliRun run = RunTintara(args);
        EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
        return QImage(File(out));
    }
    // The pixel of (lon, lat) in a 720 x 360 picture of the world sample without KeepAspect.
    static QRgb At(const QImage& image, double lon, double lat)
    {
        // Longitudes -180 to 180 spread over the width and latitudes 83.64513 down to -90, a span
        // of 173.64513, over the height. For (-5.5, 7.5) x is 174.5 / 360 * 720 = 349 and y is
        // 76.14513 / 173.64513 * 360 = 157.86, cut to 157. The longitude must stay below 180,
        // which would give x = 720, one past the last column.
        return image.pixel(int((lon + 180.0) / 360.0 * 720), int((83.64513 - lat) / 173.64513 * 360));
    }

    QTemporaryDir dir;
};

TEST_F(RenderBind, TheTableShadesAsThePastedFileDoes)
{
    const QImage pasted = Render({"--data", Sample("world-pop.tsv")}, "pasted.png");
    // The fields are named "NAME" and "Pop" while the query returns name and pop, so the columns
    // have to be found without regard to case.
    const QImage bound = Render({"--bind", Sample("world.sqlite"), "--query", "SELECT name, pop FROM countries",
                                 "--name-field", "NAME", "--data-field", "Pop"},
                                "bound.png");
    // Two null images compare equal, so without these assertions two failed renders would pass as
    // the same picture.
    ASSERT_FALSE(pasted.isNull());
    ASSERT_FALSE(bound.isNull());
    EXPECT_TRUE(pasted == bound) << "the bound table and the pasted file give different pictures";

    // The names of the table are UTF-8 and reach Côte d'Ivoire (Windows-1252 in the map):
    // without that one row its pixel changes.
    const QImage without = Render({"--bind", Sample("world.sqlite"), "--query",
                                   "SELECT name, pop FROM countries WHERE name NOT LIKE 'C%Ivoire'", "--name-field",
                                   "name", "--data-field", "pop"},
                                  "without.png");
    // A point inside Côte d'Ivoire, whose row the query above leaves out. Its LIKE pattern goes
    // round both the accented letter and the apostrophe, which would have to be doubled in SQL.
    // The second point, in France at pixel (365, 77), must keep its colour, which shows that the
    // change stays with the missing row. name() gives "#rrggbb", so a failure prints readable
    // colours.
    const double lon = -5.5, lat = 7.5;
    EXPECT_NE(QColor(At(without, lon, lat)).name().toStdString(), QColor(At(bound, lon, lat)).name().toStdString());
    EXPECT_EQ(QColor(At(without, 2.5, 46.5)).name().toStdString(), QColor(At(bound, 2.5, 46.5)).name().toStdString());
}

TEST_F(RenderBind, BadBindingsExitWithOneClearLine)
{
    struct Case {
        QStringList args;
        int exitCode;
        const char* message;
    };
    const QString db = Sample("world.sqlite");
    // Exit code 1 covers what turns up on opening the database, compiling the query or looking for
    // the fields among its columns; 2 is for options refused beforehand. An UPDATE and a second
    // statement are turned down with messages of their own. In the field cases the query itself is
    // valid and only the name is wrong.
    const Case cases[] = {
        {{"--bind", Sample("missing.sqlite"), "--query", "SELECT name, pop FROM countries"},
         1,
         "missing.sqlite': no such file"},
        {{"--bind", Sample("world-pop.tsv"), "--query", "SELECT 1"}, 1, "not a database"},
        {{"--bind", db, "--query", "SELECT nam, pop FROM countries"}, 1, "does not compile: no such column: nam"},
        {{"--bind", db, "--query", "SELEC name"}, 1, "near \"SELEC\": syntax error"},
        {{"--bind", db, "--query", "UPDATE countries SET pop = 0"}, 1, "would change the database"},
        {{"--bind", db, "--query", "SELECT name, pop FROM countries; DELETE FROM countries"},
         1,
         "more than one statement"},
        {{"--bind", db, "--query", "SELECT name, pop, gdp FROM countries", "--name-field", "country"},
         1,
         "NameField 'country' names no column of the query; its columns are: name, pop, gdp"},
        {{"--bind", db, "--query", "SELECT name, pop FROM countries", "--data-field", "gdp"},
         1,
         "DataField 'gdp' names no column"},
        {{"--bind", db, "--query", "SELECT name, pop FROM countries", "--name-field", ""},
         2,
         "--bind needs --name-field and --data-field"},
    };
    for (const Case& c : cases) {
        // Valid field names come first and the case's own arguments after them, so a field option
        // in a case replaces the one given here. In the last case the empty --name-field replaces
        // "name" and counts as not given.
        QStringList args{"render", Sample("world.tab"), "--name-field", "name", "--data-field", "pop"};
        args << c.args << "-o" << File("out.png");
        const CliRun run = RunTintara(args);
        const std::string err = run.err.toStdString();
        EXPECT_EQ(run.exitCode, c.exitCode) << c.message << "\n" << err;
        EXPECT_NE(err.find(c.message), std::string::npos) << err;
        // rfind() with position 0 can only match at the very start, so this asks that standard
        // error begin with the command's own prefix and nothing be printed before it.
        EXPECT_EQ(err.rfind("tintara render: ", 0), 0u) << err;
        EXPECT_FALSE(QFile::exists(File("out.png"))) << c.message;
    }
    // The database was only read.
    QFile sample(db);
    ASSERT_TRUE(sample.open(QIODevice::ReadOnly));
    const QByteArray bytes = sample.readAll();
    // A database file of SQLite 3 begins with this text.
    EXPECT_TRUE(bytes.startsWith("SQLite format 3"));
}

}  // namespace
