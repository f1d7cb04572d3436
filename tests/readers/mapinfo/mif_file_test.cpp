// MapInfo interchange files written by GDAL (tests/fixtures/mapinfo/gdal, made by
// source/make_mif.sh), each read against the same data written as a native table.
#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <sstream>
#include <string>

#include "readers/mapinfo/mif_file.h"
#include "tests/readers/mapinfo/mapinfo_fixtures.h"

using namespace mi_test;

namespace {

// The sides are written in the order left, top, right, bottom. Comparing this text instead of the
// struct lets a failed expectation print both rectangles in full.
std::string Rect(const RECT& r)
{
    std::ostringstream s;
    s << "[" << r.left << "," << r.top << "," << r.right << "," << r.bottom << "]";
    return s.str();
}

// The text begins with a space because Describe appends it straight after a closing quote. The two
// alignments are cast to int so that they print as numbers, as in "font(Courier New,65280,0,2,1)".
std::string Font(const CFontSpec& f)
{
    std::ostringstream s;
    s << " font(" << f.faceName << "," << f.color << "," << f.angle << "," << int(f.hAlign) << "," << int(f.vAlign)
      << ")";
    return s.str();
}

// Everything a map object draws with, as text, so that a difference shows where it is.
std::string Describe(const CMapObject* o)
{
    // A feature without an object gets a text of its own, so two such features compare equal and
    // one of them against a real object does not.
    if (o == nullptr)
        return "none";
    std::ostringstream s;
    // The bounds come first whatever the kind, so a difference in position shows up even for an
    // object that falls through to "other".
    s << Rect(o->GetBounds());
    // The first cast that succeeds decides the kind. A type that derives from another one in this
    // chain has to be tested before its base, or the base's branch would take it and its own
    // values would be lost from the text.
    if (auto* r = dynamic_cast<const CMapRegion*>(o)) {
        s << " region";
        for (const POINT& p : r->Points())
            s << " " << p.x << "," << p.y;
        // The counts follow the vertices because the same vertices can be divided differently:
        // nine points in rings of five and four end in " part 5 part 4". An object without counts
        // adds nothing here.
        for (std::int32_t c : r->PartCounts())
            s << " part " << c;
    } else if (auto* l = dynamic_cast<const CMapPolyline*>(o)) {
        s << " polyline";
        for (const POINT& p : l->Points())
            s << " " << p.x << "," << p.y;
        for (std::int32_t c : l->PartCounts())
            s << " part " << c;
    } else if (auto* t = dynamic_cast<const CMapText*>(o)) {
        s << " text " << t->x << "," << t->y << " h " << t->height << " \"" << t->text << "\"" << Font(t->font);
    } else if (auto* y = dynamic_cast<const CMapSymbolText*>(o)) {
        s << " symbol " << y->x << "," << y->y << " size " << y->pointSize << " \"" << y->text << "\"" << Font(y->font);
    } else if (auto* rr = dynamic_cast<const CMapRoundRect*>(o)) {
        s << " roundrect " << rr->cornerWidth << "," << rr->cornerHeight;
    } else if (dynamic_cast<const CMapRect*>(o)) {
        // A plain rectangle has nothing to add, since the bounds already written are its whole
        // shape.
        s << " rect";
    } else if (auto* e = dynamic_cast<const CMapEllipse*>(o)) {
        s << " ellipse " << e->centerX << "," << e->centerY << " " << e->radiusX << "," << e->radiusY;
    } else if (auto* a = dynamic_cast<const CMapArc*>(o)) {
        // The stream keeps its default precision of six significant digits, so an end angle of a
        // quarter turn is written as 1.5708. Angles that differ only beyond those digits give the
        // same text.
        s << " arc " << a->centerX << "," << a->centerY << " r " << a->radius << " " << a->startX << "," << a->startY
          << " " << a->endX << "," << a->endY << " " << a->startAngle << "," << a->endAngle;
    } else if (auto* g = dynamic_cast<const CMapGroup*>(o)) {
        s << " group";
        // Each child is described by the same function, and the braces keep the nesting visible.
        // The children are written in stored order, so two groups with the same members in another
        // order differ.
        for (const auto& child : g->children)
            s << " {" << Describe(child.get()) << "}";
    } else {
        s << " other";
    }
    return s.str();
}

// The styles of two objects and of their children alike.
bool SameStyles(const CMapObject* a, const CMapObject* b)
{
    // With at least one pointer null, the comparison is true only when both are null.
    if (a == nullptr || b == nullptr)
        return a == b;
    // Attributes are compared here because Describe leaves them out: it covers geometry, strings
    // and fonts. The tests that compare objects call both functions.
    if (!(a->attrs == b->attrs))
        return false;
    auto* ga = dynamic_cast<const CMapGroup*>(a);
    auto* gb = dynamic_cast<const CMapGroup*>(b);
    // When at least one of the two is no group, the pointers are equal only if both casts gave
    // null. Two plain objects therefore match at this point, and a group against a plain object
    // does not.
    if (ga == nullptr || gb == nullptr)
        return ga == gb;
    // Equal sizes are settled before the loop, which uses one index for both lists.
    if (ga->children.size() != gb->children.size())
        return false;
    for (std::size_t i = 0; i < ga->children.size(); ++i) {
        if (!SameStyles(ga->children[i].get(), gb->children[i].get()))
            return false;
    }
    return true;
}

// Keeps the source together with the outcome of opening it. The tests take references to layers
// inside the source, so the Opened object has to outlive them.
struct Opened {
    CMapInfoSource source;
    bool ok = false;
};

// The result is a valid pointer even when the file could not be opened. Callers test ok and can
// still ask the source for its FailureReason.
std::unique_ptr<Opened> Open(const std::string& file)
{
    auto o = std::make_unique<Opened>();
    o->ok = o->source.Open(Quoted(GdalDir() / file));
    return o;
}

// The ASSERT macros return from the function they stand in, which must return void. A failed
// assertion here ends this pair only, and the loop in the calling test goes on with the next one.
void ExpectSameLayer(const std::string& mifName, const std::string& tabName)
{
    SCOPED_TRACE(mifName + " against " + tabName);
    auto mif = Open(mifName);
    auto tab = Open(tabName);
    ASSERT_TRUE(mif->ok) << mif->source.FailureReason();
    ASSERT_TRUE(tab->ok) << tab->source.FailureReason();
    // The count is asserted, not just expected, because the next line takes the layer at index 0.
    ASSERT_EQ(mif->source.Layers().size(), 1u);
    const CMapLayer& m = mif->source.Layers()[0];
    const CMapLayer& t = tab->source.Layers()[0];
    EXPECT_EQ(m.name, t.name);
    EXPECT_TRUE(SameCoordSys(mif->source.coordSys, tab->source.coordSys));
    EXPECT_EQ(mif->source.coordSys.unitCode, tab->source.coordSys.unitCode);
    // Extents are compared through Rect so that a mismatch prints both rectangles.
    EXPECT_EQ(Rect(mif->source.extent), Rect(tab->source.extent));
    // The loop below indexes both feature lists with i, so unequal lengths must stop the
    // comparison here.
    ASSERT_EQ(m.features.size(), t.features.size());
    for (std::size_t i = 0; i < m.features.size(); ++i) {
        SCOPED_TRACE("feature " + std::to_string(i) + " " + t.features[i].name.Str());
        EXPECT_EQ(m.features[i].name, t.features[i].name);
        // Describe shows where two objects differ, while SameStyles on the next line only answers
        // yes or no. The trace set above supplies the feature's number and name for both.
        EXPECT_EQ(Describe(m.features[i].object.get()), Describe(t.features[i].object.get()));
        EXPECT_TRUE(SameStyles(m.features[i].object.get(), t.features[i].object.get()));
    }
}

}  // namespace

