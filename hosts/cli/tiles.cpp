// `tintara tiles`: plans the tiles of the pyramid that the data meet, reads the spatial
// data once into one control (set up as `tintara render` sets up its control), draws the
// tiles from it on worker threads, each through a surface and pictures of its own, and
// hands the PNG of every tile to one writer: an MBTiles file or a z/x/y.png directory.
#include "hosts/cli/tiles.h"

#include <malloc.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include <QBuffer>
#include <QImage>
#include <QImageWriter>
#include <QList>
#include <QMessageLogContext>
#include <QString>

#include "automation/tessel_dispatch.h"
#include "control/spatial_sources.h"
#include "control/tessel_ctrl.h"
#include "hosts/cli/command_report.h"
#include "hosts/cli/commands.h"
#include "hosts/cli/container_files.h"
#include "hosts/cli/field_options.h"
#include "hosts/cli/json.h"
#include "hosts/cli/mbtiles.h"
#include "hosts/cli/option_table.h"
#include "hosts/cli/output_file.h"
#include "hosts/cli/property_text.h"
#include "hosts/cli/render_options.h"
#include "hosts/cli/sources.h"
#include "model/data_source.h"
#include "model/gdi_draw_surface.h"
#include "model/layer.h"
#include "model/map_object.h"
#include "platform/com/ascii_case.h"
#include "platform/com/bstr.h"
#include "platform/dbcursor/sqlite/mbtiles_file.h"
#include "platform/olectl/dispatch_map.h"
#include "platform/olectl/headless_site.h"
#include "platform/qt/qt_application.h"
#include "platform/qt/qt_memory_dc.h"
#include "thematic/bin_record.h"

namespace tintara::cli {

// ---- the grid

double TileGrid::UnitsPerPixel(int zoom) const
{
    return std::ldexp(unitsPerPixel0, -zoom);
}

double TileGrid::UnitsPerPixelY(int zoom) const
{
    return geographic ? UnitsPerPixel(zoom) * (unitsPerDegreeY / unitsPerDegree) : UnitsPerPixel(zoom);
}

TileGrid GridFor(const CSpatialDataSource& source, int tileSize)
{
    TileGrid grid;
    grid.tileSize = tileSize;
    const CCoordSys& cs = source.coordSys;
    if (cs.projectionCode == 1) {
        auto usable = [](double scale) { return std::isfinite(scale) && scale > 0.0 ? scale : 1.0; };
        const double scale = usable(cs.xScale);
        grid.geographic = true;
        grid.unitsPerDegree = scale;
        grid.unitsPerDegreeY = usable(cs.yScale);
        grid.displacementX = std::isfinite(cs.xDisplacement) ? cs.xDisplacement : 0.0;
        grid.displacementY = std::isfinite(cs.yDisplacement) ? cs.yDisplacement : 0.0;
        grid.originX = -180.0 * scale + grid.displacementX;
        grid.originY = 90.0 * grid.unitsPerDegreeY + grid.displacementY;
        grid.unitsPerPixel0 = 180.0 * scale / tileSize;
        grid.columns0 = 2;
        grid.rows0 = 1;
        return grid;
    }
    const RECT& e = source.extent;
    const bool has = e.left <= e.right && e.top <= e.bottom;
    const double w = has ? static_cast<double>(e.right) - e.left : 0.0;
    const double h = has ? static_cast<double>(e.bottom) - e.top : 0.0;
    const double side = std::max({w, h, 1.0});
    grid.originX = has ? e.left : 0.0;
    grid.originY = has ? e.bottom : 0.0;
    grid.unitsPerPixel0 = side / tileSize;
    return grid;
}

namespace {

// The most tiles of one zoom that the plan counts in a table rather than by address.
constexpr std::int64_t kMostCountedTiles = std::int64_t{1} << 20;

}  // namespace

std::vector<TileAddress> PlanTiles(const CSpatialDataSource& source, const TileGrid& grid, int minZoom, int maxZoom,
                                   std::vector<std::size_t>* features)
{
    std::vector<TileAddress> tiles;
    if (features)
        features->clear();
    for (int z = minZoom; z <= maxZoom; ++z) {
        const double span = grid.UnitsPerPixel(z) * grid.tileSize;
        const double spanY = grid.UnitsPerPixelY(z) * grid.tileSize;
        const std::int64_t columns = grid.Columns(z);
        const std::int64_t rows = grid.Rows(z);
        auto clampIndex = [](double v, std::int64_t n) {
            if (!(v >= 0.0))
                return std::int64_t{0};
            return v >= static_cast<double>(n - 1) ? n - 1 : static_cast<std::int64_t>(v);
        };
        // The features of each tile: counted in a table of the zoom's tiles while it is
        // small (as at the low zooms, where every feature is counted once or more), else
        // by (row, column).
        const bool table = columns * rows <= kMostCountedTiles;
        std::vector<std::size_t> counts(table ? static_cast<std::size_t>(columns * rows) : 0);
        std::map<std::pair<std::int64_t, std::int64_t>, std::size_t> marked;
        for (const CMapLayer& layer : source.Layers()) {
            if (!layer.visible)
                continue;
            for (const CFeatureEntry& feature : layer.features) {
                if (!feature.object)
                    continue;
                const RECT& b = feature.object->GetBounds();
                if (b.left > b.right || b.top > b.bottom)
                    continue;
                const double x0 = (b.left - grid.originX) / span;
                const double x1 = (b.right - grid.originX) / span;
                const double y0 = (grid.originY - b.bottom) / spanY;  // top row
                const double y1 = (grid.originY - b.top) / spanY;
                if (x1 < 0.0 || y1 < 0.0 || x0 > static_cast<double>(columns) || y0 > static_cast<double>(rows))
                    continue;
                const std::int64_t c0 = clampIndex(std::floor(x0), columns);
                const std::int64_t c1 = clampIndex(std::floor(x1), columns);
                const std::int64_t r0 = clampIndex(std::floor(y0), rows);
                const std::int64_t r1 = clampIndex(std::floor(y1), rows);
                for (std::int64_t r = r0; r <= r1; ++r)
                    for (std::int64_t c = c0; c <= c1; ++c)
                        table ? ++counts[static_cast<std::size_t>(r * columns + c)] : ++marked[{r, c}];
            }
        }
        auto add = [&](std::int64_t r, std::int64_t c, std::size_t count) {
            tiles.push_back({z, c, r});
            if (features)
                features->push_back(count);
        };
        for (std::size_t i = 0; i < counts.size(); ++i)
            if (counts[i] != 0)
                add(static_cast<std::int64_t>(i) / columns, static_cast<std::int64_t>(i) % columns, counts[i]);
        for (const auto& [at, count] : marked)
            add(at.first, at.second, count);
    }
    return tiles;
}

namespace {

// The cost of a tile beyond its features' (filling, reading out and encoding the
// picture), in features: about what a tile of the 100,000-region grid takes to encode.
constexpr std::size_t kTileCost = 200;
// Each worker's share of the whole is cut into at least this many pieces of work.
constexpr std::size_t kPiecesPerWorker = 4;
// A band holds at least this many rows.
constexpr int kMinBandRows = 16;

}  // namespace

std::vector<TileWork> ScheduleTiles(const std::vector<std::size_t>& features, int jobs, int tileSize)
{
    struct Costed {
        TileWork work;
        std::size_t cost;
    };
    std::vector<Costed> pieces;
    pieces.reserve(features.size());
    std::size_t total = 0;
    for (std::size_t f : features)
        total += f + kTileCost;
    const std::size_t workers = static_cast<std::size_t>(std::max(jobs, 1));
    const std::size_t piece = std::max<std::size_t>(total / (workers * kPiecesPerWorker), 1);
    const int mostBands = std::min(std::max(tileSize / kMinBandRows, 1), 2 * static_cast<int>(workers));
    for (std::size_t i = 0; i < features.size(); ++i) {
        const std::size_t cost = features[i] + kTileCost;
        int bands = 1;
        if (workers > 1 && cost > piece)
            bands = static_cast<int>(
                std::min<std::size_t>((cost + piece - 1) / piece, static_cast<std::size_t>(mostBands)));
        for (int b = 0; b < bands; ++b)
            pieces.push_back({{i, b, bands}, features[i] / static_cast<std::size_t>(bands) + kTileCost});
    }
    std::stable_sort(pieces.begin(), pieces.end(), [](const Costed& a, const Costed& b) { return a.cost > b.cost; });
    std::vector<TileWork> order;
    order.reserve(pieces.size());
    for (const Costed& p : pieces)
        order.push_back(p.work);
    return order;
}

std::string GridJson(const TileGrid& grid, int maxZoom)
{
    JsonWriter json;
    GridJsonInto(json, grid, maxZoom);
    return json.TakeText();
}

void GridJsonInto(JsonWriter& json, const TileGrid& grid, int maxZoom)
{
    json.BeginObject();
    json.Key("crs").String(grid.geographic ? "EPSG:4326" : "simple");
    json.Key("origin").BeginArray().Double(grid.originX).Double(grid.originY).EndArray();
    json.Key("resolutions").BeginArray();
    for (int z = 0; z <= maxZoom; ++z)
        json.Double(grid.UnitsPerPixel(z));
    json.EndArray();
    json.Key("tileSize").Int(grid.tileSize);
    json.Key("columns0").Int(grid.columns0);
    json.Key("rows0").Int(grid.rows0);
    if (grid.geographic) {
        json.Key("unitsPerDegree").Double(grid.unitsPerDegree);
        if (grid.unitsPerDegreeY != grid.unitsPerDegree || grid.displacementX != 0.0 || grid.displacementY != 0.0) {
            json.Key("unitsPerDegreeY").Double(grid.unitsPerDegreeY);
            json.Key("displacement").BeginArray().Double(grid.displacementX).Double(grid.displacementY).EndArray();
        }
    }
    json.EndObject();
}

namespace {

constexpr int kPngQuality = 50;
// The free memory the allocator keeps for reuse rather than returning it.
constexpr int kKeptFreeMemory = 64 << 20;
// The metadata entry that marks a shard's file with its K/N.
constexpr std::string_view kShardKey = "tintara_shard";
// Pixels drawn around each tile and cut away (see TileDrawer): wider than the pieces the
// surface splits lines into, so that no pixel a clipped line moves is kept.
constexpr int kTileMargin = 32;
static_assert(kTileMargin > CGdiDrawSurface::kGridPiece);

constexpr CommandReport kReport{"tiles"};

struct TilesOptions {
    RenderOptions render;  // the spatial data, user data, bin and colour options
    int minZoom = 0;
    int maxZoom = -1;
    int tileSize = 256;
    int jobs = 0;            // 0: one per core
    std::int64_t shard = 0;  // --shard K/N: the tiles whose index modulo N is K
    std::int64_t shards = 1;
    std::string output;
    std::optional<std::string> name;
};

// The most shards a pyramid is cut into.
constexpr std::int64_t kMaxShards = 1'000'000;

// "K/N" as two whole numbers with 0 <= K < N <= kMaxShards.
bool ParseShard(std::string_view text, std::int64_t& shard, std::int64_t& shards)
{
    const std::size_t slash = text.find('/');
    if (slash == std::string_view::npos)
        return false;
    auto whole = [](std::string_view t, std::int64_t& out) {
        if (t.empty() || t.front() < '0' || t.front() > '9')
            return false;
        const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), out);
        return ec == std::errc() && end == t.data() + t.size();
    };
    std::int64_t k = 0, n = 0;
    if (!whole(text.substr(0, slash), k) || !whole(text.substr(slash + 1), n) || n < 1 || n > kMaxShards || k >= n)
        return false;
    shard = k;
    shards = n;
    return true;
}

