// `tintara tiles`: the tile pyramid of a map over the data's extent, each tile drawn by
// the control with its view set to the tile's rectangle of a fixed pixel grid.
//
// The grid is in the data's own coordinates (data units, y up). Longitude/latitude data
// take the grid of EPSG:4326 as web maps know it: two tiles side by side at zoom 0
// covering -180..180 by -90..90 degrees, four times as many at each further zoom; the
// file's scales and displacement place the degrees in data units (pixels are square in
// degrees, so not in data units when the two scales differ).
// Projected data take a square grid over the extent: one tile at zoom 0 whose side is
// the extent's longer side, its top-left corner at the extent's top-left.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "hosts/cli/option_table.h"

class CGdiDrawSurface;
class CHeadlessSite;
class CQtBitmapDC;
class CSpatialDataSource;
class CTesselCtrl;
class QImage;

namespace tintara::cli {

struct TileGrid {
    bool geographic = false;  // EPSG:4326 (longitude/latitude data)
    double originX = 0.0;     // top-left corner of tile (0, 0), data units
    double originY = 0.0;
    double unitsPerPixel0 = 1.0;  // at zoom 0, across
    double unitsPerDegree = 1.0;  // geographic grids: data units per degree of longitude
    // Geographic grids: data units per degree of latitude, and the data units of
    // longitude and latitude 0.
    double unitsPerDegreeY = 1.0;
    double displacementX = 0.0;
    double displacementY = 0.0;
    int columns0 = 1;  // tiles across at zoom 0 (rows0 down)
    int rows0 = 1;
    int tileSize = 256;

