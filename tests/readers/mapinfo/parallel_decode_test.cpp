// Map files decoded on threads, and read from their file in pieces: the objects, their
// rows and order, and the warnings are those of one walk through the blocks held whole
// in memory, for files written by GDAL, by the test writer (many blocks of 512 and
// 16384 bytes, compressed and not) and for cut and damaged files; a table read through
// the source gives the same features, names and warnings.
#include <gtest/gtest.h>

#include <cstring>
#include <iomanip>
#include <random>
#include <sstream>
#include <typeinfo>

#include "readers/common/data_file.h"
#include "tests/readers/mapinfo/mapinfo_fixtures.h"

using namespace mi_test;

namespace {

// Everything a reader of the object can see: its class, bounds, style and geometry.
void Describe(const CMapObject* o, std::ostream& out)
{
    if (o == nullptr) {
        out << "null";
        return;
    }
    const RECT& b = o->GetBounds();
    out << typeid(*o).name() << " [" << b.left << ' ' << b.top << ' ' << b.right << ' ' << b.bottom << "] {";
    for (const CAttrEntry& e : o->attrs.Entries()) {
        out << e.key << ':' << e.value.Type();
        for (int i = 0; i < CAttrValue::WordCount(e.value.Type()); ++i)
            out << ',' << e.value.Word(i);
        out << ' ';
    }
    out << "} " << std::hexfloat;
    if (const auto* p = dynamic_cast<const CMapPoint*>(o))
        out << p->x << ' ' << p->y;
    if (const auto* r = dynamic_cast<const CMapRoundRect*>(o))
        out << r->cornerWidth << ' ' << r->cornerHeight;
    if (const auto* e = dynamic_cast<const CMapEllipse*>(o))
        out << e->centerX << ' ' << e->centerY << ' ' << e->radiusX << ' ' << e->radiusY;
    if (const auto* a = dynamic_cast<const CMapArc*>(o))
        out << a->startX << ' ' << a->startY << ' ' << a->endX << ' ' << a->endY << ' ' << a->centerX << ' '
            << a->centerY << ' ' << a->radius << ' ' << a->startAngle << ' ' << a->endAngle;
    if (const auto* v = dynamic_cast<const CMapVertexObject*>(o)) {
        for (const POINT& p : v->Points())
            out << p.x << ',' << p.y << ' ';
        out << '|';
        for (std::int32_t n : v->PartCounts())
            out << ' ' << n;
    }
    if (const auto* t = dynamic_cast<const CMapTextBase*>(o))
        out << t->x << ' ' << t->y << " \"" << t->text << "\" " << t->font.height << ' ' << t->font.angle << ' '
            << t->font.vAlign << ' ' << t->font.hAlign << ' ' << t->font.color << ' ' << t->font.faceName;
    if (const auto* t = dynamic_cast<const CMapText*>(o))
        out << ' ' << t->height;
    if (const auto* s = dynamic_cast<const CMapSymbolText*>(o))
        out << ' ' << s->pointSize;
    if (const auto* g = dynamic_cast<const CMapGroup*>(o)) {
        out << " (";
        for (const auto& child : g->children) {
            Describe(child.get(), out);
            out << "; ";
        }
        out << ')';
    }
}

std::string Describe(const CMapObject* o)
{
    std::ostringstream out;
    Describe(o, out);
    return out.str();
}

struct Reading {
    bool opened = false;
    std::string failure;
    std::vector<std::string> objects;  // row, then the object
    std::vector<CReadWarning> warnings;
};

// Bytes read as those of a file are: in pieces, never in place. From `cutAt` on the reads
// find nothing, as in a file that another program cut after it was opened.
class CPieceBytes final : public CFileBytes {
public:
    explicit CPieceBytes(Bytes bytes, std::size_t cutAt = SIZE_MAX) : bytes_(std::move(bytes))
    {
        size_ = bytes_.size();
        cutAt_ = std::min(cutAt, size_);
    }
    std::size_t ReadAt(std::size_t offset, std::uint8_t* out, std::size_t count) const override
    {
        if (offset >= cutAt_)
            return 0;
        const std::size_t n = std::min(count, cutAt_ - offset);
        std::memcpy(out, bytes_.data() + offset, n);
        return n;
    }

private:
    Bytes bytes_;
    std::size_t cutAt_;
};

// The map file read on `threads` threads in runs of `runBytes` (any size of file);
// one thread reads it as the blocks are walked. With `windowBytes` the bytes are read as
// a file's, that many at a time (cut at `cutAt`); else they are used in place.
// With `batches`, the runs are decoded in batches of eight a thread.
Reading Read(const Bytes& map, unsigned threads, std::size_t runBytes, std::size_t windowBytes = 0,
             std::size_t cutAt = SIZE_MAX, bool batches = false)
{
    Reading out;
    CMapFile file;
    CMapFile::DecodePlan plan{threads, 0, runBytes};
    if (windowBytes != 0)
        plan.windowBytes = windowBytes;
    if (batches)
        plan.batchBytes = 0;
    file.SetDecodePlan(plan);
    out.opened = windowBytes != 0 ? file.ReadHeader(std::make_shared<CPieceBytes>(map, cutAt)) : file.ReadHeader(map);
    out.failure = file.Failure();
    if (out.opened) {
        CFeatureEntry entry;
        std::int32_t row = 0;
        while (file.ReadNextObject(entry, row))
            out.objects.push_back(std::to_string(row) + ": " + Describe(entry.object.get()));
    }
    out.warnings = file.Warnings();
    return out;
}

std::size_t BlockSize(const Bytes& map)
{
    return map.size() >= 0x108 ? static_cast<std::size_t>(map[0x106] | map[0x107] << 8) : 512;
}

void ExpectSameReading(const Reading& got, const Reading& want)
{
    EXPECT_EQ(got.opened, want.opened);
    EXPECT_EQ(got.failure, want.failure);
    ASSERT_EQ(got.objects.size(), want.objects.size());
    for (std::size_t i = 0; i < want.objects.size(); ++i)
        ASSERT_EQ(got.objects[i], want.objects[i]) << "object " << i;
    EXPECT_EQ(got.warnings, want.warnings);
}

// Runs of one block each and of a few blocks, on 2, 3 and 7 threads, read what one walk
// reads, and so do runs of one block decoded in batches of eight a thread on 2 threads;
// `quick` reads on 3 threads only, in runs of one and of two blocks, and in batches.
void ExpectSameOnThreads(const Bytes& map, bool quick = false)
{
    const Reading one = Read(map, 1, 0);
    const std::size_t block = BlockSize(map);
    const std::vector<unsigned> threads = quick ? std::vector<unsigned>{3} : std::vector<unsigned>{2, 3, 7};
    const std::vector<std::size_t> runs =
        quick ? std::vector<std::size_t>{block, 2 * block} : std::vector<std::size_t>{block, 3 * block, 40 * block};
    for (unsigned n : threads) {
        for (std::size_t run : runs) {
            SCOPED_TRACE(std::to_string(n) + " threads, runs of " + std::to_string(run) + " bytes");
            ExpectSameReading(Read(map, n, run), one);
        }
    }
    SCOPED_TRACE("batches of eight runs a thread");
    ExpectSameReading(Read(map, 2, block, 0, SIZE_MAX, true), one);
}

// Read in pieces of one block, of three and of 64 blocks, on one thread and on three,
// the file reads as when held whole; `quick` leaves out the three blocks.
void ExpectSameInPieces(const Bytes& map, bool quick = false)
{
    const Reading whole = Read(map, 1, 0);
    const std::size_t block = BlockSize(map);
    const std::vector<std::size_t> windows =
        quick ? std::vector<std::size_t>{block, 64 * block} : std::vector<std::size_t>{block, 3 * block, 64 * block};
    for (std::size_t window : windows) {
        for (unsigned threads : {1u, 3u}) {
            SCOPED_TRACE(std::to_string(threads) + " threads, pieces of " + std::to_string(window) + " bytes");
            ExpectSameReading(Read(map, threads, 2 * block, window), whole);
        }
    }
}

Bytes Load(const std::filesystem::path& p)
{
    Bytes b;
    std::string reason;
    LoadDataFile(p.string(), kMaxDataFileBytes, b, reason);
    return b;
}

std::vector<std::pair<std::string, Bytes>> GdalMaps()
{
    std::vector<std::pair<std::string, Bytes>> maps;
    for (const char* name :
         {"points", "lines", "polygons", "utm", "grid", "styled", "triangle", "polygons16k", "circle"})
        maps.push_back({name, Load(GdalDir() / (std::string(name) + ".map"))});
    maps.push_back({"world", Load(SamplesDir() / "world.map")});
    return maps;
}

// A ring of `n` vertices around (x, y).
Sec Ring(std::int32_t x, std::int32_t y, int n)
{
    Sec s;
    for (int k = 0; k < n; ++k)
        s.pts.push_back({x + (k * 37) % 101, y + (k * 53) % 97});
    s.pts.push_back(s.pts.front());
    return s;
}

// A table of `count` objects of many kinds (collections and the section layouts of
// later versions among them) over many data blocks, compressed or not, with deleted objects, an object of unknown type that hides the rest of its block,
// styles from tool blocks and objects whose coordinates run across blocks.
Bytes ManyBlocks(int count, bool compressed, std::int16_t blockSize)
{
    MapWriter w;
    w.blockSize = blockSize;
    w.version = 800;
    w.zeroBlockAfterHeader = blockSize == 512;  // as GDAL writes: data at the second block of larger ones
    w.counts = {-1, 0, 0, 0};
    w.maxCoordSize = -1;
    w.bounds = {-100000, -100000, 100000, 100000};
    w.pens = {{2, 2, 1, 2, 3}, {1, 5, 9, 9, 9}};
    w.brushes = {{3, 0, 1, 2, 3}, {2, 0, 7, 7, 7}};
    w.symbols = {{34, 12, 0, 0, 0}};
    w.fonts = {"Face"};
    const std::size_t room = static_cast<std::size_t>(blockSize) - 20;
    std::size_t used = room;
    for (int row = 1; row <= count; ++row) {
        const std::int32_t x = (row % 300) * 200 - 30000, y = (row / 300) * 200 - 30000;
        const int pen = 1 + row % 3, brush = row % 3;
        Obj o;
        switch (row % 11) {
        case 0: o = compressed ? SymbolC(row, row % 50, -(row % 40), 1) : Symbol(row, x, y, 1); break;
        case 1: o = compressed ? LineC(row, {1, 2}, {30, 40}, pen) : Line(row, {x, y}, {x + 30, y + 40}, pen); break;
        case 2: {
            const std::vector<Pt> pts = Ring(x, y, 3 + row % 40).pts;
            o = compressed ? PolylineC(row, x, y, Ring(0, 0, 3 + row % 40).pts, pen) : Polyline(row, pts, pen);
            break;
        }
        case 3:
        case 4: {
            std::vector<Sec> sections{Ring(x, y, 4 + row % 7)};
            if (row % 4 == 0)
                sections.push_back(Ring(x + 50, y + 50, 130 + row % 17));  // runs across coordinate blocks
            if (compressed) {
                for (Sec& s : sections) {
                    for (Pt& p : s.pts)
                        p = {p.x - x, p.y - y};
                }
                o = RegionC(row, x, y, sections, pen, brush, row % 2 == 0);
            } else {
                o = Region(row, sections, pen, brush);
            }
            break;
        }
        case 5:
            o = compressed ? MultiPolylineC(row, x, y, {Ring(0, 0, 5), Ring(9, 9, 2)}, pen)
                           : MultiPolyline(row, {Ring(x, y, 5), Ring(x + 9, y + 9, 2)}, pen);
            break;
        case 6:
            o = compressed ? TextC(row, "t" + std::to_string(row), 450, 30, 1, {0, 0, 90, 30})
                           : Text(row, "t" + std::to_string(row), 450, 30, 1, {x, y, x + 90, y + 30});
            break;
        case 7:
            o = compressed ? EllipseC(row, {0, 0, 40, 20}, pen, brush)
                           : Ellipse(row, {x, y, x + 40, y + 20}, pen, brush);
            break;
        case 8:
            o = compressed ? MultiPointC(row, x, y, {{1, 2}, {3, 4}}, 1) : MultiPoint(row, {{x, y}, {x + 3, y + 4}}, 1);
            break;
        case 9: {
            CollectionParts parts;
            parts.region = {Ring(compressed ? 0 : x, compressed ? 0 : y, 5)};
            parts.polyline = {Ring(compressed ? 3 : x + 3, compressed ? 3 : y + 3, 3)};
            parts.points = {{compressed ? 1 : x + 1, compressed ? 2 : y + 2}};
            parts.regionPen = pen;
            parts.regionBrush = brush;
            parts.symbol = 1;
            o = compressed ? CollectionC(row, x, y, parts, row % 2 ? 650 : 800)
                           : Collection(row, parts, row % 2 ? 650 : 800);
            break;
        }
        default:
            o = compressed ? RegionVC(450, row, x, y, {Ring(0, 0, 6)}, pen, brush)
                           : RegionV(450, row, {Ring(x, y, 6)}, pen, brush);
            break;
        }
        if (row % 61 == 0)
            o = Deleted(std::move(o));
        if (row % 397 == 0)
            o.record[0] = 99;  // unknown: the rest of its block cannot be found
        if (used + o.record.size() > room) {
            w.Block(x, y);
            used = 0;
        }
        used += o.record.size();
        w.Add(std::move(o));
    }
    return w.Build();
}

// Offsets to cut a file at: spread over it, and at block boundaries and just after.
std::vector<std::size_t> Cuts(std::size_t size, std::size_t block)
{
    std::vector<std::size_t> cuts;
    for (std::size_t i = 1; i < 25; ++i)
        cuts.push_back(size * i / 25);
    for (std::size_t b = block; b < size; b += block * 9) {
        for (std::size_t d : {b, b + 1, b + 20})
            cuts.push_back(d);
    }
    return cuts;
}

class ParallelTable : public ScratchTest {
protected:
    void TearDown() override
    {
        CMapFile::SetDefaultDecodePlan({});
        ScratchTest::TearDown();
    }
};

}  // namespace