// The options of render that say what is drawn; the rest (view, size, output) are
// the pyramid's own.
constexpr std::string_view kSharedOptions[] = {"--type", "--data", "--feature-names", "--value-field", "--name-from",
                                               "--properties", "--set", "--bins", "--bin-algorithm",
                                               "--color-algorithm", "--reverse", "--back-color",
                                               // How --data is read, as render reads it.
                                               "--encoding", "--header", "--csv", "--name-column", "--value-column",
                                               "--decimal-comma", "--keep-text-values", "--strict", "--raw"};

}  // namespace

std::vector<OptionSpec> MapOptionTable(RenderOptions& parsed)
{
    std::vector<OptionSpec> table;
    bool scratch = false;
    std::optional<RenderFormat> scratchFormat;
    for (OptionSpec& spec : RenderOptionTable(parsed, scratch, scratchFormat)) {
        if (std::find(std::begin(kSharedOptions), std::end(kSharedOptions), spec.name) != std::end(kSharedOptions))
            table.push_back(std::move(spec));
    }
    return table;
}

namespace {

std::vector<OptionSpec> TilesOptionTable(TilesOptions& parsed, bool& haveOutput, bool& haveZoom)
{
    std::vector<OptionSpec> table = MapOptionTable(parsed.render);
    table.push_back({"--zoom",
                     {},
                     "MIN-MAX",
                     "the zoom levels to draw, from 0 to 12; one number\nfor one level",
                     [&parsed, &haveZoom](std::string_view v, std::string& error) {
                         const std::size_t dash = v.find('-');
                         int lo = 0, hi = 0;
                         const bool ok = dash == std::string_view::npos ? ParseWholeNumber(v, lo) && (hi = lo, true)
                                                                        : ParseWholeNumber(v.substr(0, dash), lo) &&
                                                                              ParseWholeNumber(v.substr(dash + 1), hi);
                         if (!ok || lo < 0 || hi < lo || hi > kMaxTileZoom) {
                             error = "--zoom needs MIN-MAX with 0 <= MIN <= MAX <= " + std::to_string(kMaxTileZoom) +
                                     ", not '" + std::string(v) + "'";
                             return false;
                         }
                         parsed.minZoom = lo;
                         parsed.maxZoom = hi;
                         haveZoom = true;
                         return true;
                     }});
    table.push_back({"--tile-size",
                     {},
                     "N",
                     "tile side in pixels, default 256, from 16 to 1024",
                     [&parsed](std::string_view v, std::string& error) {
                         int n = 0;
                         if (!ParseWholeNumber(v, n) || n < kMinTileSize || n > kMaxTileSize) {
                             error = "--tile-size needs a whole number from " + std::to_string(kMinTileSize) + " to " +
                                     std::to_string(kMaxTileSize) + ", not '" + std::string(v) + "'";
                             return false;
                         }
                         parsed.tileSize = n;
                         return true;
                     }});
    table.push_back({"--jobs", "-j", "N", "worker threads drawing from one read of the data;\ndefault one per core",
                     [&parsed](std::string_view v, std::string& error) {
                         int n = 0;
                         if (!ParseWholeNumber(v, n) || n < 1 || n > 256) {
                             error = "--jobs needs a whole number from 1 to 256, not '" + std::string(v) + "'";
                             return false;
                         }
                         parsed.jobs = n;
                         return true;
                     }});
    table.push_back(
        {"--shard",
         {},
         "K/N",
         "draw only share K of N (0 <= K < N): the tiles whose\nindex in the plan (by zoom, row, column) modulo N\n"
         "is K; join the shards' files with --merge",
         [&parsed](std::string_view v, std::string& error) {
             if (!ParseShard(v, parsed.shard, parsed.shards)) {
                 error = "--shard needs K/N with 0 <= K < N <= " + std::to_string(kMaxShards) + ", not '" +
                         std::string(v) + "'";
                 return false;
             }
             return true;
         }});
    table.push_back({"--name",
                     {},
                     "TEXT",
                     "the MBTiles name, default the spatial data's file name",
                     [&parsed](std::string_view v, std::string&) {
                         parsed.name = std::string(v);
                         return true;
                     }});
    table.push_back({"--output", "-o", "OUT",
                     "OUT.mbtiles (an MBTiles 1.3 file) or a directory that\nreceives Z/X/Y.png",
                     [&parsed, &haveOutput](std::string_view v, std::string&) {
                         parsed.output = std::string(v);
                         haveOutput = true;
                         return true;
                     }});
    table.push_back({"--help", "-h", {}, "show this text", [](std::string_view, std::string&) { return true; }});
    return table;
}

const char* TilesUsageText()
{
    static const std::string usage = [] {
        TilesOptions scratch;
        bool a = false, b = false;
        return std::string("usage: tintara tiles [--type TYPE] NAME [--data FILE.tsv] [--properties FORM]\n"
                           "                     [bin and colour options] --zoom MIN-MAX [--tile-size N]\n"
                           "                     [--jobs N] [--shard K/N] [--name TEXT] -o OUT.mbtiles|DIR\n"
                           "       tintara tiles --merge OUT.mbtiles PART.mbtiles...\n"
                           "\n"
                           "Draws the tile pyramid of the map over the data's extent. Longitude/latitude\n"
                           "data take the EPSG:4326 grid (two tiles at zoom 0, Leaflet's L.CRS.EPSG4326);\n"
                           "projected data a square grid over the extent (one tile at zoom 0, shown with\n"
                           "L.CRS.Simple). Each tile is drawn by the control with its view set to the\n"
                           "tile's rectangle, so it has exactly the pixels of that area in one large\n"
                           "picture. Tiles that no feature meets are not written. The MBTiles metadata\n"
                           "hold name, format, bounds, minzoom, maxzoom, crs, the grid, and a json entry\n"
                           "with the legend's bins and the grid.\n"
                           "\n"
                           "With --shard K/N only every Nth tile of the plan is drawn, so that N runs,\n"
                           "on one machine or many, share the work; --merge joins their MBTiles files\n"
                           "into one, checking that they are the N shards of one pyramid.\n"
                           "\n"
                           "  NAME                  the spatial data, as for tintara render\n") +
               OptionsHelp(TilesOptionTable(scratch, a, b)) +
               "\n"
               "Exit status: 0 written, 1 the data or the output failed, 2 bad usage.\n";
    }();
    return usage.c_str();
}

ParseResult ParseTilesOptions(int argc, char** argv, TilesOptions& options, std::string& error)
{
    TilesOptions& parsed = options;
    bool haveOutput = false;
    bool haveZoom = false;
    const std::vector<OptionSpec> table = TilesOptionTable(parsed, haveOutput, haveZoom);
    const ParseResult result = ParseOptions(
        argc, argv, table,
        [&parsed](std::string_view arg, std::string& message) {
            if (parsed.render.spatialDataName) {
                message = "more than one spatial data name ('" + *parsed.render.spatialDataName + "', '" +
                          std::string(arg) + "')";
                return false;
            }
            parsed.render.spatialDataName = std::string(arg);
            return true;
        },
        error);
    if (result != ParseResult::Ok)
        return result;
    if (!haveZoom) {
        error = "no zoom levels: give --zoom MIN-MAX";
        return ParseResult::BadUsage;
    }
    if (!haveOutput || parsed.output.empty()) {
        error = "no output: give -o OUT.mbtiles or -o DIR";
        return ParseResult::BadUsage;
    }
    return ParseResult::Ok;
}

bool EndsWithMbtiles(const std::string& path)
{
    constexpr std::string_view suffix = ".mbtiles";
    return path.size() >= suffix.size() &&
           EqualsAsciiNoCase(std::string_view(path).substr(path.size() - suffix.size()), suffix);
}

// Puts one property by name, its value read from text by the property's type.
bool Put(CTesselCtrl& control, const PropertyPut& put, std::string& message)
{
    const TlMember* member = FindControlProperty(put.name);
    if (member == nullptr) {
        message = "unknown property " + put.name + " ('tintara render --list-properties' lists them all)";
        return false;
    }
    try {
        PutTesselProperty(control, put.name, PropertyValueFromText(*member, put.value));
        return true;
    } catch (const CDispatchException& e) {
        message = put.name + " = " + put.value + ": " + e.Description();
        return false;
    }
}

}  // namespace