TEST(MifFiles, ReadAsTheSameDataWrittenAsANativeTable)
{
    struct Case {
        const char* mif;
        const char* tab;
    };
    // Two tables serve twice. points.tab is the reference for the comma and the semicolon form of
    // the same points, and neutral.tab for the two charset names, so those pairs of interchange
    // files must also agree with each other.
    const Case cases[] = {
        {"points.mif", "points.tab"},            // symbols, Windows-1252 names with a comma
        {"lines.mif", "lines.tab"},              // Line, Pline, Pline Multiple
        {"polygons.mif", "polygons.tab"},        // regions with holes and several polygons
        {"styled.mif", "styled.tab"},            // texts, font symbols, pens and brushes
        {"neutral.mif", "neutral.tab"},          // "Neutral" over UTF-8
        {"utf8.mif", "neutral.tab"},             // "UTF-8"
        {"utm_bounds.mif", "utm_bounds.tab"},    // a projected system with its bounds
        {"points_semicolon.mif", "points.tab"},  // Delimiter ";"
        {"tools.mif", "tools.tab"},              // pen widths, custom and font symbols, None, Text
    };
    for (const Case& c : cases)
        ExpectSameLayer(c.mif, c.tab);
}

TEST(MifFiles, RectanglesEllipsesAndArcs)
{
    // Only MapInfo writes these (GDAL turns them into regions and lines), so shapes.mif
    // is written by hand. Its bounds (0, 0) to (1000, 1000) put unit x at 2e6 x - 1e9.
    auto o = Open("shapes.mif");
    ASSERT_TRUE(o->ok) << o->source.FailureReason();
    const CMapLayer& layer = o->source.Layers()[0];
    EXPECT_EQ(layer.name, "name");
    EXPECT_EQ(FeatureNames(layer), (std::vector<std::string>{"box", "rounded", "oval", "quarter"}));
    EXPECT_EQ(o->source.coordSys.projectionCode, 0);
    EXPECT_EQ(o->source.coordSys.unitCode, 7);
    // The scale is the span of the integers over the width of the bounds: 2e9 / 1000 = 2e6
    // integers to a unit.
    EXPECT_EQ(o->source.coordSys.xScale, 2e6);
    ASSERT_EQ(layer.features.size(), 4u);
    // Traced with x to 2e6 x - 1e9: the box's left edge at 100 gives 2e8 - 1e9 = -800000000.
    // Lengths are scaled without the shift, so a corner of 20 units is 40000000 wide. The arc's
    // bounds are those of its whole circle, 500000000 plus and minus the radius 100000000, though
    // only a quarter from angle 0 to 1.5708 is drawn.
    const char* expected[] = {
        "[-800000000,-800000000,-600000000,-700000000] rect",
        "[-400000000,-800000000,-200000000,-600000000] roundrect 40000000,40000000",
        "[0,0,200000000,120000000] ellipse 100000000,60000000 100000000,60000000",
        "[400000000,400000000,600000000,600000000] arc 500000000,500000000 r 100000000 600000000,500000000 "
        "500000000,600000000 0,1.5708",
    };
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_EQ(Describe(layer.features[i].object.get()), expected[i]);
    // The extent is the union of the four objects: its left and top come from the box, its right
    // and bottom from the arc.
    EXPECT_EQ(Rect(o->source.extent), "[-800000000,-800000000,600000000,600000000]");

    // Pen (2,2,255) and Brush (2,65280,0): a solid blue pen two pixels wide, a green fill.
    CAttrValue pen;
    ASSERT_TRUE(layer.features[0].object->attrs.Get(AttrKey::Pen, pen));
    EXPECT_EQ(pen.AsPen().style, psSolid);
    EXPECT_EQ(pen.AsPen().width, 2);
    // The text's colours hold red in the high byte, while the object's hold it in the low one.
    // Blue is 255 in the file and 0xFF0000 here; green sits in the middle byte and stays the same.
    EXPECT_EQ(pen.AsPen().color, 0xFF0000);
    CAttrValue fill;
    ASSERT_TRUE(layer.features[0].object->attrs.Get(AttrKey::FillColor, fill));
    EXPECT_EQ(fill.AsLong(), 0x00FF00);
    // Brush (5,255,16777215): a forward diagonal hatch in blue on white.
    CAttrValue hatch;
    ASSERT_TRUE(layer.features[2].object->attrs.Get(AttrKey::Hatch, hatch));
    EXPECT_EQ(hatch.AsHatch().style, hsForwardDiagonal);
    EXPECT_EQ(hatch.AsHatch().color, 0xFF0000);
    // White reads the same with its bytes in either order, so only the colour of the hatch lines
    // shows the exchange of red and blue.
    EXPECT_EQ(hatch.AsHatch().background, 0xFFFFFF);
}

