/*
 * Serves the rows of one query by stepping an SQLite statement on demand instead of storing the
 * result. GetNextRows and Move work out a starting row and pass it to Fetch, which asks SeekRow
 * for one row after another and writes the bound columns as ANSI text. Cursors on the same
 * CSqliteShared use one row count and one last error, while position, bindings and statement
 * belong to each cursor. SetBindings has to come before a fetch that is to deliver values.
 */
#include "platform/dbcursor/sqlite/sqlite_cursor.h"

#include <sqlite3.h>

#include <algorithm>
#include <limits>

#include "platform/com/bstr.h"
#include "platform/dbcursor/rowset_cursor.h"

namespace {

// ASCII bytes are the same in UTF-8 and in the ANSI code page, so text that passes needs no
// conversion. Empty text passes.
bool IsAscii(const unsigned char* text, int length)
{
    for (int i = 0; i < length; ++i)
        if (text[i] >= 0x80)
            return false;
    return true;
}

}  // namespace

CSqliteShared::CSqliteShared() : point(MakeCom<CConnectionPoint>(IID_INotifyDBEvents)) {}

CSqliteCursor::~CSqliteCursor()
{
    // The cursor may outlive the data control: sqlite3_close_v2 keeps the connection until its
    // last statement is finalized, so this call is still valid then. A null stmt is ignored.
    sqlite3_finalize(stmt);
}

void CSqliteCursor::Restart()
{
    if (stmt != nullptr)
        sqlite3_reset(stmt);
    stepped = 0;
    holding = false;
    atEnd = false;
}

bool CSqliteCursor::Step(HRESULT& hr)
{
    const int rc = sqlite3_step(stmt);
    if (rc == SQLITE_ROW) {
        ++stepped;
        holding = true;
        return true;
    }
    holding = false;
    if (rc == SQLITE_DONE) {
        atEnd = true;
        if (stmtGeneration == shared->generation)
            shared->knownCount = stepped;
        shared->lastCount = stepped;
    } else {
        shared->lastError = "the query failed: " + std::string(sqlite3_errmsg(shared->db));
        hr = E_FAIL;
        // With the counters cleared, the next SeekRow runs the query again from its first row
        // instead of taking the failure for the end of the rows.
        stepped = 0;
        atEnd = false;
    }
    // Ending the statement ends its read transaction.
    sqlite3_reset(stmt);
    return false;
}

// SQLite steps only forward, so an earlier row costs a new run. With row 4 held (stepped is 5),
// seeking row 7 takes three steps, while seeking row 2 restarts and also takes three. False with
// hr untouched means the end of the rows.
bool CSqliteCursor::SeekRow(std::int64_t r, HRESULT& hr)
{
    if (shared->db == nullptr) {
        hr = E_UNEXPECTED;
        return false;
    }
    // A statement of an older generation is replaced, and Restart clears the counters that
    // belonged to it. When preparing fails stmt stays null, so the next call tries again.
    if (stmt == nullptr || stmtGeneration != shared->generation) {
        sqlite3_finalize(stmt);
        stmt = nullptr;
        if (sqlite3_prepare_v2(shared->db, shared->sql.c_str(), static_cast<int>(shared->sql.size()), &stmt, nullptr) !=
            SQLITE_OK) {
            shared->lastError = "the query does not compile: " + std::string(sqlite3_errmsg(shared->db));
            hr = E_FAIL;
            return false;
        }
        stmtGeneration = shared->generation;
        Restart();
    }
    if (holding && stepped - 1 == r)
        return true;
    if (r < stepped)
        Restart();
    // Step has already reset the statement at its end, so stepping once more would silently begin
    // the query again at row 0.
    if (atEnd)
        return false;
    while (stepped <= r)
        if (!Step(hr))
            return false;
    return true;
}

// Seeks the next unread row until SeekRow fails; hr then tells an error from the end. The
// statement holds no row afterwards, so a fetch of an earlier row runs the query again.
std::int64_t CSqliteCursor::Total()
{
    if (shared->knownCount >= 0)
        return shared->knownCount;
    HRESULT hr = S_OK;
    while (SeekRow(std::max<std::int64_t>(stepped, 0), hr)) {
    }
    if (FAILED(hr))
        return -1;
    return stepped;
}

