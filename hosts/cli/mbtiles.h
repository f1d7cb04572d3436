// The MBTiles output of `tintara tiles`: the database (CMbtilesWriter, in the SQLite
// data layer) is built in the output writer's temporary file beside the target
// (OutputFile), then closed and renamed over the target, so that a failed or interrupted
// run leaves an earlier file of the name as it was.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

class CMbtilesWriter;

namespace tintara::cli {

class OutputFile;

class MbtilesWriter {
public:
    explicit MbtilesWriter(std::string path);
    ~MbtilesWriter();  // a writer not committed leaves the target as it was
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
    bool Fail();

    std::string path_;
    std::unique_ptr<OutputFile> out_;
    std::unique_ptr<CMbtilesWriter> db_;
    std::string error_;
};

}  // namespace tintara::cli
