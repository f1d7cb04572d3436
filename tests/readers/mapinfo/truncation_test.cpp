// Damaged tables: every fixture cut at many offsets and with bytes overwritten opens
// or fails cleanly (run under the sanitizers too); counts the file cannot back are
// never trusted.
#include <gtest/gtest.h>

#include <fstream>
#include <random>

#include "readers/common/data_file.h"
#include "tests/readers/mapinfo/mapinfo_fixtures.h"

using namespace mi_test;

namespace {

struct TableFiles {
    std::string name;
    std::vector<std::pair<std::string, Bytes>> files;  // extension, bytes
};

Bytes Load(const std::filesystem::path& p)
{
    Bytes b;
    std::string reason;
    LoadDataFile(p.string(), kMaxDataFileBytes, b, reason);
    return b;
}

std::vector<TableFiles> Fixtures()
{
    std::vector<TableFiles> out;
    auto add = [&](const std::filesystem::path& dir, const std::string& name) {
        TableFiles t{name, {}};
        for (const char* ext : {".tab", ".map", ".dat"})
            t.files.push_back({ext, Load(dir / (name + ext))});
        out.push_back(std::move(t));
    };
    for (const char* name : {"points", "lines", "polygons", "utm", "grid", "styled", "triangle", "polygons16k"})
        add(GdalDir(), name);
    add(SamplesDir(), "world");

    // A hand-made table with every object type, tool blocks and a long chain.
    MapWriter w;
    w.maxCoordSize = -1;
    w.counts = {-1, 0, 0, 0};
    w.pens = {{2, 2, 1, 2, 3}};
    w.brushes = {{3, 0, 1, 2, 3}};
    w.symbols = {{34, 12, 0, 0, 0}};
    w.fonts = {"Face"};
    w.Block(100, 100);
    std::vector<Pt> many;
    for (int i = 0; i < 100; ++i)
        many.push_back({i, -i});
    int row = 0;
    for (Obj o : {Symbol(++row, 1, 2, 1), SymbolC(++row, 1, 2, 1), Line(++row, {0, 0}, {5, 5}, 1),
                  LineC(++row, {0, 0}, {5, 5}, 1), Polyline(++row, many, 1), PolylineC(++row, 9, 9, many, 1),
                  Region(++row, {Sec{many}, Sec{many}}, 1, 1), RegionC(++row, 5, 5, {Sec{many}, Sec{many}}, 1, 1),
                  MultiPolyline(++row, {Sec{many}}, 1), MultiPolylineC(++row, 5, 5, {Sec{many}}, 1, true),
                  Arc(++row, 10, 20, {0, 0, 9, 9}, 1), ArcC(++row, 10, 20, {0, 0, 9, 9}, 1),
                  Text(++row, "text", 10, 5, 1, {0, 0, 9, 9}), TextC(++row, "text", 10, 5, 1, {0, 0, 9, 9})})
        w.Add(std::move(o));
    w.Block(-100, -100);
    for (Obj o :
         {Rect(++row, {0, 0, 4, 4}, 1, 1), RectC(++row, {0, 0, 4, 4}, 1, 1), RoundRect(++row, 1, 1, {0, 0, 4, 4}, 1, 1),
          RoundRectC(++row, 1, 1, {0, 0, 4, 4}, 1, 1), Ellipse(++row, {0, 0, 4, 4}, 1, 1),
          EllipseC(++row, {0, 0, 4, 4}, 1, 1), FontSymbol(++row, 65, 9, 0, 0, 1), FontSymbolC(++row, 65, 9, 0, 0, 1),
          CustomSymbol(++row, 0, 0), CustomSymbolC(++row, 0, 0), MultiPoint(++row, {{1, 2}, {3, 4}}, 1),
          MultiPointC(++row, 7, 7, {{1, 2}, {3, 4}, {5, 6}}, 1)})
        w.Add(std::move(o));
    // The longer forms of versions 450 and 800, and collections.
    w.Block(50, 50);
    for (Obj o :
         {RegionV(450, ++row, {Sec{many}, Sec{many}}, 1, 1), RegionVC(800, ++row, 5, 5, {Sec{many}}, 1, 1),
          MultiPolylineV(800, ++row, {Sec{many}, Sec{many}}, 1), MultiPolylineVC(450, ++row, 5, 5, {Sec{many}}, 1),
          MultiPoint(++row, {{1, 2}, {3, 4}}, 1, 800), MultiPointC(++row, 7, 7, {{1, 2}, {3, 4}}, 1, 800)})
        w.Add(std::move(o));
    CollectionParts parts;
    parts.region = {Sec{many}, Sec{{{0, 0}, {9, 0}, {9, 9}, {0, 0}}}};
    parts.polyline = {Sec{many}};
    parts.points = {{1, 1}, {2, 2}, {3, 3}};
    parts.regionPen = parts.regionBrush = parts.polylinePen = parts.symbol = 1;
    w.Block(-50, 50);
    for (Obj o : {Collection(++row, parts), CollectionC(++row, 9, 9, parts), Collection(++row, parts, 800),
                  CollectionC(++row, 9, 9, parts, 800)})
        w.Add(std::move(o));
    std::vector<Row> rows;
    for (int i = 1; i <= row; ++i)
        rows.push_back(Row{false, {Chars("n" + std::to_string(i)), I16(static_cast<std::int16_t>(i))}});
    TableFiles t{"made", {}};
    t.files.push_back({".tab", Chars("!table\nType NATIVE\nFields 2\n  name Char (8) Index 1 ;\n  s Smallint ;\n")});
    t.files.push_back({".map", w.Build()});
    t.files.push_back({".dat", Dat({{"NAME", 'C', 8}, {"S", 'C', 2}}, rows)});
    out.push_back(std::move(t));
    return out;
}

// What opening a damaged table gave.
struct Outcome {
    bool opened = false;
    std::size_t layers = 0;
    std::size_t features = 0;
    std::string reason;  // the source's failure reason when it did not open
    std::vector<CReadWarning> warnings;
};

// The dBase header's record count, header length and record length.
struct DatLayout {
    std::size_t records = 0, header = 0, record = 0;
};
DatLayout LayoutOf(const Bytes& dat)
{
    DatLayout l;
    l.records = dat[4] | dat[5] << 8 | dat[6] << 16 | static_cast<std::size_t>(dat[7]) << 24;
    l.header = dat[8] | dat[9] << 8;
    l.record = dat[10] | dat[11] << 8;
    return l;
}

class DamagedTables : public ScratchTest {
protected:
    // Writes the table with file `damaged` replaced by `bytes` and opens it.
    std::size_t OpenWith(const TableFiles& t, std::size_t damaged, const Bytes& bytes)
    {
        return Open(t, damaged, bytes).features;
    }

