// CSqliteCursor: the cursor of the SQLite data control. Each cursor (the first one and
// every clone) steps a statement of its own over the data control's query, so rows go
// from SQLite straight into the fetch blocks without a copy of the whole result; the
// cursors of one data control share its connection, its columns and one connection
// point for INotifyDBEvents sinks.
//
// A statement that has begun reading holds a read transaction until it reaches the end
// of its rows (or the cursor moves back or goes away), so that one read through the
// cursor sees one state of the database.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/dbcursor/connection_point.h"
#include "platform/dbcursor/cursor.h"
#include "platform/dbcursor/fetch_writer.h"

struct sqlite3;
struct sqlite3_stmt;

// What the cursors of one data control share with it.
struct CSqliteShared {
    CSqliteShared();
    sqlite3* db = nullptr;  // null once the data control is closed: the cursors then fail
    std::string sql;
    std::vector<CRowsetColumn> columns;
    // Bumped when the data changed: statements prepared before read again from the start.
    std::uint64_t generation = 0;
    // The rows of the last complete read of this generation, or -1; lastCount is the
    // last complete read of any generation (an estimate once the data changed).
    std::int64_t knownCount = -1;
    std::int64_t lastCount = 0;
    std::string lastError;
    ComPtr<CConnectionPoint> point;
};

class CSqliteCursor final : public CComObject<ICursorScroll, IConnectionPointContainer> {
public:
    explicit CSqliteCursor(std::shared_ptr<CSqliteShared> shared) : shared(std::move(shared)) {}
    ~CSqliteCursor() override;

    // ICursor
    HRESULT GetColumnsCursor(REFIID riid, IUnknown** ppvColumnsCursor, ULONG* pcRows) override;
    HRESULT SetBindings(ULONG cCol, const DBCOLUMNBINDING* rgBoundColumns, ULONG cbRowLength, DWORD dwFlags) override;
    HRESULT GetNextRows(LARGE_INTEGER udlRowsToSkip, DBFETCHROWS* pFetchParams) override;
    // Starts reading the database again at the beginning.
    HRESULT Requery() override;
    // ICursorMove
    HRESULT Move(ULONG cbBookmark, const void* pBookmark, LARGE_INTEGER dlOffset, DBFETCHROWS* pFetchParams) override;
    HRESULT Clone(DWORD dwFlags, REFIID riid, IUnknown** ppvClonedCursor) override;
    // ICursorScroll: exact (flag 0) once a read of the current data reached the end,
    // else the last count known, with flag 1.
    HRESULT GetApproximateCount(LARGE_INTEGER* pudlApproxCount, DWORD* pdwFullyPopulated) override;
    // IConnectionPointContainer
    HRESULT FindConnectionPoint(REFIID iid, IConnectionPoint** point) override;

private:
    // Makes the statement hold row r. False at the end of the rows or on an error (hr).
    bool SeekRow(std::int64_t r, HRESULT& hr);
    bool Step(HRESULT& hr);
    void Restart();
    // The number of rows (reading to the end when no read has got there); -1 on error.
    std::int64_t Total();
    HRESULT Fetch(std::int64_t start, DBFETCHROWS* fetch);

    std::shared_ptr<CSqliteShared> shared;
    sqlite3_stmt* stmt = nullptr;
    std::uint64_t stmtGeneration = 0;
    std::int64_t stepped = 0;  // rows the statement returned since it began
    bool holding = false;      // the statement holds row stepped - 1
    bool atEnd = false;        // the statement came to its end after `stepped` rows
    std::vector<DBCOLUMNBINDING> bindings;
    ULONG rowLength = 0;
    std::int64_t position = -1;  // -1: before the first row
    std::string scratch;         // converted text of one value
};
