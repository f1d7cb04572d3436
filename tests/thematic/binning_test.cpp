// The binning algorithms on plain values, with figures worked out by hand.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <locale.h>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "thematic/binning.h"
#include "thematic/number_text.h"
#include "thematic/user_data_table.h"

namespace {

// Checks the text-to-number, rounding and binning functions against hand-worked figures, and two
// of them against the C library as well. The table helpers turn literal texts into a
// CUserDataTable, CollectBinWorkingSets reduces it to counted values, counted texts and a number
// of decimals, and the bin functions work from that result. Bins that get no breakpoint are
// expected as nullopt, so a result keeps one entry per requested bin. Doubles are compared
// exactly, which makes the last bit of a figure part of the contract. The random tests use fixed
// seeds, so a failure repeats on the next run.
CUserDataTable TableOfValues(std::initializer_list<const char*> values)
{
    CUserDataTable table;
    int n = 0;
    for (const char* v : values)
        table.Append(CUserDataRow({"F" + std::to_string(n++), v}));
    return table;
}

// nullopt stands for "{Empty}".
using Range = std::vector<std::optional<double>>;

// Down means toward negative infinity, not toward zero: -5.5 gives -6 down and -5 up. A positive x
// moves to a multiple of its own power of ten, so 237 gives 200 or 300. A negative x is expected
// at the neighbouring whole number instead: -1234.5 goes up to -1234, not to -1000.
struct NiceRoundCase {
    double x;
    bool down;
    double expected;
};

class NiceRoundTest : public testing::TestWithParam<NiceRoundCase> {};

TEST_P(NiceRoundTest, RoundsToOneSignificantDigit)
{
    const NiceRoundCase c = GetParam();
    EXPECT_EQ(NiceRound(c.x, c.down), c.expected) << c.x << (c.down ? " down" : " up");
}

// 0.1 * 3 is 0.30000000000000004 in doubles and differs from the literal 0.3, so the expected
// figure is written as the product. Likewise 0.3 / 0.1 falls just under 3, which fits 0.2 as the
// result down. Rounding 1.5e308 up would need 2e308, beyond the largest double, hence INFINITY.
INSTANTIATE_TEST_SUITE_P(
    Figures, NiceRoundTest,
    testing::Values(NiceRoundCase{237, true, 200}, NiceRoundCase{237, false, 300}, NiceRoundCase{-5.5, true, -6},
                    NiceRoundCase{-5.5, false, -5}, NiceRoundCase{0.3, true, 0.2}, NiceRoundCase{0.3, false, 0.1 * 3},
                    NiceRoundCase{0, true, 0}, NiceRoundCase{0, false, 0}, NiceRoundCase{3, true, 3},
                    NiceRoundCase{1020, false, 2000}, NiceRoundCase{2.25, false, 3}, NiceRoundCase{0.5, true, 0.5},
                    NiceRoundCase{1000, true, 1000}, NiceRoundCase{1000, false, 1000},
                    NiceRoundCase{-1234.5, false, -1234}, NiceRoundCase{1.5e308, false, INFINITY}));

TEST(NiceRound, PowersOfTenBeyondTheDoublesGiveNaN)
{
    // NaN compares unequal even to itself, so EXPECT_EQ could not express this expectation.
    EXPECT_TRUE(std::isnan(NiceRound(1e-310, true)));
    EXPECT_TRUE(std::isnan(NiceRound(4.9e-324, false)));
}

// Splits n into m whole steps from start and expects m + 1 points, both ends included. Point k is
// start + k * n / m with the quotient rounded, halves up. For m 5, n 7, start 10 the quotients
// 1.4, 2.8, 4.2, 5.6 and 7 round to 1, 3, 4, 6 and 7, giving 11, 13, 14, 16 and 17 after the 10.
struct DistributeCase {
    std::int64_t m, n, start;
    std::vector<std::int64_t> expected;
};

class DistributeEvenlyTest : public testing::TestWithParam<DistributeCase> {};

TEST_P(DistributeEvenlyTest, SpreadsTheLargerStepsEvenly)
{
    const DistributeCase& c = GetParam();
    EXPECT_EQ(DistributeEvenly(c.m, c.n, c.start), c.expected);
}

// A zero total still gives both ends, {0, 0}, whereas no steps or a negative total gives an empty
// vector. The case with start 4294967296 needs 64-bit arithmetic throughout: half of 4294967295 is
// 2147483647.5, which rounds up to 2147483648.
INSTANTIATE_TEST_SUITE_P(
    Figures, DistributeEvenlyTest,
    testing::Values(DistributeCase{4, 1000, 0, {0, 250, 500, 750, 1000}},
                    DistributeCase{5, 7, 10, {10, 11, 13, 14, 16, 17}},
                    DistributeCase{5, 1997, 3, {3, 402, 802, 1201, 1601, 2000}}, DistributeCase{1, 0, 0, {0, 0}},
                    DistributeCase{2, 4294967295, 4294967296, {4294967296, 6442450944, 8589934591}},
                    DistributeCase{0, 5, 0, {}}, DistributeCase{3, -1, 0, {}}));

struct DecimalsCase {
    const char* text;
    int decimals;
};

class SignificantDecimalsTest : public testing::TestWithParam<DecimalsCase> {};

TEST_P(SignificantDecimalsTest, CountsTheDecimalsOfTheFixedFormat)
{
    const DecimalsCase c = GetParam();
    const std::optional<double> x = ParseUserNumber(c.text);
    // Stops the test when the text does not parse, since the next line dereferences the optional.
    ASSERT_TRUE(x) << c.text;
    EXPECT_EQ(SignificantDecimals(*x), c.decimals) << c.text;
}

INSTANTIATE_TEST_SUITE_P(Figures, SignificantDecimalsTest,
                         testing::Values(DecimalsCase{"3", 0}, DecimalsCase{"0.75", 2}, DecimalsCase{"2.25", 2},
                                         DecimalsCase{"-0.125", 3}, DecimalsCase{"1.0000001", 0},
                                         DecimalsCase{"0.1234567", 6}, DecimalsCase{"1e-7", 0},
                                         // point at 9: min(i - p, 10 - p) caps at one decimal
                                         DecimalsCase{"12345678.25", 1},
                                         // point at 10 ("+123456789.500000") does not count
                                         DecimalsCase{"123456789.5", 0}, DecimalsCase{"1e300", 0}));

struct ParseCase {
    const char* text;
    std::optional<double> value;
};

class ParseUserNumberTest : public testing::TestWithParam<ParseCase> {};

TEST_P(ParseUserNumberTest, ConvertsLikeStrtodInTheCLocale)
{
    const ParseCase c = GetParam();
    EXPECT_EQ(ParseUserNumber(c.text), c.value) << '"' << c.text << '"';
}

// The number must reach the end of the text: leading blanks and tabs are skipped, but a trailing
// blank or letter rejects the whole text. The two ends of the range differ: overflow, as in 1e309,
// gives nullopt, while underflow, as in 1e-400, gives the value 0.
INSTANTIATE_TEST_SUITE_P(Texts, ParseUserNumberTest,
                         testing::Values(ParseCase{"12.5", 12.5}, ParseCase{"  7", 7.0}, ParseCase{"\t12", 12.0},
                                         ParseCase{"-3e2", -300.0}, ParseCase{"+.5", 0.5}, ParseCase{"0x10", 16.0},
                                         ParseCase{"12 ", std::nullopt}, ParseCase{"12abc", std::nullopt},
                                         ParseCase{"12,5", std::nullopt}, ParseCase{"", std::nullopt},
                                         ParseCase{" ", std::nullopt}, ParseCase{"abc", std::nullopt},
                                         ParseCase{"inf", std::nullopt}, ParseCase{"-Infinity", std::nullopt},
                                         ParseCase{"nan", std::nullopt}, ParseCase{"1e309", std::nullopt},
                                         ParseCase{"-1e309", std::nullopt}, ParseCase{"1e-400", 0.0},
                                         ParseCase{"4.9e-324", 4.9e-324}));

TEST(ParseUserNumber, StopsAtAnEmbeddedNul)
{
    // The literal is split because \0 directly followed by 3 would be read as one octal escape.
    // The explicit length 4 keeps the NUL and the 3 behind it, which a plain C string would cut
    // off, leaving the valid number 12.
    EXPECT_EQ(ParseUserNumber(std::string("12\0"
                                          "3",
                                          4)),
              std::nullopt);
}

TEST(CollectBinWorkingSets, CountsValuesAndTextsInOnePass)
{
    // Of the seven texts, three are numbers and six are counted as texts, since a number counts in
    // both sets. The empty text enters neither. The decimals are the largest count among the
    // numbers, here 2 from 0.75.
    const CUserDataTable table = TableOfValues({"3", "b", "3.0", "B", "", "0.75", "x1"});
    const CBinWorkingSets sets = CollectBinWorkingSets(table);
    EXPECT_TRUE(sets.dataIsAlphaNumeric);
    EXPECT_EQ(sets.decimals, 2);
    const std::vector<std::pair<double, std::int64_t>> values = {{0.75, 1}, {3.0, 2}};
    EXPECT_EQ(sets.valueCounts, values);
    // "3" and "3.0" are two texts; "b" and "B" one, spelled as the first.
    const std::vector<std::pair<std::string, std::int64_t>> texts = {
        {"0.75", 1}, {"3", 1}, {"3.0", 1}, {"b", 2}, {"x1", 1}};
    EXPECT_EQ(sets.textCounts, texts);
}

TEST(CollectBinWorkingSets, GathersOnlyWhatIsNeeded)
{
    const CUserDataTable table = TableOfValues({"2.5", "x"});
    // The first flag asks for values and the second for texts. Decimals come with the values: the
    // text-only call below reports 0 although 2.5 has one decimal. The alphanumeric flag is set
    // either way.
    const CBinWorkingSets values = CollectBinWorkingSets(table, CBinNeeds{true, false});
    EXPECT_TRUE(values.dataIsAlphaNumeric);
    EXPECT_EQ(values.decimals, 1);
    EXPECT_EQ(values.valueCounts.size(), 1u);
    EXPECT_TRUE(values.textCounts.empty());
    const CBinWorkingSets texts = CollectBinWorkingSets(table, CBinNeeds{false, true});
    EXPECT_TRUE(texts.dataIsAlphaNumeric);
    EXPECT_EQ(texts.decimals, 0);
    EXPECT_TRUE(texts.valueCounts.empty());
    EXPECT_EQ(texts.textCounts.size(), 2u);
}

TEST(CollectBinWorkingSets, KeepsTheFirstOfZeroAndNegativeZero)
{
    // Zero and negative zero compare equal, so they share one entry with count 2, and that entry
    // keeps the sign that came first in the table.
    for (const auto& [first, second, negative] : {std::tuple{"-0", "0", true}, std::tuple{"0", "-0.0", false}}) {
        const CBinWorkingSets sets = CollectBinWorkingSets(TableOfValues({"1", first, second}));
        ASSERT_EQ(sets.valueCounts.size(), 2u);
        // The comparison operators cannot tell the two zeros apart, so the sign bit is read
        // directly. Zero sorts before 1, which puts it at index 0.
        EXPECT_EQ(std::signbit(sets.valueCounts[0].first), negative) << first;
        EXPECT_EQ(sets.valueCounts[0].second, 2);
    }
}

TEST(CollectBinWorkingSets, InfinityAndNanAreText)
{
    // A text that overflows, such as 1e999, is treated like a word: it makes the data alphanumeric
    // and adds no value. All four texts, the 1 included, still count as texts.
    const CBinWorkingSets sets = CollectBinWorkingSets(TableOfValues({"1", "inf", "NaN", "1e999"}));
    EXPECT_TRUE(sets.dataIsAlphaNumeric);
    EXPECT_EQ(sets.valueCounts.size(), 1u);
    EXPECT_EQ(sets.textCounts.size(), 4u);
}

// One table and the breakpoints it must give, shared by the three suites on numeric bins. The
// expected range holds as many entries as bins, with nullopt filling the unused ones at the end.
struct RangeCase {
    const char* name;
    std::vector<const char*> values;
    int bins;
    Range expected;
};

// Supplies the readable suffix of the test name in place of an index. GoogleTest requires such
// names to be unique within a suite and made of letters and digits, so a new case needs a name
// that keeps to this.
std::string ValuesName(const testing::TestParamInfo<RangeCase>& info)
{
    return info.param.name;
}

// Same layout as TableOfValues, but takes a vector, because the values come from a test parameter
// at run time.
CUserDataTable TableOf(const std::vector<const char*>& values)
{
    CUserDataTable table;
    for (std::size_t i = 0; i < values.size(); ++i)
        table.Append(CUserDataRow({"F" + std::to_string(i), values[i]}));
    return table;
}

class DefaultBinsTest : public testing::TestWithParam<RangeCase> {};

TEST_P(DefaultBinsTest, GivesTheBreakpoints)
{
    const RangeCase& c = GetParam();
    EXPECT_EQ(DefaultBins(CollectBinWorkingSets(TableOf(c.values)), c.bins), c.expected);
}

// The ends are rounded outward with NiceRound before the span is divided. For Integers, 3 stays 3
// and 1020 becomes 2000, so 1997 is split into five steps. For TwoDecimals the scale is 100: 50 to
// 300 in four steps of 62.5 gives 112.5, 175, 237.5 and 300, rounded to 1.13, 1.75, 2.38 and 3. In
// ScaleDropped the span 89999999.99 loses its fraction, so the last breakpoint is 89999999.
INSTANTIATE_TEST_SUITE_P(
    Figures, DefaultBinsTest,
    testing::Values(RangeCase{"Integers", {"3", "47", "1020"}, 5, {402, 802, 1201, 1601, 2000}},
                    RangeCase{"FewerStepsThanBins", {"1", "2", "3"}, 5, {2, 3, 3, std::nullopt, std::nullopt}},
                    RangeCase{"TwoDecimals", {"0.5", "0.75", "2.25"}, 4, {1.13, 1.75, 2.38, 3}},
                    RangeCase{"AllEqual", {"7", "7", "7"}, 3, {std::nullopt, std::nullopt, std::nullopt}},
                    RangeCase{"NoValues", {}, 2, {std::nullopt, std::nullopt}},
                    RangeCase{"NegativeToPositive", {"-5.5", "237"}, 3, {96, 198, 300}},
                    RangeCase{"SpanTooLarge", {"0", "5000000000"}, 2, {std::nullopt, std::nullopt}},
                    // scale 100 would make the span exceed 32 bits: the scale drops to 1
                    RangeCase{"ScaleDropped", {"0.01", "90000000"}, 2, {45000000, 89999999}},
                    // below a whole step (decimals 0): one bin at the top of nothing
                    RangeCase{"TinyValues", {"1e-7", "2e-7"}, 3, {0, 0, std::nullopt}},
                    RangeCase{"OneBin", {"3", "47", "1020"}, 1, {2000}},
                    // start below the range an int64 can hold: nothing
                    RangeCase{"FarFromZero", {"-1e20", "-99999999999999983616"}, 2, {std::nullopt, std::nullopt}},
                    // 10^310 overflows, so NiceRound of a value this small is NaN: no bins
                    RangeCase{"SubnormalEnd", {"1e-310", "1"}, 2, {std::nullopt, std::nullopt}}),
    ValuesName);

class EqualIntervalBinsTest : public testing::TestWithParam<RangeCase> {};

TEST_P(EqualIntervalBinsTest, GivesTheBreakpoints)
{
    const RangeCase& c = GetParam();
    EXPECT_EQ(EqualIntervalBins(CollectBinWorkingSets(TableOf(c.values)), c.bins), c.expected);
}

// Here the ends are the smallest and largest value themselves, without NiceRound. Integers
// therefore splits 1017 from 3: the quotients 203.4, 406.8, 610.2 and 813.6 round to 203, 407, 610
// and 814, and the last breakpoint is the maximum 1020.
INSTANTIATE_TEST_SUITE_P(
    Figures, EqualIntervalBinsTest,
    testing::Values(
        RangeCase{"Integers", {"3", "47", "1020"}, 5, {206, 410, 613, 817, 1020}},
        RangeCase{"AllEqual", {"4", "4"}, 2, {std::nullopt, std::nullopt}},
        RangeCase{"NoNumbers", {"a", "b"}, 2, {std::nullopt, std::nullopt}},
        // span 2.5 at scale 10 is 25 steps; start = trunc(-1.2 * 10) = -12
        RangeCase{"NegativeStartTruncatesTowardZero", {"-1.2", "1.3"}, 5, {-0.7, -0.2, 0.3, 0.8, 1.3}},
        RangeCase{"ThreeOfFiveSteps", {"0", "0.5"}, 3, {0.2, 0.3, 0.5}},
        // 10 x 500000001.5 exceeds 32 bits, so the scale drops to 1: start =
        // trunc(-1.5) = -1 (not floor's -2), span = ceil(500000001.5)
        RangeCase{"ScaleDroppedStartTruncated", {"-1.5", "500000000"}, 2, {250000000, 500000001}},
        // one decimal; the span 0.30000000000000004 at scale 10 rounds up to 4 steps
        RangeCase{"CeilingOfTheSpan", {"0", "0.30000000000000004"}, 3, {0.1, 0.3, 0.4}},
        // starts beyond 2^62 still give 64-bit breakpoints; 5e18 + 512 rounds to 5e18
        RangeCase{"LargeStart", {"5e18", "5000000000000001024"}, 2, {5e18, 5000000000000001024.0}},
        RangeCase{"LargeNegativeStart", {"-5e18", "-4999999999999998976"}, 2, {-5e18, -4999999999999998976.0}},
        // a start this close to 2^63 leaves no room for the walk: nothing
        RangeCase{
            "StartAtTheInt64Limit", {"9223372036854774784", "9223372036854775808"}, 2, {std::nullopt, std::nullopt}}),
    ValuesName);

class EqualCountBinsTest : public testing::TestWithParam<RangeCase> {};

TEST_P(EqualCountBinsTest, FillsTheQuotas)
{
    const RangeCase& c = GetParam();
    EXPECT_EQ(EqualCountBins(CollectBinWorkingSets(TableOf(c.values)), c.bins), c.expected);
}

// A breakpoint is the last value in its bin, and equal values are not split across bins. In
// HeavyValue eight values over four bins make quotas of 2: the first bin takes 1 and 2, the second
// all five 3s, the third the 4, and nothing remains for the fourth.
INSTANTIATE_TEST_SUITE_P(
    Figures, EqualCountBinsTest,
    testing::Values(RangeCase{"HeavyValue", {"1", "2", "4", "3", "3", "3", "3", "3"}, 4, {2, 3, 4, std::nullopt}},
                    RangeCase{"EvenSplit", {"1", "2", "3", "4", "5", "6"}, 3, {2, 4, 6}},
                    // total 7 over 3 bins: quotas 3, 2, 2
                    RangeCase{"Remainder", {"1", "2", "3", "4", "5", "6", "7"}, 3, {3, 5, 7}},
                    RangeCase{"FewerValuesThanBins", {"5", "1"}, 4, {1, 5, std::nullopt, std::nullopt}},
                    RangeCase{"NoNumbers", {"x"}, 2, {std::nullopt, std::nullopt}},
                    RangeCase{"OneValue", {"2", "2", "2"}, 3, {2, std::nullopt, std::nullopt}}),
    ValuesName);

TEST(ExactMatchBins, TakesTheFirstTextsInCaseInsensitiveOrder)
{
    // "A" and "a" are one text, spelled as it first appeared, so the four rows make three texts.
    // Asking for 2 bins drops "c"; asking for 4 leaves the last one nullopt.
    const CBinWorkingSets sets = CollectBinWorkingSets(TableOfValues({"b", "A", "a", "c"}));
    const CTextBinValues expected = {std::string("A"), std::string("b")};
    EXPECT_EQ(ExactMatchBins(sets, 2), expected);
    const CTextBinValues more = {std::string("A"), std::string("b"), std::string("c"), std::nullopt};
    EXPECT_EQ(ExactMatchBins(sets, 4), more);
}

TEST(ExactMatchBins, FoldsOnlyAsciiLetters)
{
    // 0xC4 and 0xE4 are Ä and ä in the ANSI code page: two texts, in byte order.
    const CBinWorkingSets sets = CollectBinWorkingSets(TableOfValues({"\xE4", "\xC4", "Z", "_"}));
    // The underscore (0x5F) lies above 'Z' (0x5A) but below 'z' (0x7A), so finding it first shows
    // that letters fold to lower case for the ordering.
    const CTextBinValues expected = {std::string("_"), std::string("Z"), std::string("\xC4"), std::string("\xE4")};
    EXPECT_EQ(ExactMatchBins(sets, 4), expected);
}

}  // namespace