TEST(ParallelDecode, GdalFilesReadAsInOneWalk)
{
    for (const auto& [name, map] : GdalMaps()) {
        SCOPED_TRACE(name);
        ASSERT_FALSE(Read(map, 1, 0).objects.empty());
        ExpectSameOnThreads(map);
    }
}

TEST(ParallelDecode, ManyBlocksReadAsInOneWalk)
{
    for (bool compressed : {false, true}) {
        for (std::int16_t blockSize : {std::int16_t{512}, std::int16_t{16384}}) {
            SCOPED_TRACE(std::string(compressed ? "compressed" : "uncompressed") + ", blocks of " +
                         std::to_string(blockSize));
            // The deleted objects and those hidden by unknown ones are missing, and the
            // unknown type is said once.
            const int count = blockSize == 512 ? 2500 : 6000;
            const Bytes map = ManyBlocks(count, compressed, blockSize);
            const Reading one = Read(map, 1, 0);
            EXPECT_GT(one.objects.size(), static_cast<std::size_t>(count / 3));
            EXPECT_LT(one.objects.size(), static_cast<std::size_t>(count));
            EXPECT_EQ(one.warnings.size(), 1u);
            ExpectSameOnThreads(map);
        }
    }
}

TEST(ParallelDecode, CutFilesReadAsInOneWalk)
{
    std::vector<std::pair<std::string, Bytes>> maps = GdalMaps();
    maps.push_back({"many", ManyBlocks(800, false, 512)});
    maps.push_back({"many compressed 16k", ManyBlocks(1500, true, 16384)});
    for (const auto& [name, map] : maps) {
        SCOPED_TRACE(name);
        for (std::size_t cut : Cuts(map.size(), BlockSize(map))) {
            SCOPED_TRACE("cut at " + std::to_string(cut));
            ExpectSameOnThreads(Bytes(map.begin(), map.begin() + static_cast<std::ptrdiff_t>(cut)), true);
        }
    }
}

