// The three spatial data sources of a control, held by value, and the choice among them
// by the spatial data type.
#pragma once

#include <string_view>

#include "readers/atlasgis/atlas_source.h"
#include "readers/autocad/autocad_source.h"
#include "readers/mapinfo/mapinfo_source.h"

struct CSpatialSources {
    CMapInfoSource mapInfo;
    CAtlasSource atlasGis;
    CAutoCadSource autoCad;

    // A type containing "AutoCAD" selects the drawing source, else one containing
    // "AtlasGIS" the AtlasGIS source, else the MapInfo source (case-sensitive).
    CSpatialDataSource& ForType(std::string_view type);
};
