/*
 * Substring tests run in a fixed order, and unrecognised text still gets a source, never an error.
 */
#include "control/spatial_sources.h"

#include "resources/string_table.h"

CSpatialDataSource& CSpatialSources::ForType(std::string_view type)
{
    if (type.find(LoadResString(IDS_AUTOCAD)) != std::string_view::npos)
        return autoCad;
    if (type.find(LoadResString(IDS_ATLASGIS)) != std::string_view::npos)
        return atlasGis;
    return mapInfo;
}