namespace {

// The C library's own verdict, the oracle of ParseUserNumber.
std::optional<double> StrtodVerdict(const std::string& text)
{
    // An explicit C locale keeps the point as decimal separator whatever locale the process runs
    // in.
    locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    char* stop = nullptr;
    const double x = strtod_l(text.c_str(), &stop, c);
    freelocale(c);
    // Rejects three kinds of text: nothing converted, something left over, and a result that is
    // infinite or NaN. Comparing with the full size also rejects a text with a NUL inside, where
    // strtod_l stops early.
    if (stop == text.c_str() || stop != text.c_str() + text.size() || !std::isfinite(x))
        return std::nullopt;
    return x;
}

TEST(ParseUserNumber, AgreesWithStrtodOnNumberLikeTexts)
{
    const char alphabet[] = "0123456789..eE+-+- \txXpPa1infINFnaN";
    std::mt19937 random(11);
    for (int i = 0; i < 200000; ++i) {
        std::string text;
        const std::size_t n = 1 + random() % 12;
        // The array ends in the literal's NUL, which the minus one keeps out of the draw.
        for (std::size_t k = 0; k < n; ++k)
            text.push_back(alphabet[random() % (sizeof alphabet - 1)]);
        // About a third of the texts get an exponent from -350 to 349, enough to pass both ends of
        // the double range. The cast to int comes before the subtraction because the generator's
        // unsigned result would wrap around.
        if (random() % 3 == 0)
            text += "e" + std::to_string(static_cast<int>(random() % 700) - 350);
        const std::optional<double> ours = ParseUserNumber(text);
        const std::optional<double> theirs = StrtodVerdict(text);
        ASSERT_EQ(ours.has_value(), theirs.has_value()) << '"' << text << '"';
        if (ours) {
            ASSERT_EQ(*ours, *theirs) << '"' << text << '"';
            // Equality treats 0 and -0 as the same, so the sign needs its own check.
            ASSERT_EQ(std::signbit(*ours), std::signbit(*theirs)) << '"' << text << '"';
        }
    }
}

}  // namespace

