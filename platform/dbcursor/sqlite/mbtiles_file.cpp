/*
 * Writes and reads SQLite databases with the two MBTiles tables, metadata and tiles. The writer
 * makes the tables and begins one transaction in Create, takes rows through PutMetadata and
 * PutTile, and commits in Finish. The reader looks for both tables in Open, then gives out the
 * metadata, a walk over the tiles or a single tile. Each side keeps its connection and lasting
 * statements in a Db, whose destructor cleans up after an early end. Tile rows are stored and
 * returned with the numbers given, without flipping.
 */
#include "platform/dbcursor/sqlite/mbtiles_file.h"

#include <sqlite3.h>

struct CMbtilesWriter::Db {
    sqlite3* db = nullptr;
    sqlite3_stmt* putTile = nullptr;
    sqlite3_stmt* putMetadata = nullptr;
    ~Db()
    {
        // Statements go before the connection, because sqlite3_close refuses while any are left.
        // Finalizing null does nothing, so a Db that was only partly set up can be destroyed too.
        sqlite3_finalize(putTile);
        sqlite3_finalize(putMetadata);
        if (db != nullptr)
            sqlite3_close(db);
    }
};

// Defaulted here and not in the class, because destroying db_ needs the complete Db.
CMbtilesWriter::CMbtilesWriter() = default;
CMbtilesWriter::~CMbtilesWriter() = default;

// Keeps only the first message, so the errors that follow from a failure do not hide its cause. It
// returns false so that callers can return it directly or put it after ||.
bool CMbtilesWriter::Fail(const std::string& what)
{
    if (error_.empty())
        error_ = db_ && db_->db != nullptr ? what + ": " + sqlite3_errmsg(db_->db) : what;
    return false;
}

bool CMbtilesWriter::Create(const std::string& path)
{
    db_ = std::make_unique<Db>();
    // Without SQLITE_OPEN_CREATE the file must already exist; an empty one counts as an empty
    // database. SQLITE_OPEN_NOFOLLOW refuses a path that is a symbolic link.
    if (sqlite3_open_v2(path.c_str(), &db_->db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOFOLLOW, nullptr) != SQLITE_OK)
        return Fail("cannot open the tiles database");
    // The journal mode has to be set before BEGIN, as it cannot change inside a transaction. With
    // journal and syncing off there is nothing to roll back to, so a file is usable only once
    // Finish has returned true. The CREATE statements fail if the tables already exist.
    if (sqlite3_exec(db_->db,
                     "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; PRAGMA application_id=0x4d504258;"
                     "CREATE TABLE metadata (name TEXT, value TEXT);"
                     "CREATE UNIQUE INDEX name ON metadata (name);"
                     "CREATE TABLE tiles (zoom_level INTEGER, tile_column INTEGER, tile_row INTEGER, tile_data BLOB);"
                     "CREATE UNIQUE INDEX tile_index ON tiles (zoom_level, tile_column, tile_row);"
                     "BEGIN;",
                     nullptr, nullptr, nullptr) != SQLITE_OK)
        return Fail("SQLite refused the tiles table");
    // Together with the unique indexes, OR REPLACE lets the last write win: a second tile with the
    // same zoom, column and row replaces the first, as does a second value for a metadata name.
    if (sqlite3_prepare_v2(db_->db, "INSERT OR REPLACE INTO tiles VALUES (?1, ?2, ?3, ?4)", -1, &db_->putTile,
                           nullptr) != SQLITE_OK ||
        sqlite3_prepare_v2(db_->db, "INSERT OR REPLACE INTO metadata VALUES (?1, ?2)", -1, &db_->putMetadata,
                           nullptr) != SQLITE_OK)
        return Fail("SQLite refused the tiles table");
    return true;
}