    Outcome Open(const TableFiles& t, std::size_t damaged, const Bytes& bytes)
    {
        for (std::size_t i = 0; i < t.files.size(); ++i)
            WriteFile(dir / (t.name + t.files[i].first), i == damaged ? bytes : t.files[i].second);
        CMapInfoSource source;
        Outcome outcome;
        outcome.opened = source.Open(Quoted(dir / (t.name + ".tab")));
        if (!outcome.opened)
            outcome.reason = source.FailureReason();
        outcome.layers = source.Layers().size();
        std::size_t features = 0;
        for (const CMapLayer& layer : source.Layers()) {
            for (const CFeatureEntry& e : layer.features) {
                // Touch every object so that a bad one shows under the sanitizers.
                EXPECT_NE(e.object, nullptr);
                if (e.object)
                    (void)e.object->GetBounds();
                ++features;
            }
        }
        outcome.features = features;
        outcome.warnings = source.Warnings();
        return outcome;
    }
};

std::vector<std::size_t> CutOffsets(std::size_t size)
{
    std::vector<std::size_t> cuts;
    const std::size_t steps = 160;
    for (std::size_t i = 0; i < steps; ++i)
        cuts.push_back(size * i / steps);
    // Block boundaries and their neighbours.
    for (std::size_t b = 0; b <= size; b += 512) {
        for (std::size_t d : {b, b + 1, b + 19, b + 20, b + 511}) {
            if (d < size)
                cuts.push_back(d);
        }
    }
    return cuts;
}

}  // namespace

TEST_F(DamagedTables, EveryFixtureCutAtManyOffsets)
{
    for (const TableFiles& t : Fixtures()) {
        SCOPED_TRACE(t.name);
        std::size_t whole = OpenWith(t, t.files.size(), {});
        EXPECT_GT(whole, 0u);
        for (std::size_t f = 0; f < t.files.size(); ++f) {
            SCOPED_TRACE(t.files[f].first);
            const Bytes& full = t.files[f].second;
            for (std::size_t cut : CutOffsets(full.size())) {
                const Outcome o = Open(t, f, Bytes(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(cut)));
                // A cut file never yields more than the whole one, and when it yields
                // fewer, or loses attribute records, it says so.
                EXPECT_LE(o.features, whole) << "cut at " << cut;
                if (o.opened && o.features < whole) {
                    EXPECT_FALSE(o.warnings.empty()) << "cut at " << cut;
                }
                if (o.opened && t.files[f].first == ".dat") {
                    const DatLayout l = LayoutOf(full);
                    if (cut < l.header + l.records * l.record) {
                        EXPECT_FALSE(o.warnings.empty()) << "cut at " << cut;
                    }
                }
            }
        }
    }
}

