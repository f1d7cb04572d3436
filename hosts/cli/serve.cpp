// `tintara serve`: the map as a web map on Qt's HTTP server. A page with Leaflet (the
// Debian package's files, served by us), tiles of the grid of `tintara tiles` drawn on
// demand by a pool of workers (one control each), kept in a bounded cache, the legend,
// the bins and the features under a click. Or the tiles of an MBTiles file.
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include <QBuffer>
#include <QCoreApplication>
#include <QHostAddress>
#include <QImage>
#include <QMessageLogContext>
#include <QSocketNotifier>
#include <QString>
#include <QTcpServer>

#include "control/tessel_ctrl.h"
#include "hosts/cli/command_report.h"
#include "hosts/cli/commands.h"
#include "hosts/cli/json.h"
#include "hosts/cli/legend.h"
#include "hosts/cli/map_server.h"
#include "hosts/cli/option_table.h"
#include "hosts/cli/render_options.h"
#include "hosts/cli/serve_mbtiles.h"
#include "hosts/cli/serve_page.h"
#include "hosts/cli/serve_pool.h"
#include "hosts/cli/tiles.h"
#include "model/data_source.h"
#include "model/layer.h"
#include "model/nocase.h"
#include "platform/com/bstr.h"
#include "platform/olectl/headless_site.h"
#include "platform/qt/qt_application.h"
#include "platform/qt/qt_memory_dc.h"
#include "thematic/thematic_state.h"

#ifndef TINTARA_LEAFLET_DIR
// The guard lets the build name another directory; LoadLeaflet reads its files from here at start.
#define TINTARA_LEAFLET_DIR "/usr/share/javascript/leaflet"
#endif