bool PrepareMapControl(CHeadlessSite& site, CTesselCtrl& control, const RenderOptions& options, std::string& message,
                       const char* warnAs, bool* badUsage)
{
    bool usage = false;
    if (badUsage == nullptr)
        badUsage = &usage;
    *badUsage = false;
    control.SetClientSite(&site);
    // Set before a property bag or NAME opens the drawing (the source reads it then).
    if (options.nameFrom)
        control.Sources().autoCad.nameRule = *options.nameFrom;
    if (options.loadProperties) {
        if (!LoadPropertyFile(control, *options.loadProperties, message))
            return false;
    } else {
        control.OnResetState();
    }
    // The type before the name, so that the name opens with it; without one, the type
    // follows the name's extension or first bytes, as render takes it.
    if (options.spatialDataType) {
        const std::optional<std::string> type = CanonicalSpatialType(*options.spatialDataType);
        if (!Put(control, {"SpatialDataType", type ? *type : *options.spatialDataType}, message))
            return false;
    } else if (options.spatialDataName &&
               !Put(control, {"SpatialDataType", GuessSpatialType(*options.spatialDataName)}, message)) {
        return false;
    }
    if (options.spatialDataName && !Put(control, {"SpatialDataName", *options.spatialDataName}, message))
        return false;
    if (control.GetSpatialDataName().empty()) {
        message = "no spatial data: give NAME, or --properties that name it";
        *badUsage = true;
        return false;
    }
    if (!control.CurrentSource().IsOpen()) {
        const std::string& name = control.GetSpatialDataName();
        std::error_code ec;
        const bool missing = name.find('"') == std::string::npos && !std::filesystem::exists(name, ec);
        message = "cannot open the spatial data " + name + (missing ? ": no such file" : "");
        return false;
    }
    if (options.valueField && options.dataFile) {
        message = "--value-field and --data both give the user data; give one of them";
        *badUsage = true;
        return false;
    }
    if (options.featureNames || options.valueField) {
        const FieldOptionResult fields = ApplyFieldOptions(control, options.featureNames, options.valueField);
        if (fields.outcome != FieldOptionResult::Done) {
            message = fields.message;
            *badUsage = fields.outcome == FieldOptionResult::BadUsage;
            return false;
        }
        for (const std::string& warning : fields.warnings)
            if (warnAs)
                std::fprintf(stderr, "%s: warning: %s\n", warnAs, warning.c_str());
    }
    if (options.dataFile) {
        TextInputResult input;
        if (!PasteAdaptedUserData(control, *options.dataFile, options.textInput, input, message))
            return false;
        for (const std::string& warning : input.warnings)
            if (warnAs)
                std::fprintf(stderr, "%s: warning: %s: %s\n", warnAs, options.dataFile->c_str(), warning.c_str());
        if (options.textInput.strict && !input.warnings.empty()) {
            message = "the user data " + *options.dataFile + " gave warnings, and --strict makes them errors";
            return false;
        }
        const bool empty = control.Thematic().UserData().IsEmpty();
        if (empty && warnAs)
            std::fprintf(stderr, "%s: warning: %s holds no rows of a name, a TAB and a value\n", warnAs,
                         options.dataFile->c_str());
    }
    for (const PropertyPut& put : options.puts)
        if (!Put(control, put, message))
            return false;
    return true;
}