bool CMbtilesWriter::PutMetadata(std::string_view name, std::string_view value)
{
    if (!db_ || db_->putMetadata == nullptr)
        return Fail("the tiles database is not open");
    sqlite3_stmt* st = db_->putMetadata;
    // A statement that has been stepped must be reset before it takes new values.
    sqlite3_reset(st);
    // SQLITE_TRANSIENT makes SQLite copy the bytes, since the statement keeps its bindings after
    // the caller's views are gone. The sizes are passed, so the views need no terminator.
    sqlite3_bind_text64(st, 1, name.data(), name.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
    sqlite3_bind_text64(st, 2, value.data(), value.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
    return sqlite3_step(st) == SQLITE_DONE || Fail("cannot store the metadata " + std::string(name));
}

bool CMbtilesWriter::PutTile(int zoom, std::int64_t column, std::int64_t tmsRow, std::string_view data)
{
    if (!db_ || db_->putTile == nullptr)
        return Fail("the tiles database is not open");
    sqlite3_stmt* st = db_->putTile;
    sqlite3_reset(st);
    sqlite3_bind_int(st, 1, zoom);
    sqlite3_bind_int64(st, 2, column);
    sqlite3_bind_int64(st, 3, tmsRow);
    // A view with a null pointer is stored as NULL, which the reader gives back as empty data.
    sqlite3_bind_blob64(st, 4, data.data(), data.size(), SQLITE_TRANSIENT);
    return sqlite3_step(st) == SQLITE_DONE || Fail("cannot store a tile");
}

bool CMbtilesWriter::Finish()
{
    // An earlier failure also ends here, so an incomplete set of tiles is not committed. Fail then
    // keeps the message of that failure.
    if (!db_ || db_->db == nullptr || !error_.empty())
        return Fail("the tiles database is not open");
    sqlite3_finalize(db_->putTile);
    sqlite3_finalize(db_->putMetadata);
    // Set to null so that ~Db does not finalize them a second time if the commit or the close
    // fails.
    db_->putTile = nullptr;
    db_->putMetadata = nullptr;
    if (sqlite3_exec(db_->db, "COMMIT;", nullptr, nullptr, nullptr) != SQLITE_OK)
        return Fail("cannot commit the tiles database");
    if (sqlite3_close(db_->db) != SQLITE_OK)
        return Fail("cannot close the tiles database");
    // Already closed, so ~Db must not close it again when db_ is reset.
    db_->db = nullptr;
    db_.reset();
    return true;
}

struct CMbtilesReader::Db {
    sqlite3* db = nullptr;
    // Prepared by the first ReadTile and kept for the later ones.
    sqlite3_stmt* readTile = nullptr;
    ~Db()
    {
        sqlite3_finalize(readTile);
        if (db != nullptr)
            sqlite3_close(db);
    }
};

CMbtilesReader::CMbtilesReader() = default;
CMbtilesReader::~CMbtilesReader() = default;

bool CMbtilesReader::Fail(const std::string& what)
{
    if (error_.empty())
        error_ = db_ && db_->db != nullptr ? what + ": " + sqlite3_errmsg(db_->db) : what;
    return false;
}

bool CMbtilesReader::Open(const std::string& path)
{
    db_ = std::make_unique<Db>();
    // Read-only, never created; no extensions, and the schema's own functions and views
    // are not trusted.
    if (sqlite3_open_v2(path.c_str(), &db_->db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
        return Fail("cannot open the tiles database");
    sqlite3_db_config(db_->db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    sqlite3_stmt* st = nullptr;
    // SQLite reads the file only when it needs the schema, so a file that is no database usually
    // passes the open and fails here. Views count as well, since MBTiles allows them in place of
    // the tables.
    if (sqlite3_prepare_v2(db_->db,
                           "SELECT count(*) FROM sqlite_master WHERE type IN ('table', 'view') AND "
                           "name IN ('metadata', 'tiles')",
                           -1, &st, nullptr) != SQLITE_OK)
        return Fail("not an MBTiles file");
    // Tables and views share one set of names, so a count of 2 means that both are there.
    const bool both = sqlite3_step(st) == SQLITE_ROW && sqlite3_column_int(st, 0) == 2;
    sqlite3_finalize(st);
    if (!both) {
        // Set directly because no SQLite call failed, and Fail would add an unrelated SQLite
        // message.
        error_ = "not an MBTiles file (it has no metadata and tiles tables)";
        return false;
    }
    return true;
}

// Appends to rows without clearing it; after a failure midway, the rows read so far remain in it.
bool CMbtilesReader::ReadMetadata(std::vector<std::pair<std::string, std::string>>& rows)
{
    if (!db_ || db_->db == nullptr)
        return Fail("the tiles database is not open");
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db_->db, "SELECT name, value FROM metadata", -1, &st, nullptr) != SQLITE_OK)
        return Fail("cannot read the metadata");
    int rc = SQLITE_ROW;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        // The text is fetched before its size, because fetching may convert the value and the size
        // must be that of the converted text. NULL becomes an empty string.
        const auto* name = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        const int nameSize = sqlite3_column_bytes(st, 0);
        const auto* value = reinterpret_cast<const char*>(sqlite3_column_text(st, 1));
        const int valueSize = sqlite3_column_bytes(st, 1);
        rows.emplace_back(std::string(name != nullptr ? name : "", name != nullptr ? nameSize : 0),
                          std::string(value != nullptr ? value : "", value != nullptr ? valueSize : 0));
    }
    sqlite3_finalize(st);
    return rc == SQLITE_DONE || Fail("cannot read the metadata");
}

// Visits the tiles by zoom, then column, then row, until visit returns false. That stop also
// returns false but sets no error, which tells it from a failure. The data points into SQLite's
// memory and is valid only during the visit, so a visitor that keeps it must copy it.
bool CMbtilesReader::ForEachTile(
    const std::function<bool(int zoom, std::int64_t column, std::int64_t tmsRow, std::string_view data)>& visit)
{
    if (!db_ || db_->db == nullptr)
        return Fail("the tiles database is not open");
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db_->db,
                           "SELECT zoom_level, tile_column, tile_row, tile_data FROM tiles "
                           "ORDER BY zoom_level, tile_column, tile_row",
                           -1, &st, nullptr) != SQLITE_OK)
        return Fail("cannot read the tiles");
    int rc = SQLITE_ROW;
    bool stopped = false;
    // stopped is tested first, so no further row is read once the visitor has had enough.
    while (!stopped && (rc = sqlite3_step(st)) == SQLITE_ROW) {
        const void* blob = sqlite3_column_blob(st, 3);
        const int size = sqlite3_column_bytes(st, 3);
        const std::string_view data(blob != nullptr ? static_cast<const char*>(blob) : "",
                                    blob != nullptr ? static_cast<std::size_t>(size) : 0);
        stopped = !visit(sqlite3_column_int(st, 0), sqlite3_column_int64(st, 1), sqlite3_column_int64(st, 2), data);
    }
    sqlite3_finalize(st);
    if (stopped)
        return false;
    return rc == SQLITE_DONE || Fail("cannot read the tiles");
}

