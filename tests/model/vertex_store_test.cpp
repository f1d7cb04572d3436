// Where map objects, their vertices and feature names are kept: an arena's blocks, or
// the heap when no arena is open. Each case reads its values back after the arena that
// made them has ended, so that the address sanitizer sees any block freed too early.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "model/feature_name.h"
#include "model/layer.h"
#include "model/map_object.h"
#include "model/vertex_store.h"

namespace {

std::vector<POINT> Square(std::int32_t x, std::int32_t n)
{
    std::vector<POINT> pts;
    for (std::int32_t i = 0; i < n; ++i)
        pts.push_back({x + i, -i});
    return pts;
}

struct VertexCase {
    const char* what;
    std::int32_t points;
    std::vector<std::int32_t> parts;
};

}  // namespace

// Points and part counts come back as stored, for objects of one part, of several, of
// parts without points, and for a large object after small ones (one that needs a new
// block larger than the next one, and one that gets a block of its own).
TEST(VertexStore, PointsAndPartsComeBackAfterTheArenaEnds)
{
    const VertexCase cases[] = {
        {"one part", 5, {}},
        {"two parts", 7, {3, 4}},
        {"parts without points", 0, {0, 0}},
        {"one point", 1, {}},
        {"larger than the next block", 3000, {1000, 2000}},
        {"a block of its own", 70000, {69999, 1}},
        {"small after large", 4, {2, 2}},
    };
    for (bool arenaOpen : {true, false}) {
        std::vector<std::unique_ptr<CMapRegion>> made;
        {
            auto arena = std::make_unique<CVertexArena>();
            std::unique_ptr<CVertexArena::Scope> scope;
            if (arenaOpen)
                scope = std::make_unique<CVertexArena::Scope>(*arena);
            for (int round = 0; round < 3; ++round) {
                for (const VertexCase& c : cases) {
                    auto region = std::make_unique<CMapRegion>();
                    const std::vector<POINT> pts = Square(round * 100000, c.points);
                    region->AssignPoints(pts, c.parts);
                    region->ComputeBounds();
                    made.push_back(std::move(region));
                }
            }
        }
        std::size_t i = 0;
        for (int round = 0; round < 3; ++round) {
            for (const VertexCase& c : cases) {
                SCOPED_TRACE(std::string(c.what) + (arenaOpen ? " in an arena" : " on the heap"));
                const CMapRegion& r = *made[i++];
                const std::vector<POINT> pts = Square(round * 100000, c.points);
                ASSERT_EQ(r.Points().size(), pts.size());
                EXPECT_TRUE(std::equal(pts.begin(), pts.end(), r.Points().begin()));
                ASSERT_EQ(r.PartCounts().size(), c.parts.size());
                EXPECT_TRUE(std::equal(c.parts.begin(), c.parts.end(), r.PartCounts().begin()));
                if (c.points > 0) {
                    EXPECT_EQ(r.GetBounds().right, round * 100000 + c.points - 1);
                }
            }
        }
    }
}

