// Text as people and tools write it, turned into the name TAB value lines that the
// control's Paste reads: each case's expected text is written out by hand.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hosts/cli/text_input.h"

namespace {

using tintara::cli::AdaptUserDataText;
using tintara::cli::HeaderMode;
using tintara::cli::TextEncoding;
using tintara::cli::TextInputOptions;
using tintara::cli::TextInputResult;

TextInputResult Adapt(const std::string& bytes, const TextInputOptions& options = {}, const char* fileName = "data.tsv")
{
    TextInputResult result;
    std::string error;
    EXPECT_TRUE(AdaptUserDataText(bytes, fileName, options, result, error)) << error;
    return result;
}

bool Mentions(const std::vector<std::string>& lines, const std::string& part)
{
    for (const std::string& line : lines) {
        if (line.find(part) != std::string::npos)
            return true;
    }
    return false;
}

TEST(TextInput, AdaptsWhatSpreadsheetsAndToolsWrite)
{
    TextInputOptions csv;
    csv.csv = true;
    TextInputOptions comma;
    comma.decimalComma = true;
    struct Case {
        const char* what;
        std::string bytes;
        TextInputOptions options;
        std::string text;
    };
    const Case cases[] = {
        {"UTF-8 names become Windows-1252", "C\xC3\xB4te d'Ivoire\t5\n", {}, "C\xF4te d'Ivoire\t5\n"},
        {"a byte-order mark is dropped",
         "\xEF\xBB\xBF"
         "Fiji\t1\r\nChad\t2\r\n",
         {},
         "Fiji\t1\nChad\t2\n"},
        {"Windows-1252 stays as it is", "K\xF6ln\t3\n", {}, "K\xF6ln\t3\n"},
        {"a header row is dropped", "name\tpop\nFiji\t1\nChad\t2\n", {}, "Fiji\t1\nChad\t2\n"},
        {"missing values are left out", "a\t1\nb\tNA\nc\t\nd\tn/a\ne\tnull\nf\t-\ng\t.\nh\t2\n", {}, "a\t1\nh\t2\n"},
        {"thousands separators", "a\t1,234\nb\t12\nc\t1 234 567\n", {}, "a\t1234\nb\t12\nc\t1234567\n"},
        {"a decimal comma told by the values", "a\t0,5\nb\t12,25\nc\t3\n", {}, "a\t0.5\nb\t12.25\nc\t3\n"},
        {"--decimal-comma: dots group thousands", "a\t1.234,5\nb\t1.234\n", comma, "a\t1234.5\nb\t1234\n"},
        {"blank lines do not end the data", "a\t1\n\nb\t2\n", {}, "a\t1\nb\t2\n"},
        {"values are trimmed", "a\t 7 \n", {}, "a\t7\n"},
        {"CSV with quotes", "name,value\n\"Bosnia, Herz.\",3\n\"Say \"\"hi\"\"\",4\n", csv,
         "Bosnia, Herz.\t3\nSay \"hi\"\t4\n"},
        {"a name that starts with a quote keeps it", "name,value\n\"\"\"Q\"\" x\",1\n", csv, "\"\"Q\" x\"\t1\n"},
        {"CSV separated by semicolons", "name;value\nFrance;67059887\n\"a;b\";2\n", csv, "France\t67059887\na;b\t2\n"},
    };
    for (const Case& c : cases) {
        const TextInputResult r = Adapt(c.bytes, c.options);
        EXPECT_EQ(r.text, c.text) << c.what;
    }
}

TEST(TextInput, SaysWhatItDidAndWarnsOfWhatItLeftOut)
{
    const TextInputResult r = Adapt("\xEF\xBB\xBFname\tpop\nFiji\t1,234\nChad\tNA\nMali\tlots\nPeru\t7\n");
    EXPECT_EQ(r.text, "Fiji\t1234\nMali\tlots\nPeru\t7\n");
    EXPECT_EQ(r.valueColumnName, "pop");
    EXPECT_TRUE(Mentions(r.notes, "byte-order mark")) << r.notes.size();
    EXPECT_TRUE(Mentions(r.notes, "took line 1 as the header"));
    EXPECT_TRUE(Mentions(r.notes, "\"1,234\" as 1234"));
    ASSERT_EQ(r.ignored.size(), 1u);
    EXPECT_EQ(r.ignored[0].line, 3u);
    EXPECT_EQ(r.ignored[0].reason, "missing value");
    EXPECT_TRUE(Mentions(r.warnings, "1 rows not read: line 3 (missing value)"));
    EXPECT_TRUE(Mentions(r.warnings, "whole value column is text: line 4 \"lots\""));
}

TEST(TextInput, CharactersWithoutAWindows1252FormAreReportedWithTheirLine)
{
    // U+4E1C (a CJK character) has no Windows-1252 byte.
    const TextInputResult r = Adapt("Fiji\t1\n\xE4\xB8\x9C\t2\n");
    EXPECT_EQ(r.text, "Fiji\t1\n?\t2\n");
    EXPECT_TRUE(Mentions(r.warnings, "line 2")) << (r.warnings.empty() ? "" : r.warnings[0]);
}

TEST(TextInput, HeaderAndColumnChoices)
{
    TextInputOptions byName;
    byName.csv = true;
    byName.nameColumn = "NAME";
    byName.valueColumn = "pop_est";
    EXPECT_EQ(Adapt("id,name,pop_est\n1,Fiji,889953\n2,Chad,15946876\n", byName).text,
              "Fiji\t889953\nChad\t15946876\n");
    TextInputOptions byNumber;
    byNumber.nameColumn = "2";
    byNumber.valueColumn = "3";
    EXPECT_EQ(Adapt("1\tFiji\t9\n2\tChad\t8\n", byNumber).text, "Fiji\t9\nChad\t8\n");
    TextInputOptions noHeader;
    noHeader.header = HeaderMode::No;
    EXPECT_EQ(Adapt("name\tpop\nFiji\t1\n", noHeader).text, "name\tpop\nFiji\t1\n");
    // A first row of text values followed by text values is data, not a header.
    EXPECT_EQ(Adapt("Ohio\thigh\nTexas\tlow\n").text, "Ohio\thigh\nTexas\tlow\n");

    TextInputResult r;
    std::string error;
    TextInputOptions missing = byName;
    missing.valueColumn = "population";
    EXPECT_FALSE(AdaptUserDataText("id,name,pop_est\n1,Fiji,5\n", "x.csv", missing, r, error));
    EXPECT_NE(error.find("no column \"population\""), std::string::npos) << error;
    EXPECT_FALSE(AdaptUserDataText("\xFF\xFEN\0", "x.tsv", {}, r, error));
    EXPECT_NE(error.find("UTF-16"), std::string::npos) << error;
}

TEST(TextInput, RawAndForcedChoicesChangeNothingBehindTheUsersBack)
{
    TextInputOptions raw;
    raw.raw = true;
    const std::string bytes = "\xEF\xBB\xBFname\tpop\nFiji\tNA\n";
    EXPECT_EQ(Adapt(bytes, raw).text, bytes);
    TextInputOptions latin;
    latin.encoding = TextEncoding::Windows1252;
    // Read as Windows-1252, the UTF-8 bytes of "ô" are two characters.
    EXPECT_EQ(Adapt("C\xC3\xB4te\t1\n", latin).text, "C\xC3\xB4te\t1\n");
    TextInputOptions keep;
    keep.keepTextValues = true;
    EXPECT_EQ(Adapt("a\t1\nb\tNA\n", keep).text, "a\t1\nb\tNA\n");
    // Both conventions at once: nothing is guessed.
    const TextInputResult mixed = Adapt("a\t0,5\nb\t1.5\n");
    EXPECT_EQ(mixed.text, "a\t0,5\nb\t1.5\n");
    EXPECT_TRUE(Mentions(mixed.warnings, "both ',' and '.'"));
}

}  // namespace
