// Every vertex and part that the readers give for real files, and what cloning,
// transforming and merging make of them, against digests taken once from an earlier
// build (whose objects each held their points in vectors of their own). A change of
// how objects store their vertices must leave all of them as they were.
#include <gtest/gtest.h>

#include <algorithm>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "model/map_object.h"
#include "model/vertex_store.h"
#include "readers/atlasgis/atlas_source.h"
#include "readers/autocad/autocad_source.h"
#include "readers/mapinfo/mapinfo_source.h"

namespace {

std::filesystem::path SourceDir()
{
    return std::filesystem::path(TINTARA_SOURCE_DIR);
}

// FNV-1a over the values fed to it, with counts kept beside it for a legible failure.
struct Digest {
    // The starting value is part of every digest: a Digest that is fed nothing still prints it, as
    // 14650fb0739d0383 with zero counts. That is the merged column of a file in which no two
    // regions follow one another. Changing it, or the multiplier below, invalidates every hash in
    // the tables.
    std::uint64_t hash = 1469598103934665603ull;
    // The three counts are never hashed. They are only printed, so that a mismatch shows whether
    // objects went missing or only their values changed.
    std::uint64_t objects = 0;
    std::uint64_t points = 0;
    std::uint64_t parts = 0;

    // Each value goes in as eight bytes, lowest first, whatever the byte order of the machine: 1
    // feeds 01 and then seven zero bytes, -1 feeds eight times FF. The product wraps modulo 2^64,
    // which is well defined for the unsigned hash.
    void Add(std::int64_t v)
    {
        for (int i = 0; i < 8; ++i) {
            hash ^= static_cast<std::uint8_t>(v >> (8 * i));
            hash *= 1099511628211ull;
        }
    }
    void Add(std::string_view s)
    {
        // The length goes first so that neighbouring strings cannot run together: "ab" then "c"
        // hashes unlike "a" then "bc". An empty string still feeds its zero length.
        Add(static_cast<std::int64_t>(s.size()));
        // The step through unsigned char keeps names with bytes above 127 the same whether plain
        // char is signed or not.
        for (char c : s)
            Add(static_cast<std::int64_t>(static_cast<unsigned char>(c)));
    }
    void Add(const RECT& r)
    {
        Add(r.left);
        Add(r.top);
        Add(r.right);
        Add(r.bottom);
    }
    std::string Text() const
    {
        // The longest text is 100 characters: 16 hex digits, three counts of up to 20 digits and
        // 24 characters of words and spaces, so it is not cut. The hash is padded with zeros,
        // which the wanted strings rely on ("0e8a0c9f...").
        char text[128];
        std::snprintf(text, sizeof text, "%016" PRIx64 " objects %" PRIu64 " points %" PRIu64 " parts %" PRIu64, hash,
                      objects, points, parts);
        return text;
    }
};

// The class of an object, as a name that does not depend on the compiler.
const char* KindOf(const CMapObject& o)
{
    // A dynamic_cast also accepts classes derived from its target, and the first match wins. A
    // class that derives from another in this chain must therefore be tested before it, or it
    // would be digested under its base's name.
    if (dynamic_cast<const CMapBlockRef*>(&o))
        return "blockref";
    if (dynamic_cast<const CMapGroup*>(&o))
        return "group";
    if (dynamic_cast<const CMapRegion*>(&o))
        return "region";
    if (dynamic_cast<const CMapPolyline*>(&o))
        return "polyline";
    if (dynamic_cast<const CMapRoundRect*>(&o))
        return "roundrect";
    if (dynamic_cast<const CMapRect*>(&o))
        return "rect";
    if (dynamic_cast<const CMapEllipse*>(&o))
        return "ellipse";
    if (dynamic_cast<const CMapArc*>(&o))
        return "arc";
    if (dynamic_cast<const CMapPoint*>(&o))
        return "point";
    if (dynamic_cast<const CMapTaggedText*>(&o))
        return "taggedtext";
    if (dynamic_cast<const CMapText*>(&o))
        return "text";
    if (dynamic_cast<const CMapSymbolText*>(&o))
        return "symbol";
    // Classes without a test above share this name, so only their bounds and any vertices or
    // children tell them apart in the digest.
    return "other";
}

// Feeds an object and, depth first, what it contains. The caller owns `blocks` and passes the same
// set for all objects of one digest; it remembers the blocks whose content has already been fed.
void AddObject(Digest& d, const CMapObject* o, std::set<const CMapBlock*>& blocks, int depth = 0)
{
    // A missing object leaves a mark in the hash but is not counted. The mark cannot be taken for
    // an object, since an object starts with the positive length of its kind name.
    if (o == nullptr) {
        d.Add(-1);
        return;
    }
    ++d.objects;
    d.Add(KindOf(*o));
    d.Add(o->GetBounds());
    if (const auto* v = dynamic_cast<const CMapVertexObject*>(o)) {
        // Both lists are preceded by their sizes, so a value that moves from the points to the
        // part counts changes the hash.
        d.Add(static_cast<std::int64_t>(v->Points().size()));
        for (const POINT& p : v->Points()) {
            d.Add(p.x);
            d.Add(p.y);
        }
        d.Add(static_cast<std::int64_t>(v->PartCounts().size()));
        for (std::int32_t n : v->PartCounts())
            d.Add(n);
        d.points += v->Points().size();
        // An object without part counts is tallied as one part if it has points and as none if it
        // is empty. Only the printed count makes this allowance; the hash got the real size, 0,
        // above.
        d.parts += v->PartCounts().empty() ? (v->Points().empty() ? 0 : 1) : v->PartCounts().size();
    }
    if (const auto* g = dynamic_cast<const CMapGroup*>(o)) {
        d.Add(static_cast<std::int64_t>(g->children.size()));
        // Groups at depth 64 or more feed their number of children but not the children, which
        // bounds the recursion.
        if (depth < 64)
            for (const auto& child : g->children)
                AddObject(d, child.get(), blocks, depth + 1);
    }
    if (const auto* ref = dynamic_cast<const CMapBlockRef*>(o)) {
        const CMapBlock* block = ref->GetBlock();
        // The block is entered in the set before its content is walked, so a block that refers to
        // itself ends there instead of recursing forever. Later references to it add only their
        // kind and bounds.
        if (block != nullptr && blocks.insert(block).second && block->content)
            AddObject(d, block->content.get(), blocks, depth + 1);
    }
}

// The readings of every layer, then each feature cloned, transformed, and every region
// merged with the next one.
struct Readings {
    // The tables fill these by position, so the order of the members must match the columns and
    // the return of Take.
    std::string read, cloned, transformed, merged;
};

// Fills all four digests in one pass over an open source. Only `read` is fed layer names, feature
// counts and feature names, so its hash differs from `cloned` even where the counts agree, as in
// all the tables here.
Readings Take(const CSpatialDataSource& source)
{
    Digest read, cloned, transformed, merged;
    // Each digest needs a set of its own: with a shared one, a block met while reading would be
    // left out of the later digests. The sets are only asked for membership, so addresses never
    // reach a hash.
    std::set<const CMapBlock*> blocks, cloneBlocks, movedBlocks, mergedBlocks;
    // The transformed columns hold for exactly this matrix; other numbers or another order of the
    // factors mean taking them anew.
    const CMatrix3 m =
        CMatrix3::Translation(1234.5, -987.25) * CMatrix3::Rotation(10, 20, 33) * CMatrix3::Scale(1.75, 0.5);
    for (const CMapLayer& layer : source.Layers()) {
        read.Add(layer.name);
        read.Add(static_cast<std::int64_t>(layer.features.size()));
        // Starts afresh in each layer, so no pair spans two layers. Objects that are not regions
        // are passed over without breaking a pair.
        const CMapRegion* previous = nullptr;
        for (const CFeatureEntry& f : layer.features) {
            read.Add(f.name);
            AddObject(read, f.object.get(), blocks);
            if (!f.object)
                continue;
            // The clone is a temporary that lives until the end of the statement, long enough for
            // AddObject to walk it.
            AddObject(cloned, f.object->Clone().get(), cloneBlocks);
            AddObject(transformed, f.object->Transformed(m, CTransformParams{}).get(), movedBlocks);
            if (const auto* region = dynamic_cast<const CMapRegion*>(f.object.get())) {
                if (previous != nullptr) {
                    // The merge works on a copy, so the source's own regions stay as they were
                    // read. A layer with n regions gives n - 1 merges: 177 countries make 176
                    // objects.
                    CMapRegion both(*previous);
                    both.AppendRegion(*region);
                    AddObject(merged, &both, mergedBlocks);
                }
                previous = region;
            }
        }
    }
    return {read.Text(), cloned.Text(), transformed.Text(), merged.Text()};
}

// Nothing here stops at the first mismatch, so a failure shows which columns differ. If `read`
// holds and another does not, the change lies in that operation rather than in the reader.
void Expect(const Readings& got, const Readings& want)
{
    EXPECT_EQ(got.read, want.read);
    EXPECT_EQ(got.cloned, want.cloned);
    EXPECT_EQ(got.transformed, want.transformed);
    EXPECT_EQ(got.merged, want.merged);
}

}  // namespace

