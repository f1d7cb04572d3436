// The style map's lookup index: it must find every stored name in any letter case and
// nothing else, after building, single edits, copies and moves.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "thematic/style_map.h"

namespace {

CAttrList ShadeOf(std::int32_t color)
{
    CAttrList list;
    list.Set(AttrKey::ShadeColor, CAttrValue::MakeLong(color));
    return list;
}

std::int32_t ShadeFound(const CStyleMap& map, const std::string& name)
{
    const CAttrList* list = map.Find(name);
    if (list == nullptr)
        return -1;
    return list->Find(AttrKey::ShadeColor)->AsLong();
}

std::string Upper(std::string s)
{
    for (char& c : s)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return s;
}

// Names that share long prefixes and differ in case only at the end, many enough to
// collide in the index.
std::vector<std::string> Names(int n)
{
    std::vector<std::string> names;
    for (int i = 0; i < n; ++i)
        names.push_back("region-" + std::to_string(i * 7919 % 100003) + (i % 2 ? "a" : "b"));
    return names;
}

TEST(CStyleMapIndex, FindsEveryBuiltNameInAnyCaseAndNothingElse)
{
    const std::vector<std::string> names = Names(5000);
    CStyleMapBuilder builder;
    std::vector<std::size_t> lists;
    for (int c = 0; c < 5; ++c)
        lists.push_back(builder.AddList(ShadeOf(c)));
    for (std::size_t i = 0; i < names.size(); ++i)
        builder.Assign(names[i], lists[i % 5]);
    CStyleMap map;
    builder.Build(map);
    ASSERT_EQ(map.Size(), names.size());

    for (std::size_t i = 0; i < names.size(); ++i) {
        ASSERT_EQ(ShadeFound(map, names[i]), std::int32_t(i % 5)) << names[i];
        ASSERT_EQ(ShadeFound(map, Upper(names[i])), std::int32_t(i % 5)) << names[i];
    }
    for (const char* absent : {"", "region-", "region-1", "REGION-0B ", "region-0c", "xregion-0b"})
        EXPECT_EQ(map.Find(absent), nullptr) << absent;

    // Copies and moves keep finding; the map moved from finds nothing.
    CStyleMap copy(map);
    EXPECT_EQ(ShadeFound(copy, names[17]), 17 % 5);
    CStyleMap moved(std::move(copy));
    EXPECT_EQ(ShadeFound(moved, names[18]), 18 % 5);
    EXPECT_EQ(copy.Find(names[18]), nullptr);
    CStyleMap assigned;
    assigned = map;
    EXPECT_EQ(ShadeFound(assigned, Upper(names[19])), 19 % 5);
    assigned = std::move(moved);
    EXPECT_EQ(ShadeFound(assigned, names[20]), 20 % 5);
}

TEST(CStyleMapIndex, ALargeMapIndexedOnAnyNumberOfThreadsFindsEveryName)
{
    // Enough names for the index to hash them on the worker threads.
    const std::vector<std::string> names = Names(150000);
    for (const char* threads : {"1", "7"}) {
        SCOPED_TRACE(std::string(threads) + " threads");
        setenv("TINTARA_THREADS", threads, 1);
        CStyleMapBuilder builder;
        std::vector<std::size_t> lists;
        for (int c = 0; c < 5; ++c)
            lists.push_back(builder.AddList(ShadeOf(c)));
        for (std::size_t i = 0; i < names.size(); ++i)
            builder.Assign(names[i], lists[i % 5]);
        CStyleMap map;
        builder.Build(map);
        ASSERT_EQ(map.Size(), names.size());
        for (std::size_t i = 0; i < names.size(); ++i)
            ASSERT_EQ(ShadeFound(map, Upper(names[i])), std::int32_t(i % 5)) << names[i];
        EXPECT_EQ(map.Find("region-0c"), nullptr);
    }
    unsetenv("TINTARA_THREADS");
}

TEST(CStyleMapIndex, SingleEditsKeepTheIndexCurrent)
{
    CStyleMap map;
    const std::vector<std::string> names = Names(300);
    for (std::size_t i = 0; i < names.size(); ++i) {
        map.Assign(names[i], ShadeOf(std::int32_t(i)));
        ASSERT_EQ(ShadeFound(map, names[i]), std::int32_t(i));
        ASSERT_EQ(ShadeFound(map, names[i / 2]), std::int32_t(i / 2)) << "an earlier name after " << i;
    }
    // Storing under another spelling replaces the list of the same entry.
    map.Assign(Upper(names[5]), ShadeOf(99));
    EXPECT_EQ(map.Size(), names.size());
    EXPECT_EQ(ShadeFound(map, names[5]), 99);
    map.Clear();
    EXPECT_EQ(map.Find(names[5]), nullptr);
}

// Many names looked up at once: every name in another case finds its entry, as one
// lookup at a time does; names not in the map, the empty name and an empty map find none.
TEST(CStyleMapIndex, ManyNamesLookedUpAtOnceFindTheirEntries)
{
    const std::vector<std::string> names = Names(40000);
    CStyleMapBuilder builder;
    const std::size_t list = builder.AddList(ShadeOf(1));
    for (const std::string& name : names)
        builder.Assign(name, list);
    CStyleMap map;
    builder.Build(map);
    std::vector<std::string> asked;
    for (std::size_t i = 0; i < names.size(); i += 3) {
        asked.push_back(Upper(names[i]));
        asked.push_back(names[i] + "x");
    }
    asked.push_back("");
    const std::vector<std::string_view> views(asked.begin(), asked.end());
    std::vector<std::size_t> found(views.size(), 12345);
    map.FindIndices(views, found);
    for (std::size_t k = 0; k < views.size(); ++k) {
        const bool known = k + 1 < views.size() && k % 2 == 0;
        if (!known) {
            ASSERT_EQ(found[k], map.Size()) << views[k];
            continue;
        }
        ASSERT_LT(found[k], map.Size()) << views[k];
        ASSERT_EQ(map.NameAt(found[k]), names[k / 2 * 3]);
    }
    const CStyleMap empty;
    std::vector<std::size_t> none(2, 7);
    const std::vector<std::string_view> two{"a", "b"};
    empty.FindIndices(two, none);
    EXPECT_EQ(none, (std::vector<std::size_t>{0, 0}));
}

}  // namespace
