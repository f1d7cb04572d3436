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
    layers.clear();
    isOpen = 0;
    extent = kEmptyRect;
}

void CSpatialDataSource::GrowExtent(const RECT& r)
{
    GrowRect(extent, r);
}
