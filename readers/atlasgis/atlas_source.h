// The spatial data source of AtlasGIS geographic file sets.
#pragma once

#include <string>

#include "model/data_source.h"

class CAtlasSource : public CSpatialDataSource {
public:
    CAtlasSource() = default;
    ~CAtlasSource() override;

    // Opens every geographic file (.agf) that the spatial data name lists (double-
    // quoted paths, or one unquoted path). Each file set whose coordinate system equals
    // the first one's appends its layers and grows the extent by its header extent; a
    // file set that cannot be opened or read, or has another coordinate system, adds
    // nothing, and the other paths are still tried. Returns true when isOpen is 1.
    bool Open(const std::string& spatialDataName) override;
    void Close() override;

    // Why file sets of the last Open were left out, one "path: reason" per set joined
    // by "; "; empty when every set was read.
    const std::string& FailureReason() const { return failure; }

private:
    std::string failure;
};
