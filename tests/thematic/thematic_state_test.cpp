// The thematic state end to end: RecomputeBins into bin records, ApplyShading into the
// style map, the aliases, and what the owning control hears through its site.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "thematic/thematic_state.h"
#include "thematic/user_data_text.h"

namespace {

// Each case's bin Value: a double, a text, or "{Empty}".
struct BinValue {
    // Implicit, so a table can write 402 or 1.13 directly. A literal 0 would not compile: it
    // converts equally well to double and to the null pointer of the text constructor, so write
    // 0.0.
    BinValue(double v) : number(v) {}     // NOLINT: tables read better without wrapping
    BinValue(const char* t) : text(t) {}  // NOLINT
    // Exactly one of the two members is set, by whichever constructor ran. ExpectValues relies on
    // that when it dereferences the text of an entry without a number.
    std::optional<double> number;
    std::optional<std::string> text;
};

std::string Describe(const VARIANT& v)
{
    if (v.vt == VT_R8)
        return "R8 " + std::to_string(v.dblVal);
    if (v.vt == VT_BSTR)
        return "BSTR '" + v.bstrVal + "'";
    return "vt " + std::to_string(v.vt);
}

// Compares type as well as content, so a bin holding the text "10" does not pass for the number
// 10. Texts compare with case: "A" and "a" differ here, although exact matching treats them alike.
void ExpectValues(const std::vector<CBinRecord>& bins, const std::vector<BinValue>& expected)
{
    ASSERT_EQ(bins.size(), expected.size());
    for (std::size_t i = 0; i < bins.size(); ++i) {
        const VARIANT& v = bins[i].Value;
        if (expected[i].number) {
            // Doubles are compared exactly: an expected 1.13 passes if the bound is the very
            // double that the literal denotes, so a bound left at 1.125 fails.
            EXPECT_TRUE(v.vt == VT_R8 && v.dblVal == *expected[i].number)
                << "bin " << i << ": " << Describe(v) << ", expected " << *expected[i].number;
        } else {
            EXPECT_TRUE(v.vt == VT_BSTR && v.bstrVal == *expected[i].text)
                << "bin " << i << ": " << Describe(v) << ", expected '" << *expected[i].text << "'";
        }
    }
}

// Appends one row to the state's user data.
void AppendRow(CThematicState& state, CUserDataRow row)
{
    // Works on a copy that then replaces the state's table, so a call costs as much as all the
    // rows so far. The test with 150000 rows therefore fills one table itself.
    CUserDataTable table = state.UserData();
    table.Append(std::move(row));
    state.SetUserData(std::move(table));
}

void SetBinColor(CThematicState& state, std::size_t index, OLE_COLOR color)
{
    CBinRecord bin = state.Bins()[index];
    bin.Color = color;
    state.SetBin(index, bin);
}

// Prepares the input of RecomputeBins without calling it: the bins hold no computed Values yet.
// Tests change further settings on the returned state and then recompute.
CThematicState StateWith(std::vector<std::pair<std::string, std::string>> rows, int bins, short algorithm)
{
    CThematicState state;
    for (auto& [name, value] : rows)
        AppendRow(state, CUserDataRow({name, value}));
    state.ResizeBins(bins);
    state.binAlgorithm = algorithm;
    return state;
}

// Bins with the given Values and Colors 0x00000100 * (i + 1), under manual colours.
CThematicState StateWithBins(const std::vector<VARIANT>& values, short algorithm)
{
    CThematicState state;
    state.ResizeBins(static_cast<int>(values.size()));
    // The colour doubles as a marker of the bin's position that BinOf decodes: bin 0 gets 0x100,
    // bin 2 gets 0x300.
    for (std::size_t i = 0; i < values.size(); ++i)
        state.SetBin(i, CBinRecord(values[i], static_cast<OLE_COLOR>(0x100 * (i + 1))));
    state.binAlgorithm = algorithm;
    // Manual colours keep the markers through RecomputeBins; a ramp would overwrite them and BinOf
    // could no longer tell the bins apart.
    state.colorAlgorithm = caManual;
    return state;
}

// The bin (by its colour) of each name in the style map, -1 when the name is absent.
int BinOf(const CThematicState& state, const std::string& name)
{
    const CAttrList* list = state.ShadeListOf(name);
    if (list == nullptr)
        return -1;
    CAttrValue shade;
    // -2 marks a list without a colour of type Long. No table expects it, so such a list cannot
    // pass for an unshaded name.
    if (!list->Get(AttrKey::ShadeColor, shade) || shade.Type() != AttrType::Long)
        return -2;
    return shade.AsLong() / 0x100 - 1;
}

// Plays the owning control: it counts the notifications and translates a colour by clearing its
// top byte, so a test can tell the translated 0x123456 from the stored 0x02123456.
struct RecordingSite : IThematicSite {
    int recomputed = 0;
    void OnBinsRecomputed() override { ++recomputed; }
    COLORREF TranslateBinColor(OLE_COLOR color) override { return color & 0x00FFFFFF; }
};

struct RecomputeCase {
    const char* name;
    std::vector<const char*> values;
    int bins;
    short algorithm;
    std::vector<BinValue> expected;
    short dataFieldType;
};

class RecomputeBinsTest : public testing::TestWithParam<RecomputeCase> {};

// Feeds the values in as rows F0, F1 and so on, then checks bounds, data type and stale flag. The
// flag must be up even where the bins come out all empty, since the style map has not been rebuilt
// yet.
TEST_P(RecomputeBinsTest, StoresTheValues)
{
    const RecomputeCase& c = GetParam();
    std::vector<std::pair<std::string, std::string>> rows;
    for (std::size_t i = 0; i < c.values.size(); ++i)
        rows.emplace_back("F" + std::to_string(i), c.values[i]);
    CThematicState state = StateWith(rows, c.bins, c.algorithm);
    state.RecomputeBins();
    ExpectValues(state.Bins(), c.expected);
    EXPECT_EQ(state.DataFieldType(), c.dataFieldType);
    EXPECT_TRUE(state.ShadingStale());
}

// Equal Interval steps from the smallest to the largest number: 3 to 1020 in 5 bins is a step of
// 203.4, and 206.4 rounds to 206. Default ends at a rounded-up maximum: 1020 becomes 2000, the
// step is 399.4, and 402.4 gives 402. In EqualCountHeavyValue the five 3s share one bin, which
// leaves three bounds for four bins. Exact Match lists the distinct texts in text order, "10"
// before "9.50", with "a" counting as "A", and drops those beyond the bin count, as "c" in
// ExactMatchFirstSpelling.
INSTANTIATE_TEST_SUITE_P(
    Figures, RecomputeBinsTest,
    testing::Values(
        RecomputeCase{"DefaultIntegers", {"3", "47", "1020"}, 5, baDefault, {402, 802, 1201, 1601, 2000}, dtNumeric},
        RecomputeCase{"DefaultFewSteps", {"1", "2", "3"}, 5, baDefault, {2, 3, 3, "{Empty}", "{Empty}"}, dtNumeric},
        RecomputeCase{"DefaultDecimals", {"0.5", "0.75", "2.25"}, 4, baDefault, {1.13, 1.75, 2.38, 3}, dtNumeric},
        RecomputeCase{"DefaultAllEqual", {"7", "7"}, 3, baDefault, {"{Empty}", "{Empty}", "{Empty}"}, dtNumeric},
        RecomputeCase{
            "EqualIntervalIntegers", {"3", "47", "1020"}, 5, baEqualInterval, {206, 410, 613, 817, 1020}, dtNumeric},
        RecomputeCase{"EqualIntervalAllEqual", {"7", "7"}, 2, baEqualInterval, {"{Empty}", "{Empty}"}, dtNumeric},
        RecomputeCase{"EqualCountHeavyValue",
                      {"1", "2", "4", "3", "3", "3", "3", "3"},
                      4,
                      baEqualCount,
                      {2, 3, 4, "{Empty}"},
                      dtNumeric},
        RecomputeCase{"ExactMatchFirstSpelling", {"b", "A", "a", "c"}, 2, baExactMatch, {"A", "b"}, dtAlphaNumeric},
        RecomputeCase{"ExactMatchOfNumbersKeepsTheirText",
                      {"10", "9.50", "10"},
                      3,
                      baExactMatch,
                      {"10", "9.50", "{Empty}"},
                      dtNumeric},
        // One text among numbers: Default falls back to Exact Match over every text.
        RecomputeCase{
            "DefaultOnAlphanumericData", {"3", "x", "47"}, 4, baDefault, {"3", "47", "x", "{Empty}"}, dtAlphaNumeric},
        // Equal Interval still bins the numbers.
        RecomputeCase{"EqualIntervalSkipsText", {"3", "x", "47"}, 2, baEqualInterval, {25, 47}, dtAlphaNumeric},
        RecomputeCase{"EqualCountWithoutNumbers", {"x", "y"}, 2, baEqualCount, {"{Empty}", "{Empty}"}, dtAlphaNumeric},
        // Every value empty: nothing to bin, the data count as numeric.
        RecomputeCase{"DefaultOnEmptyValues", {"", ""}, 2, baDefault, {"{Empty}", "{Empty}"}, dtNumeric},
        // Infinities, NaN and overflowing values are texts.
        RecomputeCase{"InfinityIsText", {"1", "inf", "2"}, 3, baEqualInterval, {2, 2, "{Empty}"}, dtAlphaNumeric}),
    [](const testing::TestParamInfo<RecomputeCase>& info) { return std::string(info.param.name); });

TEST(RecomputeBins, ColoursTheBinsWithTheRamp)
{
    CThematicState state = StateWith({{"a", "3"}, {"b", "47"}, {"c", "1020"}}, 5, baDefault);
    state.colorAlgorithm = caReds;
    state.RecomputeBins();
    const std::vector<OLE_COLOR> reds = {0x02FAFAFF, 0x029696FF, 0x020000ED, 0x020000A5, 0x0200005D};
    std::vector<OLE_COLOR> colors;
    for (const CBinRecord& bin : state.Bins())
        colors.push_back(bin.Color);
    EXPECT_EQ(colors, reds);
    state.reverseColorOrder = true;
    state.RecomputeBins();
    EXPECT_EQ(state.Bins().front().Color, 0x0200005Du);
    EXPECT_EQ(state.Bins().back().Color, 0x02FAFAFFu);
}

// RecomputeBins colours the bins even without rows. 0x025D5D00 has equal blue and green and no
// red, the dark end of the cyan ramp. No rows give dtNone, whereas rows of empty texts count as
// dtNumeric.
TEST(RecomputeBins, DefaultStateHasFiveCyanBins)
{
    CThematicState state;
    EXPECT_EQ(state.Bins().size(), 5u);
    EXPECT_TRUE(state.Bins()[0].IsEmptyBin());
    EXPECT_EQ(state.Bins()[0].Color, 0u);
    state.RecomputeBins();
    EXPECT_EQ(state.Bins()[4].Color, 0x025D5D00u);
    EXPECT_EQ(state.DataFieldType(), dtNone);
}

TEST(RecomputeBins, KeepsTheValuesOfAnEmptyTableAndOfTheManualModes)
{
    // Two separate reasons to keep the Values: baDefault runs with an empty table, while the
    // manual modes get a row and keep the user's Values all the same.
    for (const short algorithm : {baDefault, baManualRange, baManualExactMatch}) {
        CThematicState state = StateWithBins({VARIANT(50.0), VARIANT("ten")}, algorithm);
        state.colorAlgorithm = caGrays;
        // Set by hand to the opposite of what the row "1" would give, so a new look at the data in
        // the manual modes would show.
        state.dataIsAlphaNumeric = true;
        if (algorithm != baDefault)
            AppendRow(state, CUserDataRow({"a", "1"}));
        state.RecomputeBins();
        ExpectValues(state.Bins(), {50.0, "ten"});
        // Colours are still recomputed, and the data type keeps its last value.
        EXPECT_EQ(state.Bins()[0].Color, 0x02FFFFFFu) << algorithm;
        EXPECT_TRUE(state.dataIsAlphaNumeric) << algorithm;
        EXPECT_TRUE(state.ShadingStale());
    }
}

TEST(RecomputeBins, ManualColoursStayAsTheyAre)
{
    CThematicState state = StateWith({{"a", "1"}, {"b", "2"}}, 2, baDefault);
    state.colorAlgorithm = caManual;
    SetBinColor(state, 0, 0x80000005);
    SetBinColor(state, 1, 0x01000003);
    state.RecomputeBins();
    EXPECT_EQ(state.Bins()[0].Color, 0x80000005u);
    EXPECT_EQ(state.Bins()[1].Color, 0x01000003u);
    // Back to a ramp: the ramp's colours replace the user's.
    state.colorAlgorithm = caGrays;
    state.RecomputeBins();
    EXPECT_EQ(state.Bins()[0].Color, 0x02FFFFFFu);
    EXPECT_EQ(state.Bins()[1].Color, 0x02000000u);
}

TEST(RecomputeBins, TellsTheSiteOnceAndNothingWithoutBins)
{
    // Declared before the state, so it is destroyed after it: SetSite takes a plain pointer that
    // the state uses in later calls.
    RecordingSite site;
    CThematicState state = StateWith({{"a", "1"}}, 3, baDefault);
    state.SetSite(&site);
    state.RecomputeBins();
    EXPECT_EQ(site.recomputed, 1);
    state.ResizeBins(0);
    state.ApplyShading();  // clears the stale flag
    // If the flag were still up here, the last check could not show that RecomputeBins with no
    // bins returns without raising it.
    ASSERT_FALSE(state.ShadingStale());
    state.RecomputeBins();
    EXPECT_EQ(site.recomputed, 1);
    EXPECT_FALSE(state.ShadingStale());
}

// FlushUserData empties the table and recomputes, which takes the site's count from 1 to 2 and the
// data type to dtNone. Its result says whether there were rows: on an empty table it returns false
// and the site hears nothing, so the count stays at 2.
TEST(FlushUserData, EmptiesAndRecomputesOnlyWhenThereAreRows)
{
    RecordingSite site;
    CThematicState state = StateWith({{"a", "x"}}, 2, baDefault);
    state.SetSite(&site);
    state.RecomputeBins();
    state.ApplyShading();
    EXPECT_EQ(state.DataFieldType(), dtAlphaNumeric);
    EXPECT_TRUE(state.FlushUserData());
    EXPECT_EQ(site.recomputed, 2);
    EXPECT_EQ(state.DataFieldType(), dtNone);
    // The shading stays until the next rebuild, which the stale flag asks for.
    EXPECT_NE(state.ShadeListOf("a"), nullptr);
    EXPECT_TRUE(state.ShadingStale());
    // The bins keep their values: RecomputeBins leaves them with an empty table.
    ExpectValues(state.Bins(), {"x", "{Empty}"});
    EXPECT_FALSE(state.FlushUserData());
    EXPECT_EQ(site.recomputed, 2);
}

struct ShadeCase {
    const char* value;
    int bin;  // -1: not shaded
};

struct ShadingCase {
    const char* name;
    std::vector<VARIANT> bins;
    short algorithm;
    std::vector<ShadeCase> rows;
};

class ApplyShadingTest : public testing::TestWithParam<ShadingCase> {};

TEST_P(ApplyShadingTest, PutsEachRowIntoItsBin)
{
    const ShadingCase& c = GetParam();
    CThematicState state = StateWithBins(c.bins, c.algorithm);
    for (std::size_t i = 0; i < c.rows.size(); ++i)
        AppendRow(state, CUserDataRow({"F" + std::to_string(i), c.rows[i].value}));
    // The state must be stale already; otherwise a lowered flag after ApplyShading would prove
    // nothing.
    ASSERT_TRUE(state.ShadingStale());
    state.ApplyShading();
    EXPECT_FALSE(state.ShadingStale());
    for (std::size_t i = 0; i < c.rows.size(); ++i)
        EXPECT_EQ(BinOf(state, "F" + std::to_string(i)), c.rows[i].bin) << "value '" << c.rows[i].value << "'";
}

// The range modes pass over such a bin, while exact matching treats it as ordinary text: in
// ExactIgnoresCase the value "{eMpTy}" lands in bin 2.
const VARIANT kEmpty("{Empty}");

// In the range modes a number goes to the first usable bin whose Value is greater, or to the last
// usable bin if none is. With bounds 10, 20 and 30, the value 10 is not below 10 and goes to bin
// 1, and 1000 goes to bin 2. With 50, 10 and 70, the value 60 passes the first two and reaches bin
// 2, while 5 stops at bin 0 because 50 is tested first. A text must convert as a whole: leading
// blanks and hexadecimal pass ("0x10" is 16), "12abc" and "1e999" do not.
INSTANTIATE_TEST_SUITE_P(
    Modes, ApplyShadingTest,
    testing::Values(
        ShadingCase{"RangeUpperBoundsExclusive",
                    {VARIANT(10.0), VARIANT(20.0), VARIANT(30.0)},
                    baEqualInterval,
                    {{"9.99", 0}, {"10", 1}, {"29.5", 2}, {"1000", 2}, {"-1e300", 0}}},
        ShadingCase{"RangeBeforeEmptyBins",
                    {VARIANT(10.0), VARIANT(20.0), kEmpty, kEmpty},
                    baEqualCount,
                    {{"25", 1}, {"5", 0}, {"20", 1}}},
        ShadingCase{"RangeRejectsBadValueTexts",
                    {VARIANT(10.0), VARIANT(20.0)},
                    baManualRange,
                    {{"12abc", -1}, {"", -1}, {"1e999", -1}, {"nan", -1}, {" 15", 1}, {"\t5", 0}, {"0x10", 1}}},
        // Manual bounds are used in bin order, unsorted; text bounds convert.
        ShadingCase{"ManualRangeUnsorted",
                    {VARIANT(50.0), VARIANT("10"), VARIANT(std::int32_t{70})},
                    baManualRange,
                    {{"20", 0}, {"60", 2}, {"5", 0}, {"80", 2}}},
        // Empty texts and texts that are not numbers are passed over; the last bin still
        // takes what is left.
        ShadingCase{"RangeSkipsUnusableBins",
                    {VARIANT(""), VARIANT(10.0), VARIANT("abc"), VARIANT(20.0)},
                    baManualRange,
                    {{"5", 1}, {"15", 3}, {"25", 3}}},
        ShadingCase{"RangeWithoutUsableBins", {VARIANT("x"), kEmpty}, baManualRange, {{"5", -1}}},
        ShadingCase{"ExactIgnoresCase",
                    {VARIANT("OHIO"), VARIANT("Texas"), kEmpty},
                    baExactMatch,
                    {{"ohio", 0}, {"TEXAS", 1}, {"{eMpTy}", 2}, {"Ohio ", -1}, {"", -1}}},
        ShadingCase{"ExactMatchesAnEmptyText", {VARIANT("a"), VARIANT("")}, baManualExactMatch, {{"", 1}, {"A", 0}}},
        // Numbers as text: "2" is the text of the double 2, "2.0" is not.
        ShadingCase{"ExactNumbersAsText",
                    {VARIANT(2.0), VARIANT(1.5)},
                    baManualExactMatch,
                    {{"2", 0}, {"2.0", -1}, {"1.5", 1}}},
        ShadingCase{"ExactFoldsOnlyAscii", {VARIANT("\xC4pfel")}, baExactMatch, {{"\xE4pfel", -1}, {"\xC4PFEL", 0}}}),
    [](const testing::TestParamInfo<ShadingCase>& info) { return std::string(info.param.name); });

// From pasted text to the bin of each name: RecomputeBins, then ApplyShading.
struct PipelineCase {
    const char* name;
    const char* text;
    int bins;
    short algorithm;
    std::vector<std::pair<const char*, int>> shading;  // name, bin (-1: not shaded)
    short dataFieldType;
};

class TextToShadingTest : public testing::TestWithParam<PipelineCase> {};

// Covers the whole path from text to rows, bins and style map. RecomputeBins has to come before
// ApplyShading, which works with the bin Values and the data type it leaves behind.
TEST_P(TextToShadingTest, ShadesEachNameWithItsBin)
{
    const PipelineCase& c = GetParam();
    CThematicState state;
    CUserDataTable table;
    ReadUserDataText(c.text, table);
    state.SetUserData(std::move(table));
    state.ResizeBins(c.bins);
    state.binAlgorithm = c.algorithm;
    state.colorAlgorithm = caManual;
    for (std::size_t i = 0; i < state.Bins().size(); ++i)
        SetBinColor(state, i, static_cast<OLE_COLOR>(0x100 * (i + 1)));
    state.RecomputeBins();
    state.ApplyShading();
    EXPECT_EQ(state.DataFieldType(), c.dataFieldType);
    for (const auto& [name, bin] : c.shading)
        EXPECT_EQ(BinOf(state, name), bin) << name;
}

// In ExtraFieldAndLeadingTab the step from 7 to 20 is 13 / 3, which gives the bounds. 12.5 goes to
// bin 1, 7 to bin 0, and 20, not below the bound 20, to the last bin. With bounds 25 and 47, the
// value 47 stays in bin 1 the same way. When the numbers are all equal, the bins are all "{Empty}"
// and no name gets a shade.
INSTANTIATE_TEST_SUITE_P(
    Figures, TextToShadingTest,
    testing::Values(
        // Bins 2, 3, 3, "{Empty}", "{Empty}": 3 stops in bin 2, before the empty bins.
        PipelineCase{"DefaultFewSteps", "a\t1\nb\t2\nc\t3\n", 5, baDefault, {{"a", 0}, {"b", 1}, {"c", 2}}, dtNumeric},
        PipelineCase{"DefaultAllEqualShadesNothing", "a\t7\nb\t7\n", 3, baDefault, {{"a", -1}, {"b", -1}}, dtNumeric},
        PipelineCase{"EqualIntervalAllEqualShadesNothing",
                     "a\t7\nb\t7\n",
                     3,
                     baEqualInterval,
                     {{"a", -1}, {"b", -1}},
                     dtNumeric},
        // Bins "A" and "b": "a" joins "A", "c" is beyond the bins.
        PipelineCase{"ExactMatchBeyondTheBins",
                     "w\tb\nx\tA\ny\ta\nz\tc\n",
                     2,
                     baExactMatch,
                     {{"w", 1}, {"x", 0}, {"y", 0}, {"z", -1}},
                     dtAlphaNumeric},
        PipelineCase{"EqualIntervalLeavesTextUnshaded",
                     "a\t3\nb\tx\nc\t47\n",
                     2,
                     baEqualInterval,
                     {{"a", 0}, {"b", -1}, {"c", 1}},
                     dtAlphaNumeric},
        // Bins 3 and 47; a Value is an exclusive upper bound, so 3 itself falls into bin 1.
        PipelineCase{"EqualCountLeavesTextUnshaded",
                     "a\t3\nb\tx\nc\t47\nd\t2\n",
                     2,
                     baEqualCount,
                     {{"a", 1}, {"b", -1}, {"c", 1}, {"d", 0}},
                     dtAlphaNumeric},
        // The header row is data: its text makes Default match exactly ("3", "47", "Value").
        PipelineCase{"HeaderMakesDefaultExact",
                     "Name\tValue\nOhio\t3\nTexas\t47\n",
                     4,
                     baDefault,
                     {{"Name", 2}, {"Ohio", 0}, {"Texas", 1}},
                     dtAlphaNumeric},
        // Bins 11.3, 15.7, 20; a third field is ignored, a value after two TABs converts.
        PipelineCase{"ExtraFieldAndLeadingTab",
                     "Ohio\t12.5\tnote\r\nTexas\t\t7\r\nUtah\t20\r\n",
                     3,
                     baDefault,
                     {{"Ohio", 1}, {"Texas", 0}, {"Utah", 2}},
                     dtNumeric}),
    [](const testing::TestParamInfo<PipelineCase>& info) { return std::string(info.param.name); });

// baDefault follows the data type. Numeric data are placed by range, so 15 goes past "10" into the
// bin of 20; alphanumeric data are matched as text, and "15" equals neither bin.
TEST(ApplyShading, DefaultMatchesExactlyOnAlphanumericData)
{
    CThematicState state = StateWithBins({VARIANT("10"), VARIANT(20.0)}, baDefault);
    AppendRow(state, CUserDataRow({"a", "15"}));
    state.ApplyShading();
    EXPECT_EQ(BinOf(state, "a"), 1);
    state.dataIsAlphaNumeric = true;
    state.ApplyShading();
    EXPECT_EQ(BinOf(state, "a"), -1);
}

// ApplyShading rebuilds the map from the current rows instead of adding to it. The first pass
// makes sure there is an entry to lose: 0.5 is below the bound 1.
TEST(ApplyShading, EmptyTableGivesEmptyMap)
{
    CThematicState state = StateWithBins({VARIANT(1.0)}, baEqualInterval);
    AppendRow(state, CUserDataRow({"old", "0.5"}));
    state.ApplyShading();
    ASSERT_NE(state.ShadeListOf("old"), nullptr);
    state.SetUserData(CUserDataTable());
    state.ApplyShading();
    EXPECT_TRUE(state.StyleMap().IsEmpty());
    EXPECT_EQ(state.ShadeListOf("old"), nullptr);
}

// Rows are applied in order, and names that differ just in case share an entry. "Ohio" with 5
// means bin 0, then "OHIO" with 50 moves the entry to bin 1 under its first spelling. Four rows
// leave two entries.
TEST(ApplyShading, LastRowForANameWinsAndTheFirstSpellingStays)
{
    CThematicState state = StateWithBins({VARIANT(10.0), VARIANT(100.0)}, baEqualInterval);
    AppendRow(state, CUserDataRow({"Ohio", "5"}));
    AppendRow(state, CUserDataRow({"OHIO", "50"}));
    AppendRow(state, CUserDataRow({"Texas", "50"}));
    AppendRow(state, CUserDataRow({"texas", "bad"}));
    state.ApplyShading();
    ASSERT_EQ(state.StyleMap().Size(), 2u);
    EXPECT_EQ(state.StyleMap().NameAt(0), "Ohio");
    EXPECT_EQ(BinOf(state, "ohio"), 1);
    // A row that reaches no bin does not undo an earlier one.
    EXPECT_EQ(BinOf(state, "TEXAS"), 1);
}

// A row without a value field counts as the empty text and matches the bin whose Value is "". A
// row without fields has the empty name as well and is stored under it.
TEST(ApplyShading, RowsWithoutFieldsReadEmptyTexts)
{
    CThematicState state = StateWithBins({VARIANT(""), VARIANT(1.0)}, baManualExactMatch);
    AppendRow(state, CUserDataRow());
    AppendRow(state, CUserDataRow({"only"}));
    state.ApplyShading();
    EXPECT_EQ(BinOf(state, ""), 0);
    EXPECT_EQ(BinOf(state, "only"), 0);
}

TEST(ApplyShading, TranslatesTheColourThroughTheSite)
{
    RecordingSite site;
    CThematicState state = StateWithBins({VARIANT(10.0)}, baEqualInterval);
    SetBinColor(state, 0, 0x02123456);
    state.SetSite(&site);
    AppendRow(state, CUserDataRow({"a", "1"}));
    state.ApplyShading();
    CAttrValue shade;
    ASSERT_TRUE(state.ShadeListOf("a")->Get(AttrKey::ShadeColor, shade));
    EXPECT_EQ(shade.AsLong(), 0x123456);
    ASSERT_EQ(state.ShadeListOf("a")->Size(), 1u);
    // Without a site the colour is stored as it is.
    state.SetSite(nullptr);
    state.ApplyShading();
    ASSERT_TRUE(state.ShadeListOf("a")->Get(AttrKey::ShadeColor, shade));
    EXPECT_EQ(shade.AsLong(), 0x02123456);
}

// An alias shared by three features; a fourth feature is named like the alias.
CThematicState StateWithSharedAlias(short algorithm, VARIANT bin)
{
    CThematicState state = StateWithBins({std::move(bin)}, algorithm);
    // The spellings of the alias differ in case, so one row reaches all three features just if the
    // lookup by alias ignores case.
    state.SetAlias("Cuyahoga", "Region");
    state.SetAlias("Lake", "REGION");
    state.SetAlias("Geauga", "region");
    AppendRow(state, CUserDataRow({"Region", "x"}));
    state.ApplyShading();
    return state;
}

// A row name is looked up as an alias too, and the row's bin goes to the features that bear it. In
// the range mode the row's own name gets an entry as well: three features and "Region" make 4. In
// the exact mode the bearers alone are shaded, hence 3 entries and -1 for "Region". The first
// state shows that a value without a bin shades none of them.
TEST(ApplyShading, AnAliasShadesEveryFeatureThatBearsIt)
{
    const CThematicState range = StateWithSharedAlias(baManualRange, VARIANT(1.0));
    for (const char* name : {"Cuyahoga", "Lake", "Geauga"})
        EXPECT_EQ(BinOf(range, name), -1) << "'x' is not a number";

    CThematicState numeric = StateWithBins({VARIANT(10.0)}, baManualRange);
    numeric.SetAlias("Cuyahoga", "Region");
    numeric.SetAlias("Lake", "REGION");
    numeric.SetAlias("Geauga", "region");
    AppendRow(numeric, CUserDataRow({"region", "5"}));
    numeric.ApplyShading();
    for (const char* name : {"Cuyahoga", "Lake", "Geauga", "Region"})
        EXPECT_EQ(BinOf(numeric, name), 0) << name;
    EXPECT_EQ(numeric.StyleMap().Size(), 4u);

    const CThematicState exact = StateWithSharedAlias(baManualExactMatch, VARIANT("X"));
    for (const char* name : {"Cuyahoga", "Lake", "Geauga"})
        EXPECT_EQ(BinOf(exact, name), 0) << name;
    EXPECT_EQ(BinOf(exact, "Region"), -1);
    EXPECT_EQ(exact.StyleMap().Size(), 3u);
}

TEST(RowBins, ManyRowsGetTheirBinOnAnyNumberOfThreads)
{
    // Enough rows to be split over the worker threads: values 0 to 49, some texts and
    // empty values, in bins below 10, 20 and 30 and the rest.
    CThematicState range = StateWithBins({VARIANT(10.0), VARIANT(20.0), VARIANT(30.0), VARIANT(40.0)}, baManualRange);
    CThematicState exact = StateWithBins({VARIANT("7"), VARIANT("x"), VARIANT("49")}, baManualExactMatch);
    std::vector<int> rangeBins;
    std::vector<int> exactBins;
    CUserDataTable table;
    constexpr int kRows = 150000;
    for (int i = 0; i < kRows; ++i) {
        // 7919 leaves 19 when divided by 50 and shares no factor with it, so 50 successive rows
        // run through all values 0 to 49. The largest product, 149999 * 7919 = 1187842081, still
        // fits a 32-bit int.
        const int v = i * 7919 % 50;
        // The test for 97 comes first, so row 0 is "X". Row 89 is empty, and row 3 gives 23757 %
        // 50 = 7.
        const std::string value = i % 97 == 0 ? "X" : i % 89 == 0 ? "" : std::to_string(v);
        table.Append(CUserDataRow({"r" + std::to_string(i), value}));
        const bool number = !value.empty() && value != "X";
        // Row 3 with value 7 expects bin 0 in both states. Row 21 with value 49 expects range bin
        // 3, as the last bin takes what is not below 40, and exact bin 2. "X" has no range bin but
        // matches the exact bin "x".
        rangeBins.push_back(!number ? -1 : v < 10 ? 0 : v < 20 ? 1 : v < 30 ? 2 : 3);
        exactBins.push_back(value == "7" ? 0 : value == "X" ? 1 : value == "49" ? 2 : -1);
    }
    // Copied here and moved on the next line; the reverse order would give this state a moved-from
    // table.
    range.SetUserData(table);
    exact.SetUserData(std::move(table));
    for (const char* threads : {"1", "3", "16"}) {
        SCOPED_TRACE(std::string(threads) + " threads");
        setenv("TINTARA_THREADS", threads, 1);
        EXPECT_EQ(range.RowBins(), rangeBins);
        EXPECT_EQ(exact.RowBins(), exactBins);
    }
    // Keeps the 16 of the last round from reaching later tests, which share the process
    // environment.
    unsetenv("TINTARA_THREADS");
}

// Giving "Lake" a new alias has to take its old pair out of the reverse map, or "North" would
// still lead to "Lake". The expected pairs are in alias order, not in the order of the calls. An
// empty alias removes the name from both maps; for an unknown name it adds nothing.
TEST(Aliases, SettingReplacingAndRemovingKeepBothMapsInStep)
{
    CThematicState state;
    state.SetAlias("Lake", "North");
    state.SetAlias("Erie", "North");
    state.SetAlias("Lake", "East");
    ASSERT_NE(state.AliasOf("Lake"), nullptr);
    EXPECT_EQ(*state.AliasOf("Lake"), "East");
    EXPECT_EQ(state.AliasOf("lake"), nullptr) << "feature names keep their case here";
    const std::vector<std::pair<std::string, std::string>> expected = {{"East", "Lake"}, {"North", "Erie"}};
    const std::vector<std::pair<std::string, std::string>> actual(state.NamesByAlias().begin(),
                                                                  state.NamesByAlias().end());
    EXPECT_EQ(actual, expected);
    state.SetAlias("Lake", "");
    EXPECT_EQ(state.AliasOf("Lake"), nullptr);
    EXPECT_EQ(state.NamesByAlias().size(), 1u);
    state.SetAlias("Nowhere", "");
    EXPECT_EQ(state.AliasByName().size(), 1u);
}

// LoadAlias, unlike SetAlias, does not replace: the second call leaves "North" in place and
// "South" reaches neither map. The reverse map allows equal pairs and ignores case in its keys, so
// "north" counts 2.
TEST(Aliases, LoadingKeepsTheFirstAliasOfAName)
{
    CThematicState state;
    state.LoadAlias("Lake", "North");
    state.LoadAlias("Lake", "South");
    EXPECT_EQ(*state.AliasOf("Lake"), "North");
    // The pair as it stands is entered once more.
    EXPECT_EQ(state.NamesByAlias().count("north"), 2u);
    EXPECT_EQ(state.NamesByAlias().count("South"), 0u);
    state.ClearAliases();
    EXPECT_TRUE(state.AliasByName().empty());
    EXPECT_TRUE(state.NamesByAlias().empty());
}

// Growing from 2 to 4 appends empty bins of colour 0; shrinking cuts from the end, so bin 0
// survives with its 1.0.
TEST(ResizeBins, KeepsTheFirstBinsAndAppendsDefaultOnes)
{
    CThematicState state = StateWithBins({VARIANT(1.0), VARIANT(2.0)}, baManualRange);
    state.ResizeBins(4);
    ASSERT_EQ(state.Bins().size(), 4u);
    EXPECT_EQ(state.Bins()[1].Value.dblVal, 2.0);
    EXPECT_TRUE(state.Bins()[3].IsEmptyBin());
    EXPECT_EQ(state.Bins()[3].Color, 0u);
    state.ResizeBins(1);
    ASSERT_EQ(state.Bins().size(), 1u);
    EXPECT_EQ(state.Bins()[0].Value.dblVal, 1.0);
}

// The test for an empty bin respects case, unlike exact matching, and follows a by-reference
// variant to the text it points to.
TEST(CBinRecord, EmptyBinIsTheExactTextAlsoByReference)
{
    BSTR text = "{Empty}";
    BSTR lower = "{empty}";
    EXPECT_TRUE(CBinRecord(VARIANT::ByRef(&text), 0).IsEmptyBin());
    EXPECT_FALSE(CBinRecord(VARIANT::ByRef(&lower), 0).IsEmptyBin());
    EXPECT_FALSE(CBinRecord(VARIANT(0.0), 0).IsEmptyBin());
    // A copy is deep: the copy keeps its text when the original changes.
    CBinRecord original;
    const CBinRecord copy = original;
    original.Value = VARIANT(3.0);
    EXPECT_TRUE(copy.IsEmptyBin());
}

}  // namespace
