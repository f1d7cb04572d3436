// Reading and writing the text form of the user data.
#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "thematic/user_data_text.h"

namespace {

using Rows = std::vector<std::vector<std::string>>;

// Plain vectors compare directly with the brace lists of the tables and print readably when a
// check fails.
Rows RowsOf(const CUserDataTable& table)
{
    Rows rows;
    for (const CUserDataRow& row : table.Rows())
        rows.push_back(row.Fields());
    return rows;
}

Rows Read(std::string_view text)
{
    CUserDataTable table;
    // A row already in the table makes a reader that appends instead of replacing fail all cases,
    // even the one for the empty text.
    table.Append(CUserDataRow({"stale", "row"}));
    ReadUserDataText(text, table);
    return RowsOf(table);
}

struct ReadCase {
    const char* name;
    // A std::string, because several texts hold NUL bytes: with the s suffix the literal keeps its
    // full length, where a plain literal would be cut at the first NUL.
    std::string text;
    Rows rows;
};

class ReadUserDataTextTest : public testing::TestWithParam<ReadCase> {};

TEST_P(ReadUserDataTextTest, KeepsTheRowsTheRulesAllow)
{
    EXPECT_EQ(Read(GetParam().text), GetParam().rows);
}

using namespace std::string_literals;

// A line ends at CR, LF or CR LF, and a NUL discards the rest of its line. An empty line ends the
// reading, so a "Texas" after it is lost; a line without a TAB, or with one at its start or end,
// is dropped and reading goes on. At two TABs in a row the cutting stops: the second TAB and all
// that follows it on the line form the last field.
INSTANTIATE_TEST_SUITE_P(
    Texts, ReadUserDataTextTest,
    testing::Values(ReadCase{"ClipboardText", "Ohio\t12.5\r\nTexas\t7\r\n\0"s, {{"Ohio", "12.5"}, {"Texas", "7"}}},
                    ReadCase{"HeaderIsARow", "Name\tValue\nOhio\t1\n", {{"Name", "Value"}, {"Ohio", "1"}}},
                    ReadCase{"ThreeFields", "Ohio\t12\tnote\n", {{"Ohio", "12", "note"}}},
                    ReadCase{"QuotedField", "\"Ohio\"\t12\n", {{"Ohio", "12"}}},
                    ReadCase{"OpenQuoteLosesLastCharacter", "\"Ohio\t12\n", {{"Ohi", "12"}}},
                    ReadCase{"LoneQuote", "\"\t12\n", {{"", "12"}}},
                    ReadCase{"QuotesInsideKept", "O\"hi\"o\t\"1\"2\"\n", {{"O\"hi\"o", "1\"2"}}},
                    ReadCase{"TrailingTabDropped", "Ohio\t12\t\nTexas\t7\n", {{"Texas", "7"}}},
                    ReadCase{"DoubleTabEndsCutting", "Ohio\t\t12\n", {{"Ohio", "\t12"}}},
                    ReadCase{"DoubleTabKeepsLaterTabs", "a\tb\t\tc\td\n", {{"a", "b", "\tc\td"}}},
                    ReadCase{"LeadingTabDropped", "\tOhio\t12\nTexas\t7\n", {{"Texas", "7"}}},
                    ReadCase{"NoTabDropped", "Ohio\nTexas\t7\n", {{"Texas", "7"}}},
                    ReadCase{"EmptyLineEndsReading", "Ohio\t1\n\nTexas\t7\n", {{"Ohio", "1"}}},
                    ReadCase{"CrLfEmptyLineEndsReading", "Ohio\t1\r\n\r\nTexas\t7\r\n", {{"Ohio", "1"}}},
                    ReadCase{"NulEndsItsLine", "Ohio\t1\0junk\nTexas\t7\n"s, {{"Ohio", "1"}, {"Texas", "7"}}},
                    ReadCase{"NulCutsTheValue",
                             "Ohio\t\0"
                             "12\nTexas\t7\n"s,
                             {{"Texas", "7"}}},
                    ReadCase{"NulThenJunkEndsReading", "Ohio\t1\n\0Texas\t7\n"s, {{"Ohio", "1"}}},
                    ReadCase{"LastLineWithoutTerminator", "Ohio\t1\nTexas\t7", {{"Ohio", "1"}, {"Texas", "7"}}},
                    ReadCase{"LoneCrEndsALine", "Ohio\t1\rTexas\t7\r", {{"Ohio", "1"}, {"Texas", "7"}}},
                    ReadCase{"CrCrLfIsAnEmptyLine", "Ohio\t1\r\r\nTexas\t7\n", {{"Ohio", "1"}}},
                    ReadCase{"Empty", "", {}}, ReadCase{"OnlyNul", "\0"s, {}},
                    ReadCase{"HighBytesPassThrough",
                             "K\xF6ln\t\xA0"
                             "3\n",
                             {{"K\xF6ln", "\xA0"
                                          "3"}}},
                    ReadCase{"EmptyQuotedValueKept", "Ohio\t\"\"\n", {{"Ohio", ""}}},
                    ReadCase{"SpacesKept", " Ohio \t 12 \n", {{" Ohio ", " 12 "}}}),
    [](const testing::TestParamInfo<ReadCase>& info) { return std::string(info.param.name); });

struct UnquoteCase {
    const char* in;
    const char* out;
};

class UnquoteFieldTest : public testing::TestWithParam<UnquoteCase> {};

TEST_P(UnquoteFieldTest, DropsTheEndsOfAQuotedField)
{
    EXPECT_EQ(UnquoteField(GetParam().in), GetParam().out);
}

// The opening quote decides: the first and last characters then go, whatever the last one is, so
// an unclosed "Ohio loses its o. A lone quote gives an empty field, and a closing quote alone
// changes nothing.
INSTANTIATE_TEST_SUITE_P(Fields, UnquoteFieldTest,
                         testing::Values(UnquoteCase{"\"Ohio\"", "Ohio"}, UnquoteCase{"\"Ohio", "Ohi"},
                                         UnquoteCase{"\"", ""}, UnquoteCase{"\"\"", ""},
                                         UnquoteCase{"Ohio\"", "Ohio\""}, UnquoteCase{"", ""},
                                         UnquoteCase{"a\"b\"", "a\"b\""}, UnquoteCase{"\"\"\"", "\""}));

TEST(WriteUserDataText, JoinsFieldsWithTabAndEndsLinesWithLf)
{
    CUserDataTable table;
    table.Append(CUserDataRow({"Ohio", "12.5"}));
    table.Append(CUserDataRow({"Texas", "7"}));
    EXPECT_EQ(WriteUserDataText(table), "Ohio\t12.5\nTexas\t7\n");
}

// There is no quoting or escaping, so these rows would not survive reading: the first breaks in
// two at its LF, and the row without fields becomes an empty line, at which ReadUserDataText stops
// before "after".
TEST(WriteUserDataText, WritesFieldsByteForByte)
{
    CUserDataTable table;
    table.Append(CUserDataRow({"a\tb", "\"q\"", "x\ny"}));
    table.Append(CUserDataRow({"only"}));
    table.Append(CUserDataRow());
    table.Append(CUserDataRow({"after", "1"}));
    EXPECT_EQ(WriteUserDataText(table), "a\tb\t\"q\"\tx\ny\nonly\n\nafter\t1\n");
}

// The third row covers the double TAB: its value is read as a TAB and 3, and written after the
// separating TAB it gives the same two TABs again. The row count rules out that two empty tables
// compare equal.
TEST(WriteUserDataText, RowsReadFromTextReadBackTheSame)
{
    CUserDataTable table;
    ReadUserDataText("Ohio\t12.5\r\nTexas\t7\tnote\r\nK\xF6ln\t\t3\r\n", table);
    CUserDataTable again;
    ReadUserDataText(WriteUserDataText(table), again);
    EXPECT_EQ(again, table);
    EXPECT_EQ(again.RowCount(), 3u);
}

TEST(WriteUserDataText, WritesToAStream)
{
    CUserDataTable table;
    table.Append(CUserDataRow({"Ohio", "1"}));
    std::ostringstream out;
    WriteUserDataText(out, table);
    EXPECT_EQ(out.str(), "Ohio\t1\n");
}

TEST(ReadUserDataText, ReadsFromAStream)
{
    std::istringstream in("Ohio\t1\nTexas\t2\n");
    CUserDataTable table;
    ASSERT_TRUE(ReadUserDataText(in, table));
    EXPECT_EQ(RowsOf(table), (Rows{{"Ohio", "1"}, {"Texas", "2"}}));
}

// Field gives an empty text for an index past the end, 7 here, so a short row can be asked for its
// name and value without checking the count first.
TEST(CUserDataRow, MissingFieldsReadEmpty)
{
    const CUserDataRow none;
    EXPECT_EQ(none.Name(), "");
    EXPECT_EQ(none.ValueText(), "");
    const CUserDataRow one({"Ohio"});
    EXPECT_EQ(one.Name(), "Ohio");
    EXPECT_EQ(one.ValueText(), "");
    EXPECT_EQ(one.Field(7), "");
}

}  // namespace