TEST_F(DamagedTables, OverwrittenBytesNeitherCrashNorLoop)
{
    std::mt19937 random(20240611);
    for (const TableFiles& t : Fixtures()) {
        SCOPED_TRACE(t.name);
        const std::size_t whole = OpenWith(t, t.files.size(), {});
        for (std::size_t f = 1; f < t.files.size(); ++f) {  // the .map and the .dat
            const Bytes& full = t.files[f].second;
            // A data block holds at most 492 bytes of records, each at least one byte long.
            const std::size_t mostObjects = t.files[1].second.size() / 512 * 492;
            for (int trial = 0; trial < 120; ++trial) {
                Bytes bytes = full;
                const int hits = 1 + trial % 8;
                for (int h = 0; h < hits; ++h) {
                    std::size_t at = random() % bytes.size();
                    // Prefer the fields that steer the reading: headers of blocks and records.
                    if (trial % 3 == 0 && bytes.size() > 512)
                        at = (at & ~static_cast<std::size_t>(511)) + random() % 40;
                    if (at < bytes.size())
                        bytes[at] = static_cast<std::uint8_t>(trial % 2 ? 0xFF : random());
                }
                const Outcome o = Open(t, f, bytes);
                SCOPED_TRACE("trial " + std::to_string(trial));
                if (!o.opened) {
                    // A table that does not open says why and shows nothing.
                    EXPECT_FALSE(o.reason.empty());
                    EXPECT_EQ(o.features, 0u);
                } else if (f == 2) {
                    // A damaged .dat beside an intact .map: the objects come from the map,
                    // so there are never more of them than in the whole table.
                    EXPECT_LE(o.features, whole);
                } else {
                    EXPECT_LE(o.features, mostObjects);
                }
            }
        }
    }
}

TEST_F(DamagedTables, HugeCountsInHeadersAreNotTrusted)
{
    MapWriter w;
    w.counts = {0x7FFFFFFF, 0x7FFFFFFF, 0, 0};
    w.maxCoordSize = 0x7FFFFFFF;
    w.Block();
    w.Add(Symbol(1, 0, 0, 0));
    w.Add(Region(2, {Sec{{{0, 0}, {1, 0}, {1, 1}, {0, 0}}}}, 0, 0));
    Bytes map = w.Build();
    Bytes dat = Dat({{"NAME", 'C', 8}}, {Row{false, {Chars("a")}}, Row{false, {Chars("b")}}});
    dat[4] = dat[5] = dat[6] = 0xFF;
    dat[7] = 0x7F;  // 2^31 - 1 records
    TableFiles t{
        "huge",
        {{".tab", Chars("!table\nType NATIVE\nFields 2147483647\n  name Char (8) ;\n")}, {".map", map}, {".dat", dat}}};
    EXPECT_EQ(OpenWith(t, 3, {}), 2u);

    // A region whose section count and vertex counts point far beyond its data.
    MapWriter h;
    h.Block();
    Obj region = RegionC(1, 0, 0, {Sec{{{0, 0}, {1, 0}, {1, 1}, {0, 0}}}}, 0, 0);
    region.record[13] = 0xFF;
    region.record[14] = 0x7F;  // 32767 sections
    h.Add(std::move(region));
    Obj lines = MultiPolyline(2, {Sec{{{0, 0}, {1, 0}}}}, 0);
    lines.coords[0] = 0xFF;
    lines.coords[1] = 0x7F;  // 32767 vertices in the first section
    h.Add(std::move(lines));
    Obj offset = Polyline(3, {{0, 0}, {1, 1}}, 0);
    offset.coordOffsetBias = 600;  // outside the coordinate chain
    h.Add(std::move(offset));
    h.Add(Symbol(4, 0, 0, 0));
    EXPECT_EQ(Rows(ReadAll(h.Build())), (std::vector<std::int32_t>{4}));
}

