// Damaged drawings are read as far as they go: what can be read is kept, and each thing
// left out has a warning with its line (or byte). Files that are not drawings at all
// are still refused.
#include <gtest/gtest.h>

#include <stdexcept>

#include "readers/autocad/autocad_source.h"
#include "readers/autocad/dwg_library.h"
#include "tests/readers/autocad/autocad_test_util.h"

using namespace autocad_test;

namespace {

// Counts the features of the first layer with that name. A missing layer gives 0 just as an empty
// one does, so a test that expects 0 could not tell the two apart.
std::size_t FeaturesOn(const CAutoCadSource& src, const std::string& layer)
{
    for (const CMapLayer& l : src.Layers())
        if (l.name == layer)
            return l.features.size();
    return 0;
}

// Ends each warning with a newline, so two lists compare as one text: a missing, extra or
// reordered warning fails, and the failure prints both lists whole. An empty list gives an empty
// text.
std::string Joined(const std::vector<std::string>& lines)
{
    std::string s;
    for (const std::string& l : lines)
        s += l + "\n";
    return s;
}

// One whole line from (0, 0) to (1, 1) on layer L. The tables below count on its 12 lines:
// changing its length moves the expected line numbers that come after it.
const char* kLine = "0\nLINE\n8\nL\n10\n0\n20\n0\n11\n1\n21\n1\n";  // 12 lines

TEST(ForgivingReading, DamagedDrawingsKeepWhatReadsAndSayWhatDoesNot)
{
    // Lines 1-4 open the ENTITIES section; each kLine takes 12 lines.
    const std::string open = "0\nSECTION\n2\nENTITIES\n";
    struct Case {
        const char* what;
        std::string dxf;
        std::size_t lines;  // features on layer L
        // The full list in file order, each with its position; an empty list means that the
        // drawing must open without a warning.
        std::vector<std::string> warnings;
    };
    // Positions are lines of group codes, not of values. After the 4 opening lines and one kLine
    // the next entity starts at 4 + 12 + 1 = 17; its 8 group is at 19 and its 10 group at 21,
    // where a bad x is reported. An entity cut off by the end of the file is reported at its own
    // start, 17, and the unfinished section at the last group read.
    const Case cases[] = {
        {"a number that is not one: its entity alone is left out (the x at line 21)",
         open + kLine + "0\nLINE\n8\nL\n10\nabc\n20\n0\n11\n1\n21\n1\n" + kLine + "0\nENDSEC\n0\nEOF\n",
         2,
         {"LINE left out: a value not a number (line 21)"}},
        {"an integer that is not one, in a vertex: the polyline keeps its other vertices",
         open + "0\nPOLYLINE\n8\nL\n66\n1\n0\nVERTEX\n8\nL\n10\n0\n20\n0\n0\nVERTEX\n8\nL\n10\n5\n20\n0\n70\nx\n"
                "0\nVERTEX\n8\nL\n10\n5\n20\n5\n0\nSEQEND\n0\nENDSEC\n0\nEOF\n",
         1,
         {"VERTEX left out: a value not an integer (line 27)"}},
        {"the file ends after a whole entity, inside the section",
         open + kLine + kLine,
         1,
         {"LINE left out: the file ends inside it (line 17)", "the file ends inside the ENTITIES section (line 27)"}},
        {"the file ends inside a group of an entity",
         open + kLine + "0\nLINE\n8\nL\n10\n",
         1,
         {"LINE left out: the file ends inside it (line 17)",
          "reading stops inside the ENTITIES section: group without a value (line 21)"}},
        {"the file ends inside an entity whose type line is blank",
         open + kLine + "0\n\n8\nL\n",
         1,
         {"an entity without a type left out: the file ends inside it (line 17)",
          "the file ends inside the ENTITIES section (line 19)"}},
        {"an empty section and one without a name",
         "0\nSECTION\n2\nTABLES\n0\nENDSEC\n0\nSECTION\n0\nENDSEC\n" + open + kLine + "0\nENDSEC\n0\nEOF\n",
         1,
         {}},
        {"a section without its 0 SECTION after the one before",
         "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1009\n0\nENDSEC\n2\nENTITIES\n" + std::string(kLine) +
             "0\nENDSEC\n0\nEOF\n",
         1,
         {"the ENTITIES section has no \"0 SECTION\" before it (line 9)"}},
        {"a section without its ENDSEC",
         "0\nSECTION\n2\nTABLES\n0\nTABLE\n2\nLAYER\n0\nENDTAB\n" + open + kLine + "0\nENDSEC\n0\nEOF\n",
         1,
         {"the TABLES section ends without ENDSEC (line 11)"}},
        {"an unknown section",
         "0\nSECTION\n2\nGADGETS\n0\nGADGET\n8\nL\n0\nENDSEC\n" + open + kLine + "0\nENDSEC\n0\nEOF\n",
         1,
         {"unknown section GADGETS left out (line 1)"}},
        {"objects between sections",
         open + kLine + "0\nENDSEC\n0\nLINE\n8\nL\n0\nPOINT\n8\nL\n" + open + kLine + "0\nENDSEC\n0\nEOF\n",
         2,
         {"LINE outside any section left out (and what follows it up to the next section) (line 19)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CAutoCadSource src;
        // A failed ASSERT leaves the whole test, so the cases after it do not run; the EXPECT
        // checks below let the loop go on.
        ASSERT_TRUE(src.Open(WriteTemp("damaged.dxf", c.dxf))) << src.FailureReason();
        EXPECT_EQ(c.lines, FeaturesOn(src, "L"));
        EXPECT_EQ(Joined(c.warnings), Joined(Said(src)));
    }
}

TEST(ForgivingReading, FilesThatAreNoDrawingAreStillRefused)
{
    // Plain text, an entity with no section around it, the word SECTION under group code 1 instead
    // of 0, and no data at all.
    for (const std::string& data : {std::string("hello\nworld\n"), std::string("0\nLINE\n8\nL\n0\nEOF\n"),
                                    std::string("1\nSECTION\n"), std::string()}) {
        SCOPED_TRACE(data);
        std::string reason;
        // No handle comes back from a refusal, so there is nothing to free here.
        EXPECT_EQ(nullptr, dwgLoadMemory(data, &reason));
        EXPECT_EQ("not a DXF drawing", reason);
    }
}

TEST(ForgivingReading, NamedDamagedFixtures)
{
    // Three lines (0, y)-(10, y) for y = 0, 10, 20 as ezdxf wrote them, damaged: the
    // second's start x is "x1.5" (its 10 group at line 1047); cut after the third's
    // start point (its LINE at line 1059). GDAL's ogrinfo reads the first with the bad
    // value as 0, and the second without the third line, as here.
    struct Case {
        const char* file;
        std::vector<std::int32_t> ys;  // the lines read, by their y
        std::vector<std::string> warnings;
    };
    const Case cases[] = {
        {"bad-number-r12.dxf", {0, 20}, {"LINE left out: a value not a number (line 1047)"}},
        {"cut-entity-r12.dxf",
         {0, 10},
         {"LINE left out: the file ends inside it (line 1059)",
          "the file ends inside the ENTITIES section (line 1067)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        CAutoCadSource src;
        ASSERT_TRUE(src.Open(FixturePath(c.file).string())) << src.FailureReason();
        // The coordinates below depend on this scale: x = 10 is stored as 1000000, and dividing a
        // stored y of 2000000 by 100000 gives 20.
        ASSERT_EQ(100000.0, src.scale);
        std::vector<std::int32_t> ys;
        for (const CMapLayer& l : src.Layers()) {
            for (const CFeatureEntry& f : l.features) {
                // The cast to a reference throws std::bad_cast for anything but a polyline, which
                // fails the test.
                const auto& line = dynamic_cast<const CMapPolyline&>(*f.object);
                ASSERT_EQ(2u, line.Points().size());
                EXPECT_EQ(0, line.Points()[0].x);
                EXPECT_EQ(1000000, line.Points()[1].x);
                ys.push_back(line.Points()[0].y / 100000);
            }
        }
        // Compares order as well as values, so the lines kept must come in file order.
        EXPECT_EQ(c.ys, ys);
        EXPECT_EQ(Joined(c.warnings), Joined(Said(src)));
    }
}

TEST(ForgivingReading, BinaryDrawingCutShortSaysAtWhichByte)
{
    const std::string data = ReadFile(FixturePath("entities-r12-binary.dxf"));
    // Offset of the first letter of the section name, from which the cut and both bounds below are
    // measured.
    const std::size_t entities = data.find("ENTITIES");
    ASSERT_NE(std::string::npos, entities);
    // Cut a few groups into the section: inside a group, so reading stops there.
    const std::string cut = data.substr(0, entities + 60);
    DwgHandle h = dwgLoadMemory(cut);
    ASSERT_NE(nullptr, h);
    const auto& warnings = dwgWarnings(h);
    // Must come before back(), which is undefined on an empty list.
    ASSERT_FALSE(warnings.empty());
    EXPECT_TRUE(warnings.back().byteOffset);
    // The position has to lie past the start of the section name and no further than the end of
    // the cut data.
    EXPECT_GT(warnings.back().where, entities);
    EXPECT_LE(warnings.back().where, entities + 60);
    // Comes last because the warnings are held by reference and were obtained from this handle.
    dwgFree(h);
}

}  // namespace

namespace {

TEST(ForgivingReading, WarningsNameTheDrawingAndAreCounted)
{
    // 150 lines whose x is no number, each at line 5 + 12 k + 4: the first 100 are kept,
    // the other 50 counted.
    std::string dxf = "0\nSECTION\n2\nENTITIES\n";
    for (int k = 0; k < 150; ++k)
        dxf += "0\nLINE\n8\nL\n10\n?\n20\n0\n11\n1\n21\n1\n";
    // A good line after all the bad ones shows that reading goes on once the limit of kept
    // warnings is reached.
    dxf += kLine;
    dxf += "0\nENDSEC\n0\nEOF\n";
    const std::string path = WriteTemp("many.dxf", dxf);
    CAutoCadSource src;
    ASSERT_TRUE(src.Open(path)) << src.FailureReason();
    EXPECT_EQ(1u, FeaturesOn(src, "L"));
    ASSERT_EQ(100u, src.Warnings().size());
    EXPECT_EQ(50u, src.WarningsLeftOut());
    for (std::size_t k = 0; k < 100; ++k) {
        const CReadWarning& w = src.Warnings()[k];
        EXPECT_EQ(path, w.file);
        // The bad 10 group is the fifth line of its entity: k = 0 gives 9, and k = 99, the last
        // one kept, gives 9 + 1188 = 1197.
        EXPECT_EQ(static_cast<std::int64_t>(9 + 12 * k), w.line);
        // A text drawing is located by line, so the byte offset stays at -1.
        EXPECT_EQ(-1, w.offset);
        EXPECT_EQ("LINE left out: a value not a number", w.reason);
    }
    EXPECT_EQ("read partly: LINE left out: a value not a number (" + path + ", line 9)",
              DescribeReadWarning(src.Warnings()[0]));
    // Closing empties the list, so the warnings have to be read before this.
    src.Close();
    EXPECT_TRUE(src.Warnings().empty());
}

}  // namespace
