// `tintara tiles`: the pyramid written by the command, read back with SQLite and
// compared pixel by pixel with one large picture of the same area.
#include <gtest/gtest.h>

#include "cli_run.h"
#include "hosts/cli/tiles.h"

#include <sqlite3.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace {

using TileKey = std::tuple<int, int, int>;  // zoom, column, TMS row

// An MBTiles file opened read-only.
class Mbtiles {
public:
    explicit Mbtiles(const QString& path)
    {
        ok_ = sqlite3_open_v2(path.toStdString().c_str(), &db_, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK;
    }
    ~Mbtiles() { sqlite3_close(db_); }
    bool ok() const { return ok_; }

    std::map<std::string, std::string> Metadata() const
    {
        std::map<std::string, std::string> rows;
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db_, "SELECT name, value FROM metadata", -1, &st, nullptr);
        while (st && sqlite3_step(st) == SQLITE_ROW)
            rows[reinterpret_cast<const char*>(sqlite3_column_text(st, 0))] =
                reinterpret_cast<const char*>(sqlite3_column_text(st, 1));
        sqlite3_finalize(st);
        return rows;
    }

    std::map<TileKey, QByteArray> Tiles(int zoom) const
    {
        std::map<TileKey, QByteArray> tiles;
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db_, "SELECT zoom_level, tile_column, tile_row, tile_data FROM tiles WHERE zoom_level = ?1",
                           -1, &st, nullptr);
        sqlite3_bind_int(st, 1, zoom);
        while (st && sqlite3_step(st) == SQLITE_ROW) {
            const auto* blob = static_cast<const char*>(sqlite3_column_blob(st, 3));
            tiles[{sqlite3_column_int(st, 0), sqlite3_column_int(st, 1), sqlite3_column_int(st, 2)}] =
                QByteArray(blob, sqlite3_column_bytes(st, 3));
        }
        sqlite3_finalize(st);
        return tiles;
    }

private:
    sqlite3* db_ = nullptr;
    bool ok_ = false;
};

QImage Decode(const QByteArray& png)
{
    return QImage::fromData(png, "PNG").convertToFormat(QImage::Format_RGB32);
}

// How many pixels differ, and where the first does.
std::string Differences(const QImage& a, const QImage& b)
{
    int count = 0;
    std::string first;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y) && count++ == 0)
                first = std::to_string(x) + "," + std::to_string(y);
    return std::to_string(count) + " pixels differ, the first at " + first;
}

CliRun Tiles(const QStringList& extra)
{
    QStringList args{
        "tiles", SourcePath("samples/world.tab"), "--data", SourcePath("samples/world-pop.tsv"), "--color-algorithm",
        "blues"};
    return RunTintara(args + extra);
}

