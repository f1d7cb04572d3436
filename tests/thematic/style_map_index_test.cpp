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

}  // namespace