namespace {

std::string RgbText(OLE_COLOR color)
{
    char text[16];
    std::snprintf(text, sizeof text, "#%02X%02X%02X", static_cast<unsigned>(color & 0xFF),
                  static_cast<unsigned>((color >> 8) & 0xFF), static_cast<unsigned>((color >> 16) & 0xFF));
    return text;
}

}  // namespace

std::string TileMetadataJson(CTesselCtrl& control, const TileGrid& grid, int maxZoom)
{
    JsonWriter json;
    json.BeginObject();
    json.Key("bins").BeginArray();
    for (const CBinRecord& bin : control.Thematic().Bins()) {
        json.BeginObject();
        json.Key("value");
        if (bin.Value.vt == VT_R8) {
            json.Double(bin.Value.dblVal);
        } else if (const BSTR* text = VariantString(bin.Value)) {
            json.String(AnsiToUtf8(*text));
        } else {
            VARIANT converted;
            if (SUCCEEDED(VariantChangeType(&converted, &bin.Value, 0, VT_BSTR)))
                json.String(AnsiToUtf8(converted.bstrVal));
            else
                json.Null();
        }
        json.Key("color").String(RgbText(bin.Color));
        json.EndObject();
    }
    json.EndArray();
    json.Key("grid");
    GridJsonInto(json, grid, maxZoom);
    json.EndObject();
    return json.TakeText();
}

namespace {

// "minX,minY,maxX,maxY" of the data in degrees of longitude and latitude, as MBTiles
// wants them; empty when the data hold nothing, or when their coordinates cannot be
// turned into longitude and latitude (CCoordSys::HasInverse): an MBTiles reader takes
// bounds for degrees, and a file without them is better than one with wrong ones (the
// grid in data units stays in tintara_grid). Projected data are turned back on their
// own datum.
std::string BoundsText(const CSpatialDataSource& source, const TileGrid& grid)
{
    const RECT& e = source.extent;
    if (e.left > e.right || e.top > e.bottom)
        return {};
    double v[4] = {static_cast<double>(e.left), static_cast<double>(e.top), static_cast<double>(e.right),
                   static_cast<double>(e.bottom)};
    if (grid.geographic) {
        v[0] = grid.LongitudeOf(v[0]);
        v[1] = grid.LatitudeOf(v[1]);
        v[2] = grid.LongitudeOf(v[2]);
        v[3] = grid.LatitudeOf(v[3]);
    } else {
        const CCoordSys& cs = source.coordSys;
        if (!cs.HasInverse())
            return {};
        // Points along the extent's four edges: the parallels and meridians of a conic
        // or transverse projection are curved, so the corners alone do not bound it.
        constexpr int kSteps = 64;
        const double x0 = e.left, y0 = e.top, x1 = e.right, y1 = e.bottom;
        double west = 1e300, south = 1e300, east = -1e300, north = -1e300;
        for (int side = 0; side < 4; ++side) {
            for (int k = 0; k <= kSteps; ++k) {
                const double f = static_cast<double>(k) / kSteps;
                const double ux = side == 0 ? x0 : side == 1 ? x1 : x0 + (x1 - x0) * f;
                const double uy = side == 2 ? y0 : side == 3 ? y1 : y0 + (y1 - y0) * f;
                double longitude = 0.0, latitude = 0.0;
                if (!cs.ToLongitudeLatitude(cs.XFromUnits(ux), cs.YFromUnits(uy), longitude, latitude))
                    return {};
                west = std::min(west, longitude);
                east = std::max(east, longitude);
                south = std::min(south, latitude);
                north = std::max(north, latitude);
            }
        }
        v[0] = west;
        v[1] = south;
        v[2] = east;
        v[3] = north;
    }
    v[0] = std::clamp(v[0], -180.0, 180.0);
    v[2] = std::clamp(v[2], -180.0, 180.0);
    v[1] = std::clamp(v[1], -90.0, 90.0);
    v[3] = std::clamp(v[3], -90.0, 90.0);
    std::string text;
    for (int i = 0; i < 4; ++i) {
        JsonWriter n;
        n.Double(v[i]);
        text += (i ? "," : "") + n.Text();
    }
    return text;
}

}  // namespace