    double UnitsPerPixel(int zoom) const;
    // The pixels' height in data units: their width times the ratio of the scales.
    double UnitsPerPixelY(int zoom) const;
    // Degrees of a data unit (geographic grids; other grids give the units).
    double LongitudeOf(double x) const { return (x - displacementX) / unitsPerDegree; }
    double LatitudeOf(double y) const { return (y - displacementY) / unitsPerDegreeY; }
    std::int64_t Columns(int zoom) const { return std::int64_t{columns0} << zoom; }
    std::int64_t Rows(int zoom) const { return std::int64_t{rows0} << zoom; }
};

// The grid for the source's data at tiles of tileSize pixels. Longitude/latitude data are
// those whose coordinate system is projection 1 (MapInfo's and AtlasGIS's longitude and
// latitude); the file's scales and displacements give the data units of a degree.
TileGrid GridFor(const CSpatialDataSource& source, int tileSize);

struct TileAddress {
    int zoom = 0;
    std::int64_t column = 0;  // from the left
    std::int64_t row = 0;     // from the top (XYZ order; MBTiles stores TMS rows)
    bool operator==(const TileAddress&) const = default;
};

// The tiles from minZoom to maxZoom that a visible feature's bounds meet (edges count),
// by zoom, then row, then column. Tiles no feature meets are left out. features, when
// given, receives the number of visible features whose bounds meet each tile.
std::vector<TileAddress> PlanTiles(const CSpatialDataSource& source, const TileGrid& grid, int minZoom, int maxZoom,
                                   std::vector<std::size_t>* features = nullptr);

// A piece of work for a tile's drawer: the rows of tile `tile` (an index into the
// planned tiles) from tileSize * band / bands to tileSize * (band + 1) / bands; bands is
// 1 for a whole tile.
struct TileWork {
    std::size_t tile = 0;
    int band = 0;
    int bands = 1;
};

// The order in which jobs workers take the planned tiles, given the features that meet
// each: the costliest first, so that the work left at the end is short. With more than
// one worker, a tile that alone costs more than the share of the whole that keeps every
// worker busy (the tile of zoom 0 of a large map) is cut into bands of rows, drawn by
// several workers. Every tile's rows are covered once.
std::vector<TileWork> ScheduleTiles(const std::vector<std::size_t>& features, int jobs, int tileSize);

// The deepest zoom accepted: every grid coordinate of it fits a 32-bit device coordinate.
inline constexpr int kMaxTileZoom = 12;
inline constexpr int kMinTileSize = 16;
inline constexpr int kMaxTileSize = 1024;

// The grid as the MBTiles metadata and a web page describe it (one JSON object):
// "crs" ("EPSG:4326" or "simple"), "origin", "resolutions" (data units per pixel by zoom
// from 0 to maxZoom), "tileSize", "columns0", "rows0"; for EPSG:4326 the units per
// degree, and when they differ from those across or are displaced, "unitsPerDegreeY" and
// "displacement" (the data units of longitude and latitude 0).
std::string GridJson(const TileGrid& grid, int maxZoom);
class JsonWriter;
void GridJsonInto(JsonWriter& json, const TileGrid& grid, int maxZoom);

struct RenderOptions;

// The options of `tintara render` that say what a map shows (the spatial data's type,
// the user data, the stored properties and puts, the bin and colour options), for the
// commands that draw the map in tiles.
std::vector<OptionSpec> MapOptionTable(RenderOptions& parsed);

// One control set up as render sets up its control: the stored state or the defaults,
// the spatial data, the user data pasted through the site's clipboard, then the puts in
// order. False with message set when the data do not open or a put is refused, and
// badUsage (when given) set when that is the command line's fault, as render counts it
// (no spatial data named, --value-field with --data, a field the data do not have);
// warnAs (the command's name) prints a warning for user data without rows, null stays
// silent.
bool PrepareMapControl(CHeadlessSite& site, CTesselCtrl& control, const RenderOptions& options, std::string& message,
                       const char* warnAs, bool* badUsage = nullptr);

// The legend's bins (value and "#RRGGBB") with the grid, as one JSON object: the json
// entry of the MBTiles metadata.
std::string TileMetadataJson(CTesselCtrl& control, const TileGrid& grid, int maxZoom);

// Draws tiles of a grid from a control into PNG bytes. Each drawer keeps its own
// pictures, surface and encoder, and only reads the control: once the control is
// prepared (CTesselCtrl::PrepareGridDrawing), drawers on several threads draw from it at
// once, one drawer per thread, while nothing changes the control.
class TileDrawer {
public:
    explicit TileDrawer(int tileSize);
    ~TileDrawer();
    TileDrawer(const TileDrawer&) = delete;
    TileDrawer& operator=(const TileDrawer&) = delete;
    // The tile's PNG; empty with error set when the control is not prepared or the
    // encoder failed.
    std::string Draw(const CTesselCtrl& control, const TileGrid& grid, const TileAddress& tile, std::string& error);
    // The rows top to top + height of the tile, with exactly the pixels Draw gives them,
    // into the same rows of a picture from NewTile, given by its pixels (bits()) and
    // bytesPerLine(): drawers on several threads fill the rows of one picture, which must
    // not be touched otherwise meanwhile. False with error set when the control is not
    // prepared.
    bool DrawRows(const CTesselCtrl& control, const TileGrid& grid, const TileAddress& address, int top, int height,
                  unsigned char* tileBits, std::size_t bytesPerLine, std::string& error);
    // A picture of one tile of tileSize pixels for DrawRows.
    static QImage NewTile(int tileSize);
    // The PNG of a tile's picture, as Draw gives it; empty when the encoder failed.
    std::string Encode(const QImage& tile);

private:
    static constexpr std::size_t kPlainTilesKept = 64;
    struct PngWriter;
    // The PNG of the tile at (left, top) of picture.
    std::string EncodeAt(const QImage& picture, int left, int top);
    // A picture as wide as a tile with its margins and height pixels high.
    CQtBitmapDC& Picture(int height);
    int tileSize_;
    std::vector<std::unique_ptr<CQtBitmapDC>> pictures_;
    std::unique_ptr<CGdiDrawSurface> surface_;
    std::vector<std::uint32_t> hits_;
    std::unique_ptr<PngWriter> png_;
    // The PNGs of tiles of one colour, by that colour (QRgb).
    std::vector<std::pair<std::int64_t, std::string>> plainTiles_;
};

// The PNG of a tile: 8-bit paletted when the picture has at most 256 colours (a map
// drawn without antialiasing has only its bins', outlines' and background's), else 32-bit;
// it decodes to exactly the picture's pixels. Empty when the encoder failed.
std::string TilePng(const QImage& image);

// `tintara tiles --help`.
const char* TilesUsage();

}  // namespace tintara::cli
