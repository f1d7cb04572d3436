// The MapInfo spatial data source: one layer per table named in the spatial data
// name, all in one coordinate system. A name ending in .mif is an interchange file (its
// .mid rows beside it) and reads as the same data stored as a table would.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "model/data_source.h"

class CMapInfoSource : public CSpatialDataSource {
public:
    CMapInfoSource() = default;
    ~CMapInfoSource() override;

    // Opens every table of the name (quoted paths, or one unquoted path) in order;
    // each that opens and reads in the first table's coordinate system becomes a
    // layer. Returns isOpen: true when at least one table was read.
    bool Open(const std::string& spatialDataName) override;
    void Close() override;

    // Why tables of the last Open were left out: the reason alone when one table was
    // named, else "path": reason per table left out, joined by "; ". Empty when every
    // named table was read.
    std::string FailureReason() const;

private:
    // Opens the interchange file at `path` as one more layer, or notes why not.
    void OpenInterchange(const std::string& path);

    std::vector<std::pair<std::string, std::string>> failures;  // path, reason
    std::size_t tablesNamed = 0;
};
