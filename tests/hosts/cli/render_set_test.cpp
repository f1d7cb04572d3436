// `tintara render --set` read through the type library: enum constants by name, colours
// as text, unknown names with the close ones, and the listing of every property.
#include <gtest/gtest.h>

#include "cli_run.h"

#include <QColor>
#include <QImage>
#include <QStringList>
#include <QTemporaryDir>

namespace {

TEST(RenderSet, EnumConstantsByNameAndColoursAsText)
{
    // Each run writes its files into a fresh directory, which QTemporaryDir removes when the test
    // ends.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString form = dir.filePath("p.txt");
    const QString png = dir.filePath("m.png");
    // Property names are matched without regard to case: colorALGORITHM has to arrive as
    // ColorAlgorithm. The form is saved in the same run, so the test can read back what the
    // control took rather than what was typed.
    const CliRun run =
        RunTintara({"render", SourcePath("samples/world.tab"), "--data", SourcePath("samples/world-pop.tsv"), "--set",
                    "BinAlgorithm=baEqualCount", "--set", "colorALGORITHM=caGreens", "--set", "BackColor=#FF0000",
                    "--size", "40x30", "--save-properties", form, "-o", png});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    QFile saved(form);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const QByteArray text = saved.readAll();
    // The form holds constants as numbers, so baEqualCount is looked for as 2 and caGreens, two
    // lines below, also as 2. The newline in the pattern ends the value, so 20 would not pass for
    // 2.
    EXPECT_TRUE(text.contains("BinAlgorithm=2\n")) << text.toStdString();
    EXPECT_TRUE(text.contains("ColorAlgorithm=2\n")) << text.toStdString();
    // The sea corner is the background: red.
    EXPECT_EQ(QImage(png).pixelColor(0, 0), QColor(255, 0, 0));

    const CliRun bad =
        RunTintara({"render", SourcePath("samples/world.tab"), "--set", "BinAlgorithm=baJenks", "-o", png});
    // A known property with a value it refuses gives status 1; a property name that is not known
    // gives 2, as the next test expects.
    EXPECT_EQ(bad.exitCode, 1);
    EXPECT_TRUE(bad.err.contains("BinAlgorithm = baJenks: Type mismatch")) << bad.err.toStdString();
}

TEST(RenderSet, UnknownNamesListTheCloseOnes)
{
    struct Case {
        const char* name;
        const char* says;
    };
    // Between them the cases ask for a missing letter (BinAlgoritm), swapped letters in the wrong
    // case (bincuont) and a part shared by several names: "color" finds names that have it at the
    // start, in the middle or at the end. For Refresh the bracket straight after the name shows
    // that nothing close is offered.
    const Case cases[] = {
        {"BinAlgoritm", "unknown property BinAlgoritm; did you mean BinAlgorithm?"},
        {"bincuont", "did you mean BinCount?"},
        {"Spatial", "did you mean SpatialDataName or SpatialDataType?"},
        {"color", "did you mean ColorAlgorithm, ReverseColorOrder or BackColor?"},
        {"Refresh", "unknown property Refresh ("},  // a method is no property
        {"Zebra", "unknown property Zebra ('tintara render --list-properties' lists them all)"},
    };
    for (const Case& c : cases) {
        // The output directory does not exist. An output that cannot be written gives status 1, so
        // the 2 expected below shows that the name was refused first.
        const CliRun run = RunTintara({"render", SourcePath("samples/world.tab"), "--set", QString(c.name) + "=1", "-o",
                                       "/nonexistent/never.png"});
        EXPECT_EQ(run.exitCode, 2) << c.name;
        EXPECT_TRUE(run.err.contains(c.says)) << c.name << ": " << run.err.toStdString();
    }
}

TEST(RenderSet, ListPropertiesGivesTypeRangeAndDefault)
{
    const CliRun run = RunTintara({"render", "--list-properties"});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    // Empty pieces, such as the one after a final newline, are dropped, or they would be counted
    // as lines at the end of the test.
    const QStringList lines = QString::fromUtf8(run.out).split('\n', Qt::SkipEmptyParts);
    // Each entry is a whole line: name, type, range and default, parted by tabs. The list is
    // searched for equal elements, not for parts of them, so a change in one column is enough to
    // fail.
    for (const char* line : {
             "BinCount\tlong\t1 to 16\t5",
             "ZoomAmount\tdouble\t1.0 or more\t2",
             "BinAlgorithm\tBinAlgorithmConstants\tbaDefault (0), baEqualInterval (1), baEqualCount (2), "
             "baExactMatch (3), baManualRange (4), baManualExactMatch (5)\tbaDefault",
             "ColorAlgorithm\tColorAlgorithmConstants\tcaReds (0), caBlues (1), caGreens (2), caGrays (3), "
             "caYellows (4), caMagentas (5), caCyans (6), caManual (7)\tcaCyans",
             "SpatialDataType\tBSTR\tMapInfo, AtlasGIS or AutoCAD\t\"MapInfo\"",
             "KeepAspect\tVARIANT_BOOL\tTrue or False\tFalse",
             "BackColor\tOLE_COLOR\t#RRGGBB, 0xBBGGRR, &HBBGGRR or a number (OLE_COLOR)\t0x80000005",
             "DataFieldType\tDataFieldTypeConstants\tread-only\tdtNone",
             "Center\tOlePoint\tX,Y in data units\t0,0",
         })
        EXPECT_TRUE(lines.contains(QString::fromUtf8(line))) << line;
    // A property added to the control changes this number, and with it the count of control
    // members in script_test.cpp.
    EXPECT_EQ(lines.size(), 24);  // a header and the 23 properties
}

}  // namespace
