// The MapInfo source over hand-made tables: layers per table, coordinate systems,
// naming through the name field and view joins, seamless tables, Windows-made names.
#include <gtest/gtest.h>

#include "readers/mapinfo/mapinfo_table.h"
#include "tests/readers/mapinfo/mapinfo_fixtures.h"

using namespace mi_test;

namespace {

// A map file with one symbol per row 1..n.
Bytes Symbols(int n, std::int8_t projection = 0, double falseEasting = 0.0)
{
    // The symbols carry rows 1 to n, so symbol i pairs with the i-th attribute record that Names
    // writes for the same table.
    MapWriter w;
    w.projection = projection;
    // The false easting is the fifth of the six projection parameters. Two tables can thus share a
    // projection code and still differ in coordinate system.
    w.params = {0, 0, 0, 0, falseEasting, 0};
    w.counts = {n, 0, 0, 0};
    // Symbol i stands at x = 10 * i, y = 5, so the last one lies on the right edge. For n = 2 that
    // edge is 20, the value the seamless test expects of the extent.
    w.bounds = {0, 0, 10 * n, 10};
    // A block has to be begun for a file that counts objects: the failure test writes a count of 3
    // without one, and the reader rejects the header.
    w.Block();
    for (int i = 1; i <= n; ++i)
        w.Add(Symbol(i, 10 * i, 5, 0));
    return w.Build();
}

// Builds the header text of a native table around the given field lines. Each field line must end
// in exactly one newline, since the field count is taken from the newlines: "    id Smallint ;\n
// label Char (10) ;\n" gives "Fields 2". The character set is fixed to WindowsLatin1, so a test of
// another one writes its own header.
std::string NativeTab(const std::string& fields)
{
    int count = 0;
    // The comparison adds 1 for a newline and 0 for other characters.
    for (char c : fields)
        count += c == '\n';
    return "!table\n!version 300\n!charset WindowsLatin1\n\nDefinition Table\n  Type NATIVE Charset \"WindowsLatin1\"\n"
           "  Fields " +
           std::to_string(count) + "\n" + fields;
}

// Attribute file with one live record per name. The flag in front of a Row marks a deleted record
// when true.
Bytes Names(const std::vector<std::string>& names)
{
    std::vector<Row> rows;
    for (const std::string& n : names)
        rows.push_back(Row{false, {Chars(n)}});
    // The width of 16 has to agree with the "Char (16)" that Table and the failure test declare in
    // their headers.
    return Dat({{"NAME", 'C', 16}}, rows);
}

// Adds one source to the scratch directory. GoogleTest builds a new fixture object for each test,
// so the source and its files are not shared between tests, but the cases looped over inside one
// test do share them.
class MapInfoSource : public ScratchTest {
protected:
    // Writes a complete table in which the map and attribute files have equal row counts, so the
    // i-th name belongs to the i-th symbol. Its one field, "name", is also what a lone layer is
    // called.
    void Table(const std::string& name, const std::vector<std::string>& names, std::int8_t projection = 0,
               double falseEasting = 0.0)
    {
        WriteTable(dir, name, NativeTab("    name Char (16) ;\n"),
                   Symbols(static_cast<int>(names.size()), projection, falseEasting), Names(names));
    }
    // Closing first lets a test run many cases on the same source without layers carried over from
    // the last one. The argument is the raw source name, so callers quote paths themselves, which
    // also allows several in one string.
    bool Open(const std::string& name)
    {
        source.Close();
        return source.Open(name);
    }
    CMapInfoSource source;
};

}  // namespace