namespace {

TEST(ReadUserDataText, ArbitraryBytesGiveOnlyRowsTheRulesAllow)
{
    // TAB is listed twice so that it comes up more often, as a row needs one to be kept. The array
    // has no terminating NUL, which makes its sizeof the number of choices, 10.
    const char alphabet[] = {'a', 'B', '\t', '\t', '\n', '\r', '\0', '"', '\xFF', '1'};
    // With a fixed seed mt19937 yields the same sequence on each run, so a failing text comes up
    // again.
    std::mt19937 random(5);
    for (int i = 0; i < 20000; ++i) {
        std::string text;
        const std::size_t n = random() % 40;
        for (std::size_t k = 0; k < n; ++k)
            text.push_back(alphabet[random() % sizeof alphabet]);
        CUserDataTable table;
        ReadUserDataText(text, table);
        for (const CUserDataRow& row : table.Rows()) {
            ASSERT_GE(row.FieldCount(), 2u) << testing::PrintToString(text);
            for (const std::string& field : row.Fields()) {
                // The length 3 is needed to get the NUL into the set; without it the string would
                // end before the NUL.
                ASSERT_EQ(field.find_first_of(std::string("\n\r\0", 3)), std::string::npos)
                    << testing::PrintToString(text);
            }
        }
        // What is written reads back as the same rows, unless a field is one the writer
        // cannot express: empty (a quoted "" read as nothing), starting with a quote (the
        // writer adds none, the reader takes one off) or holding a TAB.
        bool inexpressible = false;
        // For example, a line of a, TAB and "" is read as "a" and an empty field. Written out, it
        // ends in a TAB, and the reader drops such a line.
        for (const CUserDataRow& row : table.Rows())
            for (const std::string& field : row.Fields())
                inexpressible =
                    inexpressible || field.empty() || field[0] == '"' || field.find('\t') != std::string::npos;
        if (inexpressible)
            continue;
        CUserDataTable again;
        ReadUserDataText(WriteUserDataText(table), again);
        ASSERT_EQ(again, table) << testing::PrintToString(text);
    }
}

}  // namespace
