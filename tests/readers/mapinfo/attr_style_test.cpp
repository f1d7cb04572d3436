// Attribute files (.dat binary, .dbf text) and the styles made from tool definitions.
#include <gtest/gtest.h>

#include "readers/mapinfo/attr_file.h"
#include "readers/mapinfo/tab_keywords.h"
#include "tests/readers/mapinfo/mapinfo_fixtures.h"

using namespace mi_test;

namespace {

// Copies the 32-bit words of one attribute so that a whole record can be compared at once. A key
// that is not in the list gives an empty vector, which the style tests use to check that an
// attribute is absent.
std::vector<std::int32_t> Words(const CAttrList& list, std::uint16_t key)
{
    const CAttrValue* v = list.Find(key);
    if (!v)
        return {};
    std::vector<std::int32_t> out;
    for (int i = 0; i < CAttrValue::WordCount(v->Type()); ++i)
        out.push_back(v->Word(i));
    return out;
}

}  // namespace

TEST(AttrFiles, DbfMemoFieldsAreSteppedOverAndTheFieldCountMustCoverTheRest)
{
    const std::vector<Field> fields{{"NAME", 'C', 20}, {"NOTES", 'M', 10}, {"POP", 'N', 8}};
    Bytes dbf = Dat(fields, {Row{false, {Chars("Alpha"), Chars("0000000001"), Chars("    1234")}}});
    CDbfAttrFile two;
    // The count passed leaves out the memo field: the file has three descriptors, but two fields
    // are expected and kept.
    ASSERT_TRUE(two.ReadRecordsHeader(dbf, 2));
    ASSERT_EQ(two.Fields().size(), 2u);
    EXPECT_EQ(two.Fields()[0].offset, 1);
    // Offsets count from the start of the record, whose first byte is the deletion flag. NAME
    // takes 1 to 20 and the skipped NOTES still takes 21 to 30, so POP starts at 31.
    EXPECT_EQ(two.Fields()[1].offset, 31);
    ASSERT_TRUE(two.ReadRecord(1));
    CFieldValue pop;
    ASSERT_TRUE(two.GetFieldValue(1, ftInteger, pop));
    EXPECT_EQ(pop.integer, 1234);

    CDbfAttrFile one;
    EXPECT_FALSE(one.ReadRecordsHeader(dbf, 1)) << "the byte after the first descriptor is not 0x0D";
    CDbfAttrFile none;
    EXPECT_FALSE(none.ReadRecordsHeader(dbf, 0));
    CDbfAttrFile empty;
    // A count of zero is accepted only because this file has no descriptors; the same count was
    // refused above for a file that has three.
    EXPECT_TRUE(empty.ReadRecordsHeader(Dat({}, {}), 0));
}

