/*
 * Checks the text helpers beneath the header parser: splitting text into lines, then taking a line
 * apart from its front. StripLeadingChar, NextToken and MatchKeyword shorten the string they are
 * given, so calls can follow one another on the same line, and the tests compare what is left as
 * well as what is returned. LeadingLong only reads a number.
 */
#include "readers/common/text_tokenizer.h"

#include <gtest/gtest.h>

#include <climits>
#include <sstream>
#include <vector>

namespace {

std::vector<std::string> AllLines(std::string_view text)
{
    CTextReader reader(text);
    std::vector<std::string> lines;
    std::string line;
    while (ReadTextLine(reader, line))
        lines.push_back(line);
    return lines;
}

// The same loop over the stream overload, so that each line case can be run through both and must
// give the same lines.
std::vector<std::string> AllLinesFromStream(const std::string& text)
{
    std::istringstream in(text);
    std::vector<std::string> lines;
    std::string line;
    while (ReadTextLine(in, line))
        lines.push_back(line);
    return lines;
}

struct LineCase {
    const char* text;
    std::vector<std::string> lines;
};

TEST(ReadTextLine, SplitsOnLfCrAndCrLf)
{
    // A terminator ends a line and does not start another, so "a\n" is one line. CR followed by LF
    // counts once: in "a\r\n\rb\r" the pair ends "a", the next CR ends an empty line and the last
    // CR ends "b".
    const LineCase cases[] = {
        {"", {}},
        {"a", {"a"}},
        {"a\n", {"a"}},
        {"a\nb", {"a", "b"}},
        {"a\r\nb\r\n", {"a", "b"}},
        {"a\rb", {"a", "b"}},  // a CR alone ends a line and keeps what follows
        {"a\rxb\n\nc", {"a", "xb", "", "c"}},
        {"a\r\rb", {"a", "", "b"}},
        {"a\r\n\rb\r", {"a", "", "b"}},
        {"a\n\r\nb", {"a", "", "b"}},
        {"a\r", {"a"}},
        {"\n\n", {"", ""}},
    };
    for (const LineCase& c : cases) {
        EXPECT_EQ(AllLines(c.text), c.lines) << c.text;
        EXPECT_EQ(AllLinesFromStream(c.text), c.lines) << c.text;
    }
}

TEST(ReadTextLine, ReturnsLongLinesWhole)
{
    std::string text(100000, 'x');
    text += "\nend";
    std::vector<std::string> lines = AllLines(text);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].size(), 100000u);
    EXPECT_EQ(lines[1], "end");
}

TEST(StripLeadingChar, RemovesCharThenSpace)
{
    std::string s = ":  NATIVE";
    EXPECT_TRUE(StripLeadingChar(s, ':'));
    EXPECT_EQ(s, "NATIVE");
    s = "  :x";
    // Only the first character is compared, so a colon behind spaces is not removed. The leading
    // spaces are dropped even so, and the string changes although the result is false.
    EXPECT_FALSE(StripLeadingChar(s, ':'));
    EXPECT_EQ(s, ":x");
    s = "";
    EXPECT_FALSE(StripLeadingChar(s, ':'));
}

struct TokenCase {
    const char* input;
    const char* extra;
    const char* token;
    const char* rest;
};

TEST(NextToken, SplitsAsTheHeaderGrammarNeeds)
{
    // Quotes and brackets are removed and their content is one token, spaces included. The
    // characters in extra end a token as well and are consumed with the spaces around them: "a =
    // b" with "=" gives "a" and leaves "b". Without "." in extra, "a.b" stays whole.
    const TokenCase cases[] = {
        {"  name Char (20)", "", "name", "Char (20)"},
        {"(20) Index 1", "", "20", "Index 1"},
        {"\"My Table\" As t", "", "My Table", "As t"},
        {"'a b'c", "", "a b", "c"},
        {"{x}", "", "x", ""},
        {"[10,2]", "", "10,2", ""},
        {"\"unclosed", "", "unclosed", ""},
        {"word", "", "word", ""},
        {"a.b=c.d", "=", "a.b", "c.d"},
        {"a = b", "=", "a", "b"},
        {"t.col", ".", "t", "col"},
        {"a\t\t b", "", "a", "b"},
        {"", "", "", ""},
        {"   ", "", "", ""},
    };
    for (const TokenCase& c : cases) {
        std::string s = c.input;
        EXPECT_EQ(NextToken(s, c.extra), c.token) << c.input;
        EXPECT_EQ(s, c.rest) << c.input;
    }
}

TEST(MatchKeyword, MatchesByPrefixInListOrder)
{
    // The code returned is the index in this list. Case is ignored and a prefix is enough, so a
    // keyword placed after a shorter one that begins it, as Typeface is after Type, cannot be
    // reached. With no match the code is -1 and the input is left as it was.
    static constexpr std::string_view kList[] = {"", "Char", "Decimal", "Type", "Typeface"};
    struct Case {
        const char* input;
        int code;
        const char* rest;
    } cases[] = {
        {"char (20)", 1, "(20)"},
        {"DECIMAL(10,2)", 2, "(10,2)"},
        {"Typeface x", 3, "face x"},  // the earlier keyword wins
        {"\"Type\" NATIVE", 3, "NATIVE"},
        {"Integer", -1, "Integer"},
        {"", -1, ""},
        {"\"", -1, "\""},
    };
    for (const auto& c : cases) {
        std::string s = c.input;
        EXPECT_EQ(MatchKeyword(s, kList), c.code) << c.input;
        EXPECT_EQ(s, c.rest) << c.input;
    }
}

TEST(LeadingLong, ReadsLikeAtol)
{
    EXPECT_EQ(LeadingLong("  42abc"), 42);
    EXPECT_EQ(LeadingLong("-7"), -7);
    EXPECT_EQ(LeadingLong("+3"), 3);
    EXPECT_EQ(LeadingLong("x1"), 0);
    EXPECT_EQ(LeadingLong(""), 0);
    // Numbers out of range stop at the limits of long, as with strtol; for atol itself the C
    // standard leaves that case undefined.
    EXPECT_EQ(LeadingLong("99999999999999999999999"), LONG_MAX);
    EXPECT_EQ(LeadingLong("-99999999999999999999999"), LONG_MIN);
}

}  // namespace
