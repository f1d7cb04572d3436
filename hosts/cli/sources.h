// The spatial data sources of the command: the control's own three, chosen by the
// control's rule (CSpatialSources::ForType), and what a failed Open says.
#pragma once

#include <string>
#include <string_view>

#include "control/spatial_sources.h"

namespace tintara::cli {

// "AutoCAD", "AtlasGIS" or "MapInfo": the kind of `chosen`, one of `sources`.
std::string_view SourceKind(const CSpatialSources& sources, const CSpatialDataSource& chosen);

// Why the last Open of `source` read nothing, as far as the reader knows it ("no such
// file", "not a MapInfo table header", ...); empty when it cannot tell.
std::string DescribeOpenFailure(const CSpatialDataSource& source);

}  // namespace tintara::cli