// The first table that opens fixes the coordinate system, and later tables join only if theirs is
// the same. Tables a and b match; "other" differs just in a parameter and "ll" in the projection
// code, so both kinds of mismatch are covered.
TEST_F(MapInfoSource, OneLayerPerTableInTheFirstTablesCoordinateSystem)
{
    Table("a", {"A1", "A2"}, 8);
    Table("b", {"B1"}, 8);
    Table("other", {"O1"}, 8, 500.0);  // same projection, another false easting
    Table("ll", {"L1"}, 1);
    struct Case {
        const char* what;
        std::string name;
        std::vector<std::vector<std::string>> layers;
        std::int16_t projection;
        // Layer names: the name field's, or the table's when two layers would share it.
        std::vector<std::string> layerNames;
    };
    // Most names here join quoted paths with no space between them, so the quotes alone must
    // separate the paths. In the first case both layers would be called "name" after their field,
    // so they fall back to "a" and "b".
    const Case cases[] = {
        {"two tables", Quoted(dir / "a.tab") + " " + Quoted(dir / "b.tab"), {{"A1", "A2"}, {"B1"}}, 8, {"a", "b"}},
        {"another false easting is left out",
         Quoted(dir / "a.tab") + Quoted(dir / "other.tab"),
         {{"A1", "A2"}},
         8,
         {"name"}},
        {"another projection is left out", Quoted(dir / "a.tab") + Quoted(dir / "ll.tab"), {{"A1", "A2"}}, 8, {"name"}},
        {"a missing first table", Quoted(dir / "none.tab") + Quoted(dir / "ll.tab"), {{"L1"}}, 1, {"name"}},
        {"an unquoted path", (dir / "b.tab").string(), {{"B1"}}, 8, {"name"}},
        {"text after the last quote is ignored", Quoted(dir / "b.tab") + " and more", {{"B1"}}, 8, {"name"}},
        {"an empty quoted path is skipped", "\"\"" + Quoted(dir / "b.tab"), {{"B1"}}, 8, {"name"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // One readable table is enough for success, even when the first path names no file.
        EXPECT_TRUE(Open(c.name));
        // An assertion that ends the test, because the loop below indexes the layers by the
        // expected count.
        ASSERT_EQ(source.Layers().size(), c.layers.size());
        for (std::size_t i = 0; i < c.layers.size(); ++i) {
            EXPECT_EQ(source.Layers()[i].name, c.layerNames[i]);
            EXPECT_EQ(FeatureNames(source.Layers()[i]), c.layers[i]);
            EXPECT_TRUE(source.Layers()[i].visible && source.Layers()[i].shadable && source.Layers()[i].pickable);
        }
        // With the first table missing, the system comes from "ll", hence the 1 in that case.
        EXPECT_EQ(source.coordSys.projectionCode, c.projection);
        EXPECT_TRUE(source.IsOpen());
    }
    // Close keeps the coordinate system; the next table's replaces it.
    source.Close();
    // The 8 is left from b.tab, opened by the last case of the loop.
    EXPECT_EQ(source.coordSys.projectionCode, 8);
    EXPECT_TRUE(IsEmptyRect(source.extent));
    EXPECT_TRUE(Open(Quoted(dir / "ll.tab")));
    EXPECT_EQ(source.coordSys.projectionCode, 1);
}

// Each table is broken in one respect, so the message can be tied to that cause. Checks run from
// the header to the attribute file to the map file.
TEST_F(MapInfoSource, FailuresSayWhatFailed)
{
    Table("good", {"G"});
    // The two header lines are swapped: "!table" must come first. The map and attribute files are
    // well formed, so the header is what fails.
    WriteTable(dir, "version", "!version 300\n!table\n", Symbols(1), Names({"x"}));
    WriteTable(dir, "raster", "!table\nType RASTER\n", {}, {});
    // An empty byte list in the attribute or map position gives the table no usable file there,
    // and the open reports that file as missing.
    WriteTable(dir, "nodat", NativeTab("    name Char (16) ;\n"), Symbols(1), {});
    WriteTable(dir, "nomap", NativeTab("    name Char (16) ;\n"), {}, Names({"x"}));
    // 600 bytes of value 7: the file exists and has content, but no map header can be read from
    // it.
    WriteTable(dir, "badmap", NativeTab("    name Char (16) ;\n"), Bytes(600, 7), Names({"x"}));
    // The header counts three objects while no block is written, which is an error. With a count
    // of zero the same layout opens, as the seamless test shows with its empty members.
    MapWriter counted;
    counted.counts = {3, 0, 0, 0};
    WriteTable(dir, "counted", NativeTab("    name Char (16) ;\n"), counted.Build(), Names({"x"}));
    struct Case {
        const char* table;
        const char* says;
    };
    const Case cases[] = {
        {"missing.tab", "no such file"},
        {"version.tab", "not a MapInfo table header"},
        {"raster.tab", "raster tables are not supported"},
        {"nodat.tab", "attribute file missing"},
        {"nomap.tab", "map file missing"},
        {"badmap.tab", "map file unreadable (no MapInfo map header)"},
        {"counted.tab", "map file unreadable (no data block)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.table);
        EXPECT_FALSE(Open(Quoted(dir / c.table)));
        EXPECT_FALSE(source.IsOpen());
        EXPECT_TRUE(source.Layers().empty());
        // Searching for a part of the text leaves the reason free to hold more, such as the path.
        EXPECT_NE(source.FailureReason().find(c.says), std::string::npos) << source.FailureReason();
    }
    // The open succeeds through the second table, yet the reason for the one left out stays
    // readable.
    EXPECT_TRUE(Open(Quoted(dir / "missing.tab") + Quoted(dir / "good.tab")));
    EXPECT_NE(source.FailureReason().find("no such file"), std::string::npos);
}

TEST_F(MapInfoSource, NamesByFieldType)
{
    // The name field is chosen by index: each table indexes one field.
    const std::vector<Field> fields{{"C", 'C', 8}, {"I", 'C', 4}, {"S", 'C', 2}, {"F", 'C', 8}};
    // The values are binary except for the text field. -70000 does not fit in 16 bits, so it comes
    // out right only if four bytes are read. The second row is deleted: its symbol still makes a
    // feature, but with an empty name.
    std::vector<Row> rows{Row{false, {Chars("  x  "), I32(-70000), I16(-5), F64(1.5)}},
                          Row{true, {Chars("dead"), I32(1), I16(1), F64(1)}}};
    struct Case {
        const char* what;
        int indexed;
        std::vector<std::string> names;
    };
    const Case cases[] = {
        {"Char: trailing spaces removed, leading kept", 0, {"  x", ""}},
        {"Integer in decimal", 1, {"-70000", ""}},
        {"Smallint signed", 2, {"-5", ""}},
        {"Float gives no name", 3, {"", ""}},
    };
    const char* names[] = {"c Char (8)", "i Integer", "s Smallint", "f Float"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string lines;
        // Puts "Index 1" on the field under test and leaves the other three without an index, so
        // that field becomes the name field.
        for (int i = 0; i < 4; ++i)
            lines += std::string("    ") + names[i] + (i == c.indexed ? " Index 1" : "") + " ;\n";
        // The same table is rewritten for each case; the Open below closes the previous one and
        // reads the new files.
        WriteTable(dir, "t", NativeTab(lines), Symbols(2), Dat(fields, rows));
        ASSERT_TRUE(Open(Quoted(dir / "t.tab"))) << source.FailureReason();
        EXPECT_EQ(FeatureNames(source.Layers()[0]), c.names);
    }
}

// A view takes its shapes from one table and its names from another, matching the key of each
// shape against the key field of the data table.
TEST_F(MapInfoSource, ViewsNameTheirFeaturesThroughTheJoin)
{
    // Geometry table: rows carry a join key; data table: key -> name.
    const std::vector<Field> geoFields{{"KEY", 'C', 2}};
    std::vector<Row> geoRows;
    // The order differs from that of the data rows, so names matched by row position instead of by
    // key would come out wrong.
    for (std::int16_t key : {3, 1, 12, -5, 2})
        geoRows.push_back(Row{false, {I16(key)}});
    WriteTable(dir, "shapes", NativeTab("    key Smallint ;\n"), Symbols(5), Dat(geoFields, geoRows));
    const std::vector<Field> dataFields{{"ID", 'C', 2}, {"LABEL", 'C', 10}};
    std::vector<Row> dataRows;
    // Key 1 appears twice to test duplicates. Key -5 has a matching record, and its shape still
    // gets no name because of the key range.
    const std::pair<std::int16_t, const char*> data[] = {
        {1, "one"}, {2, "two"}, {3, "three"}, {1, "again"}, {-5, "neg"}};
    for (auto [key, label] : data)
        dataRows.push_back(Row{false, {I16(key), Chars(label)}});
    // No map file here: the view needs exactly one member with shapes, and that one supplies the
    // geometry.
    WriteTable(dir, "labels", NativeTab("    id Smallint ;\n    label Char (10) ;\n"), {}, Dat(dataFields, dataRows));
    // "L" is an alias, and the Where clause uses it in place of the table name.
    WriteFile(dir / "view.tab",
              std::string("!Table\n!Version 100\nOpen Table \"shapes\" Hide\nOpen Table \"labels\" As L Hide\n"
                          "Create View v As\nSelect * From shapes, L\nWhere shapes.key = L.id\n"));
    ASSERT_TRUE(Open(Quoted(dir / "view.tab"))) << source.FailureReason();
    ASSERT_EQ(source.Layers().size(), 1u);
    // The layer takes the name of the field that supplies the names, not of the join key.
    EXPECT_EQ(source.Layers()[0].name, "label");
    // Key 12 lies beyond the data table's 5 records; -5 is outside 0..5; the first
    // of two records with key 1 wins.
    EXPECT_EQ(FeatureNames(source.Layers()[0]), (std::vector<std::string>{"three", "one", "", "", "two"}));

    // A view over two tables with map files does not open.
    WriteTable(dir, "labels", NativeTab("    id Smallint ;\n    label Char (10) ;\n"), Symbols(5),
               Dat(dataFields, dataRows));
    // The labels table now has a map file as well, so the view has two candidates for its
    // geometry.
    EXPECT_FALSE(Open(Quoted(dir / "view.tab")));
    EXPECT_NE(source.FailureReason().find("view"), std::string::npos);
}

// The name reached through a join must be formatted as a direct one is: the stored 16-bit -5 has
// to read "-5", where an unsigned reading would give 65531.
TEST_F(MapInfoSource, ViewJoinNamesSmallintsSignedLikeTheTablesOwnNameField)
{
    const std::vector<Field> geoFields{{"KEY", 'C', 4}};
    WriteTable(dir, "shapes", NativeTab("    key Integer ;\n"), Symbols(1), Dat(geoFields, {Row{false, {I32(1)}}}));
    const std::vector<Field> dataFields{{"ID", 'C', 4}, {"CODE", 'C', 2}};
    // The index makes "code" the name field; without it, nothing in the header would set it apart
    // from the "id" the join uses.
    WriteTable(dir, "codes", NativeTab("    id Integer ;\n    code Smallint Index 1 ;\n"), {},
               Dat(dataFields, {Row{false, {I32(1), I16(-5)}}}));
    // The sides of the condition are swapped compared with the view above, and there is no alias
    // or Select line, so the join must not depend on either.
    WriteFile(dir / "view.tab", std::string("!Table\nOpen Table \"shapes\"\nOpen Table \"codes\"\nCreate View v As\n"
                                            "Where codes.id = shapes.key\n"));
    ASSERT_TRUE(Open(Quoted(dir / "view.tab"))) << source.FailureReason();
    EXPECT_EQ(FeatureNames(source.Layers()[0]), (std::vector<std::string>{"-5"}));
}

TEST_F(MapInfoSource, TablesMadeOnWindowsOpen)
{
    // Upper-case files, a member named with backslashes and a parent step.
    std::filesystem::create_directories(dir / "Data");
    // A sibling of "Data", so the view can reach its members only by stepping up through the
    // parent.
    std::filesystem::create_directories(dir / "views");
    // The keys run 2, 1 against names stored as 1, 2. The expected "second", "first" therefore
    // proves that the join was followed.
    WriteTable(dir / "Data", "SHAPES", NativeTab("    key Integer ;\n"), Symbols(2),
               Dat({{"KEY", 'C', 4}}, {Row{false, {I32(2)}}, Row{false, {I32(1)}}}));
    // WriteTable gives lower-case extensions; the renames leave one table with three different
    // spellings: SHAPES.tab, SHAPES.DAT and Shapes.Map.
    std::filesystem::rename(dir / "Data" / "SHAPES.dat", dir / "Data" / "SHAPES.DAT");
    std::filesystem::rename(dir / "Data" / "SHAPES.map", dir / "Data" / "Shapes.Map");
    WriteTable(dir / "Data", "names", NativeTab("    id Integer ;\n    name Char (8) ;\n"), {},
               Dat({{"ID", 'C', 4}, {"NAME", 'C', 8}},
                   {Row{false, {I32(1), Chars("first")}}, Row{false, {I32(2), Chars("second")}}}));
    // The member names match the disk in neither case nor separators, one has an extension and the
    // other does not, and the lines end in CR LF. On a case-sensitive file system a lookup that
    // ignores case is needed.
    WriteFile(dir / "views" / "v.tab",
              std::string("!Table\r\nOpen Table \"..\\data\\shapes\" As S\r\nOpen Table \"..\\DATA\\Names.TAB\"\r\n"
                          "Create View v As\r\nWhere S.key = Names.id\r\n"));
    ASSERT_TRUE(Open(Quoted(dir / "views" / "v.tab"))) << source.FailureReason();
    EXPECT_EQ(FeatureNames(source.Layers()[0]), (std::vector<std::string>{"second", "first"}));
    // The path given to the source itself is resolved the same way: "data/shapes.tab" finds
    // "Data/SHAPES.tab".
    ASSERT_TRUE(Open(Quoted(dir / "data" / "shapes.tab"))) << source.FailureReason();
    EXPECT_EQ(source.Layers()[0].features.size(), 2u);
}

// A seamless table holds no shapes of its own; its rows name component tables, whose features are
// joined into one layer in row order.
TEST_F(MapInfoSource, SeamlessTablesReadTheirComponents)
{
    Table("north", {"N1", "N2"});
    Table("south", {"S1"});
    const std::string seamlessTab = NativeTab("    table Char (64) ;\n    description Char (10) ;\n") +
                                    "begin_metadata\n\"\\IsSeamless\" = \"TRUE\"\nend_metadata\n";
    const std::vector<Field> fields{{"TABLE", 'C', 64}, {"DESC", 'C', 10}};
    // The four rows cover a name padded with spaces, a component that does not exist, a name
    // without extension, and the table itself. The second and fourth add nothing and do not stop
    // the others from being read.
    WriteTable(
        dir, "all", seamlessTab, {},
        Dat(fields, {Row{false, {Chars("north.tab       "), Chars("n")}}, Row{false, {Chars("missing"), Chars("m")}},
                     Row{false, {Chars("south"), Chars("s")}}, Row{false, {Chars("all.tab"), Chars("self")}}}));
    ASSERT_TRUE(Open(Quoted(dir / "all.tab"))) << source.FailureReason();
    ASSERT_EQ(source.Layers().size(), 1u);
    EXPECT_EQ(source.Layers()[0].name, "name");  // taken from the first component
    EXPECT_EQ(FeatureNames(source.Layers()[0]), (std::vector<std::string>{"N1", "N2", "S1"}));
    // The extent covers both components: north reaches x = 20 and south x = 10.
    EXPECT_EQ(source.extent.right, 20);

    // Two seamless tables naming each other end instead of recursing without end.
    WriteTable(dir, "ping", seamlessTab, {},
               Dat(fields, {Row{false, {Chars("pong"), Chars("")}}, Row{false, {Chars("north"), Chars("")}}}));
    // Opening ping leads to pong, whose one row leads back to ping. That row adds nothing, and
    // reading goes on with north, so features are still found.
    WriteTable(dir, "pong", seamlessTab, {}, Dat(fields, {Row{false, {Chars("ping"), Chars("")}}}));
    ASSERT_TRUE(Open(Quoted(dir / "ping.tab")));
    EXPECT_FALSE(source.Layers()[0].features.empty());

    // Members whose map files hold no objects open with their rows.
    const std::vector<Field> nameFields{{"NAME", 'C', 16}};
    MapWriter noObjects;
    noObjects.counts = {0, 0, 0, 0};
    // With no map objects the features come from the attribute rows, so the deleted row yields no
    // feature at all. In a table with symbols it would keep a feature with an empty name.
    WriteTable(dir, "east", NativeTab("    name Char (16) ;\n"), noObjects.Build(),
               Dat(nameFields, {Row{false, {Chars("E1")}}, Row{true, {Chars("gone")}}, Row{false, {Chars("E2")}}}));
    WriteTable(dir, "west", NativeTab("    name Char (16) ;\n"), noObjects.Build(),
               Dat(nameFields, {Row{false, {Chars("W1")}}}));
    WriteTable(dir, "empties", seamlessTab, {},
               Dat(fields, {Row{false, {Chars("east"), Chars("e")}}, Row{false, {Chars("west"), Chars("w")}}}));
    ASSERT_TRUE(Open(Quoted(dir / "empties.tab"))) << source.FailureReason();
    ASSERT_EQ(source.Layers().size(), 1u);
    EXPECT_EQ(FeatureNames(source.Layers()[0]), (std::vector<std::string>{"E1", "E2", "W1"}));
    // These features have a name but no shape, so code that walks a layer must allow for a null
    // object.
    for (const CFeatureEntry& e : source.Layers()[0].features)
        EXPECT_EQ(e.object, nullptr);

    // Without a "Table" field a seamless table does not open.
    WriteTable(dir, "nofield", NativeTab("    other Char (8) ;\n") + "begin_metadata\n\"\\IsSeamless\" = \"TRUE\"\n",
               {}, Dat({{"OTHER", 'C', 8}}, {}));
    // The component names are looked up in the field called "Table"; the metadata line alone does
    // not tell where they are.
    EXPECT_FALSE(Open(Quoted(dir / "nofield.tab")));
}

// A seamless table of a few hundred bytes that lists itself under many spellings (and
// through a link), and its one component under three: every spelling names a file
// already read, so the component is read once and the table opens at once (it used to
// be opened again for each spelling down to the depth limit, 8^8 times).
TEST_F(MapInfoSource, SeamlessTableListingItselfUnderManySpellingsReadsEachFileOnce)
{
    Table("part", {"P1", "P2"});
    const std::string seamlessTab =
        NativeTab("    table Char (16) ;\n") + "begin_metadata\n\"\\IsSeamless\" = \"TRUE\"\nend_metadata\n";
    std::vector<Row> rows;
    // The first seven names lead to s.tab itself, by way of extra "./" steps, a backslash, a
    // doubled slash, other letter case and the link. The last three lead to part.tab. Comparing
    // the names as text would take them for ten different tables.
    for (const char* name : {"s", "./s", "././s", ".\\s", ".//s", "S.TAB", "link", "part", "./part", "././part.tab"})
        rows.push_back(Row{false, {Chars(name)}});
    WriteTable(dir, "s", seamlessTab, {}, Dat({{"TABLE", 'C', 16}}, rows));
    // The link has to exist before the Open, since the row "link" is resolved while the table is
    // read.
    std::filesystem::create_symlink(dir / "s.tab", dir / "link.tab");
    EXPECT_LT(std::filesystem::file_size(dir / "s.tab") + std::filesystem::file_size(dir / "s.dat"), 500u);
    ASSERT_TRUE(Open(Quoted(dir / "s.tab"))) << source.FailureReason();
    EXPECT_EQ(FeatureNames(source.Layers().at(0)), (std::vector<std::string>{"P1", "P2"}));
    // Repeats are passed over silently, unlike tables dropped for the budget, which cause a
    // warning.
    EXPECT_TRUE(source.Warnings().empty());
}

// One open reads at most its budget of tables, at every depth, and says so.
TEST_F(MapInfoSource, SeamlessTablesReadAtMostTheirBudgetOfTables)
{
    const std::string seamlessTab =
        NativeTab("    table Char (16) ;\n") + "begin_metadata\n\"\\IsSeamless\" = \"TRUE\"\nend_metadata\n";
    // Tables a1 to a3 are listed by "inner" and b1 to b3 directly by "outer", so one budget has to
    // be shared across two depths.
    std::vector<Row> inner, outer;
    for (int i = 1; i <= 3; ++i) {
        Table("a" + std::to_string(i), {"A" + std::to_string(i)});
        inner.push_back(Row{false, {Chars("a" + std::to_string(i))}});
        Table("b" + std::to_string(i), {"B" + std::to_string(i)});
    }
    WriteTable(dir, "inner", seamlessTab, {}, Dat({{"TABLE", 'C', 16}}, inner));
    for (const char* name : {"inner", "b1", "b2", "b3"})
        outer.push_back(Row{false, {Chars(name)}});
    WriteTable(dir, "outer", seamlessTab, {}, Dat({{"TABLE", 'C', 16}}, outer));
    // Uses the table class directly because the budget is its member. It is lowered before the
    // open so that a handful of tables is enough to reach it.
    CMapInfoTable table;
    table.seamlessTableBudget = 5;
    ASSERT_EQ(table.Open((dir / "outer.tab").string(), nullptr), 1);
    CMapLayer layer;
    ASSERT_TRUE(table.ReadInto(layer));
    // inner, a1, a2, a3, b1: five tables.
    EXPECT_EQ(FeatureNames(layer), (std::vector<std::string>{"A1", "A2", "A3", "B1"}));
    // Two tables, b2 and b3, are left out, but a single warning covers them. It names the outer
    // table, the one that was opened.
    ASSERT_EQ(table.warnings.size(), 1u);
    EXPECT_EQ(table.warnings[0].reason, "the seamless table names more than 5 tables; the rest were left out");
    EXPECT_EQ(table.warnings[0].file, (dir / "outer.tab").string());
    // Pins the limit itself, since the steps above replace it with 5.
    EXPECT_EQ(CMapInfoTable::kMaxSeamlessTables, 4096u);
}

// The attribute file has a memo field that the header does not list, so the two disagree in field
// count: three against two. The table must open all the same and take its names from the right
// column.
TEST_F(MapInfoSource, DbfTablesWithAMemoField)
{
    const std::vector<Field> fields{{"NAME", 'C', 10}, {"NOTES", 'M', 10}, {"POP", 'N', 8}};
    WriteTable(dir, "d", "!table\nType DBF\nFields 2\n  name Char (10) ;\n  pop Decimal (8,0) ;\n", Symbols(2),
               Dat(fields, {Row{false, {Chars("Alpha     "), Chars("        12"), Chars("     100")}},
                            Row{false, {Chars("Beta      "), Chars("          "), Chars("     200")}}}),
               ".dbf");
    ASSERT_TRUE(Open(Quoted(dir / "d.tab"))) << source.FailureReason();
    EXPECT_EQ(FeatureNames(source.Layers()[0]), (std::vector<std::string>{"Alpha", "Beta"}));
}

TEST_F(MapInfoSource, NamesOfUtf8TablesAreHeldInTheAnsiCodePage)
{
    // The stored bytes and the expected name are both written as bytes, so the encoding of this
    // source file plays no part.
    struct Case {
        const char* charset;
        const char* stored;
        const char* name;
    };
    // "C\xC3\xB4te" is UTF-8 for the name whose Windows-1252 bytes are "C\xF4te". A
    // "Neutral" table says nothing of its bytes: well-formed UTF-8 is converted, other
    // bytes are taken as they are.
    const Case cases[] = {{"UTF-8", "C\xC3\xB4te", "C\xF4te"},
                          {"WindowsLatin1", "C\xC3\xB4te", "C\xC3\xB4te"},
                          {"Neutral", "C\xC3\xB4te", "C\xF4te"},
                          {"Neutral", "K\xF6ln", "K\xF6ln"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.charset) + " " + c.stored);
        // Written out by hand because NativeTab fixes the character set, which the header states
        // twice.
        WriteTable(dir, "t",
                   std::string("!table\n!version 300\n!charset ") + c.charset +
                       "\n\nDefinition Table\n  Type NATIVE Charset \"" + c.charset +
                       "\"\n  Fields 1\n    name Char (16) ;\n",
                   Symbols(1), Names({c.stored}));
        ASSERT_TRUE(Open(Quoted(dir / "t.tab")));
        EXPECT_EQ(FeatureNames(source.Layers()[0]), (std::vector<std::string>{c.name}));
    }
}

TEST_F(MapInfoSource, FieldValuesOfDbfAndSeamlessTablesComeFromTheirRows)
{
    // dBase values are text as stored; deleted rows give nothing.
    const std::vector<Field> fields{{"NAME", 'C', 10}, {"POP", 'N', 8}};
    WriteTable(dir, "d", "!table\nType DBF\nFields 2\n  name Char (10) ;\n  pop Decimal (8,0) ;\n", Symbols(2),
               Dat(fields, {Row{false, {Chars("Alpha     "), Chars("     100")}},
                            Row{false, {Chars("Beta      "), Chars("        ")}}}),
               ".dbf");
    // A seamless table: its layer has the fields of its first component, and each
    // feature the values of its own component's row.
    const std::vector<Field> nameFields{{"NAME", 'C', 16}, {"POP", 'N', 8}};
    MapWriter noObjects;
    noObjects.counts = {0, 0, 0, 0};
    // Both members share this header, so their fields agree and the merged layer can use those of
    // the first.
    const std::string memberTab = "!table\nType DBF\nFields 2\n  name Char (16) ;\n  pop Integer ;\n";
    // The deleted row gives no feature, so its "gone" and "9" must be absent from the values below
    // as well.
    WriteTable(dir, "east", memberTab, noObjects.Build(),
               Dat(nameFields, {Row{false, {Chars("E1"), Chars("       1")}}, Row{true, {Chars("gone"), Chars("9")}},
                                Row{false, {Chars("E2"), Chars("       2")}}}),
               ".dbf");
    WriteTable(dir, "west", memberTab, noObjects.Build(),
               Dat(nameFields, {Row{false, {Chars("W1"), Chars("      30")}}}), ".dbf");
    const std::vector<Field> tableFields{{"TABLE", 'C', 64}};
    WriteTable(dir, "all",
               NativeTab("    table Char (64) ;\n") + "begin_metadata\n\"\\IsSeamless\" = \"TRUE\"\nend_metadata\n", {},
               Dat(tableFields, {Row{false, {Chars("east")}}, Row{false, {Chars("west")}}}));
    struct Case {
        const char* table;
        std::vector<std::string> names, pops;
    };
    const Case cases[] = {
        {"d.tab", {"Alpha", "Beta"}, {"100", ""}},
        {"all.tab", {"E1", "E2", "W1"}, {"1", "2", "30"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.table);
        ASSERT_TRUE(Open(Quoted(dir / c.table))) << source.FailureReason();
        const CMapLayer& layer = source.Layers()[0];
        ASSERT_EQ(layer.fields.size(), 2u);
        // The field is called what the header calls it, not "POP" as in the attribute file.
        EXPECT_EQ(layer.fields[1].name, "pop");
        // Reused for both fields: the second call has to replace the contents, as the comparison
        // after it is exact.
        std::vector<std::string> values;
        std::string why;
        ASSERT_TRUE(layer.ReadFieldValues("name", values, why)) << why;
        EXPECT_EQ(values, c.names);
        // Asks in upper case for a field the layer calls "pop", so the lookup must ignore case.
        // The padding is removed: "     100" gives "100" and a blank value gives an empty string.
        ASSERT_TRUE(layer.ReadFieldValues("POP", values, why)) << why;
        EXPECT_EQ(values, c.pops);
    }
}