// The world sample (177 countries) with its map file cut at a quarter: the first data
// block's objects are read, 12 of them, and the second block's coordinates lie beyond
// the cut.
TEST_F(DamagedTables, MapFileCutAtAQuarterSaysHowMuchWasRead)
{
    for (const char* ext : {".tab", ".dat", ".map"})
        std::filesystem::copy_file(SamplesDir() / (std::string("world") + ext), dir / (std::string("world") + ext));
    std::filesystem::resize_file(dir / "world.map", 26496);
    CMapInfoSource source;
    ASSERT_TRUE(source.Open(Quoted(dir / "world.tab")));
    ASSERT_EQ(source.Layers().size(), 1u);
    EXPECT_EQ(source.Layers()[0].features.size(), 12u);
    const std::string map = (dir / "world.map").string();
    EXPECT_EQ(source.Warnings(),
              (std::vector<CReadWarning>{
                  {"style definitions lie beyond the end of the file; objects use the default styles", map, 105472, -1},
                  {"coordinates of a data block lie beyond the end of the file (it is cut short); reading ended there",
                   map, 22016, -1},
                  {"12 of the 177 objects its header counts were read", map, -1, -1}}));
    ASSERT_EQ(source.Warnings().size(), 3u);
    EXPECT_EQ(DescribeReadWarning(source.Warnings()[2]),
              "read partly: 12 of the 177 objects its header counts were read (" + map + ")");
}

// The attribute file cut after 100 of its 177 records: every object is read, the first
// 100 are named and the others are not.
TEST_F(DamagedTables, AttributeFileCutLeavesFeaturesUnnamedAndSaysSo)
{
    for (const char* ext : {".tab", ".dat", ".map"})
        std::filesystem::copy_file(SamplesDir() / (std::string("world") + ext), dir / (std::string("world") + ext));
    Bytes dat = Load(dir / "world.dat");
    const DatLayout l = LayoutOf(dat);
    ASSERT_EQ(l.records, 177u);
    const std::size_t cut = l.header + 100 * l.record + l.record / 2;
    std::filesystem::resize_file(dir / "world.dat", cut);
    CMapInfoSource source;
    ASSERT_TRUE(source.Open(Quoted(dir / "world.tab")));
    const std::vector<CFeatureEntry>& features = source.Layers().at(0).features;
    ASSERT_EQ(features.size(), 177u);
    std::size_t named = 0;
    for (const CFeatureEntry& e : features)
        named += e.name.empty() ? 0 : 1;
    EXPECT_EQ(named, 100u);
    EXPECT_EQ(source.Warnings(),
              (std::vector<CReadWarning>{
                  {"the attribute file holds 100 of the 177 records its header counts (it is cut "
                   "short); the features of the others are unnamed",
                   (dir / "world.dat").string(), static_cast<std::int64_t>(l.header + 100 * l.record), -1}}));
}

// Made by the test writer: three symbols in the first data block, two in the second,
// the file cut in the middle of the second.
TEST_F(DamagedTables, MapFileCutInsideADataBlockKeepsTheBlocksBefore)
{
    MapWriter w;
    w.counts = {-1, 0, 0, 0};
    w.indexBlockAfterData = false;
    w.Block();
    for (int row = 1; row <= 3; ++row)
        w.Add(Symbol(row, row, row, 0));
    w.Block();
    for (int row = 4; row <= 5; ++row)
        w.Add(Symbol(row, row, row, 0));
    Bytes map = w.Build();
    ASSERT_EQ(ReadAll(map).size(), 5u);
    // Header, GDAL's empty block, then the two data blocks at 1024 and 1536.
    map.resize(1536 + 100);
    std::vector<Row> rows;
    for (int i = 1; i <= 5; ++i)
        rows.push_back(Row{false, {Chars("n" + std::to_string(i))}});
    WriteTable(dir, "cut", "!table\nType NATIVE\nFields 1\n  name Char (8) ;\n", map, Dat({{"NAME", 'C', 8}}, rows));
    CMapInfoSource source;
    ASSERT_TRUE(source.Open(Quoted(dir / "cut.tab")));
    EXPECT_EQ(FeatureNames(source.Layers().at(0)), (std::vector<std::string>{"n1", "n2", "n3"}));
    const std::string path = (dir / "cut.map").string();
    EXPECT_EQ(source.Warnings(),
              (std::vector<CReadWarning>{{"the file ends inside a block (it is cut short)", path, 1536, -1},
                                         {"3 of the 5 objects its header counts were read", path, -1, -1}}));
}
