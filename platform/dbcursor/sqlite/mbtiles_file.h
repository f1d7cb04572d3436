// MBTiles 1.3 files, the tile store of `tintara tiles`: a writer that builds a new
// database in an empty file, and a reader of an existing one (for joining the files of
// several runs). Callers see no SQLite type; every value goes in through bound
// parameters.
//
// Tables: metadata (name, value) and tiles (zoom_level, tile_column, tile_row,
// tile_data) with a unique index on the tile's address, as MBTiles readers expect. Rows
// are in TMS order (row 0 at the bottom of the zoom level).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class CMbtilesWriter {
public:
    CMbtilesWriter();
    ~CMbtilesWriter();  // a writer not finished closes the database as it stands
    CMbtilesWriter(const CMbtilesWriter&) = delete;
    CMbtilesWriter& operator=(const CMbtilesWriter&) = delete;

    // Creates the tables in the file at path, which must be empty (a new database), and
    // opens one transaction for all that follows. No journal is kept: the caller writes
    // into a temporary file and renames it only when Finish succeeded. False with
    // Error() set.
    bool Create(const std::string& path);
    bool PutMetadata(std::string_view name, std::string_view value);
    // tmsRow counts from the bottom row of the zoom level. A tile of the same address
    // replaces the earlier one.
    bool PutTile(int zoom, std::int64_t column, std::int64_t tmsRow, std::string_view data);
    // Commits and closes the database. False with Error() set.
    bool Finish();

    const std::string& Error() const { return error_; }

private:
    struct Db;
    bool Fail(const std::string& what);
    std::unique_ptr<Db> db_;
    std::string error_;
};

class CMbtilesReader {
public:
    CMbtilesReader();
    ~CMbtilesReader();
    CMbtilesReader(const CMbtilesReader&) = delete;
    CMbtilesReader& operator=(const CMbtilesReader&) = delete;

    // Opens the file read-only and checks that it has MBTiles' two tables. False with
    // Error() set.
    bool Open(const std::string& path);
    // Every metadata row, in the order of the table.
    bool ReadMetadata(std::vector<std::pair<std::string, std::string>>& rows);
    // Calls visit for every tile, ordered by zoom, column and row; visit returns false to
    // stop (ForEachTile then returns false with Error() unchanged).
    bool ForEachTile(
        const std::function<bool(int zoom, std::int64_t column, std::int64_t tmsRow, std::string_view data)>& visit);
    // The data of the tile at one address (tmsRow from the bottom), found set false when
    // the file has none there. A reader serves one thread at a time; the statement is
    // prepared once.
    bool ReadTile(int zoom, std::int64_t column, std::int64_t tmsRow, std::string& data, bool& found);

    const std::string& Error() const { return error_; }

private:
    struct Db;
    bool Fail(const std::string& what);
    std::unique_ptr<Db> db_;
    std::string error_;
};
