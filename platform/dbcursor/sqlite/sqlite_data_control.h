// CSqliteDataControl: a container's data control over an SQLite database. It opens the
// database read-only with extension loading off, prepares the container's one query
// (a single statement that reads: anything that would write is refused), and offers
// its rows through CSqliteCursor: values in SQLite's own text form, converted from
// UTF-8 to the ANSI code page; NULL as a null status.
//
// Changes made by other connections and processes are found by polling PRAGMA
// data_version: when it changed, the query is run again (its columns read anew, and a
// query that no longer runs reported), the cursors read the new data from their next
// fetch on, and every advised INotifyDBEvents sink receives DidEvent with
// DBEVENT_CURRENT_ROW_DATA_CHANGED and reason DBREASON_MODIFIED. The container calls
// Poll (or PollIfDue from its event loop); the control starts no thread and no timer.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/dbcursor/sqlite/sqlite_cursor.h"

struct sqlite3;
struct sqlite3_stmt;

class CSqliteDataControl {
public:
    CSqliteDataControl();
    ~CSqliteDataControl();
    CSqliteDataControl(const CSqliteDataControl&) = delete;
    CSqliteDataControl& operator=(const CSqliteDataControl&) = delete;

    // Opens the database at path and runs query. On failure returns false with a message
    // in error (the database cannot be opened, the query does not compile: SQLite's own
    // message, the text holds more than one statement, the statement would write or
    // returns no columns) and the control is closed.
    bool Open(const std::string& path, const std::string& query, std::string& error);
    void Close();
    bool IsOpen() const { return db != nullptr; }

    // The cursor of the query's rows (null when closed); its clones share the rowset and
    // the sinks.
    ComPtr<ICursor> Cursor() const { return cursor ? ComPtr<ICursor>(cursor.Get()) : nullptr; }
    // The result columns of the last run (names in the ANSI code page).
    std::vector<CRowsetColumn> Columns() const;
    // Sinks advised on the control's cursors.
    std::size_t SinkCount() const { return shared ? shared->point->SinkCount() : 0; }

    // One poll now: when data_version changed since the last run, runs the query again
    // and notifies the sinks. True when the data changed; false when nothing changed, or
    // the query no longer runs (no notification: a bound control keeps the rows it has,
    // and LastError says why; the next poll tries again).
    bool Poll();
    // The interval of PollIfDue (default 1000 ms; 0 polls on every call).
    void SetPollInterval(std::chrono::milliseconds interval) { pollInterval = interval; }
    std::chrono::milliseconds PollInterval() const { return pollInterval; }
    // Polls when the interval has passed since the last poll.
    bool PollIfDue(std::chrono::steady_clock::time_point now);

    // The last failure of the query or of a cursor's read.
    const std::string& LastError() const
    {
        return shared && !shared->lastError.empty() ? shared->lastError : lastError;
    }

private:
    // Runs the query's first step: the columns (bindable by declared type, else by the
    // first row's value) into columns; false with lastError when the query fails.
    bool ReadColumns(std::vector<CRowsetColumn>& columns);
    bool ReadDataVersion(std::int64_t& version);

    sqlite3* db = nullptr;
    sqlite3_stmt* query = nullptr;
    sqlite3_stmt* dataVersionQuery = nullptr;
    std::int64_t dataVersion = 0;
    std::shared_ptr<CSqliteShared> shared;
    ComPtr<CSqliteCursor> cursor;
    std::chrono::milliseconds pollInterval{1000};
    std::chrono::steady_clock::time_point lastPoll{};
    std::string lastError;
};
