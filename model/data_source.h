// The base class of the spatial data readers: their layers, extent and coordinate system.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "model/coord_sys.h"
#include "model/geometry.h"
#include "model/layer.h"

class CSpatialDataSource {
public:
    CSpatialDataSource() = default;
    CSpatialDataSource(const CSpatialDataSource&) = delete;
    CSpatialDataSource& operator=(const CSpatialDataSource&) = delete;
    virtual ~CSpatialDataSource();

    // Reads the data at path, appends layers, grows extent and sets isOpen to 1 on
    // success. Returns false when nothing could be read (isOpen keeps its value).
    virtual bool Open(const std::string& path) = 0;
    // Destroys all layers, sets isOpen to 0 and extent to the empty rectangle; the
    // coordinate-system block keeps its values.
    virtual void Close();

    // Changes with every Close (and so with every reopening), and differs between
    // sources: whoever keeps per-feature data of the layers knows when it is out of date.
    std::uint64_t Generation() const { return generation_; }

    // Grows extent to include r (an empty r changes nothing).
    void GrowExtent(const RECT& r);

    std::int32_t isOpen = 0;
    std::vector<CMapLayer> layers;   // drawing order: later layers lie on top
    RECT extent = kEmptyRect;
    CCoordSys coordSys;

private:
    static std::uint64_t NextGeneration();
    std::uint64_t generation_ = NextGeneration();
};
