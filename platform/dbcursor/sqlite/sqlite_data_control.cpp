#include "platform/dbcursor/sqlite/sqlite_data_control.h"

#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <sys/stat.h>

#include "platform/com/bstr.h"

namespace {

bool ContainsNoCase(std::string_view text, std::string_view part)
{
    auto it = std::search(text.begin(), text.end(), part.begin(), part.end(), [](char a, char b) {
        return std::toupper(static_cast<unsigned char>(a)) == std::toupper(static_cast<unsigned char>(b));
    });
    return it != text.end();
}

// A declared type has BLOB affinity when it names BLOB and none of the types that
// come first in SQLite's affinity rules (INT, CHAR, CLOB, TEXT); such a column holds
// bytes, not values the control can read as text.
bool DeclaredBlob(std::string_view declared)
{
    if (ContainsNoCase(declared, "INT") || ContainsNoCase(declared, "CHAR") || ContainsNoCase(declared, "CLOB") ||
        ContainsNoCase(declared, "TEXT"))
        return false;
    return ContainsNoCase(declared, "BLOB");
}

bool OnlyBlanksAndComments(sqlite3* db, const char* tail)
{
    // What remains after the first statement: preparing it compiles and runs nothing,
    // and gives no statement when it holds only blanks, comments and semicolons.
    while (*tail != '\0') {
        sqlite3_stmt* next = nullptr;
        const char* rest = nullptr;
        if (sqlite3_prepare_v2(db, tail, -1, &next, &rest) != SQLITE_OK)
            return false;
        const bool statement = next != nullptr;
        sqlite3_finalize(next);
        if (statement)
            return false;
        if (rest == tail)
            break;
        tail = rest;
    }
    return true;
}

}  // namespace

CSqliteDataControl::CSqliteDataControl() = default;

CSqliteDataControl::~CSqliteDataControl()
{
    Close();
}

void CSqliteDataControl::Close()
{
    // Cursors handed out may outlive the control: from now on they fail.
    if (shared)
        shared->db = nullptr;
    cursor = nullptr;
    shared.reset();
    sqlite3_finalize(query);
    sqlite3_finalize(dataVersionQuery);
    query = nullptr;
    dataVersionQuery = nullptr;
    sqlite3_close_v2(db);
    db = nullptr;
}

bool CSqliteDataControl::Open(const std::string& path, const std::string& sql, std::string& error)
{
    Close();
    lastError.clear();
    auto fail = [&](std::string message) {
        error = std::move(message);
        lastError = error;
        Close();
        return false;
    };

    struct stat st;
    if (::stat(path.c_str(), &st) != 0)
        return fail("cannot open database '" + path + "': no such file");
    if (!S_ISREG(st.st_mode))
        return fail("cannot open database '" + path + "': not a file");

    // Read-only, and no URI parameters: the name is a path and nothing else.
    const int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        std::string message = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
        return fail("cannot open database '" + path + "': " + message);
    }
    sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
#ifdef SQLITE_DBCONFIG_TRUSTED_SCHEMA
    // Functions and virtual tables named by the file's own schema do not run.
    sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
#endif

    const char* tail = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), static_cast<int>(sql.size()), &query, &tail) != SQLITE_OK)
        return fail("the query does not compile: " + std::string(sqlite3_errmsg(db)));
    if (query == nullptr)
        return fail("the query is empty");
    if (!OnlyBlanksAndComments(db, tail))
        return fail("the query holds more than one statement; give one query");
    if (!sqlite3_stmt_readonly(query))
        return fail("the statement would change the database; give a query that only reads");
    if (sqlite3_column_count(query) == 0)
        return fail("the statement returns no columns; give a query (SELECT ...)");

    if (sqlite3_prepare_v2(db, "PRAGMA data_version", -1, &dataVersionQuery, nullptr) != SQLITE_OK)
        return fail("cannot read the data version: " + std::string(sqlite3_errmsg(db)));
    if (!ReadDataVersion(dataVersion))
        return fail(lastError);

    std::vector<CRowsetColumn> columns;
    if (!ReadColumns(columns))
        return fail(lastError);
    shared = std::make_shared<CSqliteShared>();
    shared->db = db;
    shared->sql = sql;
    shared->columns = std::move(columns);
    cursor = MakeCom<CSqliteCursor>(shared);
    lastPoll = std::chrono::steady_clock::now();
    return true;
}

bool CSqliteDataControl::ReadDataVersion(std::int64_t& version)
{
    const int rc = sqlite3_step(dataVersionQuery);
    const bool ok = rc == SQLITE_ROW;
    if (ok)
        version = sqlite3_column_int64(dataVersionQuery, 0);
    else
        lastError = "cannot read the data version: " + std::string(sqlite3_errmsg(db));
    sqlite3_reset(dataVersionQuery);
    return ok;
}

bool CSqliteDataControl::ReadColumns(std::vector<CRowsetColumn>& columns)
{
    const int columnCount = sqlite3_column_count(query);
    const int rc = sqlite3_step(query);
    const bool ok = rc == SQLITE_ROW || rc == SQLITE_DONE;
    if (!ok)
        lastError = "the query failed: " + std::string(sqlite3_errmsg(db));
    columns.clear();
    for (int c = 0; ok && c < columnCount; ++c) {
        const char* name = sqlite3_column_name(query, c);
        CRowsetColumn column;
        column.name = Utf8ToAnsi(name ? name : "");
        column.id = DBCOLUMNID::FromName(AnsiToWide(column.name));
        // The declared type decides; an expression has none, and then the first row's
        // value does (a column of no rows or a NULL first value reads as text).
        if (const char* declared = sqlite3_column_decltype(query, c))
            column.bindable = !DeclaredBlob(declared);
        else
            column.bindable = !(rc == SQLITE_ROW && sqlite3_column_type(query, c) == SQLITE_BLOB);
        columns.push_back(std::move(column));
    }
    // Resetting ends the read transaction, so that other connections' commits are seen.
    sqlite3_reset(query);
    return ok;
}

std::vector<CRowsetColumn> CSqliteDataControl::Columns() const
{
    return shared ? shared->columns : std::vector<CRowsetColumn>{};
}

bool CSqliteDataControl::Poll()
{
    lastPoll = std::chrono::steady_clock::now();
    if (db == nullptr)
        return false;
    std::int64_t version = 0;
    if (!ReadDataVersion(version) || version == dataVersion)
        return false;
    std::vector<CRowsetColumn> columns;
    if (!ReadColumns(columns)) {
        shared->lastError = lastError;
        return false;
    }
    dataVersion = version;
    lastError.clear();
    shared->lastError.clear();
    shared->columns = std::move(columns);
    ++shared->generation;
    shared->knownCount = -1;
    // Keep the shared state alive while sinks run: one may close or rebind the control.
    std::shared_ptr<CSqliteShared> notifying = shared;
    DBNOTIFYREASON reasons[1];
    reasons[0].dwReason = DBREASON_MODIFIED;
    for (const ComPtr<IUnknown>& sink : notifying->point->Sinks())
        static_cast<INotifyDBEvents*>(sink.Get())->DidEvent(DBEVENT_CURRENT_ROW_DATA_CHANGED, 1, reasons);
    return true;
}

bool CSqliteDataControl::PollIfDue(std::chrono::steady_clock::time_point now)
{
    if (now - lastPoll < pollInterval)
        return false;
    return Poll();
}