TEST(ParallelDecode, DamagedFilesReadAsInOneWalk)
{
    std::mt19937 random(20261226);
    std::vector<std::pair<std::string, Bytes>> maps = GdalMaps();
    maps.push_back({"many", ManyBlocks(800, false, 512)});
    maps.push_back({"many compressed", ManyBlocks(800, true, 512)});
    for (const auto& [name, map] : maps) {
        SCOPED_TRACE(name);
        const std::size_t block = BlockSize(map);
        for (int trial = 0; trial < 30; ++trial) {
            SCOPED_TRACE("trial " + std::to_string(trial));
            Bytes bytes = map;
            for (int h = 0; h < 1 + trial % 6; ++h) {
                // Mostly the fields that steer the walk: block and record headers.
                std::size_t at = random() % (bytes.size() - 512) + 512;
                if (trial % 2 == 0)
                    at = at / block * block + random() % 40;
                if (at < bytes.size())
                    bytes[at] = static_cast<std::uint8_t>(trial % 3 ? random() : 0xFF);
            }
            ExpectSameOnThreads(bytes, true);
        }
    }
}

// Through the source: the features, their names and the warnings, "read partly" among
// them, are those of the table read on one thread.
TEST_F(ParallelTable, CutTablesGiveTheSameFeaturesAndWarnings)
{
    const Bytes whole = ManyBlocks(2500, false, 512);
    std::vector<Row> rows;
    for (int i = 1; i <= 2500; ++i)
        rows.push_back(Row{false, {Chars("n" + std::to_string(i))}});
    const Bytes dat = Dat({{"NAME", 'C', 8}}, rows);
    const std::string tab = "!table\nType NATIVE\nFields 1\n  name Char (8) ;\n";
    for (std::size_t cut : {whole.size(), whole.size() / 3 + 7, whole.size() / 2, whole.size() - 300}) {
        SCOPED_TRACE("cut at " + std::to_string(cut));
        WriteTable(dir, "t", tab, Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut)), dat);
        auto open = [&](unsigned threads) {
            CMapFile::SetDefaultDecodePlan({threads, 0, 1024});
            CMapInfoSource source;
            EXPECT_TRUE(source.Open(Quoted(dir / "t.tab")));
            std::vector<std::string> features;
            for (const CMapLayer& layer : source.Layers()) {
                for (const CFeatureEntry& e : layer.features)
                    features.push_back(e.name.Str() + ": " + Describe(e.object.get()));
            }
            return std::make_pair(features, source.Warnings());
        };
        const auto one = open(1);
        if (cut < whole.size()) {
            EXPECT_FALSE(one.second.empty());
        }
        for (unsigned threads : {2u, 7u}) {
            const auto many = open(threads);
            EXPECT_EQ(many.first, one.first) << threads << " threads";
            EXPECT_EQ(many.second, one.second) << threads << " threads";
        }
    }
}