namespace tintara::cli {

namespace {

// Shared by the control's size, the grid and the tile drawer of a drawn map. The three have to
// agree, so change the size here and nowhere else.
constexpr int kServeTileSize = 256;

constexpr CommandReport kReport{"serve"};

// The values here are the defaults that hold when an option is absent; the help texts in
// ServeOptionTable repeat them and have to be kept in step.
struct ServeOptions {
    RenderOptions render;  // the spatial data, user data, bin and colour options
    std::optional<std::string> mbtiles;
    std::string bind = "127.0.0.1";
    int port = 8080;
    int cacheMb = 256;
    int jobs = 0;  // 0: one per core
    int tileTimeoutMs = 10000;
    std::optional<std::string> title;
};

// Builds an option that accepts whole numbers from lo to hi and names that range in its error. The
// returned handler keeps a reference to target and a view of name, so both must outlive it; the
// callers pass ServeOptions fields and literals.
OptionSpec WholeOption(std::string_view name, std::string_view valueName, std::string_view help, int lo, int hi,
                       int& target)
{
    return {name, {}, valueName, help, [name, lo, hi, &target](std::string_view v, std::string& error) {
                if (ParseWholeNumber(v, target, lo, hi))
                    return true;
                error = std::string(name) + " needs a whole number from " + std::to_string(lo) + " to " +
                        std::to_string(hi) + ", not '" + std::string(v) + "'";
                return false;
            }};
}

// The handlers write straight into parsed as options are read, so parsed must live as long as the
// table is used. The map options come first, and the help lists the options in table order.
std::vector<OptionSpec> ServeOptionTable(ServeOptions& parsed)
{
    std::vector<OptionSpec> table = MapOptionTable(parsed.render);
    table.push_back({"--mbtiles",
                     {},
                     "FILE",
                     "serve the tiles of an MBTiles file as they are,\ninstead of drawing the map (no NAME)",
                     [&parsed](std::string_view v, std::string&) {
                         parsed.mbtiles = std::string(v);
                         return true;
                     }});
    table.push_back({"--bind",
                     {},
                     "ADDRESS",
                     "the address to listen on, default 127.0.0.1 (this\nmachine only); 0.0.0.0 or :: open the map "
                     "to the\nnetwork",
                     [&parsed](std::string_view v, std::string& error) {
                         // The address is checked while parsing, so a typing error counts as bad
                         // usage with exit status 2, not as a failure to listen. It is kept as
                         // text because the messages and the URL print it as given.
                         if (QHostAddress address; !address.setAddress(QString::fromUtf8(v.data(), v.size()))) {
                             error = "--bind needs an IP address, not '" + std::string(v) + "'";
                             return false;
                         }
                         parsed.bind = std::string(v);
                         return true;
                     }});
    table.push_back(WholeOption("--port", "N",
                                "the TCP port, default 8080; 0 takes a free one (the\nline on "
                                "standard output names it)",
                                0, 65535, parsed.port));
    table.push_back(WholeOption("--cache-mb", "N", "memory for drawn tiles, default 256 (MiB); 0 keeps none", 0, 65536,
                                parsed.cacheMb));
    // The lowest accepted value is 1, so the field's 0 can only mean that the option was not
    // given.
    table.push_back(WholeOption("--jobs", "N", "render workers, each with its own control; default\none per core", 1,
                                256, parsed.jobs));
    table.push_back(WholeOption("--tile-timeout", "MS",
                                "a tile or pick not answered within MS milliseconds\nanswers 503, default 10000", 1,
                                600000, parsed.tileTimeoutMs));
    table.push_back({"--title",
                     {},
                     "TEXT",
                     "the page's title and the legend's, default the\nspatial data's file name",
                     [&parsed](std::string_view v, std::string&) {
                         parsed.title = std::string(v);
                         return true;
                     }});
    // The handler stores nothing; RunServe acts on help through ParseResult::Help.
    table.push_back({"--help", "-h", {}, "show this text", [](std::string_view, std::string&) { return true; }});
    return table;
}

// The text is built once, on the first call, and the static string keeps the returned pointer
// valid. The option list comes from the real table, so a new option shows up in the help by
// itself; the scratch options exist just to build that table.
const char* ServeUsageText()
{
    static const std::string usage = [] {
        ServeOptions scratch;
        return std::string("usage: tintara serve [--type TYPE] NAME [--data FILE.tsv] [--properties FORM]\n"
                           "                     [bin and colour options] [--bind ADDRESS] [--port N]\n"
                           "                     [--cache-mb N] [--jobs N] [--title TEXT]\n"
                           "       tintara serve --mbtiles FILE [--bind ADDRESS] [--port N] [--title TEXT]\n"
                           "\n"
                           "Serves the map over HTTP: GET / is a page that shows it with Leaflet (from\n"
                           "the libjs-leaflet package, served from here), /tiles/Z/X/Y.png are its tiles\n"
                           "on the grid of tintara tiles, drawn on demand, /legend.png and /bins.json the\n"
                           "legend, and /pick?x=X&y=Y&z=Z the features at data coordinates X, Y (their\n"
                           "layers, names, aliases and values). Only this machine can connect unless\n"
                           "--bind names another address. SIGINT or SIGTERM stops the server after the\n"
                           "requests under way. With --mbtiles the tiles come from the file: on its grid\n"
                           "and with its bins when tintara tiles wrote it, else as web tiles (EPSG:3857);\n"
                           "there is nothing to pick.\n"
                           "\n"
                           "  NAME                  the spatial data, as for tintara render\n") +
               OptionsHelp(ServeOptionTable(scratch)) +
               "\n"
               "Exit status: 0 stopped by a signal, 1 the data or the address failed, 2 bad\n"
               "usage.\n";
    }();
    return usage.c_str();
}

// A COLORREF keeps red in its lowest byte, the reverse of the web's order, so the bytes are taken
// from low to high: 0x000080FF gives #FF8000.
std::string RgbText(COLORREF color)
{
    char text[16];
    std::snprintf(text, sizeof text, "#%02X%02X%02X", static_cast<unsigned>(color & 0xFF),
                  static_cast<unsigned>((color >> 8) & 0xFF), static_cast<unsigned>((color >> 16) & 0xFF));
    return text;
}

// One worker of a drawn map: its own site and control set up from the options, and a
// picture to draw tiles in.
class MapBackend : public ServeBackend {
public:
    explicit MapBackend(int tileSize) : drawer_(tileSize) {}
    // The control lets go of the site while both still exist.
    ~MapBackend() override { control_.SetClientSite(nullptr); }

