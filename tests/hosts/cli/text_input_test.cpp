// Text as people and tools write it, turned into the name TAB value lines that the
// control's Paste reads: each case's expected text is written out by hand.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hosts/cli/text_input.h"
#include "thematic/user_data_text.h"

namespace {

using tintara::cli::AdaptUserDataText;
using tintara::cli::HeaderMode;
using tintara::cli::TextEncoding;
using tintara::cli::TextInputOptions;
using tintara::cli::TextInputResult;

// A failure is recorded without ending the test, because ASSERT_TRUE returns nothing and cannot
// stand in a function that returns a value; the caller then compares whatever the result holds.
// Input that ought to be refused therefore calls AdaptUserDataText directly.
TextInputResult Adapt(const std::string& bytes, const TextInputOptions& options = {}, const char* fileName = "data.tsv")
{
    TextInputResult result;
    std::string error;
    EXPECT_TRUE(AdaptUserDataText(bytes, fileName, options, result, error)) << error;
    return result;
}

// Looks for a part of a line, so the tests pin the telling words of a message and not its whole
// wording. An empty list gives false, so a message that was never written fails the test.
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
    // Adapt passes a name ending in .tsv unless told otherwise, so these cases ask for CSV through
    // the option.
    csv.csv = true;
    TextInputOptions comma;
    comma.decimalComma = true;
    struct Case {
        const char* what;
        std::string bytes;
        TextInputOptions options;
        std::string text;
    };
    // The literal with the byte-order mark is split because a hex escape takes in every hex digit
    // after it, and the F of Fiji would join \xBF. In "0,5" and "12,25" the comma is not followed
    // by three digits, so it cannot group thousands; "1,234" can, and becomes 1234. The CSV name
    // "Q" x is expected with one more pair of quotes around it and its own quotes not doubled,
    // while Say "hi", which does not start with a quote, gets no such pair.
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
    // Two kinds of text value part ways here: NA stands for a missing value and its row is left
    // out, while "lots" is kept as it is and only warned about.
    const TextInputResult r = Adapt("\xEF\xBB\xBFname\tpop\nFiji\t1,234\nChad\tNA\nMali\tlots\nPeru\t7\n");
    EXPECT_EQ(r.text, "Fiji\t1234\nMali\tlots\nPeru\t7\n");
    EXPECT_EQ(r.valueColumnName, "pop");
    EXPECT_TRUE(Mentions(r.notes, "byte-order mark")) << r.notes.size();
    EXPECT_TRUE(Mentions(r.notes, "took line 1 as the header"));
    EXPECT_TRUE(Mentions(r.notes, "\"1,234\" as 1234"));
    // Must end the test on a mismatch, since the next lines read element 0.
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
    // The three UTF-8 bytes become a single '?', and the row keeps its value.
    EXPECT_EQ(r.text, "Fiji\t1\n?\t2\n");
    // The message is built only when the check fails, which may be because there are no warnings
    // at all; hence the test for empty before taking the first.
    EXPECT_TRUE(Mentions(r.warnings, "line 2")) << (r.warnings.empty() ? "" : r.warnings[0]);
}