TEST(AttrFiles, ValuesByTypeInBothForms)
{
    // All four descriptors say 'C', yet three of them hold binary numbers. The type passed to
    // GetFieldValue decides how the bytes are read, so it must suit the width: 4 bytes for
    // ftInteger, 2 for ftSmallint and 8 for ftFloat.
    const std::vector<Field> fields{{"NAME", 'C', 12}, {"N", 'C', 4}, {"S", 'C', 2}, {"F", 'C', 8}};
    Bytes dat = Dat(fields, {Row{false, {Chars("  padded  "), I32(-70000), I16(-5), F64(2.5)}},
                             Row{true, {Chars("gone"), I32(1), I16(1), F64(1)}}});
    CDatAttrFile native;
    ASSERT_TRUE(native.ReadRecordsHeader(dat, 4));
    ASSERT_TRUE(native.ReadRecord(1));
    CFieldValue v;
    ASSERT_TRUE(native.GetFieldValue(0, ftChar, v));
    EXPECT_EQ(v.text, "  padded  ");  // NUL padding cut, spaces kept
    ASSERT_TRUE(native.GetFieldValue(1, ftInteger, v));
    EXPECT_EQ(v.integer, -70000);
    ASSERT_TRUE(native.GetFieldValue(2, ftSmallint, v));
    EXPECT_EQ(v.integer, -5);
    ASSERT_TRUE(native.GetFieldValue(3, ftFloat, v));
    EXPECT_EQ(v.real, 2.5);
    EXPECT_FALSE(native.GetFieldValue(4, ftChar, v)) << "index beyond the fields";
    // Reading a deleted record succeeds; it is GetFieldValue that refuses it. Record numbers start
    // at 1, so 0 fails just as 3 does in a file of two records.
    ASSERT_TRUE(native.ReadRecord(2));
    EXPECT_FALSE(native.GetFieldValue(0, ftChar, v)) << "a deleted record has no values";
    EXPECT_FALSE(native.ReadRecord(3));
    EXPECT_FALSE(native.ReadRecord(0));

    // In the text form numbers are right-aligned digits, so the width no longer has to match a
    // binary size: a smallint is read here from six characters. Trailing spaces of text are kept
    // for the caller to deal with.
    const std::vector<Field> text{{"NAME", 'C', 6}, {"N", 'N', 6}, {"F", 'N', 6}};
    CDbfAttrFile dbf;
    ASSERT_TRUE(dbf.ReadRecordsHeader(Dat(text, {Row{false, {Chars("ab    "), Chars("   -42"), Chars("  1.25")}}}), 3));
    ASSERT_TRUE(dbf.ReadRecord(1));
    ASSERT_TRUE(dbf.GetFieldValue(0, ftChar, v));
    EXPECT_EQ(v.text, "ab    ");
    ASSERT_TRUE(dbf.GetFieldValue(1, ftSmallint, v));
    EXPECT_EQ(v.integer, -42);
    ASSERT_TRUE(dbf.GetFieldValue(2, ftFloat, v));
    EXPECT_EQ(v.real, 1.25);
}

TEST(AttrFiles, RecordsLongerThan32767BytesRead)
{
    // 130 text fields of 254 bytes, as GDAL writes text columns: 33021 bytes a record.
    std::vector<Field> fields(130, Field{"T", 'C', 254});
    std::vector<Bytes> values(130, Chars("x"));
    // The last field starts at 1 + 129 * 254 = 32767 and ends at 33021, past what an int16 can
    // hold. Reading it from record 2 needs both the field offset and the record length to be
    // right.
    values.back() = Chars("last");
    Bytes dat = Dat(fields, {Row{false, values}, Row{false, values}});
    CDatAttrFile file;
    ASSERT_TRUE(file.ReadRecordsHeader(dat, 130));
    EXPECT_EQ(file.RecordsPresent(), 2);
    ASSERT_TRUE(file.ReadRecord(2));
    CFieldValue v;
    ASSERT_TRUE(file.GetFieldValue(129, ftChar, v));
    EXPECT_EQ(v.text, "last");
}

TEST(AttrFiles, RecordsBeyondTheFileAreNotRead)
{
    const std::vector<Field> fields{{"NAME", 'C', 8}};
    Bytes dat = Dat(fields, {Row{false, {Chars("one")}}, Row{false, {Chars("two")}}}, false);
    dat[4] = 0xFF;               // claims 255 records
    dat.resize(dat.size() - 3);  // the second record is cut
    CDatAttrFile file;
    ASSERT_TRUE(file.ReadRecordsHeader(dat, 1));
    EXPECT_EQ(file.RecordsPresent(), 1);
    EXPECT_TRUE(file.ReadRecord(1));
    EXPECT_FALSE(file.ReadRecord(2));
    // Record 200 lies within the 255 the header claims, but not within the bytes. The limit is
    // RecordsPresent, which counts the whole records the file holds.
    EXPECT_FALSE(file.ReadRecord(200));
}

