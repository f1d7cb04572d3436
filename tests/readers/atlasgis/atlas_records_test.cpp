// Layer table entries, index records, feature names and geometry blocks.
#include "readers/atlasgis/atlas_records.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "model/geometry.h"
#include "readers/atlasgis/atlas_file.h"
#include "readers/atlasgis/atlas_geometry.h"
#include "tests/readers/atlasgis/atlas_writer.h"

namespace {

using atlas_test::Items;
using atlas_test::MultiPart;
using atlas_test::OnePart;

// Feeds hand-made bytes to the parsers of layer entries, index records, names and geometry blocks,
// without touching the disk. EntryBytes lays out a 27-byte entry, and the record test fills a
// 73-byte array field by field. DecodeAtlasName and DecodeAtlasBlock get tables of normal,
// truncated and contradictory input with the exact result for each. The last test calls
// ReadAtlasPolyline on an unopened file, so that points can come from the record's box but not
// from a block.
std::array<uint8_t, 27> EntryBytes(const std::string& name, uint8_t kind, int32_t features, int32_t deleted)
{
    std::array<uint8_t, 27> b{};
    // A name of 17 characters fills the field and has no NUL after it; shorter ones are ended by
    // the zeroed array, and longer ones are cut.
    for (size_t i = 0; i < name.size() && i < 17; ++i)
        b[i] = static_cast<uint8_t>(name[i]);
    b[17] = kind;
    // Counts are little-endian at offsets 19 and 23. The cast to unsigned keeps the shifts well
    // defined for negative counts such as INT32_MIN.
    for (int i = 0; i < 4; ++i) {
        b[19 + i] = static_cast<uint8_t>(static_cast<uint32_t>(features) >> (8 * i));
        b[23 + i] = static_cast<uint8_t>(static_cast<uint32_t>(deleted) >> (8 * i));
    }
    return b;
}

// `fixup` stands for the file header's request to drop kind digits; without it the stored name
// stays as it is.
struct FixupCase {
    std::string stored;
    uint8_t kind;
    bool fixup;
    std::string expected;
};

TEST(AtlasLayerEntry, KindDigitFixup)
{
    const FixupCase cases[] = {
        {"0States", 0, true, "States"},
        {"1Rivers", 1, true, "Rivers"},
        {"2Cities", 2, true, "Cities"},
        {"1Lakes", 0, true, "1Lakes"},      // digit is not the kind
        {"0States", 0, false, "0States"},   // the header does not ask for it
        {" 0Padded", 0, true, " 0Padded"},  // first character a space
        {"", 0, true, ""},                  // NUL first
        {"9Odd", 9, true, "Odd"},           // any kind written as its digit
        {"0", 0, true, ""},
        {"0ABCDEFGHIJKLMNOP", 0, true, "ABCDEFGHIJKLMNOP"},  // 17 characters, no NUL
        {"ABCDEFGHIJKLMNOPQ", 0, true, "ABCDEFGHIJKLMNOPQ"},
    };
    for (const FixupCase& c : cases) {
        auto bytes = EntryBytes(c.stored, c.kind, 3, 1);
        CAtlasLayerEntry e = CAtlasLayerEntry::Parse(bytes, c.fixup);
        EXPECT_EQ(e.name, c.expected) << c.stored;
        // Dropping the digit from the name leaves the kind byte untouched.
        EXPECT_EQ(e.kind, c.kind);
        EXPECT_EQ(e.featureCount, 3);
        EXPECT_EQ(e.deletedCount, 1);
    }
}

TEST(AtlasLayerEntry, LiveCountAndKinds)
{
    // Here every feature is deleted, which gives a live count of zero.
    EXPECT_EQ(CAtlasLayerEntry::Parse(EntryBytes("A", 0, 5, 5), false).LiveCount(), 0);
    // The difference is -4294967295, which does not fit in 32 bits, so LiveCount has to widen
    // before it subtracts.
    EXPECT_EQ(CAtlasLayerEntry::Parse(EntryBytes("A", 0, INT32_MIN, INT32_MAX), false).LiveCount(),
              static_cast<int64_t>(INT32_MIN) - INT32_MAX);
    EXPECT_TRUE(CAtlasLayerEntry::Parse(EntryBytes("A", 2, 1, 0), false).HasKnownKind());
    EXPECT_FALSE(CAtlasLayerEntry::Parse(EntryBytes("A", 3, 1, 0), false).HasKnownKind());
}

TEST(AtlasRecord, FieldsAtTheirOffsets)
{
    std::array<uint8_t, 73> b{};
    // Writes a 32-bit field with its low byte first, the order that the parser reads.
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            b[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
    };
    put32(0, 0x1234);
    b[4] = 0xFE;
    b[5] = 0xFF;  // -2
    // The offset is signed, so a stored top bit gives a negative value that users of the record
    // can meet.
    put32(6, 0x80000000u);
    b[10] = 0x10;
    b[11] = 0x01;
    put32(29, static_cast<uint32_t>(-7));
    put32(33, 9);
    put32(45, 10);
    put32(49, 20);
    put32(53, 30);
    put32(57, 40);
    // 0x1E combines 0x02 (deleted), 0x04 (two-point line) and the direction flags 0x08 and 0x10.
    b[61] = 0x1E;
    // A value above 127 shows that the layer index is read as an unsigned byte.
    b[62] = 200;
    CAtlasRecord r = CAtlasRecord::Parse(b);
    EXPECT_EQ(r.nameOffset, 0x1234);
    EXPECT_EQ(r.nameLength, -2);
    EXPECT_EQ(r.geometryOffset, INT32_MIN);
    EXPECT_EQ(r.geometrySize, 0x110);
    EXPECT_EQ(r.pointX, -7);
    EXPECT_EQ(r.pointY, 9);
    EXPECT_EQ(r.minX, 10);
    EXPECT_EQ(r.minY, 20);
    EXPECT_EQ(r.maxX, 30);
    EXPECT_EQ(r.maxY, 40);
    EXPECT_EQ(r.flags, 0x1E);
    EXPECT_TRUE(r.IsDeleted());
    EXPECT_EQ(r.layerIndex, 200);
}

TEST(AtlasName, CodePrefixAndNul)
{
    // Literals are split after \x04 because a hex escape would swallow following hex digits, such
    // as the "A" of "Alabama". Strings with an inner NUL pass their length, or they would end at
    // it.
    struct Case {
        std::string stored;
        std::string expected;
    } cases[] = {
        {std::string("01001\x04"
                     "Alabama"),
         "Alabama"},
        {"Alabama", "Alabama"},
        {std::string("Ala\0bama", 8), "Ala"},
        {std::string("\x04"
                     "X\x04"
                     "Y"),
         std::string("X\x04"
                     "Y")},  // only the first 0x04 splits
        {std::string("code\0\x04"
                     "name",
                     10),
         "code"},  // 0x04 after the NUL is not seen
        {std::string("\x04"), ""},
        {"", ""},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes(c.stored.begin(), c.stored.end());
        // The name is first cut at the NUL, then everything up to the first 0x04 is dropped.
        EXPECT_EQ(DecodeAtlasName(bytes), c.expected);
    }
}

// `region` selects closing of each part. `parts` stays empty for the one-part form, but a block in
// the multi-part form lists its counts even when one part remains.
struct BlockCase {
    const char* what;
    std::vector<uint8_t> block;
    bool region;
    std::vector<POINT> points;
    std::vector<int32_t> parts;
};

// Shortens a block to simulate truncation; its by-value parameter leaves the caller's bytes whole.
std::vector<uint8_t> Cut(std::vector<uint8_t> bytes, size_t size)
{
    bytes.resize(size);
    return bytes;
}

// A block is a run of 8-byte items. A first value above 1 in the first item selects the multi-part
// form, where each part's header item gives its vertex count; otherwise the block's size decides,
// so {1, 99} followed by two vertices gives two.
TEST(AtlasGeometry, BlocksDecodeToPointsAndParts)
{
    const std::vector<atlas_test::Vertex> four{{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    // Seven items, 56 bytes. Cut to six, the second part has one vertex left, which gives counts
    // of 3 and 1.
    const auto twoParts = MultiPart({{{0, 0}, {5, 5}, {9, 0}}, {{1, 1}, {2, 2}}});
    const BlockCase cases[] = {
        {"one-part region of 40 bytes", OnePart(four), true, {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}, {}},
        {"one-part polyline", OnePart(four), false, {{0, 0}, {10, 0}, {10, 10}, {0, 10}}, {}},
        {"first a of 1 is one part", Items({{1, 99}, {3, 4}, {5, 6}}), false, {{3, 4}, {5, 6}}, {}},
        {"negative a is one part", Items({{-5, 0}, {3, 4}}), true, {{3, 4}, {3, 4}}, {}},
        {"two-part polyline {2,3},3,{0,2},2", twoParts, false, {{0, 0}, {5, 5}, {9, 0}, {1, 1}, {2, 2}}, {3, 2}},
        {"two-part region closes each part",
         twoParts,
         true,
         {{0, 0}, {5, 5}, {9, 0}, {0, 0}, {1, 1}, {2, 2}, {1, 1}},
         {4, 3}},
        {"shorter than one item", Cut(OnePart(four), 7), true, {}, {}},
        {"empty block", {}, true, {}, {}},
        {"header item only", Items({{0, 4}}), true, {}, {}},
        {"trailing partial item ignored", Cut(OnePart(four), 8 * 3 + 5), true, {{0, 0}, {10, 0}, {0, 0}}, {}},
        {"count past the end keeps what is inside",
         Cut(twoParts, 8 * 6),
         false,
         {{0, 0}, {5, 5}, {9, 0}, {1, 1}},
         {3, 1}},
        {"first part count past the end", Items({{2, 100}, {1, 1}, {2, 2}}), true, {{1, 1}, {2, 2}, {1, 1}}, {3}},
        {"part count larger than the parts present", Items({{1000000, 1}, {7, 7}}), false, {{7, 7}}, {1}},
        {"negative vertex count gives no part", Items({{2, -3}, {0, 1}, {4, 4}}), false, {{4, 4}}, {1}},
        {"zero vertex count gives no part", Items({{3, 0}, {0, 1}, {4, 4}, {0, 0}}), true, {{4, 4}, {4, 4}}, {2}},
        {"extreme coordinates", Items({{0, 1}, {INT32_MIN, INT32_MAX}}), false, {{INT32_MIN, INT32_MAX}}, {}},
    };
    for (const BlockCase& c : cases) {
        std::vector<POINT> points;
        std::vector<int32_t> parts;
        DecodeAtlasBlock(c.block, c.region, points, parts);
        ASSERT_EQ(points.size(), c.points.size()) << c.what;
        for (size_t i = 0; i < points.size(); ++i) {
            EXPECT_EQ(points[i].x, c.points[i].x) << c.what << " point " << i;
            EXPECT_EQ(points[i].y, c.points[i].y) << c.what << " point " << i;
        }
        EXPECT_EQ(parts, c.parts) << c.what;
        // Counts include closing vertices and must cover the points exactly, or parts would be
        // split at the wrong vertex.
        int64_t sum = 0;
        for (int32_t n : parts)
            sum += n;
        if (!parts.empty()) {
            EXPECT_EQ(sum, static_cast<int64_t>(points.size())) << c.what;
        }
    }
}

}  // namespace

namespace {

// The line runs from (minX, minY) to (maxX, maxY) by default. 0x08 swaps the x values and 0x10 the
// y values, so both together reverse the line.
TEST(AtlasPolyline, TwoPointLinesFollowTheirDirectionFlags)
{
    struct Case {
        uint8_t flags;
        std::vector<POINT> points;
    } cases[] = {
        {0x04, {{10, 20}, {30, 40}}},
        {0x04 | 0x08, {{30, 20}, {10, 40}}},
        {0x04 | 0x10, {{10, 40}, {30, 20}}},
        {0x04 | 0x08 | 0x10, {{30, 40}, {10, 20}}},
        {0x04 | 0x02, {{10, 20}, {30, 40}}},  // the deleted flag is the caller's matter
        {0x08 | 0x10, {}},                    // without 0x04 the (missing) block is read
    };
    // With 0x04 set the points must therefore come from the record's box.
    const CAtlasFile file;  // not opened: no geometry block lies inside it
    for (const Case& c : cases) {
        CAtlasRecord record;
        record.minX = 10;
        record.minY = 20;
        record.maxX = 30;
        record.maxY = 40;
        record.flags = c.flags;
        record.geometryOffset = 0x100;
        record.geometrySize = 64;
        // The result is dereferenced in the empty case too: a block that cannot be read gives a
        // line without points, not a null pointer.
        const auto line = file.ReadAtlasPolyline(record);
        ASSERT_EQ(line->Points().size(), c.points.size()) << int(c.flags);
        for (size_t i = 0; i < c.points.size(); ++i) {
            EXPECT_EQ(line->Points()[i].x, c.points[i].x) << int(c.flags);
            EXPECT_EQ(line->Points()[i].y, c.points[i].y) << int(c.flags);
        }
        EXPECT_TRUE(line->PartCounts().empty());
        if (!c.points.empty()) {
            // The box is the same whichever way the line runs.
            EXPECT_EQ(line->GetBounds().left, 10);
            EXPECT_EQ(line->GetBounds().bottom, 40);
        }
    }
}

}  // namespace
