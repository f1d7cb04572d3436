// The spatial data source that a spatial data type selects, as the control chooses it.
#pragma once

#include <memory>
#include <string>
#include <string_view>

class CSpatialDataSource;

namespace tintara::cli {

// "AutoCAD", "AtlasGIS" or "MapInfo": a type containing "AutoCAD" selects the drawing
// source, else one containing "AtlasGIS" the AtlasGIS source, else (also for an empty
// type) the MapInfo source.
std::string_view SourceKindForType(std::string_view type);

// A new, closed source of the kind the type selects; null when that reader is not part
// of this build.
std::unique_ptr<CSpatialDataSource> MakeSourceForType(std::string_view type);

// Why the last Open of `source` read nothing, as far as the reader knows it ("no such
// file", "not a MapInfo table header", ...); empty when it cannot tell.
std::string DescribeOpenFailure(const CSpatialDataSource& source);

}  // namespace tintara::cli