TEST(Readings, WorldSample)
{
    CMapInfoSource source;
    // The MapInfo source is given its path in quotes; the other two sources take it bare.
    ASSERT_TRUE(source.Open("\"" + (SourceDir() / "samples" / "world.tab").string() + "\""));
    Expect(Take(source), {"4dd508905fc9a0ed objects 177 points 10643 parts 288",
                          "9fa9b5858c9d208a objects 177 points 10643 parts 288",
                          "44559278d48cba0e objects 177 points 10643 parts 288",
                          "0e8a0c9fc776e4c8 objects 176 points 21201 parts 572"});
}

struct FileCase {
    const char* name;
    Readings want;
};

TEST(Readings, Drawings)
{
    // sample-r2000.dxf and sample-r12.dxf have equal rows: both files must give the same readings.
    const FileCase cases[] = {
        {"sample-r2000.dxf",
         {"ae835d39dabdc4d2 objects 7 points 11 parts 4", "4c498ea96bab9d11 objects 7 points 11 parts 4",
          "ab458309927d539d objects 7 points 11 parts 4", "14650fb0739d0383 objects 0 points 0 parts 0"}},
        {"sample-r12.dxf",
         {"ae835d39dabdc4d2 objects 7 points 11 parts 4", "4c498ea96bab9d11 objects 7 points 11 parts 4",
          "ab458309927d539d objects 7 points 11 parts 4", "14650fb0739d0383 objects 0 points 0 parts 0"}},
        {"inserts-r12.dxf",
         {"0af3ccbb5cb594eb objects 20 points 12 parts 6", "95ad315a213b9627 objects 20 points 12 parts 6",
          "aca7fb69b0a4032f objects 23 points 28 parts 14", "14650fb0739d0383 objects 0 points 0 parts 0"}},
        {"gis-r2000.dxf",
         {"5e54d8457eaeb75a objects 19 points 192 parts 11", "f4d092f243f231ae objects 19 points 192 parts 11",
          "05aba70fa010dd38 objects 21 points 192 parts 11", "827eeefab8dc16bf objects 7 points 329 parts 18"}},
        {"gdal-hatch-r2004.dxf",
         {"0b085fcd228c1abe objects 3 points 27 parts 6", "84592d21f713e7c0 objects 3 points 27 parts 6",
          "f27259817bd99151 objects 3 points 27 parts 6", "be8871e662a4ee00 objects 1 points 13 parts 3"}},
        {"states-r2000.dxf",
         {"a664dcfa82529986 objects 24 points 113 parts 13", "740ed168f09bae8f objects 24 points 113 parts 13",
          "d76112e2c3b60c52 objects 24 points 113 parts 13", "1d2a6a8a027fd759 objects 11 points 208 parts 24"}},
        {"entities-r2000.dxf",
         {"418b4bfa3c2b4d77 objects 40 points 70 parts 19", "cf8ef101c8f89944 objects 40 points 70 parts 19",
          "6a0630fc965bcccd objects 44 points 74 parts 21", "656bf154825377ab objects 4 points 40 parts 9"}},
    };
    for (const FileCase& c : cases) {
        SCOPED_TRACE(c.name);
        CAutoCadSource source;
        // A file that does not open ends the whole test, while a wrong digest lets the remaining
        // files run.
        ASSERT_TRUE(source.Open((SourceDir() / "tests" / "fixtures" / "autocad" / c.name).string()));
        Expect(Take(source), c.want);
    }
}

