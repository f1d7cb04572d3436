// The spatial data sources of the command: the control's own three, chosen by the
// control's rule (CSpatialSources::ForType), and what a failed Open says.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "control/spatial_sources.h"

namespace tintara::cli {

// "AutoCAD", "AtlasGIS" or "MapInfo": the kind of `chosen`, one of `sources`.
std::string_view SourceKind(const CSpatialSources& sources, const CSpatialDataSource& chosen);

// Why the last Open of `source` read nothing, as far as the reader knows it ("no such
// file", "not a MapInfo table header", ...); empty when it cannot tell.
std::string DescribeOpenFailure(const CSpatialDataSource& source);

// The control's spelling ("MapInfo", "AtlasGIS", "AutoCAD") of a type given on the
// command line without regard to case; "dxf" and "dwg" name AutoCAD drawings. Nullopt
// for anything else.
std::optional<std::string> CanonicalSpatialType(std::string_view type);

// The type of the spatial data `name` (one path, or several in double quotes: the
// first decides): by the extension (.tab .mif MapInfo, .agf .aif AtlasGIS, .dxf .dwg
// AutoCAD), else by the file's first bytes, else MapInfo.
std::string GuessSpatialType(const std::string& name);

// The paths of a spatial data name: each one in double quotes, or the whole name.
std::vector<std::string> SpatialDataPaths(const std::string& name);

}  // namespace tintara::cli