TEST(TextInput, HeaderAndColumnChoices)
{
    TextInputOptions byName;
    byName.csv = true;
    // The header says "name": column names are expected to match whatever their case.
    byName.nameColumn = "NAME";
    byName.valueColumn = "pop_est";
    EXPECT_EQ(Adapt("id,name,pop_est\n1,Fiji,889953\n2,Chad,15946876\n", byName).text,
              "Fiji\t889953\nChad\t15946876\n");
    TextInputOptions byNumber;
    // Column numbers count from 1, so "2" is Fiji and "3" is 9 in the first row.
    byNumber.nameColumn = "2";
    byNumber.valueColumn = "3";
    EXPECT_EQ(Adapt("1\tFiji\t9\n2\tChad\t8\n", byNumber).text, "Fiji\t9\nChad\t8\n");
    TextInputOptions noHeader;
    // The same kind of first row is dropped as a header under the default options.
    noHeader.header = HeaderMode::No;
    EXPECT_EQ(Adapt("name\tpop\nFiji\t1\n", noHeader).text, "name\tpop\nFiji\t1\n");
    // A first row of text values followed by text values is data, not a header.
    EXPECT_EQ(Adapt("Ohio\thigh\nTexas\tlow\n").text, "Ohio\thigh\nTexas\tlow\n");

    TextInputResult r;
    std::string error;
    // Keeps the name column that does exist, so the value column alone can cause the failure.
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
    // With the default options the same two bytes become the single byte F4.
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

// The rows put straight into a table are those that the control's Paste reads from the
// adapted text, with the same notes, warnings and failures: cases of every kind above,
// and text whose rows do not read back as they were written (a line break made by an
// overlong UTF-8 form, a NUL, CR CR LF line ends in raw text).
TEST(TextInput, RowsStraightIntoATableAreThoseThePastedTextGives)
{
    TextInputOptions csv;
    csv.csv = true;
    TextInputOptions comma;
    comma.decimalComma = true;
    TextInputOptions raw;
    raw.raw = true;
    TextInputOptions utf8;
    utf8.encoding = TextEncoding::Utf8;
    TextInputOptions latin;
    latin.encoding = TextEncoding::Windows1252;
    TextInputOptions keep;
    keep.keepTextValues = true;
    TextInputOptions byName = csv;
    byName.nameColumn = "NAME";
    byName.valueColumn = "pop_est";
    TextInputOptions missing = byName;
    missing.valueColumn = "population";
    TextInputOptions noHeader;
    noHeader.header = HeaderMode::No;
    struct Case {
        std::string bytes;
        TextInputOptions options;
        // Cases that give only bytes and options take this name.
        const char* fileName = "data.tsv";
    };
    // An overlong form spreads a small code over two bytes: C0 8A carries the bits of 0A, a line
    // feed, C0 89 a tab and C0 80 a NUL. They are not valid UTF-8, so those cases force the
    // encoding. A plain \0 would not do for the NUL, as a std::string made from a literal stops
    // there.
    const Case cases[] = {
        {"C\xC3\xB4te d'Ivoire\t5\n", {}},
        {"\xEF\xBB\xBFname\tpop\nFiji\t1,234\nChad\tNA\nMali\tlots\nPeru\t7\n", {}},
        {"K\xF6ln\t3\n\x81x\t4\n", {}},
        {"a\t1\nb\tNA\nc\t\nd\tn/a\n\ne\tnull\nf\t-\ng\t.\nh\t2\n", {}},
        {"a\t1,234\nb\t12\nc\t1 234 567\nd\t0,5\n", {}},
        {"a\t1.234,5\nb\t1.234\n", comma},
        {"name,value\n\"Bosnia, Herz.\",3\n\"Say \"\"hi\"\"\",4\n\"\"\"Q\"\" x\",\"\"\"\"\n\"\"\"\",5\n", csv},
        {"name;value\nFrance;67059887\n\"a;b\";2\n\"multi\nline\";3\n", csv},
        {"id,name,pop_est\n1,Fiji,889953\n2,Chad,15946876\n3\n", byName},
        {"id,name,pop_est\n1,Fiji,5\n", missing, "x.csv"},
        {"\xFF\xFEN", {}},
        {"name\tpop\nFiji\t1\n", noHeader},
        {"Ohio\thigh\nTexas\tlow\n\t3\nx\n", {}},
        {"Fiji\t1\n\xE4\xB8\x9C\t2\n", {}},
        {"C\xC3\xB4te\t1\n", latin},
        {"a\t1\nb\tNA\n", keep},
        {"a\t0,5\nb\t1.5\n", {}},
        {"a\xC0\x8A"
         "b\t1\nc\t2\n",
         utf8},
        {"a\t1\nb\xC0\x80x\t2\nc\t\xC0\x8A\n\xC0\x89\t4\nd\t5\n", utf8},
        {"\xEF\xBB\xBFname\tpop\nFiji\tNA\n", raw},
        {"a\t1\r\r\nb\t2\r\r\n", raw},
        {"a\t1\n\"q\"\t\"2\"\n\tx\ny\t\n", raw},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        TextInputResult viaText, direct;
        std::string textError, directError;
        CUserDataTable table;
        // A row from before the call: if AdaptUserDataRows added to the table instead of replacing
        // its contents, the comparison with the pasted table would fail.
        table.Append(CUserDataRow({"left", "over"}));
        const bool textOk = AdaptUserDataText(c.bytes, c.fileName, c.options, viaText, textError);
        const bool directOk =
            tintara::cli::AdaptUserDataRows(c.bytes, c.fileName, c.options, direct, table, directError);
        ASSERT_EQ(directOk, textOk);
        EXPECT_EQ(directError, textError);
        // After a refusal only the outcome and the error text are compared; the tables and results
        // are not looked at.
        if (!textOk)
            continue;
        CUserDataTable pasted;
        ReadUserDataText(viaText.text, pasted);
        EXPECT_EQ(table, pasted);
        // The rows go to the table alone, so the text is the one part of the result that differs
        // between the two ways.
        EXPECT_TRUE(direct.text.empty());
        EXPECT_EQ(direct.rows, viaText.rows);
        EXPECT_EQ(direct.valueColumnName, viaText.valueColumnName);
        EXPECT_EQ(direct.notes, viaText.notes);
        EXPECT_EQ(direct.warnings, viaText.warnings);
        // Equal sizes are needed before the loop uses one index for both lists.
        ASSERT_EQ(direct.ignored.size(), viaText.ignored.size());
        for (std::size_t k = 0; k < direct.ignored.size(); ++k) {
            EXPECT_EQ(direct.ignored[k].line, viaText.ignored[k].line);
            EXPECT_EQ(direct.ignored[k].reason, viaText.ignored[k].reason);
        }
    }
}

// Rows as they stand in the table, written out by hand: a quoted CSV name that starts
// with a quote keeps it, and a line break made by an overlong UTF-8 form cuts the row
// where Paste would cut it.
TEST(TextInput, RowsStraightIntoATableByHand)
{
    TextInputOptions csv;
    csv.csv = true;
    TextInputOptions utf8;
    utf8.encoding = TextEncoding::Utf8;
    // Returns the table as plain nested vectors, so that the expected rows can be written as
    // braces.
    const auto rows = [](const std::string& bytes, const TextInputOptions& options) {
        TextInputResult result;
        CUserDataTable table;
        std::string error;
        EXPECT_TRUE(tintara::cli::AdaptUserDataRows(bytes, "data.tsv", options, result, table, error)) << error;
        std::vector<std::vector<std::string>> fields;
        for (const CUserDataRow& row : table.Rows())
            fields.push_back(row.Fields());
        return fields;
    };
    using Rows = std::vector<std::vector<std::string>>;
    // The expected rows stand in parentheses because the preprocessor would otherwise split the
    // macro's arguments at the commas within the braces. The name has just its own quotes here,
    // without the outer pair that the text form adds.
    EXPECT_EQ(rows("name,value\n\"\"\"Q\"\" x\",1\n\"Bosnia, Herz.\",3\n", csv),
              (Rows{{"\"Q\" x", "1"}, {"Bosnia, Herz.", "3"}}));
    EXPECT_EQ(rows("Fiji\t1,234\nChad\tNA\n", {}), (Rows{{"Fiji", "1234"}}));
    // C0 8A becomes a line feed inside the first name, giving the lines "a" and "b TAB 1". The
    // first has no value and yields no row, so b keeps the 1. The literal is split since b is a
    // hex digit too.
    EXPECT_EQ(rows("a\xC0\x8A"
                   "b\t1\nc\t2\n",
                   utf8),
              (Rows{{"b", "1"}, {"c", "2"}}));
}

}  // namespace