TEST(Readings, AtlasSets)
{
    // counties.agf shows the merge at its plainest: two regions with 10 points and 2 parts
    // together become one object with the same 10 points and 2 parts.
    const FileCase cases[] = {
        {"states.agf",
         {"645ac3d4c33276b1 objects 9 points 28 parts 9", "9933e2181333b29c objects 9 points 28 parts 9",
          "aae6b1bb9fd2d6e2 objects 9 points 28 parts 9", "e009834b3e9860fa objects 1 points 13 parts 3"}},
        {"counties.agf",
         {"e2e32f518c49efe0 objects 2 points 10 parts 2", "b2c6f8889095c936 objects 2 points 10 parts 2",
          "35e4022bd5f8d0bc objects 2 points 10 parts 2", "1bce642b72a9d7dc objects 1 points 10 parts 2"}},
    };
    for (const FileCase& c : cases) {
        SCOPED_TRACE(c.name);
        CAtlasSource source;
        ASSERT_TRUE(source.Open((SourceDir() / "tests" / "fixtures" / "atlasgis" / c.name).string()));
        Expect(Take(source), c.want);
    }
}

// Prints the readings of the files above in the form of the tables (run with
// --gtest_also_run_disabled_tests to take them anew from a trusted build).
TEST(Readings, DISABLED_Print)
{
    // The row has the layout of a FileCase initializer. For world.tab only the inner braces are
    // wanted, as its test has no table.
    auto print = [](const char* name, const Readings& r) {
        std::printf("        {\"%s\", {\"%s\", \"%s\", \"%s\", \"%s\"}},\n", name, r.read.c_str(), r.cloned.c_str(),
                    r.transformed.c_str(), r.merged.c_str());
    };
    CMapInfoSource world;
    if (world.Open("\"" + (SourceDir() / "samples" / "world.tab").string() + "\""))
        print("world.tab", Take(world));
    // This list repeats the names in the Drawings test; a case added there has to be added here
    // too, or it will not be printed. Files that do not open are skipped silently.
    for (const char* name : {"sample-r2000.dxf", "sample-r12.dxf", "inserts-r12.dxf", "gis-r2000.dxf",
                             "gdal-hatch-r2004.dxf", "states-r2000.dxf", "entities-r2000.dxf"}) {
        CAutoCadSource source;
        if (source.Open((SourceDir() / "tests" / "fixtures" / "autocad" / name).string()))
            print(name, Take(source));
    }
    for (const char* name : {"states.agf", "counties.agf"}) {
        CAtlasSource source;
        if (source.Open((SourceDir() / "tests" / "fixtures" / "atlasgis" / name).string()))
            print(name, Take(source));
    }
}

