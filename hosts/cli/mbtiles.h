// The MBTiles 1.3 writer of `tintara tiles`, the one place of the command that speaks
// SQLite. The database is built in the output writer's temporary file beside the target
// (OutputFile), then flushed, closed and renamed over the target, so that a failed or
// interrupted run leaves an earlier file of the name as it was.
//
// Tables: metadata (name, value) and tiles (zoom_level, tile_column, tile_row,
// tile_data) with a unique index on the tile's address, as MBTiles readers expect. Rows
// are in TMS order (row 0 at the bottom). Every value goes in through bound parameters.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace tintara::cli {

class OutputFile;

class MbtilesWriter {
public:
    explicit MbtilesWriter(std::string path);
    ~MbtilesWriter();   // a writer not committed leaves the target as it was
    MbtilesWriter(const MbtilesWriter&) = delete;
    MbtilesWriter& operator=(const MbtilesWriter&) = delete;

    // Creates the temporary database with its tables. False with Error() set.
    bool Open();
    bool PutMetadata(std::string_view name, std::string_view value);
    // tmsRow counts from the bottom row of the zoom level.
    bool PutTile(int zoom, std::int64_t column, std::int64_t tmsRow, std::string_view png);
    // Ends the transaction, closes the database and replaces the target with it.
    bool Commit();

    const std::string& Error() const { return error_; }

private:
    bool Exec(const char* sql);
    bool Fail(const std::string& what);
    void CloseDatabase();

    std::string path_;
    std::unique_ptr<OutputFile> out_;
    sqlite3* db_ = nullptr;
    sqlite3_stmt* putTile_ = nullptr;
    sqlite3_stmt* putMetadata_ = nullptr;
    std::string error_;
};

}  // namespace tintara::cli