// Zoom Z at 256 pixels a tile has the scale of zoom Z - 2 at 1024 pixels: each tile of
// the first is a 256 x 256 cut of one of the large pictures of the second. Zooms 2 to 5
// (up to 8192 pixels across the world), where lines run far past the edges of a tile.
TEST(TilesCommand, TilesAreCutsOfOneLargePicture)
{
    QTemporaryDir dir;
    const QString small = dir.filePath("small.mbtiles");
    const QString large = dir.filePath("large.mbtiles");
    const CliRun a = Tiles({"--zoom", "2-5", "-o", small});
    ASSERT_EQ(a.exitCode, 0) << a.err.toStdString();
    const CliRun b = Tiles({"--zoom", "0-3", "--tile-size", "1024", "-o", large});
    ASSERT_EQ(b.exitCode, 0) << b.err.toStdString();

    Mbtiles smallDb(small), largeDb(large);
    ASSERT_TRUE(smallDb.ok() && largeDb.ok());
    for (int smallZoom = 2; smallZoom <= 5; ++smallZoom) {
        const int largeZoom = smallZoom - 2;
        const int largeRows = 1 << largeZoom;  // TMS rows count from the bottom
        const int smallRows = 4 * largeRows;
        const std::map<TileKey, QByteArray> tiles = smallDb.Tiles(smallZoom);
        const std::map<TileKey, QByteArray> pictures = largeDb.Tiles(largeZoom);
        ASSERT_FALSE(pictures.empty());
        int compared = 0;
        int absentChecked = 0;
        for (int largeColumn = 0; largeColumn < 2 * largeRows; ++largeColumn) {
            for (int largeRow = 0; largeRow < largeRows; ++largeRow) {
                const auto found = pictures.find({largeZoom, largeColumn, largeRows - 1 - largeRow});
                // The large picture, decoded once for its 16 tiles; empty when it was left out.
                const QImage picture = found == pictures.end() ? QImage() : Decode(found->second);
                if (!picture.isNull()) {
                    ASSERT_EQ(picture.size(), QSize(1024, 1024));
                }
                for (int i = 0; i < 16; ++i) {
                    const int column = 4 * largeColumn + i % 4;
                    const int row = 4 * largeRow + i / 4;
                    const auto tile = tiles.find({smallZoom, column, smallRows - 1 - row});
                    const std::string where = "zoom " + std::to_string(smallZoom) + " tile " + std::to_string(column) +
                                              "/" + std::to_string(row);
                    if (picture.isNull()) {
                        EXPECT_EQ(tile, tiles.end()) << where << ": a tile where the large picture is empty";
                        continue;
                    }
                    const QImage cut = picture.copy((i % 4) * 256, (i / 4) * 256, 256, 256);
                    if (tile == tiles.end()) {
                        // Not stored: nothing of the map is in that part of the large picture.
                        const QRgb background = cut.pixel(0, 0);
                        bool plain = true;
                        for (int y = 0; y < 256 && plain; ++y)
                            for (int x = 0; x < 256 && plain; ++x)
                                plain = cut.pixel(x, y) == background;
                        EXPECT_TRUE(plain) << where << " left out although features show there";
                        ++absentChecked;
                        continue;
                    }
                    const QImage image = Decode(tile->second);
                    ASSERT_EQ(image.size(), QSize(256, 256));
                    EXPECT_TRUE(image == cut) << where << ": " << Differences(image, cut);
                    ++compared;
                }
            }
        }
        EXPECT_GT(compared, smallRows * smallRows / 2) << "zoom " << smallZoom;
        if (smallZoom >= 3) {
            EXPECT_GT(absentChecked, 0) << "the open ocean of zoom " << smallZoom << " holds tiles";
        }
    }
}

TEST(TilesCommand, MetadataReadBackWithSqlite)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("world.mbtiles");
    const CliRun run = Tiles({"--zoom", "1-2", "--bins", "4", "-o", path});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    Mbtiles db(path);
    ASSERT_TRUE(db.ok());
    std::map<std::string, std::string> meta = db.Metadata();
    EXPECT_EQ(meta["name"], "world");
    EXPECT_EQ(meta["format"], "png");
    EXPECT_EQ(meta["minzoom"], "1");
    EXPECT_EQ(meta["maxzoom"], "2");
    EXPECT_EQ(meta["crs"], "EPSG:4326");
    // The world sample reaches from the date line to the date line and from the pole to
    // the north of Greenland.
    const QStringList bounds = QString::fromStdString(meta["bounds"]).split(',');
    ASSERT_EQ(bounds.size(), 4);
    EXPECT_DOUBLE_EQ(bounds[0].toDouble(), -180.0);
    EXPECT_DOUBLE_EQ(bounds[1].toDouble(), -90.0);
    EXPECT_DOUBLE_EQ(bounds[2].toDouble(), 180.0);
    EXPECT_NEAR(bounds[3].toDouble(), 83.6, 0.1);

    const QJsonObject json = QJsonDocument::fromJson(QByteArray::fromStdString(meta["json"])).object();
    EXPECT_EQ(json["bins"].toArray().size(), 4);
    for (const QJsonValue bin : json["bins"].toArray())
        EXPECT_TRUE(bin.toObject()["color"].toString().startsWith('#'));
    const QJsonObject grid = json["grid"].toObject();
    EXPECT_EQ(grid["crs"].toString(), "EPSG:4326");
    EXPECT_EQ(grid["columns0"].toInt(), 2);
    EXPECT_EQ(grid["rows0"].toInt(), 1);
    EXPECT_EQ(grid["tileSize"].toInt(), 256);
    // Degrees per pixel as Leaflet's EPSG:4326 grid has them: 180 / 256 at zoom 0.
    const QJsonArray resolutions = grid["resolutions"].toArray();
    ASSERT_EQ(resolutions.size(), 3);
    EXPECT_DOUBLE_EQ(resolutions[0].toDouble() / grid["unitsPerDegree"].toDouble(), 0.703125);
    EXPECT_DOUBLE_EQ(resolutions[2].toDouble() / grid["unitsPerDegree"].toDouble(), 0.17578125);

    // Zoom 1 has 4 x 2 tiles in TMS rows 0 (south) and 1 (north); all show land.
    EXPECT_EQ(db.Tiles(1).size(), 8u);
    EXPECT_TRUE(db.Tiles(0).empty());
}