namespace {

TEST(CollectBinWorkingSets, CountsManyValuesInOrder)
{
    // Enough values for the linear sort: negatives, zeros of both signs, tiny and huge.
    std::mt19937 random(3);
    std::vector<std::string> texts;
    // The ordered map is the reference: it sorts the values and counts repeats under one key.
    std::map<double, std::int64_t> expected;
    const double samples[] = {-1e300, -2.5, -1e-300, 0.0, 1e-310, 3.0, 7.25, 1e300};
    for (int i = 0; i < 20000; ++i) {
        double x = samples[random() % 8];
        // Half of the values are eighths from -125 to 125, which doubles hold exactly and which
        // repeat often.
        if (random() % 2 == 0)
            x = static_cast<double>(static_cast<int>(random() % 2001) - 1000) / 8.0;
        ++expected[x];
        char text[64];
        // Seventeen significant digits are enough to bring any double back unchanged, so the
        // parsed value matches the key counted above.
        std::snprintf(text, sizeof text, "%.17g", x);
        texts.emplace_back(text);
    }
    CUserDataTable table;
    for (const std::string& t : texts)
        table.Append(CUserDataRow({"F", t}));
    const CBinWorkingSets sets = CollectBinWorkingSets(table, CBinNeeds{true, false});
    const std::vector<std::pair<double, std::int64_t>> want(expected.begin(), expected.end());
    EXPECT_EQ(sets.valueCounts, want);
}

}  // namespace