// Objects of every kind made in an arena live on after it, deleted in any order, and
// copies made while another arena is open keep theirs when the first objects go.
TEST(VertexStore, ObjectsOutliveTheirArenaAndCopiesTheirOriginals)
{
    std::vector<std::unique_ptr<CMapObject>> made, copies;
    {
        CVertexArena first;
        CVertexArena::Scope scope(first);
        auto group = std::make_unique<CMapGroup>();
        for (int i = 0; i < 50; ++i) {
            auto line = std::make_unique<CMapPolyline>();
            line->AssignPoints({{i, 0}, {i, 10}});
            line->ComputeBounds();
            group->AddChild(std::move(line));
        }
        made.push_back(std::move(group));
        auto text = std::make_unique<CMapText>();
        text->text = std::string(200, 'x');
        text->x = 7;
        text->ComputeBounds();
        made.push_back(std::move(text));
        made.push_back(std::make_unique<CMapPoint>(3, 4));
        made.push_back(std::make_unique<CMapRect>(RECT{1, 2, 3, 4}));
        made.back()->attrs.SetColor(AttrKey::FillColor, 0x123456);
    }
    {
        CVertexArena second;
        CVertexArena::Scope scope(second);
        for (const auto& o : made)
            copies.push_back(o->Clone());
    }
    for (const auto& set : {&made, &copies}) {
        const auto& group = dynamic_cast<const CMapGroup&>(*(*set)[0]);
        ASSERT_EQ(group.children.size(), 50u);
        const auto& line = dynamic_cast<const CMapPolyline&>(*group.children[49]);
        ASSERT_EQ(line.Points().size(), 2u);
        EXPECT_EQ(line.Points()[1], (POINT{49, 10}));
        EXPECT_EQ(group.GetBounds().right, 49);
        EXPECT_EQ(dynamic_cast<const CMapText&>(*(*set)[1]).text, std::string(200, 'x'));
        EXPECT_EQ(dynamic_cast<const CMapPoint&>(*(*set)[2]).y, 4);
        CAttrValue fill;
        ASSERT_TRUE((*set)[3]->attrs.Get(AttrKey::FillColor, fill));
        EXPECT_EQ(fill.AsLong(), 0x123456);
    }
    made.erase(made.begin() + 1);
    made.clear();
    const auto& group = dynamic_cast<const CMapGroup&>(*copies[0]);
    EXPECT_EQ(dynamic_cast<const CMapPolyline&>(*group.children[3]).Points()[0], (POINT{3, 0}));
    EXPECT_EQ(dynamic_cast<const CMapText&>(*copies[1]).text.size(), 200u);
}

// Names keep their text wherever they are kept: in an arena's blocks (many per block,
// more than one block), on the heap, too long for a block, empty; copies and renames
// (also after the arena ended) behave as the strings they stand for.
TEST(FeatureName, KeepsItsTextAcrossArenasCopiesAndRenames)
{
    const std::string longName(CVertexArena::kNameBlockBytes, 'n');
    std::vector<std::string> texts;
    for (int i = 0; i < 20000; ++i)
        texts.push_back("R" + std::to_string(1000000 + i));
    texts.push_back("");
    texts.push_back(longName);
    texts.push_back(std::string("nul\0inside", 10));
    std::vector<CFeatureEntry> pooled, heap;
    {
        CVertexArena arena;
        CVertexArena::Scope scope(arena);
        for (const std::string& t : texts)
            pooled.emplace_back(nullptr, t);
    }
    for (const std::string& t : texts)
        heap.emplace_back(nullptr, t);
    std::vector<CFeatureEntry> copies = pooled;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        EXPECT_EQ(pooled[i].name.View(), texts[i]) << i;
        EXPECT_EQ(heap[i].name.View(), texts[i]) << i;
        EXPECT_EQ(copies[i].name.View(), texts[i]) << i;
        EXPECT_EQ(pooled[i].name.empty(), texts[i].empty()) << i;
        EXPECT_EQ(pooled[i].name.size(), texts[i].size()) << i;
    }
    pooled.clear();
    copies[0].name = "renamed";
    copies[1].name = copies[2].name;
    copies[2].name = heap[3].name;
    copies[3].name.clear();
    heap[4].name = copies[5].name;
    EXPECT_EQ(copies[0].name.View(), "renamed");
    EXPECT_EQ(copies[1].name.View(), texts[2]);
    EXPECT_EQ(copies[2].name.View(), texts[3]);
    EXPECT_TRUE(copies[3].name.empty());
    EXPECT_EQ(heap[4].name.View(), texts[5]);
    EXPECT_TRUE(copies[6].name == texts[6]);
    EXPECT_FALSE(copies[6].name == texts[7]);
    EXPECT_EQ(copies.back().name.Str(), texts.back());
    copies[7] = std::move(copies[8]);
    EXPECT_EQ(copies[7].name.View(), texts[8]);
}