TEST(MifFiles, WithoutBoundsAProjectedSystemTakesDefaultBounds)
{
    // GDAL writes no Bounds for UTM; its own table takes bounds from a list of known
    // systems, so the integers differ, but the features, names and parts are the same.
    auto mif = Open("utm.mif");
    auto tab = Open("utm.tab");
    ASSERT_TRUE(mif->ok) << mif->source.FailureReason();
    ASSERT_TRUE(tab->ok);
    EXPECT_EQ(mif->source.coordSys.projectionCode, 8);
    EXPECT_EQ(mif->source.coordSys.falseEasting, 500000);
    EXPECT_EQ(mif->source.coordSys.scaleFactor, 0.9996);
    EXPECT_EQ(mif->source.coordSys.originLongitude, 15);
    // 6e7 by 3e7 metres around the false origin span the integers.
    EXPECT_DOUBLE_EQ(mif->source.coordSys.xScale, 2e9 / 6e7);
    EXPECT_DOUBLE_EQ(mif->source.coordSys.yScale, 2e9 / 3e7);
    const CMapLayer& m = mif->source.Layers()[0];
    const CMapLayer& t = tab->source.Layers()[0];
    // Names are compared in place of Describe, whose coordinates would differ under the two sets
    // of bounds.
    EXPECT_EQ(FeatureNames(m), FeatureNames(t));
    // Nothing is left unread: the bounds only set the integers' scale.
    EXPECT_TRUE(mif->source.Warnings().empty());
}