TEST(MapStyles, PensAndBrushesFromDefinitions)
{
    MapWriter w;
    // A pen is width, pattern, then red, green and blue. MakeStyle numbers pens from 1 in this
    // order. Colours come out with red in the low byte, so {255, 0, 0} becomes 0x0000FF and {0, 0,
    // 255} becomes 0xFF0000.
    w.pens = {{3, 2, 255, 0, 0}, {3, 5, 0, 0, 255}, {1, 1, 0, 0, 0},
              {2, 14, 0, 0, 0},  {2, 18, 0, 0, 0},  {2, 4, 0, 0, 0}};
    // A brush is pattern, transparent flag, foreground and background. Pattern 3 in blue on white
    // gives a hatch with background 0xFFFFFF; with the flag set the background is -1. Pattern 2 is
    // a solid fill, reported as FillColor and not as a hatch, and patterns 1 and 9 give the fill
    // -1.
    w.brushes = {{2, 1, 0, 128, 0}, {3, 0, 0, 0, 255, 255, 255, 255}, {3, 1, 0, 0, 255}, {1}, {9}, {44}};
    w.Block();
    w.Add(Symbol(1, 0, 0, 0));
    CMapFile file;
    ASSERT_TRUE(file.ReadHeader(w.Build()));
    struct PenCase {
        int pen;
        std::vector<std::int32_t> words;  // Pen record; empty = PenColor black
    };
    const PenCase pens[] = {
        {1, {psSolid, 0x0000FF, -1, 0, 3}},
        {2, {psDash, 0xFF0000, -1, 0, 1}},  // a styled pen is one pixel wide
        {3, {psNone, 0, -1, 0, 1}},
        {4, {psDashDot, 0, -1, 0, 1}},
        {5, {psDashDotDot, 0, -1, 0, 1}},
        {6, {psDot, 0, -1, 0, 1}},
        {0, {}},
        {7, {}},
    };
    for (const PenCase& c : pens) {
        SCOPED_TRACE(c.pen);
        CAttrList style = file.MakeStyle(c.pen, 0);
        // Pen 0, and pen 7 where only six are defined, do not fail: they fall back to a plain
        // black PenColor and carry no Pen record.
        if (c.words.empty()) {
            EXPECT_EQ(Words(style, AttrKey::PenColor), (std::vector<std::int32_t>{0}));
            EXPECT_TRUE(Words(style, AttrKey::Pen).empty());
        } else {
            EXPECT_EQ(Words(style, AttrKey::Pen), c.words);
        }
        EXPECT_EQ(Words(style, AttrKey::FillColor), (std::vector<std::int32_t>{-1}));
        // One attribute for the line and one for the fill, whichever form each takes; a style with
        // both Pen and PenColor would count three.
        EXPECT_EQ(style.Size(), 2u);
    }
    struct BrushCase {
        int brush;
        std::vector<std::int32_t> fill;   // FillColor, or empty
        std::vector<std::int32_t> hatch;  // Hatch, or empty
    };
    const BrushCase brushes[] = {
        {1, {0x008000}, {}},
        {2, {}, {hsHorizontal, 0xFF0000, 0, 0xFFFFFF}},
        {3, {}, {hsHorizontal, 0xFF0000, 0, -1}},
        {4, {-1}, {}},
        {5, {-1}, {}},
        {6, {}, {hsDiagonalCross, 0, 0, 0xFFFFFF}},
        {0, {-1}, {}},
    };
    for (const BrushCase& c : brushes) {
        SCOPED_TRACE(c.brush);
        CAttrList style = file.MakeStyle(0, c.brush);
        // A brush gives either FillColor or Hatch, so for each case one of the two comes back
        // empty.
        EXPECT_EQ(Words(style, AttrKey::FillColor), c.fill);
        EXPECT_EQ(Words(style, AttrKey::Hatch), c.hatch);
    }
}

