// Our DWG library over drawings written by ezdxf: the layer and entity records at their
// offsets, header variables and extents, registered applications, the entity sequences
// (lightweight polylines delivered as polyline, vertices and sequence end) and the
// extended-data items; ASCII and binary forms of one drawing give the same records.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>

#include "readers/autocad/dwg_library.h"
#include "readers/autocad/dxf_group_reader.h"
#include "tests/readers/autocad/autocad_test_util.h"

using namespace autocad_test;

namespace {

static_assert(kDwgLayerRecordSize == 38);
// Ties the record size to its last field: moving AttdefAlign without resizing the record, or the
// reverse, stops the build here.
static_assert(DwgField::AttdefAlign + 24 == kDwgEntityRecordSize, "the attribute definition fills 912 bytes");

// Each record field is declared once with its type: writing or reading it as another
// type does not compile.
template <class F, class V>
concept PutsAs = requires(DwgEntityRecord r, F f, V v)
{
    // A requires expression only asks whether the call would compile; nothing runs, so the concept
    // can be negated to prove that a wrong type is rejected.
    r.Put(f, v);
};
template <class T, class F>
concept GetsAs = requires(const DwgEntityRecord r, F f)
{
    r.template Get<T>(f);
};
// The positive checks give the negated ones their meaning: if the concept failed for some
// unrelated reason, the negated asserts alone would still pass.
static_assert(PutsAs<decltype(DwgField::Color), std::int16_t>);
static_assert(!PutsAs<decltype(DwgField::Color), std::uint16_t>);
static_assert(!PutsAs<decltype(DwgField::Layer), std::int16_t>);
static_assert(GetsAs<std::int16_t, decltype(DwgField::Color)>);
static_assert(!GetsAs<std::uint16_t, decltype(DwgField::Color)>);
static_assert(!GetsAs<double, decltype(DwgField::InsertBlock)>);
static_assert(kDwgEntityRecordSize >= 912);

// Loads one fixture for the length of a test and frees it afterwards. A failed load leaves h null
// and the explanation in reason, so the tests assert on h before they call anything else.
struct Drawing {
    explicit Drawing(const std::string& name)
    {
        dwgInit();
        h = dwgLoad(FixturePath(name).string().c_str(), 0, &reason);
    }
    ~Drawing()
    {
        if (h) {
            dwgFree(h);
            dwgTerm();
        }
    }
    // The records of one sequence (-1: the drawing).
    std::vector<DwgEntityRecord> Sequence(int block) const
    {
        // dwgEntNext takes nothing but the handle, so the position of the walk is kept behind it.
        // Collecting the records into a vector finishes one walk before a test can start another
        // on the same drawing.
        std::vector<DwgEntityRecord> out;
        for (DwgEntity e = dwgEntFirst(h, block); e != 0; e = dwgEntNext(h)) {
            DwgEntityRecord r;
            // EXPECT rather than ASSERT, because a fatal assertion returns without a value and
            // does not compile in a function that returns one.
            EXPECT_EQ(0, dwgEntGet(h, e, &r));
            out.push_back(r);
        }
        return out;
    }
    // Looks the index up by name, so that a test can state the expected layer without fixing its
    // number; -1 when no layer has the name.
    int LayerIndex(const std::string& name) const
    {
        for (int i = 0; i < dwgLayerCount(h); ++i) {
            DwgLayerRecord r;
            dwgLayerGet(h, i, &r);
            if (r.GetText(DwgLayerField::Name) == name)
                return i;
        }
        return -1;
    }
    DwgHandle h = nullptr;
    std::string reason;
};

std::uint8_t TypeOf(const DwgEntityRecord& r)
{
    return r.Get<std::uint8_t>(DwgField::Type);
}

// The parameter is a fixture file name. Each TEST_P below runs once for every name listed at the
// instantiation, with the same expected values.
class LibraryForms : public ::testing::TestWithParam<const char*> {};

TEST_P(LibraryForms, LayerRecords)
{
    Drawing d(GetParam());
    ASSERT_NE(nullptr, d.h) << d.reason;
    struct Case {
        const char* name;
        std::uint8_t flags;
        std::int16_t color;
    };
    // Compared index by index, so the order of the layers is part of the expectation. A negative
    // colour is how DXF marks a layer that is switched off, and flag 1 marks a frozen one.
    const Case cases[] = {{"0", 0, 7},       {"Defpoints", 0, 7}, {"ROADS", 0, 1},
                          {"PARCELS", 0, 3}, {"LABELS", 0, 5},    {"OFFLAYER", 0, -4},
                          {"FROZEN", 1, 6},  {"SHAPES", 0, 30},   {"MESH", 0, 80}};
    ASSERT_EQ(9, dwgLayerCount(d.h));
    for (int i = 0; i < 9; ++i) {
        DwgLayerRecord r;
        // Filling the record with a non-zero pattern first makes the terminator check real: the 0
        // after the name has to be written by dwgLayerGet and cannot be left over from a cleared
        // buffer.
        std::memset(r.bytes, 0xAB, sizeof r.bytes);
        ASSERT_EQ(0, dwgLayerGet(d.h, i, &r));
        EXPECT_EQ(cases[i].name, r.GetText(DwgLayerField::Name));
        EXPECT_EQ(0, r.bytes[std::strlen(cases[i].name)]) << "NUL-terminated";
        EXPECT_EQ(cases[i].flags, r.Get<std::uint8_t>(DwgLayerField::Flags)) << cases[i].name;
        EXPECT_EQ(cases[i].color, r.Get<std::int16_t>(DwgLayerField::Color)) << cases[i].name;
    }
    DwgLayerRecord r;
    // The two indices just outside the valid range 0 to 8 must be refused.
    EXPECT_NE(0, dwgLayerGet(d.h, 9, &r));
    EXPECT_NE(0, dwgLayerGet(d.h, -1, &r));
}

TEST_P(LibraryForms, HeaderExtentsAndApplications)
{
    Drawing d(GetParam());
    ASSERT_NE(nullptr, d.h) << d.reason;
    double mn[3], mx[3];
    ASSERT_EQ(0, dwgGetExtents(d.h, 0, mn, mx));
    // The header's (0, 0)-(420, 297), grown to the line that starts below it.
    EXPECT_EQ(0.0, mn[0]);
    EXPECT_EQ(-0.75, mn[1]);
    EXPECT_EQ(420.0, mx[0]);
    EXPECT_EQ(297.0, mx[1]);

    // One buffer serves variables of different types. The value starts at offset 0, and the caller
    // has to read it with the type of that variable: a 16-bit integer for $ANGDIR and $AUNITS, a
    // double for $ANGBASE.
    DwgHeaderBuffer b;
    ASSERT_EQ(0, dwgGetHeaderVar(d.h, "$ANGDIR", &b));
    EXPECT_EQ(0, b.Get<std::int16_t>(0));
    ASSERT_EQ(0, dwgGetHeaderVar(d.h, "$AUNITS", &b));
    EXPECT_EQ(0, b.Get<std::int16_t>(0));
    ASSERT_EQ(0, dwgGetHeaderVar(d.h, "$ANGBASE", &b));
    EXPECT_EQ(0.0, b.Get<double>(0));
    EXPECT_NE(0, dwgGetHeaderVar(d.h, "$NOSUCHVAR", &b));

    EXPECT_EQ(4, dwgAppidCount(d.h));
    // The starting values differ from every index expected below, so a lookup that reports success
    // without storing a result is noticed. The 77 has to survive, since a failed lookup must leave
    // the output alone.
    std::int16_t acad = -1, ade = -1, lower = -1, none = 77;
    EXPECT_EQ(0, dwgAppidFind(d.h, "ACAD", &acad));
    EXPECT_EQ(0, dwgAppidFind(d.h, "ADE", &ade));
    // Application names are found regardless of case, so "ade" gives the same index as "ADE".
    EXPECT_EQ(0, dwgAppidFind(d.h, "ade", &lower));
    EXPECT_NE(0, dwgAppidFind(d.h, "NOPE", &none));
    EXPECT_EQ(0, acad);
    EXPECT_EQ(1, ade);
    EXPECT_EQ(ade, lower);
    EXPECT_EQ(77, none);
}

TEST_P(LibraryForms, BlocksAndInserts)
{
    Drawing d(GetParam());
    ASSERT_NE(nullptr, d.h) << d.reason;
    ASSERT_EQ(4, dwgBlockCount(d.h));  // *Model_Space, *Paper_Space, TREE, GROVE
    // Block numbers count from 0 in the order noted above, so 2 is TREE and 3 is GROVE. A block's
    // sequence includes its start and end records: four entities make six records.
    auto tree = d.Sequence(2);
    ASSERT_EQ(6u, tree.size());
    const std::uint8_t types[] = {DwgType::BlockStart,   DwgType::Circle,       DwgType::Line,
                                  DwgType::AttributeDef, DwgType::AttributeDef, DwgType::BlockEnd};
    for (std::size_t i = 0; i < 6; ++i)
        EXPECT_EQ(types[i], TypeOf(tree[i])) << i;
    EXPECT_EQ("TREE", tree[0].GetText(DwgField::BlockName));
    EXPECT_EQ(5.0, tree[0].GetPoint(DwgField::Point).x);
    EXPECT_EQ(5.0, tree[0].GetPoint(DwgField::Point).y);
    EXPECT_EQ(0, tree[1].Get<std::int16_t>(DwgField::Color));  // by block
    EXPECT_EQ("oak", tree[3].GetText(DwgField::AttdefDefault));
    EXPECT_EQ("Species?", tree[3].GetText(DwgField::AttdefPrompt));
    EXPECT_EQ("SPECIES", tree[3].GetText(DwgField::AttdefTag));
    EXPECT_EQ(0, tree[3].Get<std::uint8_t>(DwgField::AttdefFlags));
    EXPECT_EQ(2, tree[4].Get<std::uint8_t>(DwgField::AttdefFlags));  // constant

    auto grove = d.Sequence(3);
    ASSERT_EQ(3u, grove.size());
    EXPECT_EQ(DwgType::Insert, TypeOf(grove[1]));
    // An insert names its block by index, not by text; this 2 is the TREE block read above.
    EXPECT_EQ(2, grove[1].Get<std::int32_t>(DwgField::InsertBlock));

    // In the drawing: the insert with its attribute and sequence end.
    auto all = d.Sequence(-1);
    // When the drawing has no insert, the search ends at the size of the list and the assertion
    // below fails. The same assertion covers the three records read after the insert.
    std::size_t at = 0;
    while (at < all.size() && TypeOf(all[at]) != DwgType::Insert)
        ++at;
    ASSERT_LT(at + 3, all.size());
    const DwgEntityRecord& ins = all[at];
    EXPECT_EQ(2, ins.Get<std::int32_t>(DwgField::InsertBlock));
    EXPECT_EQ(2.0, ins.Get<double>(DwgField::InsertScaleX));
    EXPECT_EQ(3.0, ins.Get<double>(DwgField::InsertScaleY));
    // The record holds radians: pi / 6 is 30 degrees. The tolerance allows for rounding in the
    // conversion.
    EXPECT_NEAR(std::numbers::pi / 6, ins.Get<double>(DwgField::InsertRotation), 1e-15);
    // A flag and not a count: it is 1 although two attribute records follow.
    EXPECT_EQ(1, ins.Get<std::int16_t>(DwgField::InsertAttribs));
    EXPECT_EQ(DwgType::Attribute, TypeOf(all[at + 1]));
    EXPECT_EQ("elm", all[at + 1].GetText(DwgField::AttribValue));
    EXPECT_EQ("SPECIES", all[at + 1].GetText(DwgField::AttribTag));
    EXPECT_EQ(DwgType::Attribute, TypeOf(all[at + 2]));
    EXPECT_EQ(1, all[at + 2].Get<std::uint8_t>(DwgField::AttribFlags));  // invisible
    EXPECT_EQ(DwgType::SequenceEnd, TypeOf(all[at + 3]));
    // A second walk starts afresh.
    EXPECT_EQ(all.size(), d.Sequence(-1).size());
    // With four blocks, 4 is the first number past the end. Starting there gives no entity, and
    // the following dwgEntNext must not carry on with the earlier walk.
    EXPECT_EQ(0u, dwgEntFirst(d.h, 4));
    EXPECT_EQ(0u, dwgEntNext(d.h));
}

TEST_P(LibraryForms, ExtendedDataItems)
{
    Drawing d(GetParam());
    ASSERT_NE(nullptr, d.h) << d.reason;
    // Sets the filter before walking, because the setting decides what the walk puts into the
    // records. The point at x 14 is the entity that carries the extended data; if it is missing, a
    // failure is recorded and an empty record lets the test go on.
    auto find = [&](bool eed) {
        dwgSetEEDFilter(d.h, eed ? 1 : 0);
        for (const DwgEntityRecord& r : d.Sequence(-1)) {
            if (TypeOf(r) != DwgType::Point || r.GetPoint(DwgField::Point).x != 14.0)
                continue;
            return r;
        }
        ADD_FAILURE() << "no point at x 14";
        return DwgEntityRecord{};
    };
    EXPECT_EQ(0, find(false).Get<std::uint16_t>(DwgField::EedLength)) << "delivered only when asked";
    DwgEntityRecord r = find(true);
    // The record holds the length, while the bytes are reached through the handle, so the drawing
    // must still be loaded here.
    std::string_view eed = DwgEedData(d.h, r);
    ASSERT_EQ(r.Get<std::uint16_t>(DwgField::EedLength), eed.size());

    // The expected bytes are assembled by hand: every item is one code byte followed by its value,
    // with no padding between items. Numbers are copied from memory, so they have the byte order
    // of the machine.
    std::string want;
    auto code = [&](int c) { want.push_back(static_cast<char>(c)); };
    auto raw = [&](const void* p, std::size_t n) { want.append(static_cast<const char*>(p), n); };
    auto i16 = [&](std::int16_t v) { raw(&v, 2); };
    auto dbl = [&](double v) { raw(&v, 8); };
    // Application index 1 is the one that the lookup of "ADE" gives in the test above.
    code(DwgEed::AppId), i16(1);
    // Strings and binary chunks carry a length byte and no terminator: NAME='Items' has 12
    // characters.
    code(DwgEed::String), code(12), want += "NAME='Items'";
    code(DwgEed::Control), code(0);
    code(DwgEed::Layer), i16(static_cast<std::int16_t>(d.LayerIndex("ROADS")));
    // The explicit length keeps the literal at exactly three bytes; the handle below needs one
    // too, because its literal contains zero bytes.
    code(DwgEed::Chunk), code(3), want += std::string("\x01\x02\xff", 3);
    code(DwgEed::Handle), raw("\x1f\0\0\0\0\0\0\0", 8);
    const double points[4][3] = {{1.5, 2.5, 3.5}, {4, 5, 6}, {7, 8, 9}, {10, 11, 12}};
    // Codes 10 to 13, each followed by three doubles, so every point takes 1 + 24 = 25 bytes.
    for (int k = 0; k < 4; ++k)
        code(10 + k), dbl(points[k][0]), dbl(points[k][1]), dbl(points[k][2]);
    code(40), dbl(0.25);
    code(41), dbl(2.0);
    code(42), dbl(3.0);
    code(DwgEed::Int16), i16(-7);
    // 100000 does not fit in 16 bits, so this item shows that the wider form keeps the whole
    // value.
    std::int32_t big = 100000;
    code(DwgEed::Int32), raw(&big, 4);
    code(DwgEed::Control), code(1);
    EXPECT_EQ(want, std::string(eed));

    // Released records point at nothing.
    dwgEntFree(&r);
    EXPECT_TRUE(DwgEedData(d.h, r).empty());
}

// Four files and four parameterized tests make sixteen runs. The older and newer releases, as text
// and as binary, all have to meet the same expectations.
INSTANTIATE_TEST_SUITE_P(Forms, LibraryForms,
                         ::testing::Values("entities-r12.dxf", "entities-r2000.dxf", "entities-r12-binary.dxf",
                                           "entities-r2000-binary.dxf"));

TEST(DwgLibrary, AsciiAndBinaryFormsGiveTheSameRecords)
{
    for (auto [ascii, binary] : {std::pair{"entities-r12.dxf", "entities-r12-binary.dxf"},
                                 std::pair{"entities-r2000.dxf", "entities-r2000-binary.dxf"}}) {
        Drawing a(ascii), b(binary);
        ASSERT_NE(nullptr, a.h);
        ASSERT_NE(nullptr, b.h);
        // The filter belongs to a handle, so it is switched on for both drawings; otherwise the
        // extended data compared below would be left out.
        dwgSetEEDFilter(a.h, 1);
        dwgSetEEDFilter(b.h, 1);
        ASSERT_EQ(dwgBlockCount(a.h), dwgBlockCount(b.h));
        // Starts at -1, the drawing itself, and then goes through the blocks from 0.
        for (int block = -1; block < dwgBlockCount(a.h); ++block) {
            auto ra = a.Sequence(block), rb = b.Sequence(block);
            ASSERT_EQ(ra.size(), rb.size()) << ascii << " block " << block;
            for (std::size_t i = 0; i < ra.size(); ++i) {
                // Compares whole records and not single fields, so bytes that an entity type does
                // not use have to agree as well.
                EXPECT_EQ(0, std::memcmp(ra[i].bytes, rb[i].bytes, kDwgEntityRecordSize))
                    << ascii << " block " << block << " record " << i;
                EXPECT_EQ(DwgEedData(a.h, ra[i]), DwgEedData(b.h, rb[i]));
            }
        }
    }
}

TEST(DwgLibrary, LightweightPolylineDeliveredAsPolylineVerticesAndSequenceEnd)
{
    Drawing d("entities-r2000.dxf");
    ASSERT_NE(nullptr, d.h);
    auto all = d.Sequence(-1);
    // The open lightweight polyline on ROADS at y 100, bulge 1 at its second vertex.
    std::size_t at = 0;
    // The position of the next record identifies the polyline. The bounds test stands before the
    // access to at + 1, so a polyline at the very end of the list is not read past.
    for (; at < all.size(); ++at)
        if (TypeOf(all[at]) == DwgType::Polyline && at + 1 < all.size() &&
            all[at + 1].GetPoint(DwgField::Point).y == 100.0)
            break;
    // One polyline record, four vertices and the sequence end occupy at to at + 5.
    ASSERT_LT(at + 5, all.size());
    EXPECT_EQ(0, all[at].Get<std::int16_t>(DwgField::PolylineFlags));
    // A bulge is the tangent of a quarter of the arc's angle, so 1 at the second vertex means a
    // half circle from x 10 to x 20; 0 is a straight segment.
    const double xs[] = {0, 10, 20, 30}, bulges[] = {0, 1, 0, 0};
    for (int k = 0; k < 4; ++k) {
        const DwgEntityRecord& v = all[at + 1 + static_cast<std::size_t>(k)];
        EXPECT_EQ(DwgType::Vertex, TypeOf(v));
        EXPECT_EQ(xs[k], v.GetPoint(DwgField::Point).x);
        EXPECT_EQ(bulges[k], v.Get<double>(DwgField::VertexBulge));
        // Vertices have no layer of their own in a lightweight polyline, so they must carry that
        // of the polyline.
        EXPECT_EQ(all[at].Get<std::uint16_t>(DwgField::Layer), v.Get<std::uint16_t>(DwgField::Layer));
    }
    EXPECT_EQ(DwgType::SequenceEnd, TypeOf(all[at + 5]));
    // The closed one carries the closed flag.
    bool closedSeen = false;
    // Found by its first vertex at x 200. Bit 1 of the flags is the closed bit, masked out so that
    // other bits do not matter.
    for (std::size_t i = 0; i + 1 < all.size(); ++i)
        if (TypeOf(all[i]) == DwgType::Polyline && all[i + 1].GetPoint(DwgField::Point).x == 200.0)
            closedSeen = (all[i].Get<std::int16_t>(DwgField::PolylineFlags) & 1) != 0;
    EXPECT_TRUE(closedSeen);
}

TEST(DwgLibrary, ExtentsFromEntitiesWhenTheHeaderLeavesThemUnset)
{
    Drawing d("extents-unset-r2000.dxf");
    ASSERT_NE(nullptr, d.h);
    double mn[3], mx[3];
    // The fixture's header gives no usable extents, so these bounds have to be gathered from the
    // entities.
    ASSERT_EQ(0, dwgGetExtents(d.h, 0, mn, mx));
    EXPECT_EQ(-5.0, mn[0]);
    EXPECT_EQ(2.0, mn[1]);
    EXPECT_EQ(15.0, mx[0]);
    EXPECT_EQ(12.5, mx[1]);
}

TEST(DwgLibrary, ArcExtentsFollowTheSweep)
{
    // Centre (0, 0), radius 10: a quarter from 0 to 90 degrees, and one from 90
    // counterclockwise through 180 and 270 to 0.
    struct Case {
        const char* a0;
        const char* a1;
        double minX, minY, maxX, maxY;
    };
    // End points alone are not enough. From 350 to 10 degrees both ends lie at x = 10 cos 10 =
    // 9.848, yet the arc passes 0 degrees and reaches x 10. From 90 to 0 the sweep is 270 degrees
    // and touches -10 on both axes.
    const Case cases[] = {{"0", "90", 0, 0, 10, 10},
                          {"90", "0", -10, -10, 10, 10},
                          {"350", "10", 9.8480775301220804, -1.7364817766693033, 10, 1.7364817766693033}};
    for (const Case& c : cases) {
        std::string dxf =
            MinimalDxf(std::string("0\nARC\n8\nL\n10\n0\n20\n0\n40\n10\n50\n") + c.a0 + "\n51\n" + c.a1 + "\n");
        DwgHandle h = dwgLoadMemory(dxf);
        ASSERT_NE(nullptr, h);
        double mn[3], mx[3];
        dwgGetExtents(h, 0, mn, mx);
        EXPECT_NEAR(c.minX, mn[0], 1e-9) << c.a0 << " " << c.a1;
        EXPECT_NEAR(c.minY, mn[1], 1e-9) << c.a0 << " " << c.a1;
        EXPECT_NEAR(c.maxX, mx[0], 1e-9) << c.a0 << " " << c.a1;
        EXPECT_NEAR(c.maxY, mx[1], 1e-9) << c.a0 << " " << c.a1;
        dwgFree(h);
    }
}

TEST(DwgLibrary, DwgDrawingsAreRecognisedAndRefused)
{
    struct Case {
        std::string start;
        bool dwg;
    };
    // The accepted starts are version tags, including the early forms with a dot. The others share
    // at most their first letters with a tag: a text DXF, the opening words of a binary DXF, and
    // "AC" with no version after it.
    const Case cases[] = {
        {"AC1015", true},
        {"AC1032", true},
        {"AC1009", true},
        {"AC1.50", true},
        {"MC0.0", true},
        {"  0\nSECTION", false},
        {"AutoCAD Binary DXF", false},
        {"AC", false},
    };
    for (const Case& c : cases) {
        std::string data = c.start + std::string(64, '\0');
        std::string reason;
        DwgHandle h = dwgLoadMemory(data, &reason);
        // None of these inputs loads, not even the ones that are not DWG, so the reason is what
        // tells the two groups apart.
        EXPECT_EQ(nullptr, h) << c.start;
        if (h)
            dwgFree(h);
        EXPECT_EQ(c.dwg, reason == "is a DWG drawing") << c.start << ": " << reason;
    }
    const std::string path = WriteTemp("site.dwg", std::string("AC1027", 6) + std::string(300, '\x01'));
    std::string reason;
    EXPECT_EQ(nullptr, dwgLoad(path.c_str(), 0, &reason));
    // Loading from a file puts the path in front and adds advice, whereas dwgLoadMemory gives only
    // the short reason.
    EXPECT_EQ(path + " is a DWG drawing; this build reads AutoCAD drawings saved as DXF", reason);
}

TEST(DwgLibrary, TextFieldsAreCutToTheirSize)
{
    const std::string longText(400, 'x');
    DwgHandle h = dwgLoadMemory(MinimalDxf("0\nTEXT\n8\nL\n10\n0\n20\n0\n40\n1\n1\n" + longText + "\n"));
    ASSERT_NE(nullptr, h);
    DwgEntityRecord r;
    ASSERT_EQ(0, dwgEntGet(h, dwgEntFirst(h, -1), &r));
    // The field has room for 256 bytes: 255 characters are kept from the 400, and the last byte
    // stays the terminator.
    EXPECT_EQ(std::string(255, 'x'), r.GetText(DwgField::TextValue));
    EXPECT_EQ(0, r.bytes[DwgField::TextValue + 255]);
    dwgFree(h);
}

TEST(DxfGroupReader, ValueKindsByCodeRange)
{
    struct Case {
        int code;
        DxfValueKind kind;
    };
    // Many of the codes sit next to a change of kind, such as 9 and 10, or 59 and 60. Code 1004
    // checks that binary data is picked out from the string codes around it.
    const Case cases[] = {
        {0, DxfValueKind::String},     {1, DxfValueKind::String},    {9, DxfValueKind::String},
        {10, DxfValueKind::Real},      {39, DxfValueKind::Real},     {59, DxfValueKind::Real},
        {60, DxfValueKind::Integer},   {70, DxfValueKind::Integer},  {90, DxfValueKind::Integer},
        {100, DxfValueKind::String},   {140, DxfValueKind::Real},    {210, DxfValueKind::Real},
        {290, DxfValueKind::Integer},  {310, DxfValueKind::Bytes},   {330, DxfValueKind::String},
        {999, DxfValueKind::String},   {1000, DxfValueKind::String}, {1004, DxfValueKind::Bytes},
        {1010, DxfValueKind::Real},    {1042, DxfValueKind::Real},   {1070, DxfValueKind::Integer},
        {1071, DxfValueKind::Integer},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.kind, DxfKindOfCode(c.code)) << c.code;
}

TEST(DxfGroupReader, AsciiGroupsAndErrorsNameTheirLine)
{
    // Mixes forms that the reader must accept: CR LF line ends, padded codes, an exponent, a plus
    // sign after blanks, and hex digits in both cases.
    CDxfGroupReader ok("  0\r\nSECTION\r\n 10\r\n1.5e1\r\n 70\r\n  +12\r\n310\r\n0aFF\r\n");
    CDxfGroup g;
    ASSERT_TRUE(ok.Next(g));
    EXPECT_TRUE(g.Is(0, "SECTION"));
    ASSERT_TRUE(ok.Next(g));
    EXPECT_EQ(15.0, g.real);
    ASSERT_TRUE(ok.Next(g));
    EXPECT_EQ(12, g.integer);
    ASSERT_TRUE(ok.Next(g));
    EXPECT_EQ(std::string("\x0a\xff", 2), g.bytes);
    // Next returns false both at the end of the text and on an error; Failed is what separates the
    // two.
    EXPECT_FALSE(ok.Next(g));
    EXPECT_FALSE(ok.Failed());

    struct Case {
        const char* text;
        const char* error;
    };
    // A group whose code or value cannot be had stops the reader.
    const Case cases[] = {
        {"zero\nSECTION\n", "not a group code at line 1"},
        {"0\nSECTION\n10\n", "group without a value at line 3"},
        {"0\nSECTION\n99999\nx\n", "group code out of range at line 3"},
    };
    for (const Case& c : cases) {
        CDxfGroupReader r(c.text);
        while (r.Next(g)) {
        }
        EXPECT_EQ(c.error, r.Error()) << c.text;
    }
    // A value that does not read as its kind is delivered as 0, marked with why, at its
    // line; the groups after it read as usual.
    const Case malformed[] = {
        {"0\nSECTION\n10\nabc\n70\n5\n", "not a number"},
        {"0\nSECTION\n70\n1x\n70\n5\n", "not an integer"},
        {"0\nSECTION\n310\nABC\n70\n5\n", "odd number of hex digits"},
        {"0\nSECTION\n310\nAZ\n70\n5\n", "not a hex digit"},
    };
    for (const Case& c : malformed) {
        SCOPED_TRACE(c.text);
        CDxfGroupReader r(c.text);
        ASSERT_TRUE(r.Next(g));
        EXPECT_EQ(nullptr, g.malformed);
        ASSERT_TRUE(r.Next(g));
        ASSERT_NE(nullptr, g.malformed);
        EXPECT_EQ(std::string(c.error), g.malformed);
        EXPECT_EQ(3u, r.Where());
        EXPECT_EQ(0.0, g.real);
        EXPECT_EQ(0, g.integer);
        EXPECT_TRUE(g.bytes.empty());
        // The following group has to read normally with the mark cleared, although the same
        // CDxfGroup object is used again.
        ASSERT_TRUE(r.Next(g));
        EXPECT_EQ(nullptr, g.malformed);
        EXPECT_EQ(5, g.integer);
        EXPECT_FALSE(r.Failed());
    }
}

TEST(DxfGroupReader, ByteOrderMarkIsSkipped)
{
    // The three bytes of the mark stand directly before the first code and would otherwise be
    // taken as part of it.
    CDxfGroupReader r("\xEF\xBB\xBF  0\nSECTION\n");
    CDxfGroup g;
    ASSERT_TRUE(r.Next(g));
    EXPECT_TRUE(g.Is(0, "SECTION"));
}

TEST(DxfGroupReader, BinaryGroupsOfBothCodeWidths)
{
    const std::string sentinel(CDxfGroupReader::kBinarySentinel);
    // Two-byte codes: (0, "SECTION"), (10, 2.5), (70, -2).
    std::string wide = sentinel + std::string("\0\0SECTION\0\x0a\0", 12);
    double v = 2.5;
    // The real is copied from memory in the machine's byte order, while the codes and the integer
    // are written out low byte first: 46 00 is 70 and fe ff is -2.
    wide.append(reinterpret_cast<const char*>(&v), 8);
    wide += std::string("\x46\0\xfe\xff", 4);
    // One-byte codes of R12: the same groups.
    std::string narrow = sentinel + std::string("\0SECTION\0\x0a", 10);
    narrow.append(reinterpret_cast<const char*>(&v), 8);
    narrow += std::string("\x46\xfe\xff", 3);
    // Both forms go in without a hint about the code width, so the reader has to work it out from
    // the data.
    for (const std::string& data : {wide, narrow}) {
        CDxfGroupReader r(data);
        EXPECT_TRUE(r.IsBinary());
        CDxfGroup g;
        ASSERT_TRUE(r.Next(g));
        EXPECT_TRUE(g.Is(0, "SECTION"));
        ASSERT_TRUE(r.Next(g));
        EXPECT_EQ(10, g.code);
        EXPECT_EQ(2.5, g.real);
        ASSERT_TRUE(r.Next(g));
        EXPECT_EQ(70, g.code);
        EXPECT_EQ(-2, g.integer);
        EXPECT_FALSE(r.Next(g));
        EXPECT_FALSE(r.Failed());
        // Cut inside the real: an error that names the byte where the group starts.
        CDxfGroupReader cut(std::string_view(data).substr(0, data.size() - 6));
        while (cut.Next(g)) {
        }
        EXPECT_TRUE(cut.Failed());
        EXPECT_NE(std::string::npos, cut.Error().find("cut short at byte"));
    }
}

}  // namespace

