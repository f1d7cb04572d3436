// The MapInfo spatial data source: one layer per table named in the spatial data
// name, all in one coordinate system.
#pragma once

#include <string>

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

    // Why tables of the last Open were left out, one "path: reason" per table joined
    // by "; "; empty when every table was read.
    const std::string& FailureReason() const { return failure; }

private:
    std::string failure;
};