// Objects share their source's vertex blocks: a copy taken out keeps them when the
// source closes, and an object made outside any reader keeps its own.
TEST(Readings, CopiesOutliveTheirSource)
{
    CMapInfoSource source;
    ASSERT_TRUE(source.Open("\"" + (SourceDir() / "samples" / "world.tab").string() + "\""));
    ASSERT_FALSE(source.Layers().empty());
    std::vector<std::unique_ptr<CMapObject>> kept;
    // Plain copies of the coordinates, independent of any vertex block, to compare with after the
    // source is closed. Entry i belongs to kept[i], as both lists grow together.
    std::vector<std::vector<POINT>> points;
    for (const CFeatureEntry& f : source.Layers()[0].features) {
        const auto* v = dynamic_cast<const CMapVertexObject*>(f.object.get());
        if (v == nullptr)
            continue;
        points.emplace_back(v->Points().begin(), v->Points().end());
        kept.push_back(f.object->Clone());
    }
    ASSERT_FALSE(kept.empty());
    // From here on the source's layers must not be touched; only the clones and the copied points
    // are used.
    source.Close();
    // Made after the close, so that no reader can be lending it storage.
    CMapRegion own;
    own.AssignPoints({{1, 2}, {3, 4}, {5, 6}, {1, 2}});
    for (std::size_t i = 0; i < kept.size(); ++i) {
        const auto& v = dynamic_cast<const CMapVertexObject&>(*kept[i]);
        // The sizes must agree before the comparison below, which takes its length from points[i]
        // alone and would run past the end of a shorter clone.
        ASSERT_EQ(v.Points().size(), points[i].size()) << i;
        EXPECT_TRUE(std::equal(points[i].begin(), points[i].end(), v.Points().begin())) << i;
    }
    EXPECT_EQ(own.Points().size(), 4u);
    EXPECT_EQ(own.Points()[2], (POINT{5, 6}));
}

