// `tintara tiles`: the tile pyramid of a map over the data's extent, each tile drawn by
// the control with its view set to the tile's rectangle of a fixed pixel grid.
//
// The grid is in the data's own coordinates (data units, y up). Longitude/latitude data
// take the grid of EPSG:4326 as web maps know it: two tiles side by side at zoom 0
// covering -180..180 by -90..90 degrees, four times as many at each further zoom.
// Projected data take a square grid over the extent: one tile at zoom 0 whose side is
// the extent's longer side, its top-left corner at the extent's top-left.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CSpatialDataSource;

namespace tintara::cli {

struct TileGrid {
    bool geographic = false;   // EPSG:4326 (longitude/latitude data)
    double originX = 0.0;      // top-left corner of tile (0, 0), data units
    double originY = 0.0;
    double unitsPerPixel0 = 1.0;  // at zoom 0
    double unitsPerDegree = 1.0;  // geographic grids: data units per degree
    int columns0 = 1;          // tiles across at zoom 0 (rows0 down)
    int rows0 = 1;
    int tileSize = 256;

    double UnitsPerPixel(int zoom) const;
    std::int64_t Columns(int zoom) const { return std::int64_t{columns0} << zoom; }
    std::int64_t Rows(int zoom) const { return std::int64_t{rows0} << zoom; }
};

// The grid for the source's data at tiles of tileSize pixels. Longitude/latitude data are
// those whose coordinate system is projection 1 (MapInfo's and AtlasGIS's longitude and
// latitude); the file's scale gives the data units per degree.
TileGrid GridFor(const CSpatialDataSource& source, int tileSize);

struct TileAddress {
    int zoom = 0;
    std::int64_t column = 0;   // from the left
    std::int64_t row = 0;      // from the top (XYZ order; MBTiles stores TMS rows)
    bool operator==(const TileAddress&) const = default;
};

// The tiles from minZoom to maxZoom that a visible feature's bounds meet (edges count),
// by zoom, then row, then column. Tiles no feature meets are left out.
std::vector<TileAddress> PlanTiles(const CSpatialDataSource& source, const TileGrid& grid, int minZoom, int maxZoom);

// The deepest zoom accepted: every grid coordinate of it fits a 32-bit device coordinate.
inline constexpr int kMaxTileZoom = 12;
inline constexpr int kMinTileSize = 16;
inline constexpr int kMaxTileSize = 1024;

// The grid as the MBTiles metadata and a web page describe it (one JSON object):
// "crs" ("EPSG:4326" or "simple"), "origin", "resolutions" (data units per pixel by zoom
// from 0 to maxZoom), "tileSize", "columns0", "rows0"; for EPSG:4326 the units per
// degree.
std::string GridJson(const TileGrid& grid, int maxZoom);
class JsonWriter;
void GridJsonInto(JsonWriter& json, const TileGrid& grid, int maxZoom);

// `tintara tiles --help`.
const char* TilesUsage();

}  // namespace tintara::cli