// MBTiles bounds are longitude and latitude. GDAL's twin tables of South America: in
// longitude/latitude the bounds are ogrinfo's extent of the table; reprojected by
// ogr2ogr -t_srs EPSG:3857 (the web's Mercator, coordinates in metres) they are turned
// back into the same degrees, while the grid stays described in data units. A UTM table
// (and its .mif twin) gives the degrees that cs2cs gives for its extent's corners; data
// without an inverse (non-earth) leave the bounds out.
TEST(TilesCommand, BoundsAreDegreesOrLeftOut)
{
    QTemporaryDir dir;
    auto boundsOf = [&](const char* table, const char* out) {
        const CliRun run =
            RunTintara({"tiles", SourcePath((std::string("tests/fixtures/mapinfo/gdal/") + table).c_str()), "--zoom",
                        "0-1", "-o", dir.filePath(out)});
        EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
        std::map<std::string, std::string> meta = Mbtiles(dir.filePath(out)).Metadata();
        return QString::fromStdString(meta["bounds"]).split(',');
    };
    // ogrinfo -so -al: Extent: (-81.410943, -55.611830) - (-34.729993, 12.437303)
    const double southAmerica[4] = {-81.410943, -55.611830, -34.729993, 12.437303};
    for (const char* table : {"south-america.tab", "south-america-mercator.tab"}) {
        const QStringList bounds = boundsOf(table, "a.mbtiles");
        ASSERT_EQ(bounds.size(), 4) << table << ": " << bounds.join(',').toStdString();
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(bounds[i].toDouble(), southAmerica[i], 1e-5) << table << " " << i;
    }
    // Extent (500000, 5000000) - (540000, 5030000) in zone 33; cs2cs +proj=utm +zone=33
    // +ellps=WGS84 to longitude/latitude: the west edge is the central meridian, the
    // south is lowest at its east end and the north highest on the meridian.
    const double utm[4] = {15.0, 45.152343538, 15.511286213, 45.423521297};
    for (const char* table : {"utm.tab", "utm.mif"}) {
        const QStringList bounds = boundsOf(table, "b.mbtiles");
        ASSERT_EQ(bounds.size(), 4) << table << ": " << bounds.join(',').toStdString();
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(bounds[i].toDouble(), utm[i], 1e-6) << table << " " << i;
    }

    const Mbtiles db(dir.filePath("a.mbtiles"));
    const std::map<std::string, std::string> meta = db.Metadata();
    EXPECT_EQ(meta.at("crs"), "simple");
    const QJsonObject grid = QJsonDocument::fromJson(QByteArray::fromStdString(meta.at("tintara_grid"))).object();
    EXPECT_EQ(grid["crs"].toString(), "simple");
    EXPECT_EQ(grid["resolutions"].toArray().size(), 2);
    EXPECT_EQ(db.Tiles(0).size(), 1u);
    EXPECT_FALSE(db.Tiles(1).empty());
}

// A square grid of side x side regions in a non-earth .mif, with a value field v.
void WriteGridMif(const QString& base, int side)
{
    QFile mif(base + ".mif"), mid(base + ".mid");
    ASSERT_TRUE(mif.open(QIODevice::WriteOnly) && mid.open(QIODevice::WriteOnly));
    QByteArray m = "Version 300\nCharset \"WindowsLatin1\"\nDelimiter \",\"\n"
                   "CoordSys NonEarth Units \"m\" Bounds (0, 0) (10000, 10000)\n"
                   "Columns 2\n  name Char(16)\n  v Integer\nData\n\n";
    QByteArray d;
    for (int i = 0; i < side; ++i) {
        for (int j = 0; j < side; ++j) {
            const int x0 = 10 * i, y0 = 10 * j, x1 = x0 + 9, y1 = y0 + 9;
            m += QString("Region 1\n  5\n%1 %2\n%3 %2\n%3 %4\n%1 %4\n%1 %2\n")
                     .arg(x0)
                     .arg(y0)
                     .arg(x1)
                     .arg(y1)
                     .toLatin1();
            d += QString("\"r%1_%2\",%3\n").arg(i).arg(j).arg((7 * i + 3 * j) % 10).toLatin1();
        }
    }
    mif.write(m);
    mid.write(d);
}

