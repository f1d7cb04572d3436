#include "model/data_source.h"

CSpatialDataSource::~CSpatialDataSource() = default;

void CSpatialDataSource::Close()
{
    layers.clear();
    isOpen = 0;
    extent = kEmptyRect;
}

void CSpatialDataSource::GrowExtent(const RECT& r)
{
    GrowRect(extent, r);
}
