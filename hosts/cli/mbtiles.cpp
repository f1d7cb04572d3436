#include "hosts/cli/mbtiles.h"

#include <sqlite3.h>

#include "hosts/cli/output_file.h"

namespace tintara::cli {

MbtilesWriter::MbtilesWriter(std::string path) : path_(std::move(path)) {}

MbtilesWriter::~MbtilesWriter()
{
    CloseDatabase();
    if (out_) out_->Discard();
}

void MbtilesWriter::CloseDatabase()
{
    sqlite3_finalize(putTile_);
    sqlite3_finalize(putMetadata_);
    putTile_ = nullptr;
    putMetadata_ = nullptr;
    if (db_ != nullptr) sqlite3_close(db_);
    db_ = nullptr;
}

bool MbtilesWriter::Fail(const std::string& what)
{
    if (error_.empty()) error_ = db_ != nullptr ? what + ": " + sqlite3_errmsg(db_) : what;
    return false;
}

bool MbtilesWriter::Exec(const char* sql)
{
    return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK || Fail("SQLite refused the tiles table");
}

bool MbtilesWriter::Open()
{
    out_ = std::make_unique<OutputFile>(path_);
    if (!out_->Open()) {
        error_ = out_->Error();
        return false;
    }
    // The temporary file is empty, which SQLite takes as a new database. Durability comes
    // from the output writer's flush before the rename; a run that fails leaves only the
    // temporary file, which is removed, so no journal is needed.
    if (sqlite3_open_v2(out_->TemporaryPath().c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOFOLLOW, nullptr) !=
        SQLITE_OK)
        return Fail("cannot open the tiles database");
    if (!Exec("PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; PRAGMA application_id=0x4d504258;"
              "CREATE TABLE metadata (name TEXT, value TEXT);"
              "CREATE UNIQUE INDEX name ON metadata (name);"
              "CREATE TABLE tiles (zoom_level INTEGER, tile_column INTEGER, tile_row INTEGER, tile_data BLOB);"
              "CREATE UNIQUE INDEX tile_index ON tiles (zoom_level, tile_column, tile_row);"
              "BEGIN;"))
        return false;
    if (sqlite3_prepare_v2(db_, "INSERT OR REPLACE INTO tiles VALUES (?1, ?2, ?3, ?4)", -1, &putTile_, nullptr) !=
            SQLITE_OK ||
        sqlite3_prepare_v2(db_, "INSERT OR REPLACE INTO metadata VALUES (?1, ?2)", -1, &putMetadata_, nullptr) !=
            SQLITE_OK)
        return Fail("SQLite refused the tiles table");
    return true;
}

bool MbtilesWriter::PutMetadata(std::string_view name, std::string_view value)
{
    if (putMetadata_ == nullptr) return Fail("the tiles database is not open");
    sqlite3_reset(putMetadata_);
    sqlite3_bind_text(putMetadata_, 1, name.data(), static_cast<int>(name.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(putMetadata_, 2, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
    return sqlite3_step(putMetadata_) == SQLITE_DONE || Fail("cannot store the metadata " + std::string(name));
}

bool MbtilesWriter::PutTile(int zoom, std::int64_t column, std::int64_t tmsRow, std::string_view png)
{
    if (putTile_ == nullptr) return Fail("the tiles database is not open");
    sqlite3_reset(putTile_);
    sqlite3_bind_int(putTile_, 1, zoom);
    sqlite3_bind_int64(putTile_, 2, column);
    sqlite3_bind_int64(putTile_, 3, tmsRow);
    sqlite3_bind_blob64(putTile_, 4, png.data(), png.size(), SQLITE_TRANSIENT);
    return sqlite3_step(putTile_) == SQLITE_DONE || Fail("cannot store a tile");
}

bool MbtilesWriter::Commit()
{
    if (db_ == nullptr || !error_.empty()) return Fail("the tiles database is not open");
    sqlite3_finalize(putTile_);
    sqlite3_finalize(putMetadata_);
    putTile_ = nullptr;
    putMetadata_ = nullptr;
    if (!Exec("COMMIT;")) return false;
    if (sqlite3_close(db_) != SQLITE_OK) return Fail("cannot close the tiles database");
    db_ = nullptr;
    if (!out_->Commit()) {
        error_ = out_->Error();
        return false;
    }
    out_.reset();
    return true;
}

}  // namespace tintara::cli