// A coordinate chain that returns to one of its blocks ends there, short or long: the
// objects whose coordinates lie before the return read as without it, on threads too.
TEST(ParallelDecode, ChainsThatReturnToTheirBlocksEndThere)
{
    for (int points : {100, 5000}) {
        SCOPED_TRACE(std::to_string(points) + " points");
        MapWriter w;
        w.counts = {-1, 0, 0, 0};
        w.maxCoordSize = -1;
        w.Block();
        std::vector<Pt> pts;
        for (int i = 0; i < points; ++i)
            pts.push_back({i, -i});
        w.Add(Polyline(1, pts, 0));
        w.Add(Symbol(2, 5, 5, 0));
        const Bytes map = w.Build();
        std::vector<std::size_t> chain;
        for (std::size_t b = 512; b + 512 <= map.size(); b += 512) {
            if (map[b] == 3 && map[b + 1] == 0)
                chain.push_back(b);
        }
        ASSERT_GE(chain.size(), points == 100 ? 2u : 70u);
        // The last block links back to the middle one.
        Bytes looped = map;
        const std::size_t back = chain[chain.size() / 2];
        for (int k = 0; k < 4; ++k)
            looped[chain.back() + 4 + static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(back >> (8 * k));
        const Reading whole = Read(map, 1, 0);
        ASSERT_EQ(whole.objects.size(), 2u);
        EXPECT_EQ(Read(looped, 1, 0).objects, whole.objects);
        ExpectSameOnThreads(looped);
    }
}

namespace {

// A chain of coordinate blocks that runs on far past its data block (a polyline of 5000
// points).
Bytes LongChain()
{
    MapWriter w;
    w.counts = {-1, 0, 0, 0};
    w.maxCoordSize = -1;
    w.Block();
    std::vector<Pt> pts;
    for (int i = 0; i < 5000; ++i)
        pts.push_back({i, -i});
    w.Add(Polyline(1, pts, 0));
    w.Add(Symbol(2, 5, 5, 0));
    return w.Build();
}

}  // namespace

TEST(PieceReading, FilesReadAsWhenHeldWhole)
{
    std::vector<std::pair<std::string, Bytes>> maps = GdalMaps();
    maps.push_back({"many", ManyBlocks(2500, false, 512)});
    maps.push_back({"many compressed", ManyBlocks(2500, true, 512)});
    maps.push_back({"many compressed 16k", ManyBlocks(3000, true, 16384)});
    maps.push_back({"long chain", LongChain()});
    for (const auto& [name, map] : maps) {
        SCOPED_TRACE(name);
        ExpectSameInPieces(map);
    }
}

TEST(PieceReading, CutAndDamagedFilesReadAsWhenHeldWhole)
{
    std::mt19937 random(20261227);
    std::vector<std::pair<std::string, Bytes>> maps = GdalMaps();
    maps.push_back({"many", ManyBlocks(800, false, 512)});
    maps.push_back({"many compressed 16k", ManyBlocks(1500, true, 16384)});
    maps.push_back({"long chain", LongChain()});
    for (const auto& [name, map] : maps) {
        SCOPED_TRACE(name);
        const std::size_t block = BlockSize(map);
        for (std::size_t cut : Cuts(map.size(), block)) {
            SCOPED_TRACE("cut at " + std::to_string(cut));
            ExpectSameInPieces(Bytes(map.begin(), map.begin() + static_cast<std::ptrdiff_t>(cut)), true);
        }
        for (int trial = 0; trial < 12; ++trial) {
            SCOPED_TRACE("damage " + std::to_string(trial));
            Bytes bytes = map;
            for (int h = 0; h < 1 + trial % 4; ++h) {
                std::size_t at = random() % (bytes.size() - 512) + 512;
                if (trial % 2 == 0)
                    at = at / block * block + random() % 40;
                bytes[at] = static_cast<std::uint8_t>(trial % 3 ? random() : 0xFF);
            }
            ExpectSameInPieces(bytes, true);
        }
    }
}

// A file cut by another program while it is read (its reads stop short of the size it
// had when it was opened) gives the objects of the file cut there, and says it is cut.
TEST(PieceReading, FileCutWhileReadGivesTheObjectsBeforeTheCut)
{
    for (const Bytes& map : {ManyBlocks(800, false, 512), ManyBlocks(1500, true, 16384), LongChain()}) {
        const std::size_t block = BlockSize(map);
        for (std::size_t cut : Cuts(map.size(), block)) {
            SCOPED_TRACE("cut at " + std::to_string(cut));
            const Reading cutFile = Read(Bytes(map.begin(), map.begin() + static_cast<std::ptrdiff_t>(cut)), 1, 0);
            for (unsigned threads : {1u, 3u}) {
                for (std::size_t window : {block, 64 * block}) {
                    const Reading read = Read(map, threads, 2 * block, window, cut);
                    EXPECT_EQ(read.opened, cutFile.opened);
                    EXPECT_EQ(read.objects, cutFile.objects);
                    if (read.opened) {
                        EXPECT_FALSE(read.warnings.empty());
                    }
                }
            }
        }
    }
}