// Drawing strings in the ANSI code page: Windows-1252, whose five unassigned bytes stand
// for the C1 controls of the same value (as the platform's conversions have them).
TEST(DxfToAnsi, UnicodeEscapesAndUtf8ToWindows1252)
{
    struct Case {
        const char* text;
        bool utf8;
        const char* ansi;
    };
    // The flag decides how bytes above 7F are read: C3 A9 becomes the single byte E9 when the text
    // is UTF-8 and stays two bytes when it is not. An escape takes exactly four hex digits, so the
    // text after it, such as " 5", is kept.
    const Case cases[] = {
        {"\\U+20AC 5", false, "\x80 5"},  // euro sign
        {"\\U+00E9t\\U+00E9", false, "\xE9t\xE9"},
        {"\\U+0081\\U+008D\\U+008F\\U+0090\\U+009D", false, "\x81\x8D\x8F\x90\x9D"},
        {"\\U+4E2D", false, "?"},  // not in the code page
        {"\xC3\xA9t\xC3\xA9", true, "\xE9t\xE9"},
        {"\xC2\x81", true, "\x81"},
        {"\xE2\x82\xAC", true, "\x80"},
        {"\xC3\xA9", false, "\xC3\xA9"},  // an earlier release keeps its bytes
    };
    for (const Case& c : cases)
        EXPECT_EQ(DxfToAnsi(c.text, c.utf8), c.ansi) << c.text;
}