TEST(MapStyles, SymbolsFontsAndDefinitionsAcrossToolBlocks)
{
    MapWriter w;
    // 60 pens fill more than one tool block; the symbol and font follow them.
    for (int i = 0; i < 60; ++i)
        w.pens.push_back({1, 2, i, 0, 0});
    w.symbols = {{34, 18, 0, 0, 255}};
    w.fonts = {"Arial Narrow"};
    w.maxCoordSize = -1;
    w.Block();
    w.Add(Symbol(1, 0, 0, 1));
    w.Add(Text(2, "T", 0, 10, 1, {0, 0, 10, 10}));
    w.Add(FontSymbol(3, 66, 10, 0, 0, 1));
    w.Add(Line(4, {0, 0}, {1, 1}, 60));
    Bytes map = w.Build();
    CMapFile file;
    ASSERT_TRUE(file.ReadHeader(map));
    // All 60 pens must arrive, and the symbol and font checked below can be found only if reading
    // goes on past the first tool block.
    EXPECT_EQ(file.Pens().size(), 60u);
    auto objects = ReadAll(map);
    ASSERT_EQ(objects.size(), 4u);
    auto* symbol = As<CMapSymbolText>(objects[0]);
    EXPECT_EQ(symbol->text, "#");  // symbol 34 draws character 35
    EXPECT_EQ(symbol->pointSize, 18);
    EXPECT_EQ(symbol->font.color, 0xFF0000u);
    EXPECT_EQ(As<CMapText>(objects[1])->font.faceName, "Arial Narrow");
    EXPECT_EQ(As<CMapSymbolText>(objects[2])->font.faceName, "Arial Narrow");
    // Pen i + 1 was given the red value i, so the colour tells which definition was used: pen 60
    // has red 59, and red is the low byte.
    EXPECT_EQ(Words(objects[3].object->attrs, AttrKey::Pen), (std::vector<std::int32_t>{psSolid, 59, -1, 0, 1}));
}

TEST(MapStyles, DefinitionsBeyondTheHeaderCountsAreNotKept)
{
    MapWriter w;
    w.pens = {{1, 2, 1, 0, 0}, {1, 2, 2, 0, 0}};
    w.Block();
    w.Add(Symbol(1, 0, 0, 0));
    Bytes map = w.Build();
    // Two pens are stored, but with this header byte at 1 only the first is kept. Pen 2 is then
    // treated like one that was never defined and gives black.
    map[0x164] = 1;
    CMapFile file;
    ASSERT_TRUE(file.ReadHeader(map));
    EXPECT_EQ(file.Pens().size(), 1u);
    EXPECT_EQ(Words(file.MakeStyle(2, 0), AttrKey::PenColor), (std::vector<std::int32_t>{0}));
}

TEST(AttrFiles, FieldsOfWidthZeroReadAsEmptyInEveryType)
{
    // A name field whose width byte is 0, between two fields that hold bytes.
    const std::vector<Field> fields{{"A", 'C', 2}, {"NAME", 'C', 0}, {"B", 'C', 4}};
    Bytes dat = Dat(fields, {Row{false, {I16(7), Bytes{}, I32(9)}}});
    CDatAttrFile file;
    ASSERT_TRUE(file.ReadRecordsHeader(dat, 3));
    ASSERT_TRUE(file.ReadRecord(1));
    CFieldValue v;
    for (int type : {ftChar, ftInteger, ftSmallint, ftFloat}) {
        v = CFieldValue{};
        v.text = "old";
        // The read succeeds with an empty value. An integer read that ignored the width would take
        // the four bytes of B and give 9 instead of 0.
        ASSERT_TRUE(file.GetFieldValue(1, type, v)) << type;
        EXPECT_EQ(v.integer, 0) << type;
        EXPECT_EQ(v.real, 0.0) << type;
        if (type == ftChar) {
            EXPECT_EQ(v.text, "") << type;
        }
    }
    ASSERT_TRUE(file.GetFieldValue(2, ftInteger, v));
    EXPECT_EQ(v.integer, 9) << "the field after the empty one starts where it ends";
}

// A .dat larger than the piece its reader holds at a time: records asked for in order,
// backwards and by strides read as from the bytes held whole, the deleted ones too, and
// none beyond the file (cut inside its last record).
class AttrPieces : public ScratchTest {};