HRESULT CSqliteCursor::GetColumnsCursor(REFIID riid, IUnknown** ppvColumnsCursor, ULONG* pcRows)
{
    if (ppvColumnsCursor == nullptr)
        return E_POINTER;
    *ppvColumnsCursor = nullptr;
    if (shared->db == nullptr)
        return E_UNEXPECTED;
    auto meta = std::make_shared<CRowset>(std::vector<CRowsetColumn>{
        {DBCOLUMNID::FromNumber(DBCIDGUID, COLUMN_NAME_NUMBER), "Name", true},
        {DBCOLUMNID::FromNumber(DBCIDGUID, COLUMN_BINDABLE_NUMBER), "Bindable", true},
        {DBCOLUMNID::FromNumber(DBCIDGUID, COLUMN_ID_NUMBER), "ColumnID", true},
    });
    // One row for each result column; the values must be appended in the order of the three
    // columns declared above.
    meta->ReserveRows(shared->columns.size());
    for (const CRowsetColumn& c : shared->columns) {
        meta->AppendText(c.name);
        meta->AppendBool(c.bindable);
        meta->AppendColumnId(c.id);
    }
    ComPtr<CRowsetCursor> columns = MakeCom<CRowsetCursor>(std::make_shared<CRowsetSource>(std::move(meta)));
    const HRESULT hr = columns->QueryInterface(riid, reinterpret_cast<void**>(ppvColumnsCursor));
    if (SUCCEEDED(hr) && pcRows != nullptr)
        *pcRows = static_cast<ULONG>(shared->columns.size());
    return hr;
}

HRESULT CSqliteCursor::SetBindings(ULONG cCol, const DBCOLUMNBINDING* rgBoundColumns, ULONG cbRowLength, DWORD)
{
    const HRESULT hr = CheckBindings(rgBoundColumns, cCol, cbRowLength, shared->columns);
    if (FAILED(hr))
        return hr;
    // Reached only when the check passed, so a refused call leaves the earlier bindings in force.
    bindings.assign(rgBoundColumns, rgBoundColumns + cCol);
    rowLength = cbRowLength;
    return S_OK;
}

HRESULT CSqliteCursor::Fetch(std::int64_t start, DBFETCHROWS* fetch)
{
    CFetchWriter writer(*fetch, rowLength);
    HRESULT hr = writer.Begin();
    if (FAILED(hr))
        return hr;
    // Columns are looked up once, before any row is read, so an unknown column ID fails the fetch
    // without moving the cursor's position.
    std::vector<int> columnOf(bindings.size());
    for (std::size_t i = 0; i < bindings.size(); ++i) {
        const std::int64_t c = FindColumn(shared->columns, bindings[i].columnID);
        if (c < 0)
            return DB_E_BADCOLUMNID;
        columnOf[i] = static_cast<int>(c);
    }

    std::int64_t r = std::max<std::int64_t>(start, 0);
    hr = S_OK;
    while (writer.Room() > 0 && SeekRow(r, hr)) {
        writer.NextRow();
        const int present = sqlite3_column_count(stmt);
        bool ok = true;
        for (std::size_t i = 0; i < bindings.size() && ok; ++i) {
            const int c = columnOf[i];
            // SQLite's text of the value; null for NULL (and when memory runs out).
            const unsigned char* text = c < present ? sqlite3_column_text(stmt, c) : nullptr;
            // The length is asked for after sqlite3_column_text, since that call may convert the
            // value and so change its byte count.
            const int length = text != nullptr ? sqlite3_column_bytes(stmt, c) : 0;
            if (text == nullptr) {
                ok = writer.PutNull(bindings[i]);
                continue;
            }
            const std::string_view utf8(reinterpret_cast<const char*>(text), static_cast<std::size_t>(length));
            if (IsAscii(text, length)) {
                ok = writer.PutText(bindings[i], utf8);
            } else {
                scratch = Utf8ToAnsi(utf8);
                ok = writer.PutText(bindings[i], scratch);
            }
        }
        // A row is delivered whole or not at all. r is not advanced for a dropped row, so the next
        // fetch begins with it.
        if (!ok) {
            writer.DropRow();
            break;
        }
        ++r;
    }
    if (FAILED(hr))
        return hr;
    // The position is the first row not delivered: a fetch of rows 0 to 4 leaves 5.
    position = r;
    return writer.Finish();
}