    // Has to succeed before Tile or Pick is used, because it fills the grid and the row index they
    // read. The control must be prepared first: the grid comes from its data source, and IndexRows
    // reads its bins and rows.
    bool Open(const RenderOptions& options, std::string& error)
    {
        control_.SetControlSize(kServeTileSize, kServeTileSize);
        if (!PrepareMapControl(site_, control_, options, error, nullptr))
            return false;
        grid_ = GridFor(control_.CurrentSource(), kServeTileSize);
        IndexRows();
        return true;
    }

    QByteArray Tile(const TileAddress& tile, std::string& error) override
    {
        // Nothing when the control is ready already (a pick changes nothing it reads).
        control_.PrepareGridDrawing();
        return QByteArray::fromStdString(drawer_.Draw(control_, grid_, tile, error));
    }

    // Picks with a square around the point and writes the hits as JSON. X 100 with a halfSize of 5
    // covers 95 to 105. With nothing hit, features is an empty array and x and y are still echoed.
    QByteArray Pick(std::int32_t x, std::int32_t y, std::int32_t halfSize) override
    {
        // The sums are made in 64 bits and then clamped, so a point at the edge of the 32-bit
        // range cannot wrap round: 2147483640 + 10 becomes 2147483647.
        auto sat = [](std::int64_t v) {
            return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
        };
        control_.PickDataRect(RECT{sat(std::int64_t{x} - halfSize), sat(std::int64_t{y} - halfSize),
                                   sat(std::int64_t{x} + halfSize), sat(std::int64_t{y} + halfSize)});
        const CThematicState& thematic = control_.Thematic();
        JsonWriter json;
        json.BeginObject();
        json.Key("x").Int(x);
        json.Key("y").Int(y);
        json.Key("features").BeginArray();
        for (const CPickedFeature& picked : control_.PickedFeatures()) {
            if (picked.feature == nullptr)
                continue;
            const std::string name = picked.feature->name.Str();
            json.BeginObject();
            // The control's texts are ANSI and JSON is UTF-8, so each text from the control is
            // converted on the way out.
            json.Key("layer").String(AnsiToUtf8(picked.layerName));
            json.Key("name").String(AnsiToUtf8(name));
            json.Key("alias");
            if (const std::string* alias = thematic.AliasOf(name))
                json.String(AnsiToUtf8(*alias));
            else
                json.Null();
            // A feature without a row in the index still appears in the answer, with null for
            // value, bin and color, so a page can tell no data from a value.
            const auto row = rowOf_.find(name);
            json.Key("value");
            if (row != rowOf_.end())
                json.String(AnsiToUtf8(thematic.UserData().Rows()[row->second].ValueText()));
            else
                json.Null();
            // -1 stands for no bin, whether the feature has no row or its row falls in none. The
            // test for bin >= 0 below therefore also guards the index into binColors_.
            const int bin = row != rowOf_.end() ? rowBins_[row->second] : -1;
            json.Key("bin");
            if (bin >= 0)
                json.Int(bin);
            else
                json.Null();
            json.Key("color");
            if (bin >= 0)
                json.String(RgbText(binColors_[static_cast<std::size_t>(bin)]));
            else
                json.Null();
            json.EndObject();
        }
        json.EndArray();
        json.EndObject();
        return QByteArray::fromStdString(json.TakeText());
    }

private:
    // The row of the user data that shades each feature name, as the shading assigns
    // rows: a row's name is an alias (naming the features of that alias, and in range
    // mode the name itself too) or a feature's name; the last row to reach a name wins.
    void IndexRows()
    {
        const CThematicState& thematic = control_.Thematic();
        rowBins_ = thematic.RowBins();
        // One slot per bin, starting at 0, so that a bin number from rowBins_ can index the
        // colours directly.
        binColors_.assign(thematic.Bins().size(), 0);
        // Facts whose index lies outside the list of bins are left out; they have no slot here.
        for (const BinFact& bin : ControlBinFacts(control_).bins)
            if (bin.index >= 0 && static_cast<std::size_t>(bin.index) < binColors_.size())
                binColors_[static_cast<std::size_t>(bin.index)] = bin.drawn;
        const bool exact = thematic.IsExactMode();
        const auto& rows = thematic.UserData().Rows();
        for (std::size_t r = 0; r < rows.size(); ++r) {
            const std::string& name = rows[r].Name();
            // An alias can name several features, so the range may hold many entries; first ==
            // last means that the name is no alias.
            const auto [first, last] = thematic.NamesByAlias().equal_range(name);
            // Say the alias North stands for A and B. In exact mode a row named North is entered
            // for A and B only; in range mode it is entered for North as well. A row whose name is
            // no alias is entered under that name in both modes.
            if (first == last || !exact)
                rowOf_.insert_or_assign(name, r);
            // insert_or_assign overwrites, and rows are visited in order, which is what makes the
            // last row win. A plain insert would keep the first.
            for (auto it = first; it != last; ++it)
                rowOf_.insert_or_assign(it->second, r);
        }
    }

