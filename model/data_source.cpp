#include "model/data_source.h"

CSpatialDataSource::~CSpatialDataSource() = default;

std::uint64_t CSpatialDataSource::NextGeneration()
{
    static std::uint64_t next = 0;
    return ++next;
}

void CSpatialDataSource::Close()
{
    generation_ = NextGeneration();
    layers_.clear();
    isOpen_ = false;
    extent = kEmptyRect;
}

void CSpatialDataSource::GrowExtent(const RECT& r)
{
    GrowRect(extent, r);
}