TEST_F(AttrPieces, RecordsReadFromTheFileInAnyOrderAsFromTheWholeBytes)
{
    const std::vector<Field> fields{{"NAME", 'C', 40}, {"N", 'C', 4}};
    std::vector<Row> rows;
    // Every 97th record is marked deleted, and both the name and the number follow from the record
    // number, so a record read from the wrong place shows.
    for (int i = 1; i <= 40000; ++i)
        rows.push_back(Row{i % 97 == 0, {Chars("name " + std::to_string(i)), I32(i * 3)}});
    // A record is 1 + 40 + 4 = 45 bytes, so 40000 of them make about 1.8 million bytes. Cutting 10
    // leaves the last one incomplete, which is why RecordCount stays at 40000 while RecordsPresent
    // is 39999.
    Bytes dat = Dat(fields, rows, false);
    dat.resize(dat.size() - 10);                  // the last record is cut
    ASSERT_GT(dat.size(), std::size_t{1} << 20);  // more than the piece held at a time
    WriteFile(dir / "t.dat", dat);
    CDatAttrFile whole;
    ASSERT_TRUE(whole.ReadRecordsHeader(dat, 2));
    std::string reason;
    std::shared_ptr<const CFileBytes> file = CFileBytes::Open(Path("t.dat"), std::size_t{1} << 31, reason);
    ASSERT_NE(file, nullptr);
    CDatAttrFile pieces;
    ASSERT_TRUE(pieces.ReadRecordsHeader(file, 2));
    EXPECT_EQ(pieces.RecordCount(), 40000);
    EXPECT_EQ(pieces.RecordsPresent(), 39999);
    std::vector<std::int32_t> order;
    // The range runs from 0 to 40001 on purpose: the numbers just outside the valid ones must fail
    // in both readers without upsetting the reads that follow.
    for (std::int32_t r = 0; r <= 40001; ++r)
        order.push_back(r);
    for (std::int32_t r = 40001; r >= 0; --r)
        order.push_back(r);
    // Each step of 7919 records skips 356355 bytes, so these reads do not follow on from one
    // another as in the two passes before.
    for (std::int32_t r = 1; r <= 40000; r += 7919)
        order.push_back(r);
    for (std::int32_t r : order) {
        SCOPED_TRACE("record " + std::to_string(r));
        // The results are compared and not required to be true, since deleted, cut and
        // out-of-range records are in the list as well. For those the two readers must agree on
        // the refusal, and on the live state after it.
        const bool read = whole.ReadRecord(r);
        ASSERT_EQ(pieces.ReadRecord(r), read);
        EXPECT_EQ(pieces.RecordIsLive(), whole.RecordIsLive());
        CFieldValue a, b;
        EXPECT_EQ(pieces.GetFieldValue(0, ftChar, a), whole.GetFieldValue(0, ftChar, b));
        EXPECT_EQ(a.text, b.text);
        EXPECT_EQ(pieces.GetFieldValue(1, ftInteger, a), whole.GetFieldValue(1, ftInteger, b));
        EXPECT_EQ(a.integer, b.integer);
    }
    EXPECT_FALSE(pieces.ReadRecord(40000));
    // Values checked by hand, after the window has moved back and forth.
    CFieldValue v;
    // Agreement alone would not show an error common to both readers, so these values come from
    // the rule that built the rows: 39998 * 3 = 119994, and record 291 is a multiple of 97, hence
    // readable but not live.
    ASSERT_TRUE(pieces.ReadRecord(39998));
    ASSERT_TRUE(pieces.GetFieldValue(0, ftChar, v));
    EXPECT_EQ(v.text.substr(0, 10), "name 39998");
    ASSERT_TRUE(pieces.GetFieldValue(1, ftInteger, v));
    EXPECT_EQ(v.integer, 119994);
    ASSERT_TRUE(pieces.ReadRecord(97 * 3));
    EXPECT_FALSE(pieces.RecordIsLive());
}