    // Declared before the control so that it is destroyed after it; keep this order.
    CHeadlessSite site_;
    CTesselCtrl control_;
    TileDrawer drawer_;
    TileGrid grid_;
    std::vector<int> rowBins_;
    std::vector<COLORREF> binColors_;  // as the map draws them
    // The values are positions in the user data's rows and in rowBins_. They hold only while that
    // data stays as it was in Open, so anything that reloads it must index again.
    std::map<std::string, std::size_t, CNoCaseLess> rowOf_;
};

// Encodes in memory, without a temporary file. An image that cannot be saved gives an empty
// string.
std::string PngOf(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG"))
        return {};
    return bytes.toStdString();
}

// The legend as `tintara render --legend` draws it, alone on a white picture.
QByteArray LegendPng(const LegendContent& legend)
{
    // An empty result means no legend, and RunServe sets page.hasLegend from it.
    if (legend.facts.bins.empty())
        return {};
    // The picture's size depends on the legend's, and measuring needs a drawing context, so a 1 by
    // 1 picture serves for that first.
    CQtBitmapDC measure(1, 1);
    const SIZE size = MeasureLegend(measure, legend);
    constexpr int kMargin = 10;  // DrawLegend's own distance from the area's corner
    // For a legend of 100 by 60 the picture is 120 by 80, with room for the margin on both sides.
    const int w = std::max<int>(1, size.cx + 2 * kMargin), h = std::max<int>(1, size.cy + 2 * kMargin);
    CQtBitmapDC dc(w, h);
    dc.Image().fill(Qt::white);
    const RECT area{0, 0, w, h};
    DrawLegend(dc, legend, LegendPosition::TopLeft, area, area);
    // Half of the margin is cut off on each side. The 120 by 80 picture above is copied from (5,
    // 5) at 110 by 70, which leaves 5 pixels of white around the legend.
    return QByteArray::fromStdString(PngOf(dc.Image().copy(kMargin / 2, kMargin / 2, w - kMargin, h - kMargin)));
}

// Leaflet's files, the only files a request can reach: read once at start.
bool LoadLeaflet(std::vector<FixedFile>& files, std::string& error)
{
    // A required file that cannot be opened stops the start, since the page cannot work without
    // the script and the style sheet; a missing image is just skipped.
    struct Entry {
        const char* name;
        const char* type;
        bool required;
    };
    // The name is used twice: below the Leaflet directory on disk and below /leaflet/ in the URL.
    // Keep the subdirectory in it, because leaflet.css refers to its images by relative path.
    static constexpr Entry kFiles[] = {
        {"leaflet.js", "application/javascript", true},   {"leaflet.css", "text/css", true},
        {"images/layers.png", "image/png", false},        {"images/layers-2x.png", "image/png", false},
        {"images/marker-icon.png", "image/png", false},   {"images/marker-icon-2x.png", "image/png", false},
        {"images/marker-shadow.png", "image/png", false},
    };
    const std::filesystem::path dir = TINTARA_LEAFLET_DIR;
    for (const Entry& e : kFiles) {
        // Binary mode keeps the bytes of the images as they are.
        std::ifstream in(dir / e.name, std::ios::binary);
        if (!in) {
            if (!e.required)
                continue;
            error = "cannot read Leaflet's " + (dir / e.name).string() + " (install the libjs-leaflet package)";
            return false;
        }
        std::ostringstream text;
        text << in.rdbuf();
        files.push_back({QByteArray("/leaflet/") + e.name, e.type, QByteArray::fromStdString(text.str()), true});
    }
    return true;
}

// SIGINT and SIGTERM reach the event loop through a pipe.
int gSignalPipe[2] = {-1, -1};

// Runs inside a signal handler, where only async-signal-safe calls such as write are allowed; no
// Qt call, allocation or printing may be added here. The byte's value has no meaning, its arrival
// wakes the event loop.
void OnStopSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = write(gSignalPipe[1], &byte, 1);
}

// Passes Qt's warnings and errors to standard error under the command's name and drops the
// chatter. Standard output stays free for the line with the address.
void QtMessage(QtMsgType type, const QMessageLogContext&, const QString& text)
{
    if (type == QtDebugMsg || type == QtInfoMsg || text.startsWith(QLatin1String("QStandardPaths:")))
        return;
    std::fprintf(stderr, "tintara serve: %s\n", text.toLocal8Bit().constData());
}

}  // namespace