// A tile that is not there is no error: the result is true, found is false and data is left as it
// was. False means that the database is not open or SQLite failed.
bool CMbtilesReader::ReadTile(int zoom, std::int64_t column, std::int64_t tmsRow, std::string& data, bool& found)
{
    found = false;
    if (!db_ || db_->db == nullptr)
        return Fail("the tiles database is not open");
    if (db_->readTile == nullptr &&
        sqlite3_prepare_v2(db_->db,
                           "SELECT tile_data FROM tiles WHERE zoom_level = ?1 AND tile_column = ?2 AND tile_row = ?3",
                           -1, &db_->readTile, nullptr) != SQLITE_OK)
        return Fail("cannot read the tiles");
    sqlite3_stmt* st = db_->readTile;
    sqlite3_bind_int(st, 1, zoom);
    sqlite3_bind_int64(st, 2, column);
    sqlite3_bind_int64(st, 3, tmsRow);
    const int rc = sqlite3_step(st);
    if (rc == SQLITE_ROW) {
        const void* blob = sqlite3_column_blob(st, 0);
        const int size = sqlite3_column_bytes(st, 0);
        // Copied before the reset below, which makes the blob pointer invalid.
        data.assign(blob != nullptr ? static_cast<const char*>(blob) : "",
                    blob != nullptr ? static_cast<std::size_t>(size) : 0);
        found = true;
    }
    // Reset right after use, so that the statement holds no read lock between calls and can take
    // new values in the next one.
    sqlite3_reset(st);
    sqlite3_clear_bindings(st);
    return rc == SQLITE_ROW || rc == SQLITE_DONE || Fail("cannot read the tile");
}