namespace {

// The width x height pixels of image from (left, top) as an 8-bit paletted picture with
// exactly their colours, in the order they first show; a null image when they have more
// than 256. The control draws without antialiasing, so a tile holds only its bins'
// colours, the outlines and the background: a palette keeps every pixel and makes the
// PNG a quarter of the bytes to compress. *plain is the colour when there is only one,
// else -1.
QImage Paletted(const QImage& image, int left, int top, int width, int height, std::int64_t* plain)
{
    *plain = -1;
    if (image.format() != QImage::Format_RGB32 && image.format() != QImage::Format_ARGB32)
        return Paletted(image.copy(left, top, width, height).convertToFormat(QImage::Format_ARGB32), 0, 0, width,
                        height, plain);
    QImage indexed(width, height, QImage::Format_Indexed8);
    QList<QRgb> colors;
    // Colours to indices: a small open-addressed table (more slots than a palette holds).
    constexpr std::size_t kSlots = 1024;
    std::uint32_t keys[kSlots];
    std::int16_t values[kSlots];
    std::fill(std::begin(values), std::end(values), std::int16_t{-1});
    const QRgb opaque = image.format() == QImage::Format_RGB32 ? 0xFF000000u : 0u;
    QRgb last = 0;
    int lastIndex = -1;
    const std::size_t rowBytes = static_cast<std::size_t>(width) * sizeof(QRgb);
    const QRgb* above = nullptr;
    for (int y = 0; y < height; ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(image.constScanLine(top + y)) + left;
        uchar* out = indexed.scanLine(y);
        // A row equal to the one above (common: maps are mostly areas) has its indices.
        if (above != nullptr && std::memcmp(in, above, rowBytes) == 0) {
            std::memcpy(out, indexed.constScanLine(y - 1), static_cast<std::size_t>(width));
            continue;
        }
        above = in;
        int x = 0;
        while (x < width) {
            const QRgb c = in[x] | opaque;
            if (c != last || lastIndex < 0) {
                std::size_t slot = (c * 2654435761u) >> 22;  // top 10 bits: 0..1023
                while (values[slot] >= 0 && keys[slot] != c)
                    slot = (slot + 1) % kSlots;
                if (values[slot] < 0) {
                    if (colors.size() == 256)
                        return QImage();
                    keys[slot] = c;
                    values[slot] = static_cast<std::int16_t>(colors.size());
                    colors.push_back(c);
                }
                last = c;
                lastIndex = values[slot];
            }
            // The run of this colour: by blocks of pixels while a whole block matches.
            int end = x + 1;
            auto runBlocks = [&](auto block) {
                constexpr int n = decltype(block)::value;
                while (end + n <= width) {
                    QRgb differ = 0;
                    for (int k = 0; k < n; ++k)
                        differ |= (in[end + k] | opaque) ^ c;
                    if (differ != 0)
                        break;
                    end += n;
                }
            };
            runBlocks(std::integral_constant<int, 32>());
            runBlocks(std::integral_constant<int, 4>());
            while (end < width && (in[end] | opaque) == c)
                ++end;
            std::memset(out + x, lastIndex, static_cast<std::size_t>(end - x));
            x = end;
        }
    }
    indexed.setColorTable(colors);
    if (colors.size() == 1)
        *plain = colors.front();
    return indexed;
}

std::string EncodePng(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG", kPngQuality))
        return {};
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

}  // namespace

// One PNG writer kept for all the tiles of a drawer: a new writer looks up its format's
// handler under a lock that every thread shares, which held the workers up. The bytes
// are those of QImage::save at the same quality.
struct TileDrawer::PngWriter {
    QByteArray bytes;
    QBuffer buffer{&bytes};
    QImageWriter writer{&buffer, "PNG"};
    PngWriter() { writer.setQuality(kPngQuality); }
    std::string Encode(const QImage& image)
    {
        buffer.close();
        bytes.clear();
        buffer.open(QIODevice::WriteOnly);
        if (!writer.write(image))
            return {};
        return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    }
};

std::string TilePng(const QImage& image)
{
    std::int64_t plain = -1;
    const QImage paletted = Paletted(image, 0, 0, image.width(), image.height(), &plain);
    return EncodePng(paletted.isNull() ? image : paletted);
}

// The tile is drawn with a margin and cut out of it: the rasteriser clips a line that
// leaves the picture and starts it again from the clipped point, which moves the line's
// pixels near the picture's edge. With the edge a margin away, what shows in the tile is
// drawn as in a picture of any larger size; so are the rows of a band of the tile drawn
// with the same margin around them.
TileDrawer::TileDrawer(int tileSize)
    : tileSize_(tileSize),
      surface_(std::make_unique<CGdiDrawSurface>()),
      png_(std::make_unique<PngWriter>())
{}

TileDrawer::~TileDrawer() = default;

CQtBitmapDC& TileDrawer::Picture(int height)
{
    const int side = tileSize_ + 2 * kTileMargin;
    for (const std::unique_ptr<CQtBitmapDC>& picture : pictures_)
        if (picture->Height() == height)
            return *picture;
    pictures_.push_back(std::make_unique<CQtBitmapDC>(side, height));
    return *pictures_.back();
}

std::string TileDrawer::Draw(const CTesselCtrl& control, const TileGrid& grid, const TileAddress& t, std::string& error)
{
    const int side = tileSize_ + 2 * kTileMargin;
    CQtBitmapDC& picture = Picture(side);
    const RECT bounds{0, 0, side, side};
    const POINT offset{static_cast<std::int32_t>(t.column * tileSize_ - kTileMargin),
                       static_cast<std::int32_t>(t.row * tileSize_ - kTileMargin)};
    if (!control.DrawGridRect(*surface_, hits_, &picture, bounds, CPointD{grid.originX, grid.originY},
                              grid.UnitsPerPixel(t.zoom), offset, grid.UnitsPerPixelY(t.zoom))) {
        error = "the map changed while its tiles were drawn";
        return {};
    }
    // The tile is read in place from the picture, inside the margin.
    std::string png = EncodeAt(picture.View(), kTileMargin, kTileMargin);
    if (png.empty())
        error = "the PNG encoder failed";
    return png;
}

bool TileDrawer::DrawRows(const CTesselCtrl& control, const TileGrid& grid, const TileAddress& t, int top, int height,
                          unsigned char* tileBits, std::size_t bytesPerLine, std::string& error)
{
    const int side = tileSize_ + 2 * kTileMargin;
    CQtBitmapDC& picture = Picture(height + 2 * kTileMargin);
    const RECT bounds{0, 0, side, height + 2 * kTileMargin};
    const POINT offset{static_cast<std::int32_t>(t.column * tileSize_ - kTileMargin),
                       static_cast<std::int32_t>(t.row * tileSize_ + top - kTileMargin)};
    if (!control.DrawGridRect(*surface_, hits_, &picture, bounds, CPointD{grid.originX, grid.originY},
                              grid.UnitsPerPixel(t.zoom), offset, grid.UnitsPerPixelY(t.zoom))) {
        error = "the map changed while its tiles were drawn";
        return false;
    }
    const QImage& view = picture.View();
    const std::size_t rowBytes = static_cast<std::size_t>(tileSize_) * sizeof(QRgb);
    for (int y = 0; y < height; ++y)
        std::memcpy(tileBits + static_cast<std::size_t>(top + y) * bytesPerLine,
                    view.constScanLine(kTileMargin + y) + kTileMargin * sizeof(QRgb), rowBytes);
    return true;
}

QImage TileDrawer::NewTile(int tileSize)
{
    // The pixel format of the drawing contexts' pictures.
    return QImage(tileSize, tileSize, QImage::Format_RGB32);
}

std::string TileDrawer::Encode(const QImage& tile)
{
    return EncodeAt(tile, 0, 0);
}

std::string TileDrawer::EncodeAt(const QImage& picture, int left, int top)
{
    std::int64_t plain = -1;
    const QImage paletted = Paletted(picture, left, top, tileSize_, tileSize_, &plain);
    if (paletted.isNull())
        return png_->Encode(picture.copy(left, top, tileSize_, tileSize_));
    if (plain < 0)
        return png_->Encode(paletted);
    // A tile of one colour (open sea, the inside of a large region) has the PNG of every
    // other tile of that colour: encoded once, then reused.
    for (const auto& [color, png] : plainTiles_)
        if (color == plain)
            return png;
    std::string png = png_->Encode(paletted);
    if (!png.empty() && plainTiles_.size() < kPlainTilesKept)
        plainTiles_.emplace_back(plain, png);
    return png;
}

namespace {

struct DoneTile {
    TileAddress address;
    std::string png;
};

// Tiles drawn by the workers, waiting for the writer. Bounded, so that a slow disk
// holds the workers back rather than filling memory.
class TileQueue {
public:
    // The lock is held for as little as can be, and the writer is woken only when it may
    // be waiting: a holder that the system puts off holds up every worker.
    void Push(DoneTile tile)
    {
        std::unique_lock lock(mutex_);
        spaceFree_.wait(lock, [this] { return queue_.size() < kLimit || stopped_; });
        if (stopped_)
            return;
        const bool wasEmpty = queue_.empty();
        queue_.push_back(std::move(tile));
        lock.unlock();
        if (wasEmpty)
            ready_.notify_one();
    }
    // All the tiles waiting, in the order they came; false when the workers are finished
    // and nothing is left.
    bool Pop(std::deque<DoneTile>& tiles)
    {
        tiles.clear();
        std::unique_lock lock(mutex_);
        ready_.wait(lock, [this] { return !queue_.empty() || workersLeft_ == 0; });
        if (queue_.empty())
            return false;
        tiles.swap(queue_);
        lock.unlock();
        spaceFree_.notify_all();
        return true;
    }
    void SetWorkers(int n) { workersLeft_ = n; }
    void WorkerDone(const std::string& error)
    {
        std::lock_guard lock(mutex_);
        if (!error.empty() && error_.empty())
            error_ = error;
        --workersLeft_;
        ready_.notify_all();
    }
    // The writer failed: the workers stop at their next tile.
    void Stop()
    {
        std::lock_guard lock(mutex_);
        stopped_ = true;
        spaceFree_.notify_all();
    }
    bool Stopped()
    {
        std::lock_guard lock(mutex_);
        return stopped_;
    }
    std::string Error()
    {
        std::lock_guard lock(mutex_);
        return error_;
    }

private:
    static constexpr std::size_t kLimit = 256;
    std::mutex mutex_;
    std::condition_variable ready_;
    std::condition_variable spaceFree_;
    std::deque<DoneTile> queue_;
    int workersLeft_ = 0;
    bool stopped_ = false;
    std::string error_;
};

// A tile drawn in bands by several workers: its picture (with its pixels taken before
// the workers start, as QImage's own accessors are not for several threads at once), and
// the bands not yet drawn.
struct BandedTile {
    QImage picture;
    unsigned char* bits = nullptr;
    std::size_t bytesPerLine = 0;
    std::atomic<int> left{0};
};

// Draws the work in order from one prepared control, taking the next piece not yet taken
// until none is left; the worker that draws a banded tile's last band encodes it.
void DrawWork(const CTesselCtrl& control, const TileGrid& grid, int tileSize, const std::vector<TileAddress>& tiles,
              const std::vector<TileWork>& work, std::vector<BandedTile>& banded,
              const std::vector<std::size_t>& bandedSlot, std::atomic<std::size_t>& next, TileQueue& queue,
              std::string& error)
{
    TileDrawer drawer(tileSize);
    for (std::size_t i = next++; i < work.size() && !queue.Stopped(); i = next++) {
        const TileWork& w = work[i];
        const TileAddress& t = tiles[w.tile];
        std::string png;
        if (w.bands == 1) {
            png = drawer.Draw(control, grid, t, error);
            if (png.empty())
                return;
        } else {
            BandedTile& b = banded[bandedSlot[w.tile]];
            const int top = tileSize * w.band / w.bands;
            const int bottom = tileSize * (w.band + 1) / w.bands;
            if (!drawer.DrawRows(control, grid, t, top, bottom - top, b.bits, b.bytesPerLine, error))
                return;
            // The last band's worker sees every other band's rows written.
            if (b.left.fetch_sub(1, std::memory_order_acq_rel) != 1)
                continue;
            png = drawer.Encode(b.picture);
            b.picture = QImage();
            if (png.empty()) {
                error = "the PNG encoder failed";
                return;
            }
        }
        queue.Push({t, std::move(png)});
    }
}

// The cores this process may run on (as taskset or a container limits them).
unsigned UsableCores()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
        return static_cast<unsigned>(CPU_COUNT(&set));
    return std::max(1u, std::thread::hardware_concurrency());
}

// The tiles' progress on stderr when it is a terminal: tiles done, tiles per second and
// the time left.
class Progress {
public:
    explicit Progress(std::size_t total) : total_(total), shown_(isatty(STDERR_FILENO) == 1) {}
    void Step(std::size_t done)
    {
        if (!shown_)
            return;
        const auto now = std::chrono::steady_clock::now();
        if (done < total_ && now - last_ < std::chrono::milliseconds(200))
            return;
        last_ = now;
        const double seconds = std::chrono::duration<double>(now - start_).count();
        const double rate = seconds > 0.0 ? done / seconds : 0.0;
        const double left = rate > 0.0 ? (total_ - done) / rate : 0.0;
        constexpr int kBar = 30;
        const int filled = total_ ? static_cast<int>(kBar * done / total_) : kBar;
        std::fprintf(stderr, "\r[%-*s] %zu/%zu tiles  %.1f/s  %d:%02d left ", kBar,
                     std::string(static_cast<std::size_t>(filled), '#').c_str(), done, total_, rate,
                     static_cast<int>(left) / 60, static_cast<int>(left) % 60);
        if (done == total_)
            std::fputc('\n', stderr);
        std::fflush(stderr);
    }

private:
    std::size_t total_;
    bool shown_;
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
    std::chrono::steady_clock::time_point last_{};
};

// The z/x/y.png directory. Each file through the output writer.
class DirectoryWriter {
public:
    explicit DirectoryWriter(std::string root) : root_(std::move(root)) {}
    bool Put(const TileAddress& t, const std::string& png, std::string& error)
    {
        const std::filesystem::path dir =
            std::filesystem::path(root_) / std::to_string(t.zoom) / std::to_string(t.column);
        std::error_code ec;
        std::filesystem::create_directories(dir, ec);
        if (ec) {
            error = "cannot make the directory " + dir.string() + ": " + ec.message();
            return false;
        }
        const std::string path = (dir / (std::to_string(t.row) + ".png")).string();
        if (!WriteWholeFile(path, png, error)) {
            error = "cannot write " + path + ": " + error;
            return false;
        }
        return true;
    }

private:
    std::string root_;
};

// `tintara tiles --merge OUT.mbtiles PART...`: the parts' tiles in one file. The parts
// must describe one pyramid (the same metadata but for their shard marks), and when they
// are shards, all N shards of one cut, each once; a tile found in two parts is refused,
// so that nothing is replaced unseen.
int RunMerge(int argc, char** argv)
{
    std::string output;
    std::vector<std::string> parts;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::fputs(TilesUsageText(), stdout);
            return 0;
        }
        if (arg == "--merge") {
            if (!output.empty())
                return kReport.BadUsage("--merge is given twice");
            if (i + 1 >= argc)
                return kReport.BadUsage("--merge needs OUT.mbtiles");
            output = argv[++i];
            continue;
        }
        if (arg.size() > 1 && arg.front() == '-')
            return kReport.BadUsage("--merge takes only OUT.mbtiles and the parts, not " + std::string(arg));
        parts.emplace_back(arg);
    }
    if (!EndsWithMbtiles(output))
        return kReport.BadUsage("--merge writes an .mbtiles file, not '" + output + "'");
    if (parts.empty())
        return kReport.BadUsage("--merge needs the parts to join: OUT.mbtiles PART.mbtiles...");

    using Metadata = std::vector<std::pair<std::string, std::string>>;
    Metadata first;
    std::vector<std::unique_ptr<CMbtilesReader>> readers;
    std::set<std::int64_t> shardsSeen;
    std::int64_t shardCount = 0;
    std::size_t marked = 0;
    for (const std::string& path : parts) {
        auto reader = std::make_unique<CMbtilesReader>();
        Metadata meta;
        if (!reader->Open(path) || !reader->ReadMetadata(meta))
            return kReport.Failed(path + ": " + reader->Error());
        std::int64_t k = 0, n = 0;
        bool isShard = false;
        for (auto it = meta.begin(); it != meta.end();) {
            if (it->first != kShardKey) {
                ++it;
                continue;
            }
            if (!ParseShard(it->second, k, n))
                return kReport.Failed(path + ": the shard mark '" + it->second + "' is not K/N");
            isShard = true;
            it = meta.erase(it);
        }
        std::sort(meta.begin(), meta.end());
        if (readers.empty()) {
            first = meta;
        } else if (meta != first) {
            return kReport.Failed(path + " is not a part of the same pyramid as " + parts.front() +
                                  " (their metadata differ: zooms, grid, bins or name)");
        }
        if (isShard) {
            ++marked;
            if (shardCount != 0 && n != shardCount)
                return kReport.Failed(path + " is shard " + std::to_string(k) + "/" + std::to_string(n) +
                                      ", the parts before it are shards of " + std::to_string(shardCount));
            shardCount = n;
            if (!shardsSeen.insert(k).second)
                return kReport.Failed(path + " is shard " + std::to_string(k) + "/" + std::to_string(n) +
                                      ", which an earlier part is too");
        }
        readers.push_back(std::move(reader));
    }
    if (marked != 0 && marked != parts.size())
        return kReport.Failed("some parts are shards and some are not; give the N shards of one run");
    if (marked != 0 && static_cast<std::int64_t>(shardsSeen.size()) != shardCount) {
        std::string missing;
        for (std::int64_t k = 0; k < shardCount && missing.size() < 60; ++k)
            if (!shardsSeen.count(k))
                missing += (missing.empty() ? "" : ", ") + std::to_string(k);
        return kReport.Failed("shards missing from the parts: " + missing + " (of " + std::to_string(shardCount) + ")");
    }

    MbtilesWriter db(output);
    if (!db.Open())
        return kReport.Failed("cannot write " + output + ": " + db.Error());
    for (const auto& [name, value] : first)
        if (!db.PutMetadata(name, value))
            return kReport.Failed("cannot write " + output + ": " + db.Error());
    std::set<std::tuple<int, std::int64_t, std::int64_t>> seen;
    for (std::size_t i = 0; i < readers.size(); ++i) {
        std::string error;
        const bool ok =
            readers[i]->ForEachTile([&](int zoom, std::int64_t column, std::int64_t row, std::string_view data) {
                if (!seen.insert({zoom, column, row}).second) {
                    error = parts[i] + " holds tile " + std::to_string(zoom) + "/" + std::to_string(column) + "/" +
                            std::to_string(row) + " (TMS row) of an earlier part";
                    return false;
                }
                if (!db.PutTile(zoom, column, row, data)) {
                    error = "cannot write " + output + ": " + db.Error();
                    return false;
                }
                return true;
            });
        if (!ok)
            return kReport.Failed(!error.empty() ? error : parts[i] + ": " + readers[i]->Error());
    }
    if (!db.Commit())
        return kReport.Failed("cannot write " + output + ": " + db.Error());
    return 0;
}

