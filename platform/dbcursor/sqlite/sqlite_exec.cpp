/*
 * Runs a batch of SQL text on a connection that is opened and closed within the one call.
 */
#include "platform/dbcursor/sqlite/sqlite_exec.h"

#include <sqlite3.h>

bool ExecSqlite(const std::string& path, const std::string& sql, std::string& error)
{
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
        error = "cannot open database '" + path + "': " + (db ? sqlite3_errmsg(db) : "out of memory");
        // A failed open can still leave a handle, which has to be closed; its message is copied
        // into error before that. Closing null does nothing.
        sqlite3_close(db);
        return false;
    }
    sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, nullptr);
    // Another connection (a data control's poll) may hold a read lock for a moment.
    sqlite3_busy_timeout(db, 5000);
    char* message = nullptr;
    const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message);
    if (rc != SQLITE_OK)
        error = message ? message : sqlite3_errstr(rc);
    sqlite3_free(message);
    sqlite3_close(db);
    return rc == SQLITE_OK;
}