// A map of many small regions: its tiles of low zooms cost far more than the rest, so
// with several workers they are drawn in bands of rows by several and joined. Their
// bytes are those of one worker drawing each tile whole.
TEST(TilesCommand, BandedTilesEqualWholeOnes)
{
    QTemporaryDir dir;
    const QString base = dir.filePath("grid");
    WriteGridMif(base, 80);
    auto run = [&](const char* jobs, const QString& out) {
        return RunTintara({"tiles", base + ".mif", "--value-field", "v", "--zoom", "0-3", "--jobs", jobs, "-o", out});
    };
    const CliRun one = run("1", dir.filePath("one.mbtiles"));
    ASSERT_EQ(one.exitCode, 0) << one.err.toStdString();
    const CliRun eight = run("8", dir.filePath("eight.mbtiles"));
    ASSERT_EQ(eight.exitCode, 0) << eight.err.toStdString();
    Mbtiles a(dir.filePath("one.mbtiles")), b(dir.filePath("eight.mbtiles"));
    ASSERT_TRUE(a.ok() && b.ok());
    EXPECT_EQ(a.Metadata().count("bounds"), 0u) << "non-earth data have no degrees";
    EXPECT_EQ(a.Metadata(), b.Metadata());
    for (int z = 0; z <= 3; ++z) {
        const auto tiles = a.Tiles(z);
        EXPECT_EQ(tiles.size(), std::size_t{1} << (2 * z)) << "zoom " << z;
        EXPECT_EQ(tiles, b.Tiles(z)) << "zoom " << z;
    }
}

// The costliest pieces first; with several workers a tile far costlier than the rest is
// cut into bands, each band once; with one worker nothing is cut.
TEST(TileSchedule, CostliestFirstAndBandsCoverEachTileOnce)
{
    const std::vector<std::size_t> features = {100000, 25000, 25000, 25000, 25000, 10, 6000, 6000, 0};
    const std::vector<tintara::cli::TileWork> single = tintara::cli::ScheduleTiles(features, 1, 256);
    ASSERT_EQ(single.size(), features.size());
    const std::size_t order[] = {0, 1, 2, 3, 4, 6, 7, 5, 8};
    for (std::size_t i = 0; i < single.size(); ++i) {
        EXPECT_EQ(single[i].tile, order[i]) << i;
        EXPECT_EQ(single[i].bands, 1) << i;
    }

    for (int jobs : {2, 8, 64}) {
        const std::vector<tintara::cli::TileWork> work = tintara::cli::ScheduleTiles(features, jobs, 256);
        std::map<std::size_t, std::vector<int>> bandsOf;
        for (const tintara::cli::TileWork& w : work) {
            EXPECT_GE(w.bands, 1);
            EXPECT_LE(w.bands, 256 / 16) << "bands of at least 16 rows";
            EXPECT_LT(w.band, w.bands);
            bandsOf[w.tile].push_back(w.band);
        }
        ASSERT_EQ(bandsOf.size(), features.size()) << jobs << " jobs";
        for (const auto& [tile, bands] : bandsOf) {
            std::vector<int> sorted = bands;
            std::sort(sorted.begin(), sorted.end());
            for (std::size_t k = 0; k < sorted.size(); ++k)
                EXPECT_EQ(sorted[k], static_cast<int>(k)) << "tile " << tile << ", " << jobs << " jobs";
            const auto first = std::find_if(work.begin(), work.end(), [&](const auto& w) { return w.tile == tile; });
            EXPECT_EQ(first->bands, static_cast<int>(sorted.size()));
        }
        EXPECT_GT(bandsOf[0].size(), 1u) << "the costliest tile is cut with " << jobs << " jobs";
        EXPECT_EQ(bandsOf[5].size(), 1u);
        EXPECT_EQ(work.front().tile, 0u);
        EXPECT_EQ(work.back().tile, 8u);
    }
}