HRESULT CSqliteCursor::GetNextRows(LARGE_INTEGER udlRowsToSkip, DBFETCHROWS* pFetchParams)
{
    if (pFetchParams == nullptr)
        return E_POINTER;
    if (udlRowsToSkip.QuadPart < 0)
        return E_INVALIDARG;
    const std::int64_t from = std::max<std::int64_t>(position, 0);
    // The skip is capped so that from + skip cannot overflow.
    const std::int64_t skip =
        std::min<std::int64_t>(udlRowsToSkip.QuadPart, std::numeric_limits<std::int64_t>::max() - from);
    return Fetch(from + skip, pFetchParams);
}

HRESULT CSqliteCursor::Requery()
{
    if (shared->db == nullptr)
        return E_UNEXPECTED;
    // Rewinds only this cursor. The generation stays, so the prepared statement and the shared row
    // count are kept.
    Restart();
    position = -1;
    return S_OK;
}

// Takes only the one-byte standard bookmarks. With 10 rows, DBBMK_END and offset -1 give row 9,
// the last; DBBMK_BEGINNING and offset 1 give row 0, because the beginning is -1.
HRESULT CSqliteCursor::Move(ULONG cbBookmark, const void* pBookmark, LARGE_INTEGER dlOffset, DBFETCHROWS* pFetchParams)
{
    if (cbBookmark != 1 || pBookmark == nullptr)
        return DB_E_BADBOOKMARK;
    if (shared->db == nullptr)
        return E_UNEXPECTED;
    constexpr std::int64_t kFar = std::int64_t{1} << 62;
    std::int64_t base = 0;
    switch (*static_cast<const BYTE*>(pBookmark)) {
    case DBBMK_BEGINNING: base = -1; break;
    case DBBMK_CURRENT: base = position; break;
    case DBBMK_END: {
        base = Total();
        if (base < 0)
            return E_FAIL;
        break;
    }
    default: return DB_E_BADBOOKMARK;
    }
    const std::int64_t offset = std::clamp<std::int64_t>(dlOffset.QuadPart, -kFar, kFar);
    std::int64_t target = std::max<std::int64_t>(base + offset, -1);
    // The end is known once some read got there; beyond it the cursor stands at the end.
    if (shared->knownCount >= 0)
        target = std::min(target, shared->knownCount);
    position = target;
    // A target that was cut to either limit is reported here. With 10 rows known, DBBMK_BEGINNING
    // and offset 20 ask for 19 and stop at 10.
    if (pFetchParams == nullptr)
        return target != base + offset ? DB_S_ENDOFCURSOR : S_OK;
    return Fetch(target, pFetchParams);
}

HRESULT CSqliteCursor::Clone(DWORD, REFIID riid, IUnknown** ppvClonedCursor)
{
    if (ppvClonedCursor == nullptr)
        return E_POINTER;
    *ppvClonedCursor = nullptr;
    // The clone begins before the first row with no bindings and no statement; neither is copied
    // from this cursor.
    ComPtr<CSqliteCursor> clone = MakeCom<CSqliteCursor>(shared);
    return clone->QueryInterface(riid, reinterpret_cast<void**>(ppvClonedCursor));
}

HRESULT CSqliteCursor::GetApproximateCount(LARGE_INTEGER* pudlApproxCount, DWORD* pdwFullyPopulated)
{
    if (pudlApproxCount == nullptr)
        return E_POINTER;
    const bool exact = shared->knownCount >= 0;
    pudlApproxCount->QuadPart = exact ? shared->knownCount : shared->lastCount;
    if (pdwFullyPopulated != nullptr)
        *pdwFullyPopulated = exact ? 0 : 1;
    return S_OK;
}

// The temporary ComPtr takes a reference and Detach leaves it with the caller, who has to release
// it.
HRESULT CSqliteCursor::FindConnectionPoint(REFIID iid, IConnectionPoint** point)
{
    if (point == nullptr)
        return E_POINTER;
    *point = nullptr;
    if (iid != IID_INotifyDBEvents)
        return CONNECT_E_NOCONNECTION;
    *point = ComPtr<CConnectionPoint>(shared->point).Detach();
    return S_OK;
}
