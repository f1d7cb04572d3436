#include "hosts/cli/mbtiles.h"

#include "hosts/cli/output_file.h"
#include "platform/dbcursor/sqlite/mbtiles_file.h"

namespace tintara::cli {

MbtilesWriter::MbtilesWriter(std::string path) : path_(std::move(path)) {}

MbtilesWriter::~MbtilesWriter()
{
    db_.reset();
    if (out_)
        out_->Discard();
}

bool MbtilesWriter::Fail()
{
    if (error_.empty())
        error_ = db_ ? db_->Error() : "the tiles database is not open";
    return false;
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
    db_ = std::make_unique<CMbtilesWriter>();
    return db_->Create(out_->TemporaryPath()) || Fail();
}

bool MbtilesWriter::PutMetadata(std::string_view name, std::string_view value)
{
    return (db_ && error_.empty() && db_->PutMetadata(name, value)) || Fail();
}

bool MbtilesWriter::PutTile(int zoom, std::int64_t column, std::int64_t tmsRow, std::string_view png)
{
    return (db_ && error_.empty() && db_->PutTile(zoom, column, tmsRow, png)) || Fail();
}

bool MbtilesWriter::Commit()
{
    if (!db_ || !error_.empty())
        return Fail();
    if (!db_->Finish())
        return Fail();
    db_.reset();
    if (!out_->Commit()) {
        error_ = out_->Error();
        return false;
    }
    out_.reset();
    return true;
}

}  // namespace tintara::cli