void QtMessage(QtMsgType type, const QMessageLogContext&, const QString& text)
{
    if (type == QtDebugMsg || type == QtInfoMsg || text.startsWith(QLatin1String("QStandardPaths:")))
        return;
    std::fprintf(stderr, "tintara tiles: %s\n", text.toLocal8Bit().constData());
}

}  // namespace

const char* TilesUsage()
{
    return TilesUsageText();
}

int RunTiles(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
        if (std::string_view(argv[i]) == "--merge")
            return RunMerge(argc, argv);
    TilesOptions options;
    std::string error;
    switch (ParseTilesOptions(argc, argv, options, error)) {
    case ParseResult::Help: std::fputs(TilesUsageText(), stdout); return 0;
    case ParseResult::BadUsage: return kReport.BadUsage(error);
    case ParseResult::Ok: break;
    }

    // Each tile's PNG encoder takes and gives back a few hundred kilobytes of
    // compression state. Kept by the allocator instead of going back to the system
    // after every tile, that memory needs no fresh pages for the next one.
    mallopt(M_TRIM_THRESHOLD, kKeptFreeMemory);
    mallopt(M_MMAP_THRESHOLD, kKeptFreeMemory / 2);
    qInstallMessageHandler(QtMessage);
    EnsureQtApplication();

    // One read of the data for all the workers: the control reads and plans, and then
    // every worker draws from it through a surface and pictures of its own.
    CHeadlessSite site;
    CTesselCtrl control;
    control.SetControlSize(options.tileSize, options.tileSize);
    bool badUsage = false;
    if (!PrepareMapControl(site, control, options.render, error, "tintara tiles", &badUsage)) {
        control.SetClientSite(nullptr);
        return badUsage ? kReport.BadUsage(error) : kReport.Failed(error);
    }
    struct SiteRelease {
        CTesselCtrl& control;
        ~SiteRelease() { control.SetClientSite(nullptr); }
    } siteRelease{control};
    const CSpatialDataSource& source = control.CurrentSource();
    const TileGrid grid = GridFor(source, options.tileSize);
    std::vector<std::size_t> features;
    std::vector<TileAddress> tiles = PlanTiles(source, grid, options.minZoom, options.maxZoom, &features);
    if (options.shards > 1) {
        std::vector<TileAddress> share;
        std::vector<std::size_t> shareFeatures;
        for (std::size_t i = static_cast<std::size_t>(options.shard); i < tiles.size();
             i += static_cast<std::size_t>(options.shards)) {
            share.push_back(tiles[i]);
            shareFeatures.push_back(features[i]);
        }
        tiles = std::move(share);
        features = std::move(shareFeatures);
    }

    const bool mbtiles = EndsWithMbtiles(options.output);
    std::unique_ptr<MbtilesWriter> db;
    std::unique_ptr<DirectoryWriter> dir;
    if (mbtiles) {
        db = std::make_unique<MbtilesWriter>(options.output);
        std::string name = options.name.value_or(std::filesystem::path(control.GetSpatialDataName()).stem().string());
        const std::string bounds = BoundsText(source, grid);
        if (!db->Open() || !db->PutMetadata("name", name) || !db->PutMetadata("format", "png") ||
            !db->PutMetadata("type", "overlay") || !db->PutMetadata("version", "1.3") ||
            (!bounds.empty() && !db->PutMetadata("bounds", bounds)) ||
            !db->PutMetadata("minzoom", std::to_string(options.minZoom)) ||
            !db->PutMetadata("maxzoom", std::to_string(options.maxZoom)) ||
            !db->PutMetadata("crs", grid.geographic ? "EPSG:4326" : "simple") ||
            !db->PutMetadata("tintara_grid", GridJson(grid, options.maxZoom)) ||
            !db->PutMetadata("json", TileMetadataJson(control, grid, options.maxZoom)) ||
            (options.shards > 1 &&
             !db->PutMetadata(kShardKey, std::to_string(options.shard) + "/" + std::to_string(options.shards)))) {
            return kReport.Failed("cannot write " + options.output + ": " + db->Error());
        }
    } else {
        std::error_code ec;
        if (std::filesystem::exists(options.output, ec) && !std::filesystem::is_directory(options.output, ec)) {
            return kReport.Failed("cannot write " + options.output +
                                  ": it is not a directory (name an .mbtiles file or a "
                                  "directory)");
        }
        dir = std::make_unique<DirectoryWriter>(options.output);
    }

    // Nothing changes the control from here on: the workers only read it.
    control.PrepareGridDrawing();
    const std::size_t wanted = options.jobs > 0 ? static_cast<std::size_t>(options.jobs) : UsableCores();
    // A pyramid of fewer tiles than workers still gives them all work when its tiles are
    // cut into bands (a single zoom-0 tile of a large map).
    const std::vector<TileWork> work =
        ScheduleTiles(features, static_cast<int>(std::min<std::size_t>(wanted, 256)), options.tileSize);
    const int jobs = static_cast<int>(std::max<std::size_t>(1, std::min(wanted, work.size())));
    std::vector<std::size_t> bandedSlot(tiles.size(), 0);
    std::size_t bandedCount = 0;
    for (const TileWork& w : work)
        if (w.bands > 1 && w.band == 0)
            bandedSlot[w.tile] = bandedCount++;
    std::vector<BandedTile> banded(bandedCount);
    for (const TileWork& w : work) {
        if (w.bands > 1 && w.band == 0) {
            BandedTile& b = banded[bandedSlot[w.tile]];
            b.picture = TileDrawer::NewTile(options.tileSize);
            b.bits = b.picture.bits();
            b.bytesPerLine = static_cast<std::size_t>(b.picture.bytesPerLine());
            b.left = w.bands;
        }
    }

    TileQueue queue;
    queue.SetWorkers(jobs);
    std::atomic<std::size_t> next{0};
    std::vector<std::thread> workers;
    // Whichever way the command ends, the workers stop first, before the control goes.
    struct JoinWorkers {
        TileQueue& queue;
        std::vector<std::thread>& workers;
        ~JoinWorkers()
        {
            queue.Stop();
            for (std::thread& w : workers)
                if (w.joinable())
                    w.join();
        }
    } joinWorkers{queue, workers};
    for (int i = 0; i < jobs; ++i)
        workers.emplace_back([&] {
            std::string drawError;
            DrawWork(control, grid, options.tileSize, tiles, work, banded, bandedSlot, next, queue, drawError);
            queue.WorkerDone(drawError);
        });

    Progress progress(tiles.size());
    std::size_t done = 0;
    std::string writeError;
    std::deque<DoneTile> batch;
    while (queue.Pop(batch)) {
        for (const DoneTile& tile : batch) {
            if (!writeError.empty())
                break;
            const TileAddress& t = tile.address;
            const bool ok = db ? db->PutTile(t.zoom, t.column, grid.Rows(t.zoom) - 1 - t.row, tile.png)
                               : dir->Put(t, tile.png, writeError);
            if (!ok) {
                if (db)
                    writeError = db->Error();
                queue.Stop();
                break;
            }
            progress.Step(++done);
        }
    }
    for (std::thread& w : workers)
        w.join();

    if (!writeError.empty())
        return kReport.Failed("cannot write " + options.output + ": " + writeError);
    if (const std::string e = queue.Error(); !e.empty())
        return kReport.Failed(e);
    if (db && !db->Commit())
        return kReport.Failed("cannot write " + options.output + ": " + db->Error());
    return 0;
}

}  // namespace tintara::cli