// One worker or several, MBTiles or a directory: the same bytes for every tile.
TEST(TilesCommand, WorkersAndDirectoryGiveTheSameTiles)
{
    QTemporaryDir dir;
    const CliRun one = Tiles({"--zoom", "0-2", "--jobs", "1", "-o", dir.filePath("one.mbtiles")});
    ASSERT_EQ(one.exitCode, 0) << one.err.toStdString();
    const CliRun four = Tiles({"--zoom", "0-2", "--jobs", "4", "-o", dir.filePath("four.mbtiles")});
    ASSERT_EQ(four.exitCode, 0) << four.err.toStdString();
    const CliRun tree = Tiles({"--zoom", "0-2", "-o", dir.filePath("tree")});
    ASSERT_EQ(tree.exitCode, 0) << tree.err.toStdString();

    Mbtiles a(dir.filePath("one.mbtiles")), b(dir.filePath("four.mbtiles"));
    for (int z = 0; z <= 2; ++z) {
        const auto tilesA = a.Tiles(z);
        EXPECT_EQ(tilesA, b.Tiles(z)) << "zoom " << z;
        int files = 0;
        QDir zoomDir(dir.filePath("tree/" + QString::number(z)));
        for (const QString& column : zoomDir.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
            files += QDir(zoomDir.filePath(column)).entryList(QDir::Files).size();
        EXPECT_EQ(files, static_cast<int>(tilesA.size())) << "zoom " << z;
        const int rows = 1 << z;
        for (const auto& [key, png] : tilesA) {
            QFile file(dir.filePath(
                QString("tree/%1/%2/%3.png").arg(z).arg(std::get<1>(key)).arg(rows - 1 - std::get<2>(key))));
            ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
            EXPECT_EQ(file.readAll(), png) << file.fileName().toStdString();
        }
    }
}

// --data is read as render reads it: the same table in UTF-8 gives the same tiles as in
// Windows-1252 (names such as "C\xF4te d'Ivoire" meet their features either way).
TEST(TilesCommand, UserDataTextIsAdaptedAsRenderAdaptsIt)
{
    QTemporaryDir dir;
    QFile ansi(SourcePath("samples/world-pop.tsv"));
    ASSERT_TRUE(ansi.open(QIODevice::ReadOnly));
    const QByteArray bytes = ansi.readAll();
    ASSERT_TRUE(bytes.contains("C\xF4te d'Ivoire"));
    for (const char c : bytes)
        ASSERT_FALSE(static_cast<unsigned char>(c) >= 0x80 && static_cast<unsigned char>(c) < 0xA0);
    QFile utf8(dir.filePath("world-pop-utf8.tsv"));
    ASSERT_TRUE(utf8.open(QIODevice::WriteOnly));
    utf8.write(QString::fromLatin1(bytes).toUtf8());
    utf8.close();

    const CliRun fromAnsi = Tiles({"--zoom", "0-2", "-o", dir.filePath("ansi.mbtiles")});
    ASSERT_EQ(fromAnsi.exitCode, 0) << fromAnsi.err.toStdString();
    const CliRun fromUtf8 =
        RunTintara({"tiles", SourcePath("samples/world.tab"), "--data", utf8.fileName(), "--color-algorithm", "blues",
                    "--zoom", "0-2", "-o", dir.filePath("utf8.mbtiles")});
    ASSERT_EQ(fromUtf8.exitCode, 0) << fromUtf8.err.toStdString();
    Mbtiles a(dir.filePath("ansi.mbtiles")), b(dir.filePath("utf8.mbtiles"));
    for (int z = 0; z <= 2; ++z)
        EXPECT_EQ(a.Tiles(z), b.Tiles(z)) << "zoom " << z;
}

// --name-from names a drawing's features for the shading. The drawing's hatches on
// layer WATER with handles 37 to 3C carry the names Pond to Sail in their extended data,
// and the inserts 40 and 43 the NAME attributes Well 7 and Spring: the same values given
// by handle give the same tiles as given by name. The drawing's type follows its
// extension.
TEST(TilesCommand, NameFromNamesTheDrawingsFeatures)
{
    QTemporaryDir dir;
    const auto write = [&dir](const char* name, const QByteArray& text) {
        QFile f(dir.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
        return f.fileName();
    };
    const QString names =
        write("names.tsv", "Pond\t1\nOval\t2\nDome\t3\nBay\t4\nAtoll\t5\nSail\t6\nWell 7\t7\nSpring\t8\n");
    const QString handles = write("handles.tsv", "37\t1\n38\t2\n39\t3\n3A\t4\n3B\t5\n3C\t6\n40\t7\n43\t8\n");
    const QString drawing = SourcePath("tests/fixtures/autocad/gis-r2000.dxf");
    const auto run = [&](const QString& data, const QStringList& rule, const char* out) {
        const CliRun r = RunTintara(QStringList{"tiles", drawing, "--data", data, "--zoom", "0-2"} + rule +
                                    QStringList{"-o", dir.filePath(out)});
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        std::map<TileKey, QByteArray> tiles;
        Mbtiles db(dir.filePath(out));
        for (int z = 0; z <= 2; ++z)
            tiles.merge(db.Tiles(z));
        return tiles;
    };
    const std::map<TileKey, QByteArray> byName = run(names, {}, "names.mbtiles");
    ASSERT_FALSE(byName.empty());
    EXPECT_EQ(byName, run(handles, {"--name-from", "handle"}, "handles.mbtiles"));
    EXPECT_NE(byName, run(handles, {}, "unmatched.mbtiles"));
}

// --value-field takes the user data from a numeric field of the table itself: the same
// tiles as the same values given as a TSV (world-pop-est.tsv, written by ogr2ogr from the
// world sample's name and pop_est). A field the data do not have, or one given with
// --data, is bad usage, as for render.
TEST(TilesCommand, ValueFieldGivesTheTilesOfATsvOfTheSameValues)
{
    QTemporaryDir dir;
    const QString world = SourcePath("samples/world.tab");
    const auto run = [&](const QStringList& data, const char* out) {
        const CliRun r = RunTintara(QStringList{"tiles", world, "--zoom", "0-2", "--bin-algorithm", "equal-count"} +
                                    data + QStringList{"-o", dir.filePath(out)});
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_FALSE(r.err.contains("warning")) << r.err.toStdString();
        std::map<TileKey, QByteArray> tiles;
        Mbtiles db(dir.filePath(out));
        for (int z = 0; z <= 2; ++z)
            tiles.merge(db.Tiles(z));
        return tiles;
    };
    const std::map<TileKey, QByteArray> field = run({"--value-field", "pop_est"}, "field.mbtiles");
    ASSERT_FALSE(field.empty());
    EXPECT_EQ(field, run({"--data", SourcePath("tests/fixtures/text/world-pop-est.tsv")}, "tsv.mbtiles"));
    EXPECT_NE(field, run({}, "none.mbtiles"));

    struct Case {
        QStringList args;
        const char* message;
    };
    const QStringList tiles{"tiles", world, "--zoom", "0", "-o", dir.filePath("bad.mbtiles")};
    const Case refused[] = {
        {tiles + QStringList{"--value-field", "pop"},
         "--value-field: no shadable layer has a field pop (numeric fields: pop_est, gdp_md_est)"},
        {tiles + QStringList{"--value-field", "pop_est", "--data", SourcePath("samples/world-pop.tsv")},
         "--value-field and --data both give the user data; give one of them"},
        {{"serve", world, "--port", "0", "--value-field", "name"},
         "--value-field: name is a Char field, not a number (numeric fields: pop_est, gdp_md_est)"},
    };
    for (const Case& c : refused) {
        const CliRun r = RunTintara(c.args);
        SCOPED_TRACE(c.args.join(' ').toStdString());
        EXPECT_EQ(r.exitCode, 2) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(c.message)) << r.err.toStdString();
    }
}

// Three shards drawn apart and merged: the single run's tiles and metadata, each tile in
// exactly one shard.
TEST(TilesCommand, MergedShardsEqualOneRun)
{
    QTemporaryDir dir;
    const CliRun whole = Tiles({"--zoom", "0-3", "-o", dir.filePath("whole.mbtiles")});
    ASSERT_EQ(whole.exitCode, 0) << whole.err.toStdString();
    QStringList merge{"tiles", "--merge", dir.filePath("merged.mbtiles")};
    std::size_t shardTiles = 0;
    for (int k = 0; k < 3; ++k) {
        const QString part = dir.filePath(QString("part%1.mbtiles").arg(k));
        const CliRun run = Tiles({"--zoom", "0-3", "--shard", QString("%1/3").arg(k), "--jobs", "2", "-o", part});
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
        Mbtiles db(part);
        std::size_t count = 0;
        for (int z = 0; z <= 3; ++z)
            count += db.Tiles(z).size();
        EXPECT_GT(count, 0u) << "shard " << k;
        EXPECT_EQ(db.Metadata()["tintara_shard"], QString("%1/3").arg(k).toStdString());
        shardTiles += count;
        merge << part;
    }
    // The parts in any order.
    std::swap(merge[3], merge[5]);
    const CliRun merged = RunTintara(merge);
    ASSERT_EQ(merged.exitCode, 0) << merged.err.toStdString();

    Mbtiles a(dir.filePath("whole.mbtiles")), b(dir.filePath("merged.mbtiles"));
    ASSERT_TRUE(a.ok() && b.ok());
    std::size_t wholeTiles = 0;
    for (int z = 0; z <= 3; ++z) {
        const auto tiles = a.Tiles(z);
        wholeTiles += tiles.size();
        EXPECT_EQ(tiles, b.Tiles(z)) << "zoom " << z;
    }
    EXPECT_EQ(shardTiles, wholeTiles);
    EXPECT_EQ(a.Metadata(), b.Metadata());
}

TEST(TilesCommand, BadShardsAndMergesAreRefused)
{
    QTemporaryDir dir;
    const QString out = dir.filePath("x.mbtiles");
    for (const char* spec : {"3/3", "-1/2", "1/0", "a/b", "1", "1/2/3", " 1/2", "+1/2", "0/1000001", "1/", "/2"}) {
        const CliRun run = Tiles({"--zoom", "0-1", "--shard", spec, "-o", out});
        EXPECT_EQ(run.exitCode, 2) << spec << ": " << run.err.toStdString();
        EXPECT_FALSE(QFile::exists(out)) << spec;
    }

    const QString whole = dir.filePath("whole.mbtiles");
    ASSERT_EQ(Tiles({"--zoom", "0-1", "-o", whole}).exitCode, 0);
    QStringList parts;
    for (int k = 0; k < 3; ++k) {
        parts << dir.filePath(QString("part%1.mbtiles").arg(k));
        ASSERT_EQ(Tiles({"--zoom", "0-1", "--shard", QString("%1/3").arg(k), "-o", parts.back()}).exitCode, 0);
    }
    const QString other = dir.filePath("other.mbtiles");
    ASSERT_EQ(Tiles({"--zoom", "0-1", "--bins", "3", "--shard", "2/3", "-o", other}).exitCode, 0);
    const QString notTiles = dir.filePath("text.mbtiles");
    {
        QFile file(notTiles);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("not a database\n");
    }
    struct Case {
        QStringList parts;
        int exitCode;
        const char* says;
    };
    const Case cases[] = {
        {{parts[0], parts[1]}, 1, "shards missing"},
        {{parts[0], parts[1], parts[1]}, 1, "an earlier part is too"},
        {{parts[0], parts[1], other}, 1, "not a part of the same pyramid"},
        {{whole, parts[0]}, 1, "some parts are shards"},
        {{whole, whole}, 1, "of an earlier part"},
        {{notTiles}, 1, "not an MBTiles file"},
        {{dir.filePath("none.mbtiles")}, 1, "cannot open"},
        {{}, 2, "needs the parts"},
        {{parts[0], "--zoom", "0-1"}, 2, "only OUT.mbtiles"},
    };
    for (const Case& c : cases) {
        const CliRun run = RunTintara(QStringList{"tiles", "--merge", out} + c.parts);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.says << ": " << run.err.toStdString();
        EXPECT_TRUE(run.err.contains(c.says)) << c.says << ": " << run.err.toStdString();
        EXPECT_FALSE(QFile::exists(out)) << c.says;
    }
    const CliRun noMbtiles = RunTintara({"tiles", "--merge", dir.filePath("out"), parts[0]});
    EXPECT_EQ(noMbtiles.exitCode, 2);
}

// The tile's PNG keeps every pixel: paletted up to 256 colours (colours one bit apart
// stay apart), 32-bit beyond; alpha survives.
TEST(TilePng, DecodesToTheSamePixels)
{
    struct Case {
        int colors;
        QImage::Format format;
        int pngColorType;  // IHDR: 3 palette, 2 RGB, 6 RGBA
    };
    for (const Case c : {Case{5, QImage::Format_RGB32, 3}, Case{256, QImage::Format_RGB32, 3},
                         Case{257, QImage::Format_RGB32, 2}, Case{3, QImage::Format_ARGB32, 3}}) {
        QImage image(300, 200, c.format);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const unsigned k = static_cast<unsigned>((x * 7 + y * 13) % c.colors);
                const QRgb alpha = c.format == QImage::Format_ARGB32 ? (k == 1   ? 0u
                                                                        : k == 2 ? 0x80000000u
                                                                                 : 0xFF000000u)
                                                                     : 0xFF000000u;
                // Colours that differ in their lowest bits only, and some far apart.
                image.setPixel(x, y, alpha | (0x204060u + k) | ((k & 0x80u) << 16));
            }
        const std::string png = tintara::cli::TilePng(image);
        ASSERT_GT(png.size(), 26u);
        EXPECT_EQ(static_cast<unsigned char>(png[25]), c.pngColorType) << c.colors << " colours";
        const QImage decoded = QImage::fromData(QByteArray::fromStdString(png), "PNG").convertToFormat(c.format);
        EXPECT_TRUE(decoded == image) << c.colors << " colours: " << Differences(decoded, image);
    }
}

