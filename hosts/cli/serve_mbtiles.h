// `tintara serve --mbtiles FILE`: the tiles of an MBTiles file as they are, read through
// the SQLite data layer (CMbtilesReader), one reader per worker. A file written by
// `tintara tiles` brings its grid (tintara_grid) and its bins (json) along, so the page
// shows it on that grid with its legend; any other file is taken as web tiles (EPSG:3857,
// 256 pixels), as MBTiles files usually are.
#pragma once

#include <array>
#include <memory>
#include <string>

#include <QByteArray>

#include "hosts/cli/legend.h"
#include "hosts/cli/serve_pool.h"
#include "hosts/cli/tiles.h"

namespace tintara::cli {

struct MbtilesFacts {
    std::string name;  // metadata name, else the file's name
    TileGrid grid;
    std::string gridJson;            // the grid as the page reads it
    std::string json;                // the json metadata entry as stored; empty: none
    QByteArray tileType;             // image/png, image/jpeg or image/webp, by format
    LegendContent legend;            // the bins of json, without counts
    std::array<double, 4> bounds{};  // min x, min y, max x, max y in the page's coordinates
    bool hasBounds = false;
    int minZoom = 0;
    int maxZoom = 0;
};

// Reads the metadata. False with error set when the file is not MBTiles, holds tiles of
// a format a browser does not show, or describes a grid that cannot be one.
bool ReadMbtilesFacts(const std::string& path, MbtilesFacts& facts, std::string& error);

// A worker's backend over its own read-only connection to the file.
std::unique_ptr<ServeBackend> OpenMbtilesBackend(const std::string& path, const TileGrid& grid, std::string& error);

}  // namespace tintara::cli
