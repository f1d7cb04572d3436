// The table header: grammar, field lines, table kinds, view joins, the name field and
// sibling paths.
#include <gtest/gtest.h>

#include "readers/mapinfo/mapinfo_table.h"
#include "tests/readers/mapinfo/mapinfo_fixtures.h"

using namespace mi_test;

namespace {

struct Parsed {
    int result;
    CMapInfoTable table;
};

std::unique_ptr<Parsed> Parse(const std::string& text)
{
    auto p = std::make_unique<Parsed>();
    p->result = p->table.ParseHeader(text);
    return p;
}

}  // namespace

TEST(TableHeader, KindsAndResults)
{
    struct Case {
        const char* what;
        std::string text;
        int result;
        int kind;
        const char* extension;
    };
    const Case cases[] = {
        {"native", "!table\n!version 300\nDefinition Table\n  Type NATIVE Charset \"WindowsLatin1\"\n", 0, tkTable,
         ".dat"},
        {"lower-case native with blank lines first", "\n  \n!TABLE\ntype native\n", 0, tkTable, ".dat"},
        {"dBase", "!Table\nType DBF\n", 0, tkTable, ".dbf"},
        {"lines ended by CR alone", "!table\rType DBF\r", 0, tkTable, ".dbf"},
        {"lines ended by CR LF", "!table\r\nType DBF\r\n", 0, tkTable, ".dbf"},
        {"Format line", "!Table\nFormat: DBF\n", 0, tkTable, ".dbf"},
        {"version line first", "!version 300\n!table\nType NATIVE\n", -1, tkRejected, ".dat"},
        {"empty text", "", -1, tkRejected, ".dat"},
        {"unknown type word", "!Table\nType LINKED\n", -1, tkRejected, ".dat"},
        {"raster", "!Table\nType RASTER\n", 4, tkRaster, ".dat"},
        {"compressed points", "!Table\nCompressedPoints\n", 3, tkCompressedPoints, ".dat"},
        {"compressed points in metadata", "!Table\nbegin_metadata\n\"\\IsCompressedPoints\" = \"TRUE\"\n", 3,
         tkCompressedPoints, ".dat"},
        {"seamless", "!Table\nType NATIVE\nbegin_metadata\n\"\\IsSeamless\" = \"TRUE\"\nend_metadata\n", 0, tkSeamless,
         ".dat"},
        {"File line", "!Table\nType NATIVE\nFile \"other.tab\"\n", -1, tkRejected, ".dat"},
        {"view without two tables", "!Table\nOpen Table \"a\"\nCreate View v As\n", -1, tkRejected, ".dat"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto p = Parse(c.text);
        EXPECT_EQ(p->result, c.result);
        EXPECT_EQ(p->table.kind, c.kind);
        EXPECT_EQ(p->table.dataExtension, c.extension);
    }
}

TEST(TableHeader, FieldsLineReadsThatManyNonEmptyLines)
{
    auto p = Parse("!table\nType NATIVE\nFields 3\n\n  name Char (20) Index 1 ;\n  pop Integer (4) ;\n"
                   "  gdp Decimal (10,2) ;\n  after Char (5) ;\n");
    EXPECT_EQ(p->table.fieldCount, 3);
    ASSERT_EQ(p->table.fields.size(), 3u);
    EXPECT_EQ(p->table.fields[2].name, "gdp");
}

TEST(TableHeader, FieldLines)
{
    struct Case {
        const char* line;
        const char* name;
        int type, width, decimals, indexNo;
    };
    const Case cases[] = {
        {"name Char (20) Index 1", "name", ftChar, 20, 0, 1},
        {"gdp Decimal (10,2)", "gdp", ftDecimal, 10, 2, 0},
        {"code Integer Index 2", "code", ftInteger, 0, 0, 2},
        {"pop Integer (4) ;", "pop", ftInteger, 0, 0, 0},
        {"small Smallint ;", "small", ftSmallint, 0, 0, 0},
        {"when Date ;", "when", ftDate, 0, 0, 0},
        {"ok Logical ;", "ok", ftLogical, 0, 0, 0},
        {"area Float ;   ", "area", ftFloat, 0, 0, 0},
        {"\"long name\" Char (254) ;", "long name", ftChar, 254, 0, 0},
        {"odd Blob (3)", "odd", -1, 0, 0, 0},
        {"big Char (999)", "big", ftChar, 255, 0, 0},
        {"lonely", "lonely", -1, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        CFieldDef f;
        CTabKeywords::Get().ParseFieldLine(c.line, f);
        EXPECT_EQ(f.name, c.name);
        EXPECT_EQ(f.type, c.type);
        EXPECT_EQ(f.width, c.width);
        EXPECT_EQ(f.decimals, c.decimals);
        EXPECT_EQ(f.indexNo, c.indexNo);
    }
}

TEST(TableHeader, OpenTableLinesAndViewJoin)
{
    auto p = Parse("!Table\n!Version 100\nOpen Table \"states\" As S Hide\nOpen Table \"..\\data\\capitals\" Hide\n"
                   "Create View STATECAP As\nSelect * From S, capitals\nWhere S.state = capitals.state_id\n");
    EXPECT_EQ(p->result, 1);
    EXPECT_EQ(p->table.kind, tkView);
    ASSERT_EQ(p->table.openTables.size(), 2u);
    EXPECT_EQ(p->table.openTables[0].file, "states");
    EXPECT_EQ(p->table.openTables[0].alias, "S");
    EXPECT_EQ(p->table.openTables[0].joinColumn, "state");
    EXPECT_EQ(p->table.openTables[1].file, "..\\data\\capitals");
    EXPECT_EQ(p->table.openTables[1].alias, "");
    EXPECT_EQ(p->table.openTables[1].joinColumn, "state_id");

    struct Bad {
        const char* what;
        const char* where;
    };
    const Bad bad[] = {
        {"unknown table word", "Where T.a = capitals.b"},
        {"both sides on one table", "Where S.a = S.b"},
    };
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.what);
        auto q = Parse(std::string("!Table\nOpen Table \"states\" As S\nOpen Table \"capitals\"\nCreate View v As\n") +
                       b.where + "\n");
        EXPECT_EQ(q->result, -1);
        EXPECT_EQ(q->table.kind, tkRejected);
        EXPECT_TRUE(q->table.openTables.empty());
    }
}