TEST(TilesCommand, BadZoomsAndSizesAreRefused)
{
    QTemporaryDir dir;
    const QString out = dir.filePath("x.mbtiles");
    const QStringList cases[] = {
        {"--zoom", "3-1", "-o", out},
        {"--zoom", "0-13", "-o", out},
        {"--zoom", "-1", "-o", out},
        {"--zoom", "a-b", "-o", out},
        {"--zoom", "0-2", "--tile-size", "8", "-o", out},
        {"--zoom", "0-2", "--tile-size", "4096", "-o", out},
        {"--zoom", "0-2", "--tile-size", "256x", "-o", out},
        {"--zoom", "0-2"},
        {"-o", out},
    };
    for (const QStringList& args : cases) {
        const CliRun run = Tiles(args);
        EXPECT_EQ(run.exitCode, 2) << args.join(' ').toStdString() << ": " << run.err.toStdString();
        EXPECT_FALSE(QFile::exists(out)) << args.join(' ').toStdString();
    }
    const CliRun missing = RunTintara({"tiles", dir.filePath("none.tab"), "--zoom", "0", "-o", out});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_TRUE(missing.err.contains("no such file")) << missing.err.toStdString();
    EXPECT_FALSE(QFile::exists(out));
}

}  // namespace

// Longitude and latitude stored with unequal scales (5e7 and 1e8 units per degree) and
// displacements (-5e8, -5e9), as GDAL writes them within bounds of one's own
// (displaced.tab), tile as the same features stored with the default bounds
// (undisplaced.tab, 1e6 units per degree): the same bounds in degrees, the same tiles,
// pixel for pixel. The grid says how its units make degrees.
TEST(TilesCommand, DisplacedTablesTileAsTheirDegrees)
{
    QTemporaryDir dir;
    QFile tsv(dir.filePath("values.tsv"));
    ASSERT_TRUE(tsv.open(QIODevice::WriteOnly));
    tsv.write("West\t1\nEast\t2\nSpot\t3\n");
    tsv.close();
    auto run = [&](const char* table, const QString& out) {
        return RunTintara({"tiles", SourcePath((std::string("tests/fixtures/mapinfo/gdal/") + table).c_str()), "--data",
                           tsv.fileName(), "--zoom", "3-6", "-o", out});
    };
    const CliRun a = run("displaced.tab", dir.filePath("displaced.mbtiles"));
    ASSERT_EQ(a.exitCode, 0) << a.err.toStdString();
    const CliRun b = run("undisplaced.tab", dir.filePath("undisplaced.mbtiles"));
    ASSERT_EQ(b.exitCode, 0) << b.err.toStdString();
    Mbtiles displaced(dir.filePath("displaced.mbtiles")), plain(dir.filePath("undisplaced.mbtiles"));
    ASSERT_TRUE(displaced.ok() && plain.ok());
    for (Mbtiles* db : {&displaced, &plain}) {
        const QStringList bounds = QString::fromStdString(db->Metadata()["bounds"]).split(',');
        ASSERT_EQ(bounds.size(), 4);
        EXPECT_DOUBLE_EQ(bounds[0].toDouble(), -1.5);
        EXPECT_DOUBLE_EQ(bounds[1].toDouble(), 44.0);
        EXPECT_DOUBLE_EQ(bounds[2].toDouble(), 6.5);
        EXPECT_DOUBLE_EQ(bounds[3].toDouble(), 49.75);
    }
    const QJsonObject grid =
        QJsonDocument::fromJson(QByteArray::fromStdString(displaced.Metadata()["json"])).object()["grid"].toObject();
    EXPECT_EQ(grid["unitsPerDegree"].toDouble(), 5e7);
    EXPECT_EQ(grid["unitsPerDegreeY"].toDouble(), 1e8);
    EXPECT_EQ(grid["displacement"].toArray(), (QJsonArray{-5e8, -5e9}));
    EXPECT_EQ(grid["origin"].toArray(), (QJsonArray{-180 * 5e7 - 5e8, 90 * 1e8 - 5e9}));
    const QJsonObject plainGrid =
        QJsonDocument::fromJson(QByteArray::fromStdString(plain.Metadata()["json"])).object()["grid"].toObject();
    EXPECT_FALSE(plainGrid.contains("displacement")) << "square degrees without displacement say nothing more";
    for (int z = 3; z <= 6; ++z) {
        const auto tiles = displaced.Tiles(z);
        const auto expected = plain.Tiles(z);
        ASSERT_FALSE(expected.empty());
        ASSERT_EQ(tiles.size(), expected.size()) << "zoom " << z;
        for (const auto& [key, png] : expected) {
            const auto found = tiles.find(key);
            ASSERT_NE(found, tiles.end()) << "zoom " << z;
            const QImage want = Decode(png), got = Decode(found->second);
            EXPECT_EQ(got, want) << "zoom " << z << ": " << Differences(got, want);
        }
    }
}