// Works in a fixed order: parse the options, gather the content and the backend factory, start the
// workers, install the signal handling, then listen and run the event loop. Requests are taken
// only after the data has loaded and the workers have started, so bad data ends the command with a
// message before a port is opened.
int RunServe(int argc, char** argv)
{
    ServeOptions options;
    std::string error;
    // The handlers in the table write into options, which is why options is declared first and
    // must not move.
    const std::vector<OptionSpec> table = ServeOptionTable(options);
    switch (ParseOptions(
        argc, argv, table,
        [&options](std::string_view arg, std::string& message) {
            // Called for an argument that is not an option. Only one data name is allowed, and the
            // message shows both so that a forgotten quote or dash is easy to spot.
            if (options.render.spatialDataName) {
                message = "more than one spatial data name ('" + *options.render.spatialDataName + "', '" +
                          std::string(arg) + "')";
                return false;
            }
            options.render.spatialDataName = std::string(arg);
            return true;
        },
        error)) {
    case ParseResult::Help: std::fputs(ServeUsageText(), stdout); return 0;
    case ParseResult::BadUsage: return kReport.BadUsage(error);
    case ParseResult::Ok: break;
    }
    const RenderOptions& r = options.render;
    // An MBTiles file holds finished tiles, so options that would change the drawing could have no
    // effect; they are refused instead of being silently ignored.
    if (options.mbtiles &&
        (r.spatialDataName || r.spatialDataType || r.dataFile || r.loadProperties || !r.puts.empty()))
        return kReport.BadUsage(
            "--mbtiles serves the file's tiles as they are: give no NAME, data or map options with it");

    // Installed before the application object is made, so that messages from Qt's own start go
    // through it as well.
    qInstallMessageHandler(QtMessage);
    EnsureQtApplication();

    // hardware_concurrency may return 0 when the number is unknown, hence the lower bound of 1.
    // The default is also capped at 64 workers, as each holds its own control; --jobs can ask for
    // up to 256.
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    const int jobs = options.jobs > 0 ? options.jobs : static_cast<int>(std::min(cores, 64u));
    ServeContent content;
    PageFacts page;
    BackendFactory factory;
    // Both branches fill the same three things, content, page and factory, and the code after them
    // no longer needs to know which kind of map is served.
    if (options.mbtiles) {
        MbtilesFacts facts;
        if (!ReadMbtilesFacts(*options.mbtiles, facts, error))
            return kReport.Failed(error);
        content.grid = facts.grid;
        content.maxZoom = facts.maxZoom;
        content.tileType = facts.tileType;
        content.binsJson = QByteArray::fromStdString(facts.json);
        // The legend gets a title only when --title was given, while the page falls back to the
        // name in the file.
        facts.legend.title = options.title ? Utf8ToAnsi(*options.title) : std::string();
        content.legendPng = LegendPng(facts.legend);
        page.title = options.title.value_or(facts.name);
        page.gridJson = facts.gridJson;
        page.bounds = facts.bounds;
        page.hasBounds = facts.hasBounds;
        page.minZoom = facts.minZoom;
        page.maxZoom = facts.maxZoom;
        // The factory is used after this block ends, when facts is gone, so it captures copies of
        // the path and the grid.
        const std::string path = *options.mbtiles;
        const TileGrid grid = facts.grid;
        factory = [path, grid](std::string& message) { return OpenMbtilesBackend(path, grid, message); };
    } else {
        // The first control checks the options and gives the grid, the page and the
        // legend; it goes at the end of this block, and the workers set up their own.
        auto firstSite = std::make_unique<CHeadlessSite>();
        auto first = std::make_unique<CTesselCtrl>();
        first->SetControlSize(kServeTileSize, kServeTileSize);
        bool badUsage = false;
        // badUsage separates a wrong option, exit status 2, from data that failed to load, exit
        // status 1.
        if (!PrepareMapControl(*firstSite, *first, options.render, error, "tintara serve", &badUsage)) {
            // This early return needs the same detaching from the site as the normal end of the
            // block.
            first->SetClientSite(nullptr);
            return badUsage ? kReport.BadUsage(error) : kReport.Failed(error);
        }
        // A reference into the first control, so it is valid only inside this block; what the
        // server needs later is copied into content and page.
        const CSpatialDataSource& source = first->CurrentSource();
        content.grid = GridFor(source, kServeTileSize);
        content.maxZoom = kMaxTileZoom;
        content.canPick = true;
        content.binsJson = QByteArray::fromStdString(TileMetadataJson(*first, content.grid, kMaxTileZoom));
        const std::string stem = std::filesystem::path(first->GetSpatialDataName()).stem().string();
        page.title = options.title.value_or(stem);
        LegendContent legend;
        legend.facts = ControlBinFacts(*first);
        legend.title = options.title ? Utf8ToAnsi(*options.title) : std::string();
        legend.noDataFill = NoDataFill(*first);
        content.legendPng = LegendPng(legend);
        page.gridJson = GridJson(content.grid, kMaxTileZoom);
        const RECT& e = source.extent;
        // An extent with left > right or top > bottom is taken as having no area to show; a single
        // point still counts as bounds.
        page.hasBounds = e.left <= e.right && e.top <= e.bottom;
        const TileGrid& g = content.grid;
        // Order left, top, right, bottom in data coordinates. On a geographic grid the line below
        // replaces them with longitudes and latitudes in the same order.
        page.bounds = {static_cast<double>(e.left), static_cast<double>(e.top), static_cast<double>(e.right),
                       static_cast<double>(e.bottom)};
        if (g.geographic)
            page.bounds = {g.LongitudeOf(e.left), g.LatitudeOf(e.top), g.LongitudeOf(e.right), g.LatitudeOf(e.bottom)};
        page.canPick = true;
        page.minZoom = 0;
        page.maxZoom = kMaxTileZoom;
        const RenderOptions render = options.render;
        // Makes a separate backend for each call, so no control or site is shared between
        // backends. On failure it returns null and leaves the reason in message.
        factory = [render](std::string& message) -> std::unique_ptr<ServeBackend> {
            auto backend = std::make_unique<MapBackend>(kServeTileSize);
            if (!backend->Open(render, message))
                return nullptr;
            return backend;
        };
        first->SetClientSite(nullptr);
    }
    // Has to come before PageHtml below, which builds the page from these facts.
    page.hasLegend = !content.legendPng.isEmpty();
    if (!LoadLeaflet(content.files, error))
        return kReport.Failed(error);
    content.files.push_back({"/", "text/html; charset=utf-8", QByteArray::fromStdString(PageHtml(page)), false});

    // The second argument grows with the number of workers: 4 jobs make it 64.
    ServePool pool(jobs, static_cast<std::size_t>(jobs) * 16, factory);
    if (!pool.Start(error))
        return kReport.Failed(error);

    // The pipe has to exist before the handlers are installed, because OnStopSignal writes to it
    // and a signal may come at once.
    if (pipe(gSignalPipe) != 0)
        return kReport.Failed("cannot make the signal pipe");
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    // Without this, writing to a connection that the browser has already closed could end the
    // whole process; now the write just returns an error.
    signal(SIGPIPE, SIG_IGN);

    int status = 0;
    {
        // The cast comes before the shift so that the sum is made in size_t: 256 MiB gives
        // 268435456 bytes, and the largest setting, 65536, would overflow an int. The server is
        // declared after the pool, which it uses, and so is destroyed before it.
        MapServer server(std::move(content), pool, static_cast<std::size_t>(options.cacheMb) << 20,
                         std::chrono::milliseconds(options.tileTimeoutMs));
        const QHostAddress address(QString::fromStdString(options.bind));
        const quint16 port = server.listen(address, static_cast<quint16>(options.port));
        // listen returns the port in use, which with --port 0 is the one the system chose; 0 means
        // failure. The workers already run at this point, so they are stopped before returning.
        if (port == 0) {
            pool.Stop();
            return kReport.Failed("cannot listen on " + options.bind + " port " + std::to_string(options.port));
        }
        const std::string host =
            address.protocol() == QAbstractSocket::IPv6Protocol ? "[" + options.bind + "]" : options.bind;
        if (!address.isLoopback())
            std::fprintf(stderr, "tintara serve: warning: listening on %s, open to other machines\n",
                         options.bind.c_str());
        std::printf("tintara serve: http://%s:%u/ (SIGINT or SIGTERM stops)\n", host.c_str(), port);
        // Standard output is buffered when it goes to a pipe or a file; without the flush a
        // program waiting for this line to learn the port would not see it.
        std::fflush(stdout);

        // Watches the read end of the pipe, so the rest of the stop runs in the event loop, where
        // Qt calls are allowed.
        QSocketNotifier stop(gSignalPipe[0], QSocketNotifier::Read);
        QObject::connect(&stop, &QSocketNotifier::activated, &server, [&server, &stop] {
            char byte = 0;
            [[maybe_unused]] const ssize_t n = read(gSignalPipe[0], &byte, 1);
            // Makes the shutdown start only once: a second signal still writes its byte, but
            // nothing reacts to it.
            stop.setEnabled(false);
            // The event loop has to keep running until the server reports that it is done, so quit
            // is called from the callback and not right after Shutdown.
            server.Shutdown([] { QCoreApplication::quit(); });
        });
        // Blocks until quit is called; its return value becomes the exit status, 0 for a stop by
        // signal.
        status = QCoreApplication::exec();
        // The workers finish the tile in hand; the server goes after them.
        pool.Stop();
    }
    std::fprintf(stderr, "tintara serve: stopped\n");
    return status;
}

}  // namespace tintara::cli
