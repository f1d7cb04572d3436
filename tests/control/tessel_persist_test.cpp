// Persistence: the names and their order, rows, bins, aliases, versions, hostile counts.
#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "control_fixtures.h"

namespace {

// Keeps the order in which Entries() yields the names and does not sort, so comparing two results
// checks order as well as presence. The world sample test also indexes into the result by
// position.
std::vector<std::string> Names(const CPropertyBag& bag)
{
    std::vector<std::string> names;
    for (const auto& [name, value] : bag.Entries())
        names.push_back(name);
    return names;
}

// Read gives a null pointer for an absent name. The marker text stands in for it, so a failed
// comparison prints something readable instead of dereferencing null, and an entry stored as empty
// text still reads as "".
std::string Value(const CPropertyBag& bag, const std::string& name)
{
    const std::string* v = bag.Read(name);
    return v ? *v : "<missing>";
}

// Rows go in exactly as given, uneven lengths included. Bringing them to one length is left to the
// save, which is what the padding and cutting cases below depend on.
void SetRows(CTesselCtrl& c, const std::vector<std::vector<std::string>>& rows)
{
    CUserDataTable table;
    for (const auto& fields : rows)
        table.Append(CUserDataRow(fields));
    c.SetUserData(std::move(table));
}

// Copies the fields out so that they compare directly with nested braces. A row without fields
// becomes an empty inner vector, which differs from a row holding one empty string.
std::vector<std::vector<std::string>> Rows(const CTesselCtrl& c)
{
    std::vector<std::vector<std::string>> out;
    for (const CUserDataRow& row : c.Thematic().UserData().Rows())
        out.push_back(row.Fields());
    return out;
}

// A saved bag with some names replaced or removed.
CPropertyBag Edited(CPropertyBag bag, const std::vector<std::pair<std::string, std::string>>& writes,
                    const std::vector<std::string>& removes = {})
{
    // Writes go in before removes, so a name in both lists ends up absent. The bag came in by
    // value: a base bag shared by several cases stays as it was.
    for (const auto& [n, v] : writes)
        bag.Write(n, v);
    for (const auto& n : removes)
        bag.Remove(n);
    return bag;
}

// The starting bag comes from a fresh control's own save, not from a list kept by hand. A case
// that edits it therefore differs from a default control only in the names it writes or removes.
CPropertyBag DefaultBag()
{
    ControlInSite t;
    CPropertyBag bag;
    t.control.SaveProperties(bag);
    return bag;
}

TEST(TesselPersistTest, NamesInExchangeOrder)
{
    ControlInSite t;
    SetRows(t.control, {{"A", "1"}, {"B", "2"}, {"C", "x"}});
    t.control.SetFeatureAlias("A", "Alpha");
    t.control.SetFeatureAlias("B", "Beta");
    // The manual colour mode is what brings the Bins[i].Color names into the bag, and the manual
    // range below brings the Bins[i].Value names. With another mode in either place, its half of
    // the bin names would be absent from the expected list.
    t.control.SetColorAlgorithm(caManual);
    t.control.SetBinAlgorithm(baManualRange);
    t.control.SetBinCount(2);
    CPropertyBag bag;
    t.control.SaveProperties(bag);
    // Each count stands before the entries it counts: Rows and Columns before Data, BinCount
    // before Bins, Aliases before Alias. Comparing the whole list fails on an added, a missing or
    // a moved name alike. No spatial data is open here, so no layer names appear.
    const std::vector<std::string> expected = {
        "_Version",      "BackColor",      "SpatialDataType",   "SpatialDataName",
        "ScaleFactor",   "ZoomAmount",     "CenterX",           "CenterY",
        "Rows",          "Columns",        "Data[0]",           "Data[1]",
        "Data[2]",       "NameField",      "DataField",         "BinCount",
        "BinAlgorithm",  "ColorAlgorithm", "ReverseColorOrder", "Bins[0].Value",
        "Bins[0].Color", "Bins[1].Value",  "Bins[1].Color",     "Aliases",
        "Alias[0]",      "Alias[1]",       "EnableContextMenu",
    };
    EXPECT_EQ(Names(bag), expected);
    EXPECT_EQ(Value(bag, "Rows"), "3");
    EXPECT_EQ(Value(bag, "Columns"), "2");
    EXPECT_EQ(Value(bag, "Data[0]"), "A\t1");
    EXPECT_EQ(Value(bag, "Data[1]"), "B\t2");
    EXPECT_EQ(Value(bag, "Data[2]"), "C\tx");
    EXPECT_EQ(Value(bag, "Alias[0]"), "A\tAlpha");
    EXPECT_EQ(Value(bag, "Alias[1]"), "B\tBeta");
    EXPECT_EQ(Value(bag, "SpatialDataType"), "MapInfo");
    // A save leaves the control unmodified, whatever the puts above did to the flag.
    EXPECT_FALSE(t.control.IsModified());
    // The text form keeps the TABs of the rows.
    const CPropertyBag reread = CPropertyBag::FromText(bag.ToText());
    EXPECT_EQ(reread, bag);
}

// Columns is the field count of the first row, and later rows are fitted to it. With three columns
// the row {"B"} is stored as B and two TABs; with two columns the third field of the second row is
// lost.
TEST(TesselPersistTest, SavedRowsHaveTheFieldCountOfTheFirstRow)
{
    // The expected column count is text because it is compared with the stored string. The data
    // member lists the Data entries in index order, and its size also marks the first index that
    // must be absent.
    struct Case {
        const char* what;
        std::vector<std::vector<std::string>> rows;
        const char* columns;
        std::vector<std::string> data;
    };
    const Case cases[] = {
        {"short rows padded", {{"A", "1", "x"}, {"B"}, {"C", "3"}}, "3", {"A\t1\tx", "B\t\t", "C\t3\t"}},
        {"long rows cut", {{"A", "1"}, {"B", "2", "extra"}}, "2", {"A\t1", "B\t2"}},
        {"no rows", {}, "0", {}},
        // Empty text would end the rows when loading; a lone TAB is one empty field.
        {"one empty field", {{"A"}, {""}, {"C"}}, "1", {"A", "\t", "C"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ControlInSite t;
        SetRows(t.control, c.rows);
        CPropertyBag bag;
        t.control.SaveProperties(bag);
        EXPECT_EQ(Value(bag, "Rows"), std::to_string(c.rows.size()));
        EXPECT_EQ(Value(bag, "Columns"), c.columns);
        for (std::size_t i = 0; i < c.data.size(); ++i)
            EXPECT_EQ(Value(bag, "Data[" + std::to_string(i) + "]"), c.data[i]);
        // One index past the last expected row must not be stored. For the case without rows this
        // is Data[0] itself, so nothing at all may have been written.
        EXPECT_EQ(bag.Read("Data[" + std::to_string(c.data.size()) + "]"), nullptr);
    }
}

// Found by the property bag fuzz target: a table of one column with an empty field
// came back from its own stored text without the rows after that field.
TEST(TesselPersistTest, ARowOfOneEmptyFieldKeepsTheRowsAfterIt)
{
    // The empty field sits in the second of four rows, so a reading that stopped there would lose
    // Iowa and Kansas. Loading into a second control makes sure the rows can only come from the
    // text.
    ControlInSite first;
    SetRows(first.control, {{"Ohio"}, {""}, {"Iowa"}, {"Kansas"}});
    const std::string text = first.control.SavePropertiesText();
    ControlInSite second;
    second.control.LoadPropertiesText(text);
    const auto& rows = second.control.Thematic().UserData().Rows();
    // Has to stop the test on a mismatch: the loop below runs over the loaded rows and uses the
    // same index into the four expected ones.
    ASSERT_EQ(rows.size(), 4u);
    const std::vector<std::vector<std::string>> expected{{"Ohio"}, {""}, {"Iowa"}, {"Kansas"}};
    for (std::size_t i = 0; i < rows.size(); ++i)
        EXPECT_EQ(rows[i].Fields(), expected[i]) << "row " << i;
    // Saving what was loaded must give the same text, so the lone TAB is written again and
    // repeated load and save cycles do not drift.
    EXPECT_EQ(second.control.SavePropertiesText(), text);
}

// The two algorithms decide independently what is stored. Among these cases bin algorithms 4 and 5
// store values and colour algorithm 7 stores colours, so 5 with 7 stores both and 2 with 3 stores
// neither.
TEST(TesselPersistTest, ManualBinsStoreWhatTheirModesOwn)
{
    struct Case {
        short binAlgorithm, colorAlgorithm;
        bool values, colors;
    };
    const Case cases[] = {{0, 7, false, true}, {4, 0, true, false}, {5, 7, true, true}, {2, 3, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.binAlgorithm << "/" << c.colorAlgorithm);
        ControlInSite t;
        t.control.SetBinAlgorithm(c.binAlgorithm);
        t.control.SetColorAlgorithm(c.colorAlgorithm);
        CPropertyBag bag;
        t.control.SaveProperties(bag);
        EXPECT_EQ(bag.Read("Bins[0].Value") != nullptr, c.values);
        // No bin count is put here, so the control has its five initial bins: index 4 is the last
        // one, and index 5 below must be absent even where colours are stored.
        EXPECT_EQ(bag.Read("Bins[4].Value") != nullptr, c.values);
        EXPECT_EQ(bag.Read("Bins[0].Color") != nullptr, c.colors);
        EXPECT_EQ(bag.Read("Bins[5].Color"), nullptr);
    }
}

// Bins 0 and 1 are filled and bin 2 is left alone, so the save shows both a real value and the
// "{Empty}" text. Removing that text before the load then checks that an absent value and a stored
// "{Empty}" mean the same.
TEST(TesselPersistTest, ManualBinsRoundTrip)
{
    ControlInSite t;
    t.control.SetBinCount(3);
    t.control.SetBinAlgorithm(baManualRange);
    t.control.SetColorAlgorithm(caManual);
    t.control.SetBin(0, CBinRecord(VARIANT(10.5), 0x000000FF));
    t.control.SetBin(1, CBinRecord(VARIANT(100.0), 0x0000FF00));
    CPropertyBag bag;
    t.control.SaveProperties(bag);
    EXPECT_EQ(Value(bag, "Bins[0].Value"), "10.5");
    EXPECT_EQ(Value(bag, "Bins[2].Value"), "{Empty}");
    EXPECT_EQ(Value(bag, "Bins[1].Color"), "0x0000FF00");

    ControlInSite u;
    u.control.LoadProperties(Edited(bag, {}, {"Bins[2].Value"}));
    const auto& loaded = u.control.Thematic().Bins();
    ASSERT_EQ(loaded.size(), 3u);
    // The bin was set from the number 10.5 but loads as the string "10.5": the load keeps the
    // stored text and does not turn it back into a number. Code that reads bin values has to cope
    // with both kinds.
    ASSERT_EQ(loaded[0].Value.vt, VT_BSTR);
    EXPECT_EQ(loaded[0].Value.bstrVal, "10.5");
    EXPECT_EQ(loaded[0].Color, 0x000000FFu);
    EXPECT_EQ(loaded[1].Color, 0x0000FF00u);
    EXPECT_TRUE(loaded[2].IsEmptyBin());  // a missing value loads as "{Empty}"
}

// The writes and removes edit the default bag, and rows is what the load must then produce. The
// two cases with huge counts leave rows empty because they are checked by bounds instead.
struct RowsCase {
    const char* what;
    std::vector<std::pair<std::string, std::string>> writes;
    std::vector<std::string> removes;
    std::vector<std::vector<std::string>> rows;
};

// Rows sets how many rows come out, and Data[i] fills them until the first missing or empty entry.
// With Rows 3 and no Data[1], the first row is filled, the other two have no fields, and the
// stored Data[2] is never reached.
TEST(TesselPersistTest, LoadingUserDataRows)
{
    const CPropertyBag base = DefaultBag();
    // In the expected rows {{}} is one row without fields, as with zero columns, while {} is no
    // row at all, as with a negative or unparsable count.
    const RowsCase cases[] = {
        {"three rows",
         {{"Rows", "3"}, {"Columns", "2"}, {"Data[0]", "A\t1"}, {"Data[1]", "B\t2"}, {"Data[2]", "C\tx"}},
         {},
         {{"A", "1"}, {"B", "2"}, {"C", "x"}}},
        {"a missing row ends the rows",
         {{"Rows", "3"}, {"Columns", "2"}, {"Data[0]", "A\t1"}, {"Data[2]", "C\t3"}},
         {},
         {{"A", "1"}, {}, {}}},
        {"an empty row ends the rows",
         {{"Rows", "2"}, {"Columns", "2"}, {"Data[0]", ""}, {"Data[1]", "B\t2"}},
         {},
         {{}, {}}},
        {"extra fields are dropped", {{"Rows", "1"}, {"Columns", "2"}, {"Data[0]", "A\t1\textra"}}, {}, {{"A", "1"}}},
        {"missing fields stay empty", {{"Rows", "1"}, {"Columns", "3"}, {"Data[0]", "A"}}, {}, {{"A", "", ""}}},
        {"no columns", {{"Rows", "1"}, {"Columns", "0"}, {"Data[0]", "A\t1"}}, {}, {{}}},
        {"negative rows", {{"Rows", "-4"}, {"Columns", "2"}, {"Data[0]", "A\t1"}}, {}, {}},
        // Hostile counts allocate nothing beyond what the stored values back.
        {"huge rows", {{"Rows", "2147483647"}, {"Columns", "2"}, {"Data[0]", "A\t1"}}, {}, {}},
        {"huge columns", {{"Rows", "1"}, {"Columns", "2147483647"}, {"Data[0]", "A\t1"}}, {}, {}},
        {"unparsable rows", {{"Rows", "many"}, {"Data[0]", "A\t1"}}, {}, {}},
    };
    for (const RowsCase& c : cases) {
        SCOPED_TRACE(c.what);
        ControlInSite t;
        t.control.LoadProperties(Edited(base, c.writes, c.removes));
        const auto rows = Rows(t.control);
        // The special cases are picked by their label. Rewording a label here or in the table
        // would send its case to the plain comparison at the end, where its empty expected rows do
        // not match.
        if (std::string(c.what) == "huge columns") {
            // The two stored fields, and at most a few empty ones after them: the row's
            // size follows its text, not Columns.
            ASSERT_EQ(rows.size(), 1u);
            // Must stop the test when it fails, since fields 0 and 1 are read right after it.
            ASSERT_GE(rows[0].size(), 2u);
            EXPECT_LE(rows[0].size(), 8u);
            EXPECT_EQ(rows[0][0], "A");
            EXPECT_EQ(rows[0][1], "1");
            for (std::size_t k = 2; k < rows[0].size(); ++k)
                EXPECT_EQ(rows[0][k], "");
            continue;
        }
        if (std::string(c.what) == "huge rows") {
            ASSERT_FALSE(rows.empty());
            // An edited bag cannot hold more names than the base had plus those written, so this
            // sum bounds the rows by what is stored. It is tiny beside the 2147483647 that Rows
            // asks for.
            EXPECT_LE(rows.size(), base.Size() + c.writes.size());
            EXPECT_EQ(rows[0], (std::vector<std::string>{"A", "1"}));
            for (std::size_t i = 1; i < rows.size(); ++i)
                EXPECT_TRUE(rows[i].empty());
            continue;
        }
        EXPECT_EQ(rows, c.rows);
    }
}

TEST(TesselPersistTest, LoadingAliases)
{
    const CPropertyBag base = DefaultBag();
    ControlInSite t;
    // Alias[0] maps France to FR. Alias[1] has no TAB and adds nothing, but the reading goes on.
    // Alias[2] finds France already known, so FR stays and is paired with it a second time.
    // Alias[3] is empty and stops the reading, so Spain never arrives although the count is 5.
    t.control.LoadProperties(Edited(base, {{"Aliases", "5"},
                                           {"Alias[0]", "France\tFR"},
                                           {"Alias[1]", "no tab here"},
                                           {"Alias[2]", "France\tRepublique"},
                                           {"Alias[3]", ""},
                                           {"Alias[4]", "Spain\tES"}}));
    const CThematicState& th = t.control.Thematic();
    ASSERT_EQ(th.AliasByName().size(), 1u);          // the empty entry ends the reading
    EXPECT_EQ(th.AliasByName().at("France"), "FR");  // a name keeps its first alias
    EXPECT_EQ(th.NamesByAlias().count("FR"), 2u);    // and its pair goes in once more
    EXPECT_EQ(th.NamesByAlias().count("Republique"), 0u);

    // An alias is put before a load that carries none. Both maps have to end empty, because a
    // leftover in only one of them would make the lookups by name and by alias disagree.
    ControlInSite u;
    u.control.SetFeatureAlias("Zed", "Z");
    u.control.LoadProperties(base);  // loading replaces the aliases
    EXPECT_TRUE(u.control.Thematic().AliasByName().empty());
    EXPECT_TRUE(u.control.Thematic().NamesByAlias().empty());
}

// KeepAspect has no name among the saved ones, so a load touches it only through the version rule.
// A stored 0x00010000 clears it, while the current version, a newer one or none at all leaves it
// as it was.
TEST(TesselPersistTest, LoadDefaultsVersionRuleAndCleanState)
{
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> writes;
        std::vector<std::string> removes;
        bool keepAspectBefore, keepAspectAfter;
    };
    const Case cases[] = {
        {"current version keeps KeepAspect", {}, {}, true, true},
        {"older version clears it", {{"_Version", "0x00010000"}}, {}, true, false},
        {"no version is the current one", {}, {"_Version"}, true, true},
        {"newer version keeps it", {{"_Version", "0x00020000"}}, {}, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ControlInSite t;
        t.control.SetKeepAspect(c.keepAspectBefore);
        t.control.SetScaleFactor(7.0);
        t.site.ClearRecords();
        t.control.LoadProperties(Edited(DefaultBag(), c.writes, c.removes));
        EXPECT_EQ(t.control.GetKeepAspect(), c.keepAspectAfter);
        EXPECT_FALSE(t.control.IsModified());
        EXPECT_TRUE(t.control.NeedsRedraw());
        EXPECT_TRUE(t.site.RepaintPending());
        // The reason of the scale put before the load is gone with the view it changed.
        EXPECT_EQ(t.control.PendingChange(), 0);
    }

    // Missing names take the load defaults.
    ControlInSite t;
    // These puts move the properties away from their load defaults, so a load that skipped absent
    // names would show: the bin count has to go from 9 to 5, the zoom amount from 6 to 2 and the
    // menu from off to on.
    t.control.SetBinCount(9);
    t.control.SetZoomAmount(6);
    t.control.SetEnableContextMenu(false);
    t.control.LoadProperties(CPropertyBag{});
    EXPECT_EQ(t.control.GetSpatialDataType(), "MapInfo");
    EXPECT_EQ(t.control.GetBinCount(), 5);
    EXPECT_EQ(t.control.GetColorAlgorithm(), caCyans);
    EXPECT_EQ(t.control.GetZoomAmount(), 2.0);
    EXPECT_TRUE(t.control.GetEnableContextMenu());
    EXPECT_EQ(t.control.GetScaleFactor(), 1.0);
    EXPECT_EQ(t.control.PendingChange(), 0);  // the next paint fires no Change
}

// A load takes numbers as they stand, such as 20 bins, bin algorithm 9 or a scale of -2. The bin
// count is still bounded at both ends: two billion ends at 1024 or less, and -3 becomes 0.
TEST(TesselPersistTest, StoredValuesAreTakenWithoutValidation)
{
    ControlInSite t;
    OpenSynthetic(t.control, {{"A", {0, 0, 100, 100}}});
    // Gives the control a usable scale before the load. The stored -2 cannot be drawn with, and
    // the drawing must then fall back to 1.0 and not to this 5.0.
    t.control.SetScaleFactor(5.0);
    CPropertyBag bag =
        Edited(DefaultBag(), {{"BinCount", "20"}, {"BinAlgorithm", "9"}, {"ZoomAmount", "0.5"}, {"ScaleFactor", "-2"}});
    t.control.LoadProperties(bag);
    EXPECT_EQ(t.control.GetBinCount(), 20);
    EXPECT_EQ(t.control.GetBinAlgorithm(), 9);
    EXPECT_EQ(t.control.GetZoomAmount(), 0.5);
    EXPECT_EQ(t.control.GetScaleFactor(), -2.0);
    // The scale drawn for it does not depend on what the control showed before the load.
    OpenSynthetic(t.control, {{"A", {0, 0, 100, 100}}});
    CMetaFileDC drawn(SIZE{10, 10});
    t.control.OnDraw(&drawn, RECT{0, 0, 10, 10});
    EXPECT_EQ(t.control.Surface().GetZoom(), 1.0);
    // A count far beyond any bin list is bounded, not allocated.
    ControlInSite u;
    u.control.LoadProperties(Edited(DefaultBag(), {{"BinCount", "2000000000"}}));
    EXPECT_LE(u.control.GetBinCount(), 1024);
    ControlInSite v;
    v.control.LoadProperties(Edited(DefaultBag(), {{"BinCount", "-3"}}));
    EXPECT_EQ(v.control.GetBinCount(), 0);
    CMetaFileDC dc;
    v.control.OnDraw(&dc, RECT{0, 0, 10, 10});  // no bins: still draws
}

// The picture as recorded: every drawing call with its coordinates, however deep.
void Signature(const GdiRecordList& records, std::vector<std::string>& out)
{
    // Flattens the records depth first into one line each. Two pictures are equal when operation,
    // arguments, points and brush and pen colours agree in the same order.
    for (const GdiRecord& r : records) {
        std::string s = GdiOpName(r.op);
        for (int a : r.args)
            s += " " + std::to_string(a);
        for (const POINT& p : r.points)
            s += " " + std::to_string(p.x) + "," + std::to_string(p.y);
        if (const CBrush* b = r.Brush())
            s += " brush " + std::to_string(b->Color());
        if (const CPen* p = r.Pen())
            s += " pen " + std::to_string(p->Color());
        out.push_back(s);
        // Nested records follow directly after the line of the record that holds them, so a
        // difference inside a copied picture shows up at its place. A record without a nested list
        // has a null pointer here.
        if (r.sourceRecords)
            Signature(*r.sourceRecords, out);
    }
}

// The size is fixed at 300 by 200, so pictures of different controls compare pixel for pixel.
// Drawing also changes the control, as it sets up the mapping that moving the centre needs.
std::vector<std::string> Picture(CTesselCtrl& c)
{
    CMetaFileDC dc(SIZE{300, 200});
    c.OnDrawMetafile(&dc, RECT{0, 0, 300, 200});
    std::vector<std::string> out;
    Signature(dc.Records(), out);
    return out;
}

TEST(TesselPersistTest, WorldSampleRoundTripsInBothForms)
{
    ControlInSite t;
    t.control.SetSpatialDataName(SourceDir() + "/samples/world.tab");
    if (!t.control.CurrentSource().IsOpen())
        GTEST_SKIP() << "the MapInfo reader does not open the sample";
    ASSERT_FALSE(t.control.CurrentSource().Layers().empty());
    const std::string layer = t.control.CurrentSource().Layers()[0].name;
    // One flag is switched off and the other two stay on, so a save that mixed up the three flags
    // of a layer would show in the values checked below.
    t.control.CurrentSource().EditLayer(0).shadable = FALSE;
    t.control.SetBinCount(4);
    t.control.SetBinAlgorithm(baEqualCount);
    t.control.SetColorAlgorithm(caReds);
    t.control.SetReverseColorOrder(true);
    t.control.SetBackColor(0x00FFEEDD);
    t.control.SetScaleFactor(1.5);
    t.control.SetFeatureAlias("France", "FR");
    t.site.clipboard.SetText("FR\t67059887\nSpain\t47076781\nItaly\t60297396\nGermany\t83132799\n");
    ASSERT_TRUE(t.control.Paste());
    Picture(t.control);  // a mapping to move the centre by
    const RECT e = t.control.CurrentSource().extent;
    // The point lies 40 percent across and 60 percent down the extent, away from the middle on
    // both axes. A centre lost or swapped by the save would therefore change the picture.
    t.control.SetCenter({e.left + (e.right - e.left) * 0.4, e.top + (e.bottom - e.top) * 0.6});
    const std::vector<std::string> picture = Picture(t.control);

    CPropertyBag bag;
    t.control.SaveProperties(bag);
    EXPECT_EQ(Value(bag, "Layer[" + layer + "].Visible"), "1");
    EXPECT_EQ(Value(bag, "Layer[" + layer + "].Shadable"), "0");
    EXPECT_EQ(Value(bag, "Layer[" + layer + "].Pickable"), "1");
    EXPECT_NE(Value(bag, "CenterX"), "0");
    // The layer flags come between the spatial data names and ScaleFactor.
    const std::vector<std::string> names = Names(bag);
    // Names 0 to 3 are the version, the back colour and the two spatial data names, so the first
    // layer's flags take places 4 to 6. With n layers ScaleFactor lands at 4 + 3n, which is 7 for
    // a single layer.
    const std::vector<std::string> flags(names.begin() + 4, names.begin() + 7);
    EXPECT_EQ(names[3], "SpatialDataName");
    EXPECT_EQ(flags, (std::vector<std::string>{"Layer[" + layer + "].Visible", "Layer[" + layer + "].Shadable",
                                               "Layer[" + layer + "].Pickable"}));
    EXPECT_EQ(names[4 + 3 * t.control.CurrentSource().Layers().size()], "ScaleFactor");
    const std::string text = t.control.SavePropertiesText();
    const std::vector<std::uint8_t> stream = t.control.SavePropertiesStream();

    // Each form loads into a fresh control, so neither pass can profit from state left by the
    // other.
    for (int form = 0; form < 2; ++form) {
        SCOPED_TRACE(form == 0 ? "text" : "stream");
        ControlInSite u;
        if (form == 0)
            u.control.LoadPropertiesText(text);
        else
            ASSERT_TRUE(u.control.LoadPropertiesStream(stream.data(), stream.size()));
        // Loading alone has to open the data from the stored name. The test stops here otherwise,
        // because the next line reads the first layer.
        ASSERT_TRUE(u.control.CurrentSource().IsOpen());
        EXPECT_FALSE(u.control.CurrentSource().Layers()[0].shadable);
        CPropertyBag again;
        u.control.SaveProperties(again);
        EXPECT_EQ(again, bag);
        EXPECT_EQ(Picture(u.control), picture);
        EXPECT_EQ(u.control.PendingChange(), 0);
    }
}

}  // namespace

namespace {

// Damaged and hostile stored state loads without a crash and leaves a drawable control.
TEST(TesselPersistTest, HostileStoredStateLoadsSafely)
{
    // The doubled backslashes put a backslash and a letter into the text, for its own reader to
    // unescape, while the single \n really ends a line. Some numbers are beyond their types: the
    // long bin count does not fit 64 bits, and 1e400 is above the largest double.
    const char* texts[] = {
        "Rows=-1\nColumns=-1\nData[0]=\\t\\t\\t\n",
        "Rows=3\nColumns=1000000000\nData[0]=A\nData[1]=\\t\nData[2]=\\x00\n",
        "BinCount=99999999999999999999\nBinAlgorithm=-32768\nColorAlgorithm=32767\nReverseColorOrder=2\n",
        "BinAlgorithm=4\nColorAlgorithm=7\nBinCount=3\nBins[0].Value=\nBins[1].Value=1e400\nBins[2].Color=zz\n",
        "ScaleFactor=nan\nZoomAmount=inf\nCenterX=1e308\nCenterY=-1e308\n",
        "Aliases=2147483647\nAlias[0]=\\t\nAlias[1]=\\tX\nAlias[2]=X\\t\n",
        "_Version=0xFFFFFFFF\nSpatialDataType=AutoCAD\nSpatialDataName=/nonexistent\n",
        "SpatialDataName=\"\"\"\n=\n==\n\\",
    };
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        ControlInSite t;
        t.control.LoadPropertiesText(text);
        CMetaFileDC dc(SIZE{64, 48});
        t.control.OnDraw(&dc, RECT{0, 0, 64, 48});
        // One of the texts stores nan as the scale and inf as the zoom amount, so the load must
        // not let a scale through that is not finite.
        EXPECT_TRUE(std::isfinite(t.control.GetScaleFactor()));
        EXPECT_TRUE(std::isfinite(t.control.GetCenter().x));
        CPropertyBag saved;
        t.control.SaveProperties(saved);
    }

    // Random bytes through the text form and the stream form.
    std::uint32_t seed = 12345;
    // A linear congruential generator with a fixed seed, so each run makes the same bytes and a
    // failure can be repeated. The product wraps modulo 2^32, which unsigned arithmetic defines.
    // The shift keeps the top eight bits, 0 to 255, which vary better than the low ones.
    auto next = [&seed] { return (seed = seed * 1664525u + 1013904223u) >> 24; };
    const char* names[] = {"Rows",         "Columns",        "Data[0]",       "Data[1]",       "BinCount",
                           "BinAlgorithm", "ColorAlgorithm", "Bins[0].Value", "Bins[0].Color", "Aliases",
                           "Alias[0]",     "ScaleFactor",    "_Version"};
    for (int round = 0; round < 200; ++round) {
        std::string text;
        for (int line = 0; line < 8; ++line) {
            text += names[next() % std::size(names)];
            text += '=';
            // The length, 0 to 11, is drawn once, and each pass then draws one byte. A byte may
            // itself be a line end or an equals sign, so a text can hold more or stranger lines
            // than the eight begun here.
            for (std::uint32_t n = next() % 12; n > 0; --n)
                text += static_cast<char>(next());
            text += '\n';
        }
        ControlInSite t;
        t.control.LoadPropertiesText(text);
        CMetaFileDC dc(SIZE{32, 32});
        t.control.OnDraw(&dc, RECT{0, 0, 32, 32});
        std::vector<std::uint8_t> stream = t.control.SavePropertiesStream();
        // Steps of 1 to 7 bytes damage about one byte in four, starting with the first. Much of
        // the saved stream stays intact, so the reading can get past its beginning in some rounds.
        for (std::size_t i = 0; i < stream.size(); i += 1 + next() % 7)
            stream[i] = static_cast<std::uint8_t>(next());
        ControlInSite u;
        // The result is ignored on purpose: a damaged stream may be refused or accepted, and in
        // both cases the control has to draw afterwards.
        u.control.LoadPropertiesStream(stream.data(), stream.size());
        u.control.OnDraw(&dc, RECT{0, 0, 32, 32});
    }
}

}  // namespace
