// The SQLite data control and its cursor, against database files written by a
// connection of the test's own and by a second process.
#include <gtest/gtest.h>

#include <vector>

#include "platform/dbcursor/bound_site.h"
#include "platform/dbcursor/rowset_cursor.h"
#include "platform/dbcursor/sqlite/sqlite_data_control.h"
#include "tests/platform/dbcursor/sqlite_fixture.h"

namespace {

using sqlite_fixture::Exec;
using sqlite_fixture::TempDir;

// Two text columns bound as the control binds them: name reference and status at 0
// and 4, value reference and status at 8 and 12.
std::vector<DBCOLUMNBINDING> TwoTextBindings(const std::wstring& a, const std::wstring& b)
{
    // Two columns of 8 bytes make a 16-byte row. Callers pass that 16 to SetBindings and Cells
    // steps by it, so a change of layout has to be made in all these places.
    std::vector<DBCOLUMNBINDING> bindings(2);
    bindings[0].columnID = DBCOLUMNID::FromName(a);
    bindings[0].obData = 0;
    bindings[0].obInfo = 4;
    bindings[0].dwDataType = VT_LPSTR;
    bindings[1].columnID = DBCOLUMNID::FromName(b);
    bindings[1].obData = 8;
    bindings[1].obInfo = 12;
    bindings[1].dwDataType = VT_LPSTR;
    return bindings;
}

// The defaulted comparison lets a whole fetch be checked against a list of expected rows at once.
struct Cell {
    LONG status;
    std::string text;
    bool operator==(const Cell&) const = default;
};

// The cells of every row of a fetch bound with TwoTextBindings.
std::vector<std::pair<Cell, Cell>> Cells(const DBFETCHROWS& f)
{
    std::vector<std::pair<Cell, Cell>> out;
    for (ULONG i = 0; i < f.cRowsReturned; ++i) {
        const BYTE* row = static_cast<const BYTE*>(f.pData) + i * 16;
        auto cell = [&](ULONG data, ULONG status) {
            const LONG s = RowLong(row, status);
            // Text is looked up just when the status is good, so a null value shows as its status
            // with an empty string. A reference that cannot be resolved becomes a marker that no
            // expected row contains.
            return Cell{s, s == DB_S_OK_STATUS ? std::string(FetchedText(f, row, data).value_or("<bad>")) : ""};
        };
        out.emplace_back(cell(0, 4), cell(8, 12));
    }
    return out;
}

// The rows a fresh clone of the control's cursor reads, to the end.
std::size_t CountRows(CSqliteDataControl& control)
{
    ComPtr<ICursorMove> clone;
    ComPtr<ICursorMove> move = control.Cursor().As<ICursorMove>();
    // Reading through a clone leaves the position and bindings of the control's own cursor alone.
    // A failure here gives 0, the same as an empty result.
    if (!move || FAILED(move->Clone(0, IID_ICursorMove, reinterpret_cast<IUnknown**>(clone.ReleaseAndGetAddressOf()))))
        return 0;
    const auto b = TwoTextBindings(L"name", L"pop");
    if (FAILED(clone->SetBindings(2, b.data(), 16, 0)))
        return 0;
    std::size_t n = 0;
    for (;;) {
        DBFETCHROWS f;
        // Seven is small enough to make the tests read in several batches: 12 rows come as 7 and
        // 5. A multiple of seven needs one more, empty fetch before the loop ends.
        f.cRowsRequested = 7;
        if (FAILED(clone->GetNextRows(LARGE_INTEGER{0}, &f)))
            return n;
        n += f.cRowsReturned;
        // The fetched memory is given back before the loop decides whether to go on; the row count
        // is still read afterwards.
        FreeFetchedRows(f);
        if (f.cRowsReturned != 7)
            return n;
    }
}

// Agrees to whatever it is asked and records completed events alone, so the length of calls is the
// number of DidEvent notifications received.
struct SinkRecord : CComObject<INotifyDBEvents> {
    struct Call {
        DWORD what;
        std::vector<DWORD> reasons;
    };
    std::vector<Call> calls;
    HRESULT OKToDo(DWORD, ULONG, const DBNOTIFYREASON*) override { return S_OK; }
    HRESULT Cancelled(DWORD, ULONG, const DBNOTIFYREASON*) override { return S_OK; }
    HRESULT SyncBefore(DWORD, ULONG, const DBNOTIFYREASON*) override { return S_OK; }
    HRESULT AboutToDo(DWORD, ULONG, const DBNOTIFYREASON*) override { return S_OK; }
    HRESULT FailedToDo(DWORD, ULONG, const DBNOTIFYREASON*, HRESULT) override { return S_OK; }
    HRESULT SyncAfter(DWORD, ULONG, const DBNOTIFYREASON*) override { return S_OK; }
    HRESULT DidEvent(DWORD what, ULONG n, const DBNOTIFYREASON* reasons) override
    {
        Call c{what, {}};
        // The reason codes are copied out, so the record does not depend on the caller's array
        // after the call returns.
        for (ULONG i = 0; i < n; ++i)
            c.reasons.push_back(reasons[i].dwReason);
        calls.push_back(c);
        return S_OK;
    }
};

class SqliteDataControl : public ::testing::Test {
protected:
    // The directory is named after the running test, which keeps the database files of different
    // tests apart.
    SqliteDataControl() : dir(::testing::UnitTest::GetInstance()->current_test_info()->name()), db(dir.File("t.sqlite"))
    {
        Exec(db, "CREATE TABLE t (name TEXT, pop INTEGER, area REAL, photo BLOB, note);");
    }
    // The message is stored on success as well, so lastError belongs to the latest call and can be
    // printed by the expectation around it.
    bool Open(const std::string& query)
    {
        std::string error;
        const bool ok = control.Open(db, query, error);
        lastError = error;
        return ok;
    }
    // The order of these members matters: db is built from dir, and control, declared after both,
    // is destroyed before the directory that holds its database.
    TempDir dir;
    std::string db;
    CSqliteDataControl control;
    std::string lastError;
};

TEST_F(SqliteDataControl, RefusesWhatIsNotOneReadingQuery)
{
    struct Case {
        const char* query;
        const char* message;  // a part of the error
    };
    // The refusals have different grounds. BEGIN changes no data and is turned away for having no
    // columns, a harmless second SELECT counts as much as a DROP, and the misspelt statement and
    // unknown column are reported in SQLite's own words.
    const Case cases[] = {
        {"INSERT INTO t (name) VALUES ('x')", "would change the database"},
        {"UPDATE t SET pop = 1", "would change the database"},
        {"DELETE FROM t", "would change the database"},
        {"DROP TABLE t", "would change the database"},
        {"CREATE TABLE u (a)", "would change the database"},
        {"SELECT 1; DROP TABLE t", "more than one statement"},
        {"SELECT 1; SELECT 2", "more than one statement"},
        {"BEGIN", "returns no columns"},
        {"SELEC name FROM t", "near \"SELEC\": syntax error"},
        {"SELECT nope FROM t", "no such column: nope"},
        {"   -- nothing", "empty"},
        {"SELECT load_extension('libm.so')", "not authorized"},
    };
    // The same control takes all the queries in turn, so a refusal must leave it closed and ready
    // for another attempt.
    for (const Case& c : cases) {
        EXPECT_FALSE(Open(c.query)) << c.query;
        EXPECT_NE(lastError.find(c.message), std::string::npos) << c.query << ": " << lastError;
        EXPECT_FALSE(control.IsOpen());
    }
    // Nothing of the refused statements ran.
    EXPECT_TRUE(Open("SELECT count(*) FROM t")) << lastError;
}

TEST_F(SqliteDataControl, AcceptsOneQueryWithTrailingCommentsAndSemicolons)
{
    // What follows the first semicolon is a comment and an empty statement, which do not count as
    // a second query.
    EXPECT_TRUE(Open("SELECT name, pop FROM t; -- the figures\n ;")) << lastError;
}

TEST_F(SqliteDataControl, MissingDatabaseIsAnErrorAndStaysMissing)
{
    std::string error;
    const std::string missing = dir.File("missing.sqlite");
    EXPECT_FALSE(control.Open(missing, "SELECT 1", error));
    EXPECT_NE(error.find("no such file"), std::string::npos) << error;
    // SQLite can create a missing file on opening, so the test also looks that none has appeared.
    EXPECT_FALSE(std::filesystem::exists(missing));
}

TEST_F(SqliteDataControl, FileThatIsNotADatabase)
{
    const std::string text = dir.File("text.sqlite");
    {
        // Binary mode keeps the line as written on platforms that translate line ends.
        FILE* f = std::fopen(text.c_str(), "wb");
        std::fputs("Fiji\t889953\n", f);
        std::fclose(f);
    }
    std::string error;
    EXPECT_FALSE(control.Open(text, "SELECT 1", error));
    EXPECT_NE(error.find("not a database"), std::string::npos) << error;
}

TEST_F(SqliteDataControl, ColumnsAreBindableUnlessTheyHoldBytes)
{
    Exec(db, "INSERT INTO t VALUES ('a', 1, 2.5, x'00ff', 'n');");
    // The last three columns are expressions, for which SQLite reports no declared type. Of these
    // the blob literal is not bindable, while the sum and the bare NULL are.
    ASSERT_TRUE(Open("SELECT name, pop, area, photo, note, x'01' AS raw, 1 + 1 AS two, NULL AS blank FROM t"))
        << lastError;
    const std::vector<CRowsetColumn> columns = control.Columns();
    ASSERT_EQ(columns.size(), 8u);
    const std::pair<const char*, bool> expected[] = {{"name", true}, {"pop", true},  {"area", true}, {"photo", false},
                                                     {"note", true}, {"raw", false}, {"two", true},  {"blank", true}};
    for (std::size_t i = 0; i < 8; ++i) {
        EXPECT_EQ(columns[i].name, expected[i].first);
        EXPECT_EQ(columns[i].bindable, expected[i].second) << columns[i].name;
    }

    // The columns cursor says the same, with each column's own id.
    ComPtr<ICursor> meta;
    ULONG count = 0;
    // This cursor has one row per column of the query, so its count must equal the size of
    // Columns().
    ASSERT_EQ(control.Cursor()->GetColumnsCursor(IID_ICursor,
                                                 reinterpret_cast<IUnknown**>(meta.ReleaseAndGetAddressOf()), &count),
              S_OK);
    EXPECT_EQ(count, 8u);
    // The name reference is at 0 with its status at 4, the bindable flag at 8 and the column id at
    // 12. The id has the remaining 24 bytes of a 36-byte row, and the read loop below must step by
    // the same 36.
    std::vector<DBCOLUMNBINDING> b(3);
    b[0].columnID = DBCOLUMNID::FromNumber(DBCIDGUID, COLUMN_NAME_NUMBER);
    b[0].obData = 0;
    b[0].obInfo = 4;
    b[0].dwDataType = VT_LPSTR;
    b[1].columnID = DBCOLUMNID::FromNumber(DBCIDGUID, COLUMN_BINDABLE_NUMBER);
    b[1].obData = 8;
    b[1].dwDataType = VT_BOOL;
    b[2].columnID = DBCOLUMNID::FromNumber(DBCIDGUID, COLUMN_ID_NUMBER);
    b[2].obData = 12;
    b[2].cbMaxLen = 50;
    b[2].dwDataType = DBTYPE_COLUMNID;
    ASSERT_EQ(meta->SetBindings(3, b.data(), 36, 0), S_OK);
    DBFETCHROWS f;
    f.cRowsRequested = count;
    ASSERT_EQ(meta->GetNextRows(LARGE_INTEGER{0}, &f), S_OK);
    ASSERT_EQ(f.cRowsReturned, 8u);
    for (ULONG i = 0; i < 8; ++i) {
        const BYTE* row = static_cast<const BYTE*>(f.pData) + i * 36;
        EXPECT_EQ(FetchedText(f, row, 0).value_or("<bad>"), expected[i].first);
        EXPECT_EQ(RowBool(row, 8) != VARIANT_FALSE, expected[i].second);
        const std::optional<DBCOLUMNID> id = FetchedColumnId(f, row, 12);
        ASSERT_TRUE(id.has_value());
        // The reported id equals one made from the column's name, so it can be put straight into a
        // binding.
        EXPECT_EQ(*id, DBCOLUMNID::FromName(AnsiToWide(expected[i].first)));
    }
    FreeFetchedRows(f);
}

TEST_F(SqliteDataControl, ValuesAsSqliteTextInTheAnsiCodePageAndNullAsStatus)
{
    Exec(db,
         "INSERT INTO t (name, pop, area, note) VALUES "
         "('C\xC3\xB4te d''Ivoire', 25716544, 1.5, ''), ('Fiji', NULL, 1e20, NULL), ('\xE4\xB8\xAD', -7, 0.1, 'x');");
    ASSERT_TRUE(Open("SELECT name, pop FROM t")) << lastError;
    ComPtr<ICursorMove> c = control.Cursor().As<ICursorMove>();
    const auto b = TwoTextBindings(L"name", L"pop");
    ASSERT_EQ(c->SetBindings(2, b.data(), 16, 0), S_OK);
    DBFETCHROWS f;
    f.cRowsRequested = 10;
    const BYTE beginning = DBBMK_BEGINNING;
    // An offset of 1 from the beginning means the first row. Ten rows are asked for and three
    // exist, so the call succeeds with the end-of-cursor code and still delivers them.
    EXPECT_EQ(c->Move(1, &beginning, LARGE_INTEGER{1}, &f), DB_S_ENDOFCURSOR);
    const std::vector<std::pair<Cell, Cell>> expected{
        {{0, "C\xF4te d'Ivoire"}, {0, "25716544"}},
        {{0, "Fiji"}, {-1, ""}},
        {{0, "?"}, {0, "-7"}},  // a character the code page has not
    };
    EXPECT_EQ(Cells(f), expected);
    FreeFetchedRows(f);

    // Reals and empty strings as SQLite writes them as text.
    ASSERT_TRUE(Open("SELECT area, note FROM t")) << lastError;
    // The control has been opened on another query, so its cursor is fetched anew and bound to the
    // new column names.
    c = control.Cursor().As<ICursorMove>();
    const auto b2 = TwoTextBindings(L"area", L"note");
    ASSERT_EQ(c->SetBindings(2, b2.data(), 16, 0), S_OK);
    f = DBFETCHROWS{};
    f.cRowsRequested = 10;
    c->Move(1, &beginning, LARGE_INTEGER{1}, &f);
    // An empty string has status 0 and a NULL has -1, although the text is empty for both. 1e20
    // appears in SQLite's spelling, 1.0e+20, not in the Automation form 1E+20.
    const std::vector<std::pair<Cell, Cell>> reals{
        {{0, "1.5"}, {0, ""}},
        {{0, "1.0e+20"}, {-1, ""}},
        {{0, "0.1"}, {0, "x"}},
    };
    EXPECT_EQ(Cells(f), reals);
    FreeFetchedRows(f);
}

TEST_F(SqliteDataControl, BatchesOfAHundredEndWithAShortOne)
{
    struct Case {
        int rows;
        std::vector<ULONG> batches;
    };
    // A full batch cannot tell whether it was the last, so 100 rows take a second, empty fetch;
    // 250 rows end with the short batch of 50.
    const Case cases[] = {{250, {100, 100, 50}}, {100, {100, 0}}, {0, {0}}, {99, {99}}};
    for (const Case& c : cases) {
        // The table is emptied first because the control expects the names to start at N0 and the
        // final count to match this case alone.
        Exec(db, "DELETE FROM t;" + sqlite_fixture::NumberedRows("t (name, pop)", c.rows));
        ASSERT_TRUE(Open("SELECT name, pop FROM t ORDER BY pop")) << lastError;
        ComPtr<ICursorScroll> scroll = control.Cursor().As<ICursorScroll>();

        ComPtr<ICursorMove> clone;
        ASSERT_EQ(scroll->Clone(0, IID_ICursorMove, reinterpret_cast<IUnknown**>(clone.ReleaseAndGetAddressOf())),
                  S_OK);
        const auto b = TwoTextBindings(L"name", L"pop");
        ASSERT_EQ(clone->SetBindings(2, b.data(), 16, 0), S_OK);
        const BYTE beginning = DBBMK_BEGINNING, current = DBBMK_CURRENT;
        // Moves to the start without fetching. The loop then reads from the current position with
        // offset 0, and its first row must be N0. An empty table may answer with a success code
        // other than S_OK, hence SUCCEEDED.
        ASSERT_TRUE(SUCCEEDED(clone->Move(1, &beginning, LARGE_INTEGER{1}, nullptr)));
        std::vector<ULONG> batches;
        int next = 0;
        for (;;) {
            DBFETCHROWS f;
            f.cRowsRequested = 100;
            ASSERT_TRUE(SUCCEEDED(clone->Move(1, &current, LARGE_INTEGER{0}, &f)));
            batches.push_back(f.cRowsReturned);
            for (const auto& [name, value] : Cells(f)) {
                EXPECT_EQ(name.text, "N" + std::to_string(next));
                EXPECT_EQ(value.text, std::to_string(next));
                ++next;
            }
            FreeFetchedRows(f);
            if (f.cRowsReturned != 100)
                break;
        }
        EXPECT_EQ(batches, c.batches) << c.rows << " rows";
        EXPECT_EQ(next, c.rows);
        LARGE_INTEGER count;
        // Starts at 1 so that the 0 expected below must have been written by the call.
        DWORD more = 1;
        // The clone did the reading and scroll is asked for the count, so reaching the end through
        // one cursor makes the count exact for the other.
        ASSERT_EQ(scroll->GetApproximateCount(&count, &more), S_OK);
        EXPECT_EQ(count.QuadPart, c.rows);
        EXPECT_EQ(more, 0u);
    }
}

TEST_F(SqliteDataControl, BindingsThatDoNotFitOrNameNoBindableColumnAreRefused)
{
    Exec(db, "INSERT INTO t VALUES ('a', 1, 2.5, x'00', 'n');");
    ASSERT_TRUE(Open("SELECT name, pop, photo FROM t")) << lastError;
    ComPtr<ICursor> c = control.Cursor();
    auto b = TwoTextBindings(L"name", L"pop");
    EXPECT_EQ(c->SetBindings(2, b.data(), 15, 0), DB_E_BADBINDINFO);  // value status beyond the row
    // In 32-bit arithmetic this offset plus a 4-byte value wraps round to 2, which would seem to
    // lie inside the row; the binding must be refused all the same.
    b[1].obData = 0xFFFFFFFEu;
    EXPECT_EQ(c->SetBindings(2, b.data(), 16, 0), DB_E_BADBINDINFO);
    // The photo column exists but holds bytes, and it gets the same code as an unknown name. A
    // known column with an unsupported type, as VT_R8 below, is a binding error instead.
    b = TwoTextBindings(L"name", L"photo");
    EXPECT_EQ(c->SetBindings(2, b.data(), 16, 0), DB_E_BADCOLUMNID);
    b = TwoTextBindings(L"name", L"Pop");  // ids compare exactly
    EXPECT_EQ(c->SetBindings(2, b.data(), 16, 0), DB_E_BADCOLUMNID);
    b[1].columnID = DBCOLUMNID::FromName(L"pop");
    b[1].dwDataType = VT_R8;
    EXPECT_EQ(c->SetBindings(2, b.data(), 16, 0), DB_E_BADBINDINFO);
}

TEST_F(SqliteDataControl, SecondConnectionCommitIsSeenByTheNextPoll)
{
    Exec(db, "INSERT INTO t (name, pop) VALUES ('a', 1);");
    ASSERT_TRUE(Open("SELECT name, pop FROM t")) << lastError;
    ComPtr<SinkRecord> sink = MakeCom<SinkRecord>();
    DWORD cookie = 0;
    ASSERT_TRUE(ConnectionAdvise(control.Cursor().Get(), IID_INotifyDBEvents, sink.Get(), &cookie));
    EXPECT_EQ(control.SinkCount(), 1u);

    // Nothing was committed since opening, so the poll reports no change and the sink hears
    // nothing.
    EXPECT_FALSE(control.Poll());
    EXPECT_TRUE(sink->calls.empty());

    Exec(db, "INSERT INTO t (name, pop) VALUES ('b', 2);");
    // Exec writes through a connection of its own. The poll finds that commit, sends one
    // notification, and a fresh read sees both rows.
    EXPECT_TRUE(control.Poll());
    EXPECT_EQ(CountRows(control), 2u);
    ASSERT_EQ(sink->calls.size(), 1u);
    EXPECT_EQ(sink->calls[0].what, DBEVENT_CURRENT_ROW_DATA_CHANGED);
    EXPECT_EQ(sink->calls[0].reasons, std::vector<DWORD>{DBREASON_MODIFIED});
    // The change has been taken note of, so polling again does not report it twice.
    EXPECT_FALSE(control.Poll());

    EXPECT_TRUE(ConnectionUnadvise(control.Cursor().Get(), IID_INotifyDBEvents, cookie));
    EXPECT_EQ(control.SinkCount(), 0u);
    Exec(db, "INSERT INTO t (name, pop) VALUES ('c', 3);");
    // The change is still detected without a listener; the removed sink keeps its single recorded
    // call.
    EXPECT_TRUE(control.Poll());
    EXPECT_EQ(sink->calls.size(), 1u);
}

TEST_F(SqliteDataControl, SecondProcessCommitIsSeenByTheNextPoll)
{
    Exec(db, "INSERT INTO t (name, pop) VALUES ('a', 1);");
    ASSERT_TRUE(Open("SELECT name, pop FROM t")) << lastError;
    // A separate process shares no memory with the control, so the commit has to be noticed
    // through the database file.
    ASSERT_TRUE(sqlite_fixture::ExecInOtherProcess(db, "UPDATE t SET pop = 5 WHERE name = 'a';"));
    EXPECT_TRUE(control.Poll());
    ComPtr<ICursorMove> c = control.Cursor().As<ICursorMove>();
    const auto b = TwoTextBindings(L"name", L"pop");
    ASSERT_EQ(c->SetBindings(2, b.data(), 16, 0), S_OK);
    DBFETCHROWS f;
    f.cRowsRequested = 10;
    const BYTE beginning = DBBMK_BEGINNING;
    c->Move(1, &beginning, LARGE_INTEGER{1}, &f);
    const std::vector<std::pair<Cell, Cell>> expected{{{0, "a"}, {0, "5"}}};
    EXPECT_EQ(Cells(f), expected);
    FreeFetchedRows(f);
}

TEST_F(SqliteDataControl, PollIfDueWaitsForTheInterval)
{
    ASSERT_TRUE(Open("SELECT name, pop FROM t")) << lastError;
    control.SetPollInterval(std::chrono::hours(1));
    Exec(db, "INSERT INTO t (name, pop) VALUES ('b', 2);");
    ComPtr<SinkRecord> sink = MakeCom<SinkRecord>();
    DWORD cookie = 0;
    ASSERT_TRUE(ConnectionAdvise(control.Cursor().Get(), IID_INotifyDBEvents, sink.Get(), &cookie));
    // The time is passed in, so the test can jump two hours ahead instead of sleeping. The change
    // is already waiting, and the first call returns false purely because the one-hour interval
    // has not passed.
    const auto now = std::chrono::steady_clock::now();
    EXPECT_FALSE(control.PollIfDue(now));
    EXPECT_TRUE(sink->calls.empty());
    EXPECT_TRUE(control.PollIfDue(now + std::chrono::hours(2)));
    EXPECT_EQ(sink->calls.size(), 1u);
}

TEST_F(SqliteDataControl, AQueryThatNoLongerRunsNotifiesNothingAndSaysWhy)
{
    Exec(db, "INSERT INTO t (name, pop) VALUES ('a', 1);");
    ASSERT_TRUE(Open("SELECT name, pop FROM t")) << lastError;
    ComPtr<SinkRecord> sink = MakeCom<SinkRecord>();
    DWORD cookie = 0;
    ASSERT_TRUE(ConnectionAdvise(control.Cursor().Get(), IID_INotifyDBEvents, sink.Get(), &cookie));
    Exec(db, "DROP TABLE t;");
    // The database did change, but the query cannot run again without its table. The poll
    // therefore returns false, leaves the sink alone and puts the reason in LastError.
    EXPECT_FALSE(control.Poll());
    EXPECT_TRUE(sink->calls.empty());
    EXPECT_NE(control.LastError().find("no such table"), std::string::npos) << control.LastError();
    // The table back: the next poll finds the change.
    Exec(db, "CREATE TABLE t (name TEXT, pop INTEGER); INSERT INTO t VALUES ('b', 2), ('c', 3);");
    EXPECT_TRUE(control.Poll());
    EXPECT_EQ(sink->calls.size(), 1u);
    EXPECT_EQ(CountRows(control), 2u);
}

TEST_F(SqliteDataControl, CountIsExactOnceAReadReachedTheEnd)
{
    Exec(db, sqlite_fixture::NumberedRows("t (name, pop)", 12));
    ASSERT_TRUE(Open("SELECT name, pop FROM t")) << lastError;
    ComPtr<ICursorScroll> scroll = control.Cursor().As<ICursorScroll>();
    LARGE_INTEGER count;
    DWORD more = 0;
    // Before a read reaches the end the flag says more rows may exist, and the count itself is not
    // checked here.
    ASSERT_EQ(scroll->GetApproximateCount(&count, &more), S_OK);
    EXPECT_EQ(more, 1u);  // nothing read yet
    // Reads to the end through a clone, in batches of 7 and 5, and so settles the count that
    // scroll reports next.
    EXPECT_EQ(CountRows(control), 12u);
    ASSERT_EQ(scroll->GetApproximateCount(&count, &more), S_OK);
    EXPECT_EQ(count.QuadPart, 12);
    EXPECT_EQ(more, 0u);
    // After a change the old count is an estimate until a read gets to the end again.
    Exec(db, "INSERT INTO t (name, pop) VALUES ('x', 1);");
    // The count becomes an estimate at the poll that notices the insert. It stays 12 though the
    // table has 13 rows, until CountRows reads through to the end.
    ASSERT_TRUE(control.Poll());
    ASSERT_EQ(scroll->GetApproximateCount(&count, &more), S_OK);
    EXPECT_EQ(count.QuadPart, 12);
    EXPECT_EQ(more, 1u);
    EXPECT_EQ(CountRows(control), 13u);
    ASSERT_EQ(scroll->GetApproximateCount(&count, &more), S_OK);
    EXPECT_EQ(count.QuadPart, 13);
    EXPECT_EQ(more, 0u);
}

TEST_F(SqliteDataControl, MovesToTheEndsAndBackReadTheSameRows)
{
    Exec(db, sqlite_fixture::NumberedRows("t (name, pop)", 5));
    ASSERT_TRUE(Open("SELECT name, pop FROM t ORDER BY pop")) << lastError;
    ComPtr<ICursorMove> c = control.Cursor().As<ICursorMove>();
    const auto b = TwoTextBindings(L"name", L"pop");
    ASSERT_EQ(c->SetBindings(2, b.data(), 16, 0), S_OK);
    const BYTE beginning = DBBMK_BEGINNING, current = DBBMK_CURRENT, end = DBBMK_END;
    // Returns the names as one string, so an expectation shows both which rows came and their
    // order. The cursor keeps its position between calls, which makes the sequence below one
    // continuous walk.
    auto read = [&](BYTE bookmark, std::int64_t offset, ULONG rows) {
        DBFETCHROWS f;
        f.cRowsRequested = rows;
        EXPECT_TRUE(SUCCEEDED(c->Move(1, &bookmark, LARGE_INTEGER{offset}, &f)));
        std::string names;
        for (const auto& [name, value] : Cells(f))
            names += name.text + " ";
        FreeFetchedRows(f);
        return names;
    };
    EXPECT_EQ(read(beginning, 1, 2), "N0 N1 ");
    // Reading goes on after the last row fetched, so N0 and N1 are followed by N2 and N3.
    EXPECT_EQ(read(current, 0, 2), "N2 N3 ");
    EXPECT_EQ(read(current, -4, 1), "N0 ");  // back: the statement starts again
    // Two back from the end is N3, and the request for ten rows is cut to the two that remain.
    EXPECT_EQ(read(end, -2, 10), "N3 N4 ");
    EXPECT_EQ(read(end, 5, 10), "");
    // An offset before the first row is held at the first row instead of failing, just as one past
    // the end above simply gives no rows.
    EXPECT_EQ(read(beginning, -3, 1), "N0 ");
}

TEST_F(SqliteDataControl, CursorsOutlivingTheControlFail)
{
    Exec(db, sqlite_fixture::NumberedRows("t (name, pop)", 3));
    ASSERT_TRUE(Open("SELECT name, pop FROM t")) << lastError;
    ComPtr<ICursorMove> c = control.Cursor().As<ICursorMove>();
    const auto b = TwoTextBindings(L"name", L"pop");
    ASSERT_EQ(c->SetBindings(2, b.data(), 16, 0), S_OK);
    DBFETCHROWS f;
    f.cRowsRequested = 1;
    ASSERT_EQ(c->GetNextRows(LARGE_INTEGER{0}, &f), S_OK);  // a read in progress
    FreeFetchedRows(f);
    // The test still holds a reference, so the cursor object outlives the closed control and has
    // to answer with an error, even in the middle of a read.
    control.Close();
    // Reset so that the null check on pData is not met by leftovers of the freed fetch.
    f = DBFETCHROWS{};
    f.cRowsRequested = 1;
    EXPECT_EQ(c->GetNextRows(LARGE_INTEGER{0}, &f), E_UNEXPECTED);
    EXPECT_EQ(f.pData, nullptr);
    EXPECT_EQ(c->Requery(), E_UNEXPECTED);
}

TEST(CursorSite, GivesTheCursorOfABoundPropertyOnly)
{
    ComPtr<CCursorSite> site = MakeCom<CCursorSite>();
    // A rowset without columns is enough, because the test compares cursor identity and reads no
    // data.
    auto source = std::make_shared<CRowsetSource>(std::make_shared<CRowset>(std::vector<CRowsetColumn>{}));
    ComPtr<CRowsetCursor> cursor = MakeCom<CRowsetCursor>(source);
    site->SetCursor(7, cursor.Get());
    ComPtr<ICursor> got;
    // Starts non-null so that the later check proves GetCursor cleared it; the call after that
    // passes null here, which is accepted.
    void* cid = reinterpret_cast<void*>(1);
    EXPECT_EQ(site->GetCursor(7, got.ReleaseAndGetAddressOf(), &cid), S_OK);
    // The class pointer is converted to ICursor first, since a base interface may lie at a
    // different address from the object and a direct cast to void could then differ.
    EXPECT_EQ(static_cast<void*>(got.Get()), static_cast<void*>(static_cast<ICursor*>(cursor.Get())));
    EXPECT_EQ(cid, nullptr);
    // Property 1 has no cursor set, so the call fails and the output pointer must be empty, not
    // still the cursor of property 7.
    EXPECT_EQ(site->GetCursor(1, got.ReleaseAndGetAddressOf(), nullptr), E_FAIL);
    EXPECT_EQ(got.Get(), nullptr);
}

}  // namespace
