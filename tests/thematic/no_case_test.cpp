// Case-insensitive ordering of user texts, and the style map built on it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "model/nocase.h"
#include "thematic/style_map.h"

namespace {

// Checks that user texts compare, sort and look up without regard to ASCII letter case.
// CompareNoCase gives the order, NoCaseOrder must return the same order as a stable sort built on
// it, and CStyleMap keeps its entries in that order under the first spelling seen. The map can be
// filled one name at a time or in bulk through CStyleMapBuilder, and both ways must leave equal
// maps. Thread counts are varied through an environment variable, which must be set before the
// sort is called.
struct CompareCase {
    std::string a, b;
    int sign;
};

class CompareTextNoCaseTest : public testing::TestWithParam<CompareCase> {};

TEST_P(CompareTextNoCaseTest, FoldsAsciiLettersOnly)
{
    const CompareCase& c = GetParam();
    const int r = CompareNoCase(c.a, c.b);
    // Reduces the result to -1, 0 or 1, so the size of the returned number is left open.
    EXPECT_EQ((r > 0) - (r < 0), c.sign) << '"' << c.a << "\" vs \"" << c.b << '"';
    EXPECT_EQ(EqualNoCase(c.a, c.b), c.sign == 0);
}

using namespace std::string_literals;

// The s suffix keeps the characters after a NUL, so "a\0" has length 2 and sorts after "a". Bytes
// compare as unsigned: 0xC4 comes after 'z', which signed characters would reverse.
INSTANTIATE_TEST_SUITE_P(Pairs, CompareTextNoCaseTest,
                         testing::Values(CompareCase{"Ohio", "OHIO", 0}, CompareCase{"a", "B", -1},
                                         CompareCase{"_", "a", -1},
                                         // '_' (0x5F) sorts before 'z' once 'Z' folds to 'z'
                                         CompareCase{"_", "Z", -1}, CompareCase{"ab", "abc", -1},
                                         CompareCase{"", "", 0}, CompareCase{"", "a", -1},
                                         CompareCase{"\xC4", "\xE4", -1}, CompareCase{"\xC4", "z", 1},
                                         CompareCase{"a\0b"s, "A\0B"s, 0}, CompareCase{"a\0"s, "a"s, 1},
                                         CompareCase{"{Empty}", "{EMPTY}", 0}));

TEST(NoCaseOrder, AgreesWithAStableSortByCompareTextNoCase)
{
    // Texts of many lengths over a small alphabet, so that long shared prefixes, equal
    // texts in other case, NUL and high bytes all occur; a large set is sorted in parts
    // on several threads, which must give the same order as one sort.
    const char alphabet[] = {'a', 'A', 'b', 'B', '_', '\0', '\xC4', '\xE4', 'z'};
    for (const auto& [count, threads] :
         {std::pair{3000, "1"}, std::pair{150000, "1"}, std::pair{150000, "3"}, std::pair{150000, "16"}}) {
        SCOPED_TRACE(std::to_string(count) + " texts on " + threads + " threads");
        setenv("TINTARA_THREADS", threads, 1);
        // Seeding inside the loop gives the three large runs identical texts, so they differ in
        // thread count alone.
        std::mt19937 random(7);
        std::vector<std::string> texts;
        for (int i = 0; i < count; ++i) {
            std::string t(random() % 4 == 0 ? "prefix-shared-by-many-texts-" : "");
            const std::size_t n = random() % 22;
            for (std::size_t k = 0; k < n; ++k)
                t.push_back(alphabet[random() % sizeof alphabet]);
            texts.push_back(t);
        }
        // The views point into the strings, so they are made after the vector is complete; growing
        // it later could move the strings and leave the views dangling.
        const std::vector<std::string_view> views(texts.begin(), texts.end());
        std::vector<std::size_t> expected(views.size());
        for (std::size_t i = 0; i < expected.size(); ++i)
            expected[i] = i;
        // Texts equal but for case keep their input order here, so NoCaseOrder must also return
        // such ties by ascending index.
        std::stable_sort(expected.begin(), expected.end(),
                         [&](std::size_t a, std::size_t b) { return CompareNoCase(views[a], views[b]) < 0; });
        EXPECT_EQ(NoCaseOrder(views), expected);
    }
    // Later tests in the same process would otherwise inherit the last thread count.
    unsetenv("TINTARA_THREADS");
}

TEST(NoCaseOrder, HandlesNoTexts)
{
    EXPECT_TRUE(NoCaseOrder({}).empty());
}

CAttrList Shade(std::int32_t color)
{
    CAttrList list;
    list.SetColor(AttrKey::ShadeColor, color);
    return list;
}

std::vector<std::pair<std::string, std::int32_t>> Entries(const CStyleMap& map)
{
    std::vector<std::pair<std::string, std::int32_t>> entries;
    // Dereferences the found attribute without a check, so lists in the map must carry a
    // ShadeColor, as those made by Shade do.
    for (std::size_t i = 0; i < map.Size(); ++i)
        entries.emplace_back(std::string(map.NameAt(i)), map.ListAt(i).Find(AttrKey::ShadeColor)->AsLong());
    return entries;
}

TEST(CStyleMapBuilder, LeavesWhatStoringInTurnLeaves)
{
    // Ohio is stored three times with colours 1, 3 and 2: the last colour wins and the first
    // spelling stays, giving Ohio with 2. In the same way texas ends with 1. The empty name is a
    // valid key and sorts first.
    const std::vector<std::pair<std::string, int>> assignments = {{"Ohio", 1},  {"texas", 2}, {"OHIO", 3}, {"Erie", 1},
                                                                  {"TEXAS", 1}, {"ohio", 2},  {"", 3}};
    CStyleMapBuilder builder;
    std::vector<std::size_t> lists;
    // The builder takes a list once and refers to it by the returned index, so several names can
    // share one list.
    for (int color = 0; color < 4; ++color)
        lists.push_back(builder.AddList(Shade(color)));
    CStyleMap stored;
    for (const auto& [name, color] : assignments) {
        builder.Assign(name, lists[static_cast<std::size_t>(color)]);
        stored.Assign(name, Shade(color));
    }
    CStyleMap built;
    // Build must replace what the map held; if it merged, this name would survive and fail the
    // comparison.
    built.Assign("stale", Shade(9));
    builder.Build(built);
    const std::vector<std::pair<std::string, std::int32_t>> expected = {
        {"", 3}, {"Erie", 1}, {"Ohio", 2}, {"texas", 1}};
    EXPECT_EQ(Entries(built), expected);
    EXPECT_EQ(Entries(stored), expected);
    EXPECT_TRUE(built == stored);
}

TEST(CStyleMap, FindsWithoutRegardToCase)
{
    CStyleMap map;
    EXPECT_EQ(map.Find("x"), nullptr);
    map.Assign("Ohio", Shade(5));
    map.Assign("Texas", Shade(6));
    // Stops before the next line would dereference a null pointer.
    ASSERT_NE(map.Find("OHIO"), nullptr);
    EXPECT_EQ(map.Find("ohio")->Find(AttrKey::ShadeColor)->AsLong(), 5);
    // Neither a prefix of a stored name nor a longer text that begins with it may match.
    EXPECT_EQ(map.Find("Ohi"), nullptr);
    EXPECT_EQ(map.Find("Ohios"), nullptr);
    EXPECT_EQ(map.Find("Utah"), nullptr);
    map.Clear();
    EXPECT_TRUE(map.IsEmpty());
    EXPECT_EQ(map.Find("Ohio"), nullptr);
}

}  // namespace