namespace {

// The names and objects of features, as the tables above digest a layer's.
std::string FeatureDigest(const std::vector<CFeatureEntry>& features)
{
    // The layer's name and feature count are left out and the block set is new on every call. The
    // results can therefore be compared with each other, but not with the `read` column.
    Digest d;
    std::set<const CMapBlock*> blocks;
    for (const CFeatureEntry& f : features) {
        d.Add(f.name.View());
        AddObject(d, f.object.get(), blocks);
    }
    return d.Text();
}

}  // namespace

// A reader places its objects and names in its own blocks. Features moved out of a
// layer (the objects themselves), features copied out, and features cloned while another
// source's arena was open all keep their objects, vertices and names when the source
// that read them closes, and again when that other arena ends. (A drawing without
// inserts: block references point at blocks that go with their drawing.)
TEST(Readings, FeaturesOutliveTheirSourceAndOtherArenas)
{
    struct Case {
        const char* name;
        std::filesystem::path path;
        std::unique_ptr<CSpatialDataSource> source;
    };
    Case cases[3];
    cases[0] = {"world.tab", SourceDir() / "samples" / "world.tab", std::make_unique<CMapInfoSource>()};
    cases[1] = {"states-r2000.dxf", SourceDir() / "tests" / "fixtures" / "autocad" / "states-r2000.dxf",
                std::make_unique<CAutoCadSource>()};
    cases[2] = {"states.agf", SourceDir() / "tests" / "fixtures" / "atlasgis" / "states.agf",
                std::make_unique<CAtlasSource>()};
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = c.path.string();
        // The first letter picks out world.tab, the one path that needs quotes; a new case
        // starting with w would get them too.
        ASSERT_TRUE(c.source->Open(c.name[0] == 'w' ? "\"" + path + "\"" : path));
        ASSERT_FALSE(c.source->Layers().empty());
        std::vector<std::string> want;
        std::vector<std::vector<CFeatureEntry>> moved, copied, cloned;
        // Outlives the source's closing and is ended by hand below, so that the two ends are
        // tested one after the other.
        auto other = std::make_unique<CVertexArena>();
        for (std::size_t i = 0; i < c.source->Layers().size(); ++i) {
            CMapLayer& layer = c.source->EditLayer(i);
            // The digest and both copies have to be taken before the move, which takes the
            // features out of the layer.
            want.push_back(FeatureDigest(layer.features));
            copied.push_back(layer.features);
            {
                // The inner braces close this scope right after the copy, so `other` is the open
                // arena for `cloned` alone.
                CVertexArena::Scope elsewhere(*other);
                cloned.push_back(layer.features);
            }
            moved.push_back(std::move(layer.features));
        }
        c.source->Close();
        for (std::size_t i = 0; i < want.size(); ++i) {
            EXPECT_EQ(FeatureDigest(moved[i]), want[i]) << i;
            EXPECT_EQ(FeatureDigest(copied[i]), want[i]) << i;
            EXPECT_EQ(FeatureDigest(cloned[i]), want[i]) << i;
        }
        // The original objects go first, so the second round also shows that the copies do not
        // lean on them.
        moved.clear();
        other.reset();
        for (std::size_t i = 0; i < want.size(); ++i) {
            EXPECT_EQ(FeatureDigest(copied[i]), want[i]) << i;
            EXPECT_EQ(FeatureDigest(cloned[i]), want[i]) << i;
        }
    }
}
