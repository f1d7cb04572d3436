// Hostile, truncated and corrupted file sets: counts and offsets from the files never
// reach past the bytes held, and nothing crashes.
#include <gtest/gtest.h>
#include <optional>
#include <span>

#include <climits>
#include <functional>
#include <string>
#include <vector>

#include "readers/atlasgis/atlas_file.h"
#include "readers/atlasgis/atlas_source.h"
#include "readers/common/detail/byte_order.h"
#include "tests/readers/atlasgis/atlas_fixtures.h"
#include "tests/vertex_vectors.h"

// GoogleTest finds this by argument-dependent lookup in the namespace of CReadWarning. It
// therefore stands at global scope: inside the unnamed namespace below it would not be found, and
// a failed comparison of warnings would print raw bytes.
void PrintTo(const CReadWarning& w, std::ostream* os)
{
    *os << "{\"" << w.reason << "\", " << w.file << ", " << w.offset << ", " << w.line << "}";
}

namespace {

using namespace atlas_test;

// A small valid set: one region layer, one line layer, one point layer.
FileSetPlan SmallSet()
{
    // The cases below reach into this plan by index: feature 0 is the area, 1 the road and 2 the
    // town, each in the layer of the same number. The town's record is also the last in the index
    // file, which the cut-file cases count on. Reordering these changes what those cases test.
    FileSetPlan s;
    s.extent = {0, 0, 10, 10};
    s.layers = {{"Areas", 0, 1, 0}, {"Roads", 1, 1, 0}, {"Towns", 2, 1, 0}};
    FeatureSpec area;
    area.layer = 0;
    area.name = "Area";
    area.geometry = OnePart({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
    FeatureSpec road;
    road.layer = 1;
    road.name = "Road";
    road.geometry = OnePart({{0, 0}, {5, 5}, {10, 0}});
    FeatureSpec town;
    town.layer = 2;
    town.name = "Town";
    town.pointX = 3;
    town.pointY = 4;
    s.features = {area, road, town};
    return s;
}

// What one case must give. When opening fails, read must be false too and features empty, since
// ReadLayers is called on the file either way.
struct Outcome {
    bool opened;
    int32_t state;
    bool read;
    std::vector<size_t> features;  // per layer made
};

// One way to damage the small set. change edits the plan before the bytes are built and corrupt
// edits the finished bytes, for damage such as a cut that a plan can't express; either may be
// null. check looks at the layers more closely and is optional.
struct HostileCase {
    const char* what;
    std::function<void(FileSetPlan&)> change;    // on the description
    std::function<void(FileSetBytes&)> corrupt;  // on the written bytes
    Outcome expected;
    std::function<void(const std::vector<CMapLayer>&)> check;
};

// Uses at(), so a missing layer or feature throws and fails the test instead of reading out of
// bounds. Feature 0 is enough, because each layer of the small set has one at most.
const CFeatureEntry& Feature(const std::vector<CMapLayer>& layers, size_t layer)
{
    return layers.at(layer).features.at(0);
}

// Gives 0 for an object that is neither region nor polyline, and for a null one, since
// dynamic_cast of null gives null.
size_t PointCount(const CFeatureEntry& f)
{
    if (const auto* r = dynamic_cast<const CMapRegion*>(f.object.get()))
        return r->Points().size();
    if (const auto* l = dynamic_cast<const CMapPolyline*>(f.object.get()))
        return l->Points().size();
    return 0;
}

TEST(AtlasBadInput, HostileHeadersRecordsAndBlocks)
{
    const HostileCase cases[] = {
        {"valid", nullptr, nullptr, {true, CAtlasFile::kOpened, true, {1, 1, 1}}, nullptr},
        {"wrong geographic magic",
         [](FileSetPlan& s) { s.agfMagic = 0x1232; },
         nullptr,
         {false, CAtlasFile::kNotOpened, false, {}},
         nullptr},
        {"wrong index magic",
         [](FileSetPlan& s) { s.aifMagic = 0x1231; },
         nullptr,
         {false, CAtlasFile::kIndexMissing, false, {}},
         nullptr},
        {"index file shorter than its magic",
         nullptr,
         [](FileSetBytes& b) { b.aif.resize(0x73); },
         {false, CAtlasFile::kIndexMissing, false, {}},
         nullptr},
        {"header block cut short",
         nullptr,
         [](FileSetBytes& b) { b.agf.resize(0xF0); },
         {false, CAtlasFile::kNotOpened, false, {}},
         nullptr},
        {"coordinate-system block outside the file",
         [](FileSetPlan& s) { s.coordSysOffset = 1 << 30; },
         nullptr,
         {false, CAtlasFile::kNotOpened, false, {}},
         nullptr},
        {"coordinate-system block at a negative offset",
         [](FileSetPlan& s) { s.coordSysOffset = -8; },
         nullptr,
         {false, CAtlasFile::kNotOpened, false, {}},
         nullptr},
        {"coordinate-system block running past the end",
         nullptr,
         [](FileSetBytes& b) { StoreLE32(b.agf.data() + 0xCA, static_cast<uint32_t>(b.agf.size() - 100)); },
         {false, CAtlasFile::kNotOpened, false, {}},
         nullptr},
        {"layer table outside the file",
         [](FileSetPlan& s) { s.layerTableOffset = INT32_MAX; },
         nullptr,
         {false, CAtlasFile::kNotOpened, false, {}},
         nullptr},
        {"no layer entries: the table offset is not used",
         [](FileSetPlan& s) {
             // Both edits belong together: the offset of -1 could not be read from, yet the set
             // must still open. An empty list of layers counts as a successful read, not as a
             // failure.
             s.layerCount = 0;
             s.layerTableOffset = -1;
         },
         nullptr,
         {true, CAtlasFile::kOpened, true, {}},
         nullptr},
        {"negative layer count",
         [](FileSetPlan& s) { s.layerCount = -3; },
         nullptr,
         {true, CAtlasFile::kOpened, true, {}},
         nullptr},
        {"record count far beyond the index file",
         [](FileSetPlan& s) { s.recordCount = INT32_MAX; },
         nullptr,
         {true, CAtlasFile::kOpened, true, {1, 1, 1}},
         nullptr},
        {"negative record count",
         [](FileSetPlan& s) { s.recordCount = INT32_MIN; },
         nullptr,
         {true, CAtlasFile::kOpened, true, {}},
         nullptr},
        {"all records counted as deleted",
         [](FileSetPlan& s) { s.deletedCount = 3; },
         nullptr,
         {true, CAtlasFile::kOpened, true, {}},
         nullptr},
        {"entry claiming two billion features",
         [](FileSetPlan& s) {
             // The difference of these two counts is 2147483647 + 2147483647 = 4294967294, which
             // does not fit in 32 bits. The expected result is still one feature per layer, from
             // the records the index file really holds.
             s.layers[0].features = INT32_MAX;
             s.layers[0].deleted = INT32_MIN + 1;
         },
         nullptr,
         {true, CAtlasFile::kOpened, true, {1, 1, 1}},
         nullptr},
        {"a last record cut short is skipped",
         nullptr,
         [](FileSetBytes& b) { b.aif.resize(b.aif.size() - 1); },
         {true, CAtlasFile::kOpened, true, {1, 1, 0}},
         nullptr},
        {"record naming an entry beyond the table",
         [](FileSetPlan& s) { s.features[2].layer = 200; },
         nullptr,
         {true, CAtlasFile::kOpened, true, {1, 1, 0}},
         nullptr},
        {"name offset past the end",
         [](FileSetPlan& s) { s.features[0].nameOffset = INT32_MAX; },
         nullptr,
         {true, CAtlasFile::kOpened, true, {1, 1, 1}},
         [](const std::vector<CMapLayer>& l) { EXPECT_EQ(Feature(l, 0).name, ""); }},
        {"negative name offset and length",
         [](FileSetPlan& s) {
             // Two kinds of bad name in one case, on different features. Both features must stay,
             // with an empty name, so a bad name never costs a record.
             s.features[0].nameOffset = -4;
             s.features[1].nameLength = -1;
         },
         nullptr,
         {true, CAtlasFile::kOpened, true, {1, 1, 1}},
         [](const std::vector<CMapLayer>& l) {
             EXPECT_EQ(Feature(l, 0).name, "");
             EXPECT_EQ(Feature(l, 1).name, "");
         }},
        {"name read within its length",
         [](FileSetPlan& s) { s.features[0].nameLength = 2; },
         nullptr,
         {true, CAtlasFile::kOpened, true, {1, 1, 1}},
         [](const std::vector<CMapLayer>& l) { EXPECT_EQ(Feature(l, 0).name, "Ar"); }},
        {"name length past the end of the file",
         [](FileSetPlan& s) { s.features[2].nameLength = INT16_MAX; },
         nullptr,
         {true, CAtlasFile::kOpened, true, {1, 1, 1}},
         [](const std::vector<CMapLayer>& l) { EXPECT_EQ(Feature(l, 2).name.View().substr(0, 4), "Town"); }},
        {"geometry offset past the end",
         [](FileSetPlan& s) { s.features[0].geometryOffset = INT32_MAX; },
         nullptr,
         {true, CAtlasFile::kOpened, true, {1, 1, 1}},
         [](const std::vector<CMapLayer>& l) {
             // The feature keeps its object even without readable geometry. It has no points, and
             // its bounds must be the empty rectangle, not a box around stale or zero coordinates.
             EXPECT_EQ(PointCount(Feature(l, 0)), 0u);
             EXPECT_TRUE(IsEmptyRect(Feature(l, 0).object->GetBounds()));
         }},
        {"negative geometry size",
         [](FileSetPlan& s) { s.features[1].geometrySize = -8; },
         nullptr,
         {true, CAtlasFile::kOpened, true, {1, 1, 1}},
         [](const std::vector<CMapLayer>& l) { EXPECT_EQ(PointCount(Feature(l, 1)), 0u); }},
        {"geometry block shorter than one item",
         [](FileSetPlan& s) { s.features[0].geometrySize = 7; },
         nullptr,
         {true, CAtlasFile::kOpened, true, {1, 1, 1}},
         [](const std::vector<CMapLayer>& l) { EXPECT_EQ(PointCount(Feature(l, 0)), 0u); }},
        {"geometry block of two items",
         [](FileSetPlan& s) { s.features[0].geometrySize = 16; },
         nullptr,
         {true, CAtlasFile::kOpened, true, {1, 1, 1}},
         [](const std::vector<CMapLayer>& l) { EXPECT_EQ(PointCount(Feature(l, 0)), 2u); }},  // a vertex and its close
        {"geometry size past the end of the file",
         // The road's block is the last bytes of the file: 4 items are held.
         [](FileSetPlan& s) {
             s.features[1].geometrySize = INT16_MAX;
             // Emptying the town's name leaves nothing after the road's block, so bytes of a name
             // can't be taken for vertices. The 4 items are a leading one and the road's three
             // vertices, hence 3 points.
             s.features[2].name.clear();
         },
         nullptr,
         {true, CAtlasFile::kOpened, true, {1, 1, 1}},
         [](const std::vector<CMapLayer>& l) { EXPECT_EQ(PointCount(Feature(l, 1)), 3u); }},
        {"part count far beyond the block",
         [](FileSetPlan& s) {
             // The first item claims INT32_MAX, while the block has room for only two vertices
             // after it.
             s.features[0].geometry = Items({{INT32_MAX, INT32_MAX}, {1, 2}, {3, 4}});
         },
         nullptr,
         {true, CAtlasFile::kOpened, true, {1, 1, 1}},
         [](const std::vector<CMapLayer>& l) {
             const auto* r = dynamic_cast<const CMapRegion*>(Feature(l, 0).object.get());
             ASSERT_NE(r, nullptr);
             // The two vertices held plus the closing one make 3. The part count must be cut down
             // to the same number, or code that walks the parts would run past the points.
             EXPECT_EQ(r->Points().size(), 3u);
             EXPECT_EQ(Vec(r->PartCounts()), std::vector<int32_t>{3});
         }},
    };
    // Each case starts from a new plan and its own directory, so no damage carries over into the
    // next. The checks are EXPECT, not ASSERT, so one bad case does not hide those after it;
    // c.what names the case.
    for (const HostileCase& c : cases) {
        FileSetPlan plan = SmallSet();
        if (c.change)
            c.change(plan);
        FileSetBytes bytes = BuildFileSet(plan);
        if (c.corrupt)
            c.corrupt(bytes);
        TempDir dir;
        const auto agf = WriteFileSet(dir.path(), "set", bytes);
        CAtlasFile file;
        EXPECT_EQ(file.Open(agf.string()), c.expected.opened) << c.what;
        EXPECT_EQ(file.state, c.expected.state) << c.what;
        std::vector<CMapLayer> layers;
        // Called even when Open failed: it must then return false and add no layers, which the
        // comparison of feature counts confirms.
        EXPECT_EQ(file.ReadLayers(layers), c.expected.read) << c.what;
        std::vector<size_t> features;
        for (const CMapLayer& layer : layers)
            features.push_back(layer.features.size());
        EXPECT_EQ(features, c.expected.features) << c.what;
        // The checks index straight into layers and features, so they run only once the counts are
        // known to be right.
        if (c.check && features == c.expected.features)
            c.check(layers);
    }
}

TEST(AtlasBadInput, MissingIndexFile)
{
    TempDir dir;
    const auto agf = WriteFileSet(dir.path(), "set", BuildFileSet(SmallSet()));
    std::filesystem::remove(dir.path() / "set.aif");
    CAtlasFile file;
    EXPECT_FALSE(file.Open(agf.string()));
    EXPECT_EQ(file.state, CAtlasFile::kIndexMissing);
    // The same set through the data source, which must also give a reason that names the file and
    // the missing index.
    CAtlasSource source;
    EXPECT_FALSE(source.Open(agf.string()));
    EXPECT_TRUE(source.Layers().empty());
    EXPECT_NE(source.FailureReason().find("set.agf\": its index file (.aif) is missing"), std::string::npos)
        << source.FailureReason();
}

// Uses one object throughout: a null name, then an empty one, then a read although nothing was
// ever opened. Each must fail in an orderly way and leave the list of layers empty.
TEST(AtlasBadInput, NoMonikerOrNoPath)
{
    CAtlasFile file;
    EXPECT_FALSE(file.Open(nullptr, nullptr));
    EXPECT_EQ(file.failure, "not a file name");
    EXPECT_FALSE(file.Open(std::string()));
    EXPECT_EQ(file.state, CAtlasFile::kNotOpened);
    std::vector<CMapLayer> layers;
    EXPECT_FALSE(file.ReadLayers(layers));
    EXPECT_TRUE(layers.empty());
}

TEST(AtlasBadInput, SiblingFilesFoundWithoutRegardToCase)
{
    // The three files differ in the case of both name and extension, and only SET.AGF is named to
    // Open. The settings also write the layer as "towns" where the set has "Towns".
    TempDir dir;
    const FileSetBytes bytes = BuildFileSet(SmallSet());
    WriteBytes(dir.path() / "SET.AGF", bytes.agf);
    WriteBytes(dir.path() / "Set.Aif", bytes.aif);
    const std::string lay = "TokVfy 4\nLyrSett {\n Layer {\n  LyrName towns\n  LyrType Point\n  ObjAttr {\n"
                            "   0 0 0 0 0 0 0 0 1 0 66 28\n  }\n }\n}\n";
    WriteBytes(dir.path() / "set.LAY", std::vector<uint8_t>(lay.begin(), lay.end()));
    CAtlasSource source;
    ASSERT_TRUE(source.Open((dir.path() / "SET.AGF").string()));
    ASSERT_EQ(source.Layers().size(), 3u);
    // The label text comes from the value 66, the character code of "B". Seeing it here shows that
    // the settings file was found and its layer matched.
    EXPECT_EQ(source.Layers()[2].labelStyle.text, "B");
    EXPECT_EQ(source.Layers()[2].labelStyle.pointSize, 2);
}

// Every feature's parts add up to its points; no layer holds more features than the
// index file has records.
void ExpectSound(const CSpatialDataSource& source, size_t records, const std::string& what)
{
    size_t total = 0;
    for (const CMapLayer& layer : source.Layers()) {
        total += layer.features.size();
        for (const CFeatureEntry& f : layer.features) {
            // A failed ASSERT leaves only this function; the caller goes on with its own checks.
            ASSERT_NE(f.object, nullptr) << what;
            // Stays without a value for objects that have no parts, such as points, which then
            // skip the sum below.
            std::optional<std::span<const int32_t>> parts;
            size_t points = 0;
            if (const auto* r = dynamic_cast<const CMapRegion*>(f.object.get())) {
                parts = r->PartCounts();
                points = r->Points().size();
            } else if (const auto* l = dynamic_cast<const CMapPolyline*>(f.object.get())) {
                parts = l->PartCounts();
                points = l->Points().size();
            }
            if (parts.has_value() && !parts->empty()) {
                // Summed in 64 bits, because counts from a damaged file could overflow an int32_t
                // and wrap round to the right total.
                int64_t sum = 0;
                for (int32_t n : *parts) {
                    // Checked one by one as well as in sum: parts of 5 and -2 would add up to 3
                    // points and still be wrong.
                    EXPECT_GT(n, 0) << what;
                    sum += n;
                }
                EXPECT_EQ(sum, static_cast<int64_t>(points)) << what;
            }
        }
    }
    EXPECT_LE(total, records) << what;
}

// Gives 0 for a source that did not open, as its list of layers is empty.
size_t FeatureCount(const CSpatialDataSource& source)
{
    size_t total = 0;
    for (const CMapLayer& layer : source.Layers())
        total += layer.features.size();
    return total;
}

// Opens the fixture set with one of its files replaced by `bytes`. With `whole` (the
// features of the intact set), a set that opens with fewer must say it was read partly.
void OpenWith(const TempDir& dir, const Fixture& fx, const std::string& extension, const std::vector<uint8_t>& bytes,
              const std::string& what, size_t whole = 0)
{
    // Overwrites the copy in dir and leaves the damage there, so the caller has to put the
    // original back before it damages another file of the set.
    WriteBytes(dir.path() / (fx.base + extension), bytes);
    CAtlasSource source;
    // The result of Open is not checked, because refusing a damaged set and reading part of it are
    // both right. What matters is that whatever was read is sound, and that a refused set shows no
    // layers.
    source.Open("\"" + (dir.path() / (fx.base + ".agf")).string() + "\"");
    ExpectSound(source, fx.plan.features.size(), what);
    if (!source.IsOpen()) {
        EXPECT_TRUE(source.Layers().empty()) << what;
    } else if (FeatureCount(source) < whole) {
        EXPECT_FALSE(source.Warnings().empty()) << what;
    }
}

// The small set (an area, a road, a town) with its index cut before the last record, and
// with its geographic file cut inside the last thing it holds.
TEST(AtlasBadInput, CutFilesSayWhatWasNotRead)
{
    // Built once; each block below cuts its own copy.
    const FileSetBytes bytes = BuildFileSet(SmallSet());
    {
        TempDir dir;
        FileSetBytes cut = bytes;
        // Removes exactly one whole record, so the two left are intact and the town is lost.
        cut.aif.resize(cut.aif.size() - CAtlasRecord::kSize);
        const auto agf = WriteFileSet(dir.path(), "set", cut);
        CAtlasSource source;
        ASSERT_TRUE(source.Open(agf.string()));
        EXPECT_EQ(FeatureCount(source), 2u);
        // The warning's offset is the size of the cut file, the place where the missing record
        // would begin, and its line is -1.
        EXPECT_EQ(
            source.Warnings(),
            (std::vector<CReadWarning>{{"the index file holds 2 of the 3 records its header counts (it is cut short)",
                                        (dir.path() / "set.aif").string(), static_cast<int64_t>(cut.aif.size()), -1}}));
    }
    {
        TempDir dir;
        FileSetBytes cut = bytes;
        cut.agf.resize(cut.agf.size() - 1);
        const auto agf = WriteFileSet(dir.path(), "set", cut);
        CAtlasSource source;
        ASSERT_TRUE(source.Open(agf.string()));
        // One missing byte may shorten what a feature holds but must not drop the feature, so all
        // three remain, with a single warning.
        EXPECT_EQ(FeatureCount(source), 3u);
        ASSERT_EQ(source.Warnings().size(), 1u);
        EXPECT_EQ(source.Warnings()[0].file, agf.string());
        EXPECT_EQ(source.Warnings()[0].offset, static_cast<int64_t>(cut.agf.size()));
        // Either wording passes, so the test does not depend on which kind of data happens to lie
        // last in the file.
        EXPECT_TRUE(source.Warnings()[0].reason.ends_with(
                        "runs past the end of the file (it is cut short); they keep the vertices present") ||
                    source.Warnings()[0].reason.ends_with(
                        "run past the end of the file (it is cut short); they are cut or empty"))
            << source.Warnings()[0].reason;
    }
}

TEST(AtlasBadInput, TruncatedAndCorruptedFixturesNeverFault)
{
    for (const Fixture& fx : AllFixtures()) {
        TempDir dir;
        std::vector<std::string> extensions{".agf", ".aif"};
        // Only fixtures with settings have a .lay file to copy and damage.
        if (fx.settings)
            extensions.push_back(".lay");
        for (const std::string& ext : extensions)
            std::filesystem::copy_file(FixturePath(fx.base, ext), dir.path() / (fx.base + ext));
        // The intact set is opened first to get the number of features the cut sets are measured
        // against. It must give no warnings, or a warning after a cut would prove nothing.
        CAtlasSource intact;
        intact.Open("\"" + (dir.path() / (fx.base + ".agf")).string() + "\"");
        const size_t whole = FeatureCount(intact);
        EXPECT_TRUE(intact.Warnings().empty()) << fx.base;
        for (const std::string& ext : extensions) {
            // Read from the committed fixture, not from the copy in dir, which may hold damage.
            const std::vector<uint8_t> original = ReadBytes(FixturePath(fx.base, ext));
            ASSERT_FALSE(original.empty()) << fx.base << ext;
            // Tries every shorter length, from an empty file to one that lacks a single byte.
            for (size_t cut = 0; cut < original.size(); ++cut) {
                const std::vector<uint8_t> truncated(original.begin(), original.begin() + static_cast<long>(cut));
                OpenWith(dir, fx, ext, truncated, fx.base + ext + " cut at " + std::to_string(cut), whole);
            }
            for (size_t at = 0; at < original.size(); ++at) {
                // 0xFF and 0x80 set the top bit, which makes a signed number negative when its
                // highest byte is hit, and 0x00 clears the byte. A byte that already has the value
                // is skipped, so each position costs two or three opens: 200 to 300 for a file of
                // 100 bytes.
                for (uint8_t value : {uint8_t{0xFF}, uint8_t{0x80}, uint8_t{0x00}}) {
                    if (original[at] == value)
                        continue;
                    std::vector<uint8_t> corrupted = original;
                    corrupted[at] = value;
                    // Passes no count of features, so a changed byte may lead to fewer of them
                    // without a warning; only soundness is checked.
                    OpenWith(dir, fx, ext, corrupted,
                             fx.base + ext + " byte " + std::to_string(at) + " = " + std::to_string(value));
                }
            }
            // Puts the intact file back, so that the next extension is tested with only its own
            // file damaged.
            WriteBytes(dir.path() / (fx.base + ext), original);
        }
    }
}

}  // namespace