namespace {

// The decimals rule read off glibc's own "%+9lf" text (in the C locale of the tests).
int DecimalsOfPrintf(double x)
{
    // The longest finite double has 309 digits before the point; with sign, point, six decimals
    // and NUL that is 318 characters.
    char text[512];
    std::snprintf(text, sizeof text, "%+9lf", x);
    const char* point = std::strchr(text, '.');
    if (point == nullptr)
        return 0;
    // The position counts the leading sign, so a point at index 9 means eight digits before it.
    const int p = static_cast<int>(point - text);
    if (p > 9)
        return 0;
    int i = static_cast<int>(std::strlen(text)) - 1;
    // Drops trailing zeros but stops at the point, where i - p becomes 0. For "+0.750000" p is 2
    // and i ends at 4, so the result is min(2, 8) = 2.
    while (i > p && text[i] == '0')
        --i;
    return std::min(i - p, 10 - p);
}

TEST(SignificantDecimals, AgreesWithPrintfOnRandomValues)
{
    std::mt19937_64 random(9);
    for (int i = 0; i < 300000; ++i) {
        double x = 0.0;
        switch (i % 4) {
        case 0: {
            const std::uint64_t bits = random();
            // Copies random bits into the double to reach extreme and subnormal magnitudes;
            // infinities and NaN can come up too and are skipped.
            std::memcpy(&x, &bits, sizeof x);
            if (!std::isfinite(x))
                continue;
            break;
        }
        case 1: x = static_cast<double>(random() % 2000000001) / 1e6 - 1000.0; break;
        // Hundredths plus 0.005 put a 5 in the third decimal, a figure that doubles mostly hold
        // inexactly.
        case 2: x = static_cast<double>(random() % 100000) / 100.0 + 0.005; break;
        // Whole numbers divided by up to 2^39 are exact in binary and can lie exactly halfway
        // between two six-decimal figures. For example 1/128 is 0.0078125, which prints as
        // 0.007812, so the tie rule of printf must be matched.
        default: x = std::ldexp(static_cast<double>(random() % 1000000), -static_cast<int>(random() % 40)); break;
        }
        // Hexadecimal output shows the exact bits of a failing value.
        ASSERT_EQ(SignificantDecimals(x), DecimalsOfPrintf(x)) << std::hexfloat << x;
    }
}

}  // namespace