namespace {

// Binary mode brings the line ends through unchanged, so a cut position counts bytes of the file
// as stored. A file that cannot be opened gives an empty string, which the reader refuses as no
// interchange file.
std::string FileText(const std::string& name)
{
    std::ifstream in(GdalDir() / name, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// What one read of a text pair gave. When header is false the objects were not tried, so names
// stays empty and failure holds the reason.
struct ReadResult {
    bool header = false;
    bool objects = false;
    std::vector<std::string> names;
    std::vector<std::string> notes;
    std::string failure;
};

// Runs the reader on strings in its two steps: Read takes both texts and judges the header, and
// ReadInto fills a layer only after the header was accepted.
ReadResult ReadTexts(const std::string& mif, const std::string& mid)
{
    ReadResult r;
    CMifFile file;
    r.header = file.Read(mif, mid);
    r.failure = file.Failure();
    if (r.header) {
        CMapLayer layer;
        r.objects = file.ReadInto(layer);
        // The names are taken even when ReadInto reports failure, so a test can see what was read
        // up to then.
        r.names = FeatureNames(layer);
    }
    // The notes are collected after both steps, so those of either one are included. A note
    // without a positive line number, such as one about the file as a whole, gets no "line N: "
    // prefix.
    for (const CReadWarning& w : file.Warnings())
        r.notes.push_back((w.line > 0 ? "line " + std::to_string(w.line) + ": " : std::string()) + w.reason);
    return r;
}

// A substring is enough, so a case can give the line prefix and the reason together, or just a few
// words of the reason.
bool AnyNoteHas(const ReadResult& r, const std::string& text)
{
    for (const std::string& n : r.notes) {
        if (n.find(text) != std::string::npos)
            return true;
    }
    return false;
}

const char kHeader[] = "Version 300\nCharset \"WindowsLatin1\"\nDelimiter \",\"\nCoordSys Earth Projection 1, 104\n"
                       "Columns 1\n  name Char(20)\nData\n";

}  // namespace

TEST(MifFiles, EveryCutOfTheFixturesReadsWithoutFault)
{
    // A file cut anywhere opens with the objects before the cut or is refused with a
    // reason; it never reads more features than the whole file has.
    for (const char* name :
         {"points", "lines", "polygons", "styled", "utm_bounds", "shapes", "points_semicolon", "collections"}) {
        SCOPED_TRACE(name);
        const std::string mif = FileText(std::string(name) + ".mif");
        const std::string mid = FileText(std::string(name) + ".mid");
        // The uncut pair is read first: it must give no notes, and its feature count is the upper
        // limit for the reads of the cut texts below.
        const ReadResult whole = ReadTexts(mif, mid);
        ASSERT_TRUE(whole.header && whole.objects);
        // The streamed message is evaluated only when the expectation fails, and then the list has
        // a first note to show.
        EXPECT_TRUE(whole.notes.empty()) << whole.notes[0];
        for (std::size_t cut = 0; cut < mif.size(); ++cut) {
            // The row text is cut at its own pace, by the remainder, so complete, partial and
            // empty rows meet different cuts of the objects. With 40 bytes of rows, cut 40 passes
            // them all and cut 41 passes none.
            const ReadResult part = ReadTexts(mif.substr(0, cut), mid.substr(0, cut % (mid.size() + 1)));
            // A refusal without a reason fails here: either the header is accepted or the failure
            // text is not empty.
            EXPECT_TRUE(part.header || !part.failure.empty()) << cut;
            EXPECT_LE(part.names.size(), whole.names.size()) << cut;
        }
    }
}

TEST(MifFiles, DamagedTextIsReportedAndTheRestRead)
{
    struct Case {
        const char* what;
        std::string data;
        std::string mid;
        std::vector<std::string> names;
        // Part of a note that must be present. An empty string means the case checks the names
        // only.
        std::string note;
    };
    // The names show which row each object took. A Pline, Region or Point that is not read still
    // uses up its row, so the object after it is "b". "Bogus" begins no object and uses none, so
    // the Point after it gets "a". A collection read in part stays a feature and keeps "a". An
    // object beyond the last row has an empty name.
    const Case cases[] = {
        {"a vertex count beyond the vertices",
         "Pline 99\n1 1\n2 2\nPoint 3 3\n",
         "\"a\"\n\"b\"\n",
         {"b"},
         "line 8: Pline not read"},
        {"a count far beyond the file",
         "Region 1\n 4000000000\n0 0\nPoint 1 1\n",
         "\"a\"\n\"b\"\n",
         {"b"},
         "Region not read"},
        {"a coordinate that is no number", "Point 1 x\nPoint 2 2\n", "\"a\"\n\"b\"\n", {"b"}, "Point not read"},
        {"text that begins no object",
         "Bogus 1 2 3\nPoint 2 2\n",
         "\"a\"\n",
         {"a"},
         "line 8: text that begins no object"},
        {"an unclosed clause",
         "Point 1 1\n Symbol (35,0\nPoint 2 2\n",
         "\"a\"\n\"b\"\n",
         {"a", "b"},
         "Symbol clause not read"},
        {"fewer rows than objects", "Point 1 1\nPoint 2 2\n", "\"a\"\n", {"a", ""}, "1 objects have no row"},
        {"more rows than objects", "Point 1 1\n", "\"a\"\n\"b\"\n", {"a"}, "more rows than the objects"},
        {"a multipoint cut short",
         "Multipoint 3\n1 1\n2 2\nPoint 3 3\n",
         "\"a\"\n\"b\"\n",
         {"b"},
         "line 8: Multipoint not read: its points are not pairs of numbers"},
        {"a multipoint in a font symbol that is no character",
         "Multipoint 1\n1 1\n Symbol (20,0,12,\"Wingdings\",0,0)\nPoint 3 3\n",
         "\"a\"\n\"b\"\n",
         {"b"},
         "line 8: Multipoint not read: its font symbol is not a character from 31 to 127"},
        {"a collection without its part count",
         "Collection x\nPoint 3 3\n",
         "\"a\"\n\"b\"\n",
         {"b"},
         "line 8: Collection not read: its part count is missing"},
        {"a collection whose second part is cut short",
         "Collection 2\nPline 2\n0 0\n1 1\nRegion 1\n 5\n0 0\nPoint 3 3\n",
         "\"a\"\n\"b\"\n",
         {"a", "b"},
         "line 8: Collection read partly: 1 of its 2 parts were read and kept"},
        {"a collection that counts more parts than it has",
         "Collection 3\nPline 2\n0 0\n1 1\nPoint 3 3\n",
         "\"a\"\n\"b\"\n",
         {"a", "b"},
         "line 8: Collection read partly: 1 of its 3 parts were read and kept"},
        {"a collection in a collection",
         "Collection 2\nPline 2\n0 0\n1 1\nCollection 1\nPline 2\n0 0\n1 1\n",
         "\"a\"\n\"b\"\n",
         {"a", "b"},
         "line 8: Collection read partly: 1 of its 2 parts were read and kept"},
        {"an unterminated string", "Text \"abc\n0 0 1 1\nPoint 3 3\n", "\"a\"\n\"b\"\n", {"a", "b"}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ReadResult r = ReadTexts(kHeader + c.data, c.mid);
        // Damage after the Data line must not refuse the file, so the header has to be accepted in
        // each of these cases.
        ASSERT_TRUE(r.header) << r.failure;
        EXPECT_EQ(r.names, c.names);
        if (!c.note.empty()) {
            EXPECT_TRUE(AnyNoteHas(r, c.note)) << (r.notes.empty() ? "no notes" : r.notes[0]);
        }
    }
}

TEST(MifFiles, HeadersThatAreRefused)
{
    struct Case {
        const char* what;
        std::string mif;
        std::string failure;
    };
    // The second text has the opening lines of a native table file, and the third is a sound
    // header that ends before its objects.
    const Case cases[] = {
        {"empty", "", "not a MapInfo interchange file"},
        {"a table header", "!table\n!version 300\n", "not a MapInfo interchange file"},
        {"no Data line", "Version 300\nColumns 1\n  name Char(10)\n", "has no \"Data\" line"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ReadResult r = ReadTexts(c.mif, "");
        EXPECT_FALSE(r.header);
        // The expected words are searched for within the failure, so the reader may say more
        // around them.
        EXPECT_NE(r.failure.find(c.failure), std::string::npos) << r.failure;
    }
}

TEST(MifFiles, ManyDamagedObjectsGiveABoundedListOfNotes)
{
    // Each of these points has a coordinate that is no number and gives a note of its own. The row
    // text is empty, which adds one note about missing rows.
    std::string data;
    for (int i = 0; i < 100; ++i)
        data += "Point 1 x\n";
    const ReadResult r = ReadTexts(kHeader + data, "");
    ASSERT_TRUE(r.header);
    // The list holds kMaxNotes notes and one closing line that counts the rest. Of 101 notes, 81
    // are counted there, so 20 are written out.
    ASSERT_EQ(r.notes.size(), CMifFile::kMaxNotes + 1);
    // 100 objects not read and one note that they have no rows.
    EXPECT_EQ(r.notes.back(), "and 81 more things in this file");
}

TEST(MifFiles, IndexedCharacterColumnNamesTheFeatures)
{
    // As in a table header, an indexed Char column names the features before the first
    // Char column; the .mid values are split at the delimiter outside quotes.
    const std::string mif = "Version 300\nDelimiter \"|\"\nIndex 2\nColumns 3\n  code Char(3)\n  name Char(20)\n"
                            "  pop Integer\nData\nPoint 1 1\nPoint 2 2\n";
    // The first row has the delimiter inside quotes and must not be split there. The second mixes
    // an unquoted value with a quoted one, in which a doubled quote stands for a single one.
    const ReadResult r = ReadTexts(mif, "\"FR\"|\"Fran|ce\"|1\nDE|\"Ger\"\"many\"|2\n");
    ASSERT_TRUE(r.header);
    EXPECT_EQ(r.names, (std::vector<std::string>{"Fran|ce", "Ger\"many"}));
}

TEST(MifFiles, LayersListTheColumnsAndReadTheirValues)
{
    struct Case {
        const char* mif;
        // Left empty where a case checks only the values; the comparison of columns is then
        // skipped.
        std::vector<CLayerField> fields;
        const char* valueField;
        std::vector<std::string> values;
    };
    // Values come back as text whatever the column's type. The name "C\xF4te d'Ivoire" has the
    // same single byte \xF4 from the UTF-8 file as from the Windows-1252 one, so text is converted
    // to one encoding on reading.
    const Case cases[] = {
        {"points.mif",
         {{"name", FieldType::Char, 254, 0}, {"pop", FieldType::Integer, 0, 0}, {"rank", FieldType::Integer, 0, 0}},
         "pop",
         {"2148000", "4707000", "93970", "9752000"}},
        {"points_semicolon.mif", {}, "name", {"Paris", "Abidjan, C\xF4te d'Ivoire", "Suva", "Lima"}},
        {"utm_bounds.mif",
         {{"name", FieldType::Char, 254, 0}, {"area", FieldType::Float, 0, 0}},
         "area",
         {"1.5", "2.25", "0", "0"}},
        {"utf8.mif", {}, "name", {"C\xF4te d'Ivoire", "S\xE3o Tom\xE9", "Plain"}},
        // The row of "nothing" (None) belongs to no feature.
        {"tools.mif", {}, "rank", {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "-3"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mif);
        auto o = Open(c.mif);
        ASSERT_TRUE(o->ok) << o->source.FailureReason();
        const CMapLayer& layer = o->source.Layers()[0];
        if (!c.fields.empty()) {
            EXPECT_EQ(layer.fields, c.fields);
        }
        EXPECT_EQ(layer.nameField, "name");
        // The table's name is the file's name without the four characters of ".mif".
        EXPECT_EQ(layer.tableName, std::string(c.mif).substr(0, std::string(c.mif).size() - 4));
        std::vector<std::string> values;
        std::string why;
        ASSERT_TRUE(layer.ReadFieldValues(c.valueField, values, why)) << why;
        EXPECT_EQ(values, c.values);
    }
}

TEST(MifFiles, TextsAndTurnedFontSymbols)
{
    // A text's box is where MapInfo put it; "\n" in the string is a line break. A font
    // symbol turned by 45 degrees keeps its angle in tenths of a degree.
    const std::string data = "Text\n    \"Two\\nlines \"\"quoted\"\"\"\n    10 10 12 11\n"
                             "    Font (\"Courier New\",1,0,65280)\n    Justify Center\n    Spacing 1.5\n"
                             "Point 4 4\n    Symbol (72,255,20,\"MapInfo Cartographic\",0,45)\n";
    CMifFile file;
    ASSERT_TRUE(file.Read(kHeader + data, "\"label\"\n\"turned\"\n"));
    CMapLayer layer;
    ASSERT_TRUE(file.ReadInto(layer));
    EXPECT_TRUE(file.Warnings().empty()) << file.Warnings()[0].reason;
    ASSERT_EQ(layer.features.size(), 2u);
    // With 1e6 integers to a degree, the box 10 10 12 11 gives these bounds. Centred text is
    // anchored at the middle of its box in x, (10 + 12) / 2 = 11, and at 10 in y. Its height is
    // that of the whole box, 1 degree, although the string has two lines.
    EXPECT_EQ(Describe(layer.features[0].object.get()),
              "[10000000,10000000,12000000,11000000] text 11000000,10000000 h 1000000 \"Two\nlines \"quoted\"\" "
              "font(Courier New,65280,0,2,1)");
    // Code 72 is the character "H", colour 255 becomes 16711680 with red and blue exchanged, and
    // 45 degrees becomes 450. The bounds of a symbol are just its point; its size in points does
    // not widen them.
    EXPECT_EQ(Describe(layer.features[1].object.get()),
              "[4000000,4000000,4000000,4000000] symbol 4000000,4000000 size 20 \"H\" "
              "font(MapInfo Cartographic,16711680,450,2,3)");
}

TEST(MifFiles, ProjectionNumbersBeyondEveryCodeOpen)
{
    // A number far beyond the projection codes is read without overflow (the sanitized
    // preset checks the conversion) and names no known projection.
    for (const char* number : {"5.5e92", "-1e300", "1e6"}) {
        SCOPED_TRACE(number);
        CMifFile file;
        ASSERT_TRUE(file.Read(std::string("Version 300\nCoordSys Earth Projection ") + number +
                                  ", 104, \"m\", 1, 2\nColumns 0\nData\nPoint 1 1\n",
                              ""));
        CMapLayer layer;
        EXPECT_TRUE(file.ReadInto(layer));
        EXPECT_EQ(layer.features.size(), 1u);
    }
}

namespace {

// Bounds of ±1e9 make every coordinate its own integer.
const char kIntegerHeader[] = "Version 650\nCharset \"WindowsLatin1\"\nDelimiter \",\"\n"
                              "CoordSys NonEarth Units \"m\" Bounds (-1000000000, -1000000000) "
                              "(1000000000, 1000000000)\nColumns 1\n  name Char(20)\nData\n";

// The points are taken by value, so the caller's list stays as it was and can be moved again for
// the next form.
std::vector<Pt> Moved(std::vector<Pt> points, std::int32_t dx, std::int32_t dy)
{
    for (Pt& p : points) {
        p.x += dx;
        p.y += dy;
    }
    return points;
}

// Shifts the region, the polyline and the points of a collection alike. The pen, brush and symbol
// numbers are carried over unchanged.
CollectionParts Moved(CollectionParts parts, std::int32_t dx, std::int32_t dy)
{
    for (Sec& s : parts.region)
        s.pts = Moved(s.pts, dx, dy);
    for (Sec& s : parts.polyline)
        s.pts = Moved(s.pts, dx, dy);
    parts.points = Moved(parts.points, dx, dy);
    return parts;
}

}  // namespace

// Multipoints and collections of interchange text give the objects a native table of the
// same objects gives, in every form the map file stores them: the parts of a collection
// in the table's order whatever the text's, each in its style.
TEST(MifFiles, MultipointsAndCollectionsReadAsTheSameObjectsOfANativeTable)
{
    // The text's styles are those of the table's tools: red 3-pixel and blue 2-pixel
    // solid pens, a green solid brush on white, symbol 40 of 9 points in (1, 2, 3).
    const std::string region = "Region 2\n  5\n0 0\n100 0\n100 100\n0 100\n0 0\n  4\n20 20\n40 20\n40 40\n20 20\n"
                               "    Pen (3,2,16711680)\n    Brush (2,32768,16777215)\n";
    // Two sections of two and three vertices, the same as `lines` below. The text and the
    // structures describe one geometry twice, so a change to one needs the same change to the
    // other.
    const std::string pline = "Pline Multiple 2\n  2\n200 0\n300 50\n  3\n200 100\n250 150\n300 100\n"
                              "    Pen (2,2,255)\n";
    // The colour 66051 is 0x010203, the (1, 2, 3) given to the table's symbol.
    const std::string points = "Multipoint 3\n400 10\n410 20\n420 -30\n    Symbol (40,66051,9)\n";
    const std::vector<Sec> ring{Sec{{{0, 0}, {100, 0}, {100, 100}, {0, 100}, {0, 0}}},
                                Sec{{{20, 20}, {40, 20}, {40, 40}, {20, 20}}}};
    const std::vector<Sec> lines{Sec{{{200, 0}, {300, 50}}}, Sec{{{200, 100}, {250, 150}, {300, 100}}}};
    const std::vector<Pt> symbols{{400, 10}, {410, 20}, {420, -30}};
    // Builds the parts the table should hold. The tool numbers count from 1: pen 1 is the red one
    // and pen 2 the blue one in w.pens. They are set even for a part that is left out.
    auto parts = [&](bool withRegion, std::vector<Sec> polyline, bool withPoints) {
        CollectionParts p;
        if (withRegion)
            p.region = ring;
        p.polyline = std::move(polyline);
        if (withPoints)
            p.points = symbols;
        p.regionPen = 1;
        p.regionBrush = 1;
        p.polylinePen = 2;
        p.symbol = 1;
        return p;
    };
    struct Case {
        const char* what;
        std::string text;
        bool multipoint;  // else a collection of `parts`
        CollectionParts parts;
    };
    // The first two collections differ in the order of their text but expect the same parts. A
    // Line must equal a polyline of one section, and parts with a count of 0 must vanish without a
    // warning. The parts of the multipoint case are not used.
    const Case cases[] = {
        {"a multipoint", points, true, {}},
        {"a collection of every part", "Collection 3\n" + region + pline + points, false, parts(true, lines, true)},
        {"its parts in another order", "Collection 3\n" + points + pline + region, false, parts(true, lines, true)},
        {"a region alone", "Collection 1\n" + region, false, parts(true, {}, false)},
        {"a polyline alone", "Collection 1\n" + pline, false, parts(false, lines, false)},
        {"a line as its polyline", "Collection 1\nLine 200 0 300 50\n    Pen (2,2,255)\n", false,
         parts(false, {lines[0]}, false)},
        {"points alone", "Collection 1\n" + points, false, parts(false, {}, true)},
        {"parts without vertices or points", "Collection 3\n" + region + "Pline 0\nMultipoint 0\n", false,
         parts(true, {}, false)},
    };
    struct Form {
        int version;
        bool compressed;
    };
    // The text is read once for each case, and that one object is then compared with all four
    // stored forms.
    for (const Case& c : cases) {
        CMifFile file;
        ASSERT_TRUE(file.Read(kIntegerHeader + c.text, "\"x\"\n")) << file.Failure();
        CMapLayer layer;
        ASSERT_TRUE(file.ReadInto(layer));
        EXPECT_TRUE(file.Warnings().empty()) << c.what << ": " << file.Warnings()[0].reason;
        ASSERT_EQ(layer.features.size(), 1u) << c.what;
        const CMapObject* read = layer.features[0].object.get();
        for (const Form form : {Form{650, false}, Form{650, true}, Form{800, false}, Form{800, true}}) {
            SCOPED_TRACE(std::string(c.what) + ", " + std::to_string(form.version) +
                         (form.compressed ? " compressed" : ""));
            // Compressed coordinates are offsets from the object's origin.
            const std::int32_t ox = form.compressed ? 5000 : 0, oy = form.compressed ? -3000 : 0;
            MapWriter w;
            w.version = static_cast<std::int16_t>(form.version);
            w.maxCoordSize = -1;
            w.counts = {-1, 0, 0, 0};
            // These entries repeat the Pen, Brush and Symbol clauses of the text. SameStyles below
            // depends on the two agreeing.
            w.pens = {{3, 2, 255, 0, 0}, {2, 2, 0, 0, 255}};
            w.brushes = {{2, 0, 0, 128, 0}};
            w.symbols = {{40, 9, 1, 2, 3}};
            w.Block();
            // For the compressed forms the coordinates are first moved by minus the origin, so
            // that origin and offset add up to the original. An x of 200 is passed as 200 - 5000 =
            // -4800, and a y of 0 as 0 + 3000 = 3000.
            if (c.multipoint) {
                w.Add(form.compressed ? MultiPointC(1, ox, oy, Moved(symbols, -ox, -oy), 1, form.version)
                                      : MultiPoint(1, symbols, 1, form.version));
            } else {
                w.Add(form.compressed ? CollectionC(1, ox, oy, Moved(c.parts, -ox, -oy), form.version)
                                      : Collection(1, c.parts, form.version));
            }
            const std::vector<ReadObject> stored = ReadAll(w.Build());
            ASSERT_EQ(stored.size(), 1u);
            // Both sides went through a reader, one from text and one from the bytes of a map
            // file, so equal descriptions mean the two paths build the same object.
            EXPECT_EQ(Describe(read), Describe(stored[0].object.get()));
            EXPECT_TRUE(SameStyles(read, stored[0].object.get()));
        }
    }
}

namespace {

// A geometry as a WKT listing shows it: the kinds of its members ("POLYGON",
// "LINESTRING", "MULTILINESTRING", "MULTIPOINT", "POINT") and its numbers, in order.
struct Listed {
    std::vector<std::string> kinds;
    std::vector<double> numbers;
};

// Scans the text once from left to right: a run of letters is a kind, a digit or minus sign starts
// a number, and other characters are skipped. "POINT (3 -2.5)" gives the kind POINT and the
// numbers 3 and -2.5.
Listed ListedOf(const std::string& wkt)
{
    Listed out;
    std::size_t i = 0;
    while (i < wkt.size()) {
        const char c = wkt[i];
        // The cast matters because isalpha is undefined for a negative value, which a plain char
        // above 127 can have.
        if (std::isalpha(static_cast<unsigned char>(c))) {
            std::size_t j = i;
            while (j < wkt.size() && std::isalpha(static_cast<unsigned char>(wkt[j])))
                ++j;
            // The word for the collection itself is dropped and only its members are listed, as
            // AddListed gives a collection no kind of its own.
            if (wkt.compare(i, j - i, "GEOMETRYCOLLECTION") != 0)
                out.kinds.push_back(wkt.substr(i, j - i));
            i = j;
        } else if (c == '-' || std::isdigit(static_cast<unsigned char>(c))) {
            std::size_t used = 0;
            // stod reports how many characters it used, so the scan resumes right after the
            // number. An exponent is consumed with it and its "e" is not taken for a word.
            out.numbers.push_back(std::stod(wkt.substr(i), &used));
            i += used;
        } else {
            ++i;
        }
    }
    return out;
}

// The same for a map object read, its integers back in degrees (1e6 to a degree).
void AddListed(const CMapObject* o, Listed& out)
{
    auto add = [&](const POINT& p) {
        // Both operands are exact doubles, so the quotient is the double nearest to the decimal
        // value, as is a correctly rounded reading of the same decimal in the listing. That is why
        // the numbers can be compared for equality: 2500000 gives exactly 2.5.
        out.numbers.push_back(p.x / 1e6);
        out.numbers.push_back(p.y / 1e6);
    };
    if (auto* r = dynamic_cast<const CMapRegion*>(o)) {
        out.kinds.push_back("POLYGON");
        for (const POINT& p : r->Points())
            add(p);
    } else if (auto* l = dynamic_cast<const CMapPolyline*>(o)) {
        // A polyline without part counts is a single line; with counts it is listed as several.
        out.kinds.push_back(l->PartCounts().empty() ? "LINESTRING" : "MULTILINESTRING");
        for (const POINT& p : l->Points())
            add(p);
    } else if (auto* y = dynamic_cast<const CMapSymbolText*>(o)) {
        out.kinds.push_back("POINT");
        add(POINT{y->x, y->y});
    } else if (auto* g = dynamic_cast<const CMapGroup*>(o)) {
        // A multipoint and a collection are both groups, and the first child tells them apart: a
        // symbol there means a multipoint. The multipoint within a collection is a group of its
        // own, so it is recognised when the recursion reaches it.
        const bool points = !g->children.empty() && dynamic_cast<const CMapSymbolText*>(g->children[0].get());
        if (points) {
            out.kinds.push_back("MULTIPOINT");
            for (const auto& child : g->children) {
                auto* symbol = dynamic_cast<const CMapSymbolText*>(child.get());
                // The first child promised a multipoint, so a child that is no symbol is an error.
                // The assertion also keeps the next line from using a null pointer.
                ASSERT_NE(symbol, nullptr);
                add(POINT{symbol->x, symbol->y});
            }
        } else {
            // Members add their own kinds and numbers to the same lists, in order. An empty group
            // adds nothing.
            for (const auto& child : g->children)
                AddListed(child.get(), out);
        }
    } else {
        out.kinds.push_back("other");
    }
}

}  // namespace

// collections.mif is written by hand in MapInfo's syntax (GDAL 3.6 writes every
// multipoint and collection as one feature per point or part); ogrinfo's listing of it
// (collections.ogrinfo.txt) gives the same parts in the same order with the same
// coordinates, names and rows.
TEST(MifFiles, MultipointsAndCollectionsReadAsOgrinfoListsThem)
{
    std::ifstream listing(GdalDir() / "collections.ogrinfo.txt");
    ASSERT_TRUE(listing) << "collections.ogrinfo.txt is missing";
    std::vector<std::string> names;
    std::vector<Listed> geometries;
    std::string line;
    // Two sorts of lines are picked out of the listing: the name field, and geometries. A geometry
    // line has two spaces, a capital letter and a bracket but no " = ", which sets it apart from
    // field lines.
    while (std::getline(listing, line)) {
        // rfind with position 0 tests only the start of the line. The prefix is 18 characters
        // long, so substr(18) is the name itself.
        if (line.rfind("  name (String) = ", 0) == 0)
            names.push_back(line.substr(18));
        else if (line.size() > 2 && line[0] == ' ' && line[1] == ' ' &&
                 std::isupper(static_cast<unsigned char>(line[2])) && line.find('(') != std::string::npos &&
                 line.find(" = ") == std::string::npos)
            geometries.push_back(ListedOf(line));
    }
    ASSERT_EQ(names.size(), 5u);
    // Names and geometries are gathered separately and paired by position, so their counts have to
    // agree.
    ASSERT_EQ(geometries.size(), names.size());

    auto o = Open("collections.mif");
    ASSERT_TRUE(o->ok) << o->source.FailureReason();
    EXPECT_TRUE(o->source.Warnings().empty());
    const CMapLayer& layer = o->source.Layers()[0];
    EXPECT_EQ(FeatureNames(layer), names);
    // The loop indexes names and geometries by feature, so the counts must match first.
    ASSERT_EQ(layer.features.size(), geometries.size());
    for (std::size_t i = 0; i < layer.features.size(); ++i) {
        SCOPED_TRACE(names[i]);
        Listed read;
        AddListed(layer.features[i].object.get(), read);
        EXPECT_EQ(read.kinds, geometries[i].kinds);
        EXPECT_EQ(read.numbers, geometries[i].numbers);
    }
    // The parts of "Every part" in their own styles: Pen (3,2,16711680) and
    // Brush (3,255,16777215), Pen (2,2,255), Symbol (40,65280,10).
    auto* every = dynamic_cast<const CMapGroup*>(layer.features[1].object.get());
    ASSERT_NE(every, nullptr);
    // The children are the region, the polyline and the group of points, in that order, and the
    // checks below pick them by index.
    ASSERT_EQ(every->children.size(), 3u);
    CAttrValue pen;
    ASSERT_TRUE(every->children[0]->attrs.Get(AttrKey::Pen, pen));
    EXPECT_EQ(pen.AsPen().width, 3);
    // The file's 16711680 is 0xFF0000, red in the high byte; here red is in the low byte.
    EXPECT_EQ(pen.AsPen().color, 0x0000FF);
    CAttrValue hatch;
    ASSERT_TRUE(every->children[0]->attrs.Get(AttrKey::Hatch, hatch));
    EXPECT_EQ(hatch.AsHatch().color, 0xFF0000);
    ASSERT_TRUE(every->children[1]->attrs.Get(AttrKey::Pen, pen));
    EXPECT_EQ(pen.AsPen().width, 2);
    EXPECT_EQ(pen.AsPen().color, 0xFF0000);
    auto* points = dynamic_cast<const CMapGroup*>(every->children[2].get());
    ASSERT_NE(points, nullptr);
    for (const auto& child : points->children) {
        auto* symbol = dynamic_cast<const CMapSymbolText*>(child.get());
        ASSERT_NE(symbol, nullptr);
        // Symbol 40 is drawn as character 41, one above its number. A font symbol, in contrast,
        // keeps its code: 72 gives "H" in the test of turned symbols.
        EXPECT_EQ(symbol->text, std::string(1, static_cast<char>(41)));
        EXPECT_EQ(symbol->pointSize, 10);
        EXPECT_EQ(symbol->font.color, 0x00FF00u);
    }

    std::vector<std::string> ranks;
    std::string why;
    ASSERT_TRUE(layer.ReadFieldValues("rank", ranks, why)) << why;
    // One rank for each of the five features, in order: a collection takes a single row however
    // many parts it has.
    EXPECT_EQ(ranks, (std::vector<std::string>{"1", "2", "3", "4", "5"}));
}
