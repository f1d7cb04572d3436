/*
 * Turns an MBTiles file into what the server and its page need: facts from the metadata table, and
 * tiles by address. ReadMbtilesFacts works on a reader of its own and settles the grid, zoom
 * range, bounds and legend. OpenMbtilesBackend opens the file again on a reader that stays with
 * its backend. The grid links the two, because a backend needs its row counts to find a tile, so
 * the facts are read before a backend is made.
 */
#include "hosts/cli/serve_mbtiles.h"

#include <cmath>
#include <filesystem>
#include <optional>
#include <utility>
#include <vector>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include "platform/com/bstr.h"
#include "platform/com/variant.h"
#include "platform/dbcursor/sqlite/mbtiles_file.h"

namespace tintara::cli {

namespace {

// The deepest zoom served from a file; web tiles go this deep in practice.
constexpr int kMaxFileZoom = 24;

// The whole text must be an integer from 0 to 24 once its blanks are trimmed. " 7 " gives 7, while
// "", "7.5" and "25" give nothing, and the caller then puts in its own default.
std::optional<int> ZoomOf(const std::string& text)
{
    bool ok = false;
    const int z = QString::fromStdString(text).trimmed().toInt(&ok);
    if (!ok || z < 0 || z > kMaxFileZoom)
        return std::nullopt;
    return z;
}

// tintara_grid as `tintara tiles` writes it (GridJson).
bool ParseGrid(const std::string& text, TileGrid& grid, std::string& error)
{
    // JSON that does not parse becomes an empty object, so it needs no check here: the NAN and 0
    // defaults of the missing keys fail the test at the end.
    const QJsonObject g = QJsonDocument::fromJson(QByteArray::fromStdString(text)).object();
    const QString crs = g.value(QStringLiteral("crs")).toString();
    const QJsonArray origin = g.value(QStringLiteral("origin")).toArray();
    const QJsonArray resolutions = g.value(QStringLiteral("resolutions")).toArray();
    grid.geographic = crs == QStringLiteral("EPSG:4326");
    grid.originX = origin.at(0).toDouble(NAN);
    grid.originY = origin.at(1).toDouble(NAN);
    grid.unitsPerPixel0 = resolutions.at(0).toDouble(NAN);
    grid.tileSize = g.value(QStringLiteral("tileSize")).toInt(0);
    grid.columns0 = g.value(QStringLiteral("columns0")).toInt(0);
    grid.rows0 = g.value(QStringLiteral("rows0")).toInt(0);
    // A geographic grid must state its units per degree, since a missing value turns to NAN and is
    // refused. A simple grid gets factor 1 and no displacement, whatever the entry says.
    grid.unitsPerDegree = grid.geographic ? g.value(QStringLiteral("unitsPerDegree")).toDouble(NAN) : 1.0;
    // Files of grids whose degrees are square and not displaced leave these out.
    grid.unitsPerDegreeY =
        grid.geographic ? g.value(QStringLiteral("unitsPerDegreeY")).toDouble(grid.unitsPerDegree) : 1.0;
    const QJsonArray displacement = g.value(QStringLiteral("displacement")).toArray();
    grid.displacementX = grid.geographic ? displacement.at(0).toDouble(0.0) : 0.0;
    grid.displacementY = grid.geographic ? displacement.at(1).toDouble(0.0) : 0.0;
    // The fields are assigned before this test, so a refused grid is left half filled and must not
    // be used. The finite checks catch the NAN defaults, and the lower limits catch the 0 ones.
    const bool ok = (grid.geographic || crs == QStringLiteral("simple")) && std::isfinite(grid.originX) &&
                    std::isfinite(grid.originY) && std::isfinite(grid.unitsPerPixel0) && grid.unitsPerPixel0 > 0 &&
                    std::isfinite(grid.unitsPerDegree) && grid.unitsPerDegree > 0 &&
                    std::isfinite(grid.unitsPerDegreeY) && grid.unitsPerDegreeY > 0 &&
                    std::isfinite(grid.displacementX) && std::isfinite(grid.displacementY) &&
                    grid.tileSize >= kMinTileSize && grid.tileSize <= kMaxTileSize && grid.columns0 >= 1 &&
                    grid.columns0 <= 2 && grid.rows0 >= 1 && grid.rows0 <= 2;
    if (!ok)
        error = "its tintara_grid metadata is not a grid of tintara tiles";
    return ok;
}

// The colour "#RRGGBB" as a COLORREF (0x00BBGGRR).
std::optional<COLORREF> ColorOf(const QString& text)
{
    // The first character is cut off unseen, so the length and the leading '#' are tested along
    // with the number.
    bool ok = false;
    const unsigned rgb = text.mid(1).toUInt(&ok, 16);
    if (!ok || text.size() != 7 || !text.startsWith(QLatin1Char('#')))
        return std::nullopt;
    // Red and blue change places and green stays: "#FF8000" is read as 0xFF8000 and returned as
    // 0x0080FF.
    return static_cast<COLORREF>(((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16));
}

// The legend of the json entry's bins: numbers are the bins' upper bounds, texts their
// values. Rows and features are not known from the file.
void ReadBins(const std::string& json, LegendContent& legend)
{
    const QJsonArray bins =
        QJsonDocument::fromJson(QByteArray::fromStdString(json)).object().value(QStringLiteral("bins")).toArray();
    // One text value makes the whole legend exact. This has to be known before the first bin is
    // built, hence a pass of its own.
    bool exact = false;
    for (const QJsonValue& b : bins)
        exact = exact || b.toObject().value(QStringLiteral("value")).isString();
    // Carries the last upper bound along as the next bin's lower one: bins with the values 10 and
    // 20 become "up to 10" without a lower bound, then 10 to 20.
    std::optional<double> previous;
    std::string previousText;
    for (qsizetype i = 0; i < bins.size(); ++i) {
        const QJsonObject b = bins.at(i).toObject();
        const std::optional<COLORREF> color = ColorOf(b.value(QStringLiteral("color")).toString());
        if (!color)
            continue;
        BinFact fact;
        // The index is the place in the JSON array, so it keeps counting over bins skipped for
        // want of a colour.
        fact.index = static_cast<int>(i);
        fact.color = *color;
        fact.drawn = *color;
        fact.exact = exact;
        const QJsonValue value = b.value(QStringLiteral("value"));
        if (value.isDouble()) {
            // The label comes from the variant conversion. If that fails, the bound is still set
            // and only its text stays empty.
            VARIANT number(value.toDouble()), text;
            fact.upper = value.toDouble();
            if (SUCCEEDED(VariantChangeType(&text, &number, 0, VT_BSTR)))
                fact.upperText = text.bstrVal;
        } else if (value.isString()) {
            fact.upperText = Utf8ToAnsi(value.toString().toStdString());
        } else {
            // Neither number nor text, such as null or a missing value. Such a bin leaves the
            // carried bound alone, so the next number still joins on to the last one.
            fact.empty = true;
        }
        if (!exact && fact.upper) {
            fact.lower = previous;
            fact.lowerText = previousText;
            previous = fact.upper;
            previousText = fact.upperText;
        }
        legend.facts.bins.push_back(std::move(fact));
    }
    legend.counts = false;
}

// A backend over stored tiles, with its own copy of the grid and its own reader. Open must have
// succeeded before Tile is called.
class MbtilesBackend : public ServeBackend {
public:
    explicit MbtilesBackend(const TileGrid& grid) : grid_(grid) {}
    bool Open(const std::string& path, std::string& error)
    {
        if (reader_.Open(path))
            return true;
        error = "cannot read " + path + ": " + reader_.Error();
        return false;
    }
    QByteArray Tile(const TileAddress& tile, std::string& error) override
    {
        std::string data;
        bool found = false;
        // MBTiles counts rows from the bottom and TileAddress from the top. With 4 rows at a zoom,
        // row 0 is looked up as 3 and row 3 as 0.
        if (!reader_.ReadTile(tile.zoom, tile.column, grid_.Rows(tile.zoom) - 1 - tile.row, data, found)) {
            error = reader_.Error();
            return {};
        }
        // A missing tile and a failed read both give empty bytes. Only the failed read sets error,
        // which is how a caller tells them apart.
        return found ? QByteArray::fromStdString(data) : QByteArray();
    }
    QByteArray Pick(std::int32_t, std::int32_t, std::int32_t) override { return {}; }

private:
    TileGrid grid_;
    CMbtilesReader reader_;
};

}  // namespace

// Fills facts step by step, so after a false return they may be partly set.
bool ReadMbtilesFacts(const std::string& path, MbtilesFacts& facts, std::string& error)
{
    CMbtilesReader reader;
    std::vector<std::pair<std::string, std::string>> rows;
    if (!reader.Open(path) || !reader.ReadMetadata(rows)) {
        error = "cannot read " + path + ": " + reader.Error();
        return false;
    }
    // Looks an entry up by its exact name. The first of several rows with that name counts, and a
    // missing entry differs from an empty one.
    auto value = [&rows](const char* name) -> std::optional<std::string> {
        for (const auto& [key, v] : rows)
            if (key == name)
                return v;
        return std::nullopt;
    };
    // Only a missing name falls back to the file: "maps/town.mbtiles" is then called "town".
    facts.name = value("name").value_or(std::filesystem::path(path).stem().string());
    const std::string format = value("format").value_or("png");
    if (format == "png") {
        facts.tileType = "image/png";
    } else if (format == "jpg" || format == "jpeg") {
        facts.tileType = "image/jpeg";
    } else if (format == "webp") {
        facts.tileType = "image/webp";
    } else {
        error = path + " holds tiles of format '" + format + "'; only png, jpg and webp are served";
        return false;
    }
    if (const auto grid = value("tintara_grid")) {
        if (!ParseGrid(*grid, facts.grid, error)) {
            error = path + ": " + error;
            return false;
        }
        facts.gridJson = *grid;
    } else {
        // Web tiles: the square of EPSG:3857, one tile at zoom 0, rows from the top.
        facts.grid = TileGrid{};
        facts.grid.tileSize = 256;
        // No origin or resolutions are given, as the page's script does not read them for
        // EPSG:3857.
        facts.gridJson = R"({"crs":"EPSG:3857","tileSize":256})";
    }
    // A zoom that is unreadable or out of range is treated like a missing one: 0 for the lowest,
    // kMaxTileZoom for the highest.
    facts.minZoom = ZoomOf(value("minzoom").value_or("0")).value_or(0);
    facts.maxZoom = ZoomOf(value("maxzoom").value_or("")).value_or(kMaxTileZoom);
    // Keeps the range from being upside down: 12 to 8 becomes 8 to 8.
    if (facts.minZoom > facts.maxZoom)
        facts.minZoom = facts.maxZoom;
    if (const auto bounds = value("bounds")) {
        const QStringList parts = QString::fromStdString(*bounds).split(QLatin1Char(','));
        bool all = parts.size() == 4;
        for (int i = 0; all && i < 4; ++i) {
            facts.bounds[static_cast<std::size_t>(i)] = parts[i].trimmed().toDouble(&all);
            all = all && std::isfinite(facts.bounds[static_cast<std::size_t>(i)]);
        }
        // A box of no width or height passes, a reversed one does not. The numbers parsed so far
        // stay in bounds, so hasBounds must be looked at first.
        facts.hasBounds = all && facts.bounds[0] <= facts.bounds[2] && facts.bounds[1] <= facts.bounds[3];
        // Bounds are degrees; the page of a grid of projected data is in data units, so
        // it fits the grid's square instead.
        if (value("tintara_grid") && !facts.grid.geographic)
            facts.hasBounds = false;
    }
    facts.json = value("json").value_or("");
    if (!facts.json.empty())
        ReadBins(facts.json, facts.legend);
    return true;
}

std::unique_ptr<ServeBackend> OpenMbtilesBackend(const std::string& path, const TileGrid& grid, std::string& error)
{
    auto backend = std::make_unique<MbtilesBackend>(grid);
    // On failure the half-made backend is freed here and Open has already set error.
    if (!backend->Open(path, error))
        return nullptr;
    return backend;
}

}  // namespace tintara::cli