TEST(TableHeader, NameFieldChoice)
{
    struct Case {
        const char* what;
        const char* fields;
        int nameField;
    };
    const Case cases[] = {
        {"an indexed Char beats a lower index of another type", "id Integer Index 1\nname Char (10) Index 2\n", 1},
        {"no index: the first Char", "id Integer\nname Char (10)\nother Char (5)\n", 1},
        {"neither Char nor index", "id Integer\narea Float\n", -1},
        {"smaller index between Char fields", "a Char (5) Index 3\nb Char (5) Index 2\nc Char (5) Index 2\n", 1},
        {"indexed non-Char when no Char is indexed", "a Char (5)\nb Integer Index 4\nc Smallint Index 2\n", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto dir = std::filesystem::temp_directory_path() / ("tintara_namefield_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        int count = 0;
        for (const char* p = c.fields; *p; ++p)
            count += *p == '\n';
        std::string tab = "!table\nType NATIVE\nFields " + std::to_string(count) + "\n" + c.fields;
        MapWriter w;
        w.Block();
        w.Add(Symbol(1, 0, 0, 0));
        std::vector<Field> fields(static_cast<std::size_t>(count), Field{"f", 'C', 4});
        WriteTable(dir, "t", tab, w.Build(), Dat(fields, {}));
        CMapInfoTable table;
        EXPECT_EQ(table.Open((dir / "t.tab").string(), nullptr), 1) << table.failure;
        EXPECT_EQ(table.nameField, c.nameField);
        std::filesystem::remove_all(dir);
    }
}

class SiblingPaths : public ScratchTest {};

TEST_F(SiblingPaths, ExtensionsSeparatorsAndCase)
{
    std::filesystem::create_directories(dir / "sub");
    std::filesystem::create_directories(dir / "data");
    WriteFile(dir / "sub" / "World.TAB", std::string("!table\n"));
    WriteFile(dir / "sub" / "World.DAT", std::string());
    WriteFile(dir / "data" / "Capitals.tab", std::string());
    CMapInfoTable table;
    table.tablePath = (dir / "sub" / "World.TAB").string();
    const std::string sub = (dir / "sub").string() + "/";
    struct Case {
        const char* name;
        const char* extension;
        std::string expected;
    };
    const Case cases[] = {
        {"", ".dat", sub + "World.DAT"},                               // found without regard to case
        {"", ".map", sub + "World.map"},                               // missing: the name as derived
        {"..\\data\\capitals", ".tab", sub + "../data/Capitals.tab"},  // a parent step keeps its dots
        {"..\\ab", ".tab", sub + "../ab.tab"},
        {"member.tab", ".tab", sub + "member.tab"},
        {"member.x", ".tab", sub + "member.tab"},
        {"v1.2\\member", ".tab", sub + "v1.2/member.tab"},
        {"/abs/x.TAB", ".tab", "/abs/x.tab"},
        {"C:\\maps\\x", ".tab", "C:/maps/x.tab"},
        {"name.longext", ".tab", sub + "name.longext.tab"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(table.SiblingPath(c.name, c.extension), c.expected);
    }
}

TEST(JoinIndex, KeysFromOneToTheRecordCountFirstNameWins)
{
    CJoinIndex index;
    index.Reset(10);
    index.Insert(0, "zero");
    index.Insert(10, "ten");
    index.Insert(10, "again");
    index.Insert(11, "beyond");
    index.Insert(-1, "negative");
    const std::pair<std::int64_t, const char*> cases[] = {{0, ""}, {10, "ten"}, {11, ""}, {-1, ""}, {5, ""}};
    for (auto [key, name] : cases)
        EXPECT_EQ(index.LookupName(key), name) << key;
}
