// `tintara serve`: the built command serving the world sample on a loopback port that
// the system picks, asked by real clients: curl for the page, the tiles, the legend, the
// bins and picks; Debian's chromium, headless, for the page as a browser shows it.
#include <gtest/gtest.h>

#include "cli_run.h"

#include <QByteArray>
#include <QColor>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>

#include <signal.h>
#include <sqlite3.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

const QStringList kWorld = {SourcePath("samples/world.tab"), QStringLiteral("--data"),
                            SourcePath("samples/world-pop.tsv")};

// A running `tintara serve` on port 0: the line it prints names the port it got.
class Server {
public:
    explicit Server(const QStringList& args)
    {
        process_.start(QStringLiteral(TINTARA_CLI), QStringList{QStringLiteral("serve")} + args +
                                                        QStringList{QStringLiteral("--port"), QStringLiteral("0")});
        QElapsedTimer clock;
        clock.start();
        static const QRegularExpression kUrl(QStringLiteral("(http://[^ ]+/)"));
        while (url_.isEmpty() && clock.elapsed() < 120000 && process_.state() != QProcess::NotRunning) {
            process_.waitForReadyRead(200);
            out_ += process_.readAllStandardOutput();
            const QRegularExpressionMatch m = kUrl.match(QString::fromUtf8(out_));
            if (m.hasMatch())
                url_ = m.captured(1);
        }
    }
    ~Server()
    {
        if (process_.state() != QProcess::NotRunning) {
            process_.terminate();
            if (!process_.waitForFinished(60000))
                process_.kill();
            process_.waitForFinished();
        }
    }
    bool Started() const { return !url_.isEmpty(); }
    QString Url(const QString& path = {}) const { return url_ + path; }
    qint64 Pid() const { return process_.processId(); }
    QString Why() { return QString::fromUtf8(out_ + process_.readAllStandardError()); }

    // SIGTERM, then the exit code (-1: did not stop within a minute or crashed).
    int Stop(QByteArray& err)
    {
        process_.terminate();
        const bool finished = process_.waitForFinished(60000);
        err = process_.readAllStandardError();
        if (!finished)
            return -1;
        return process_.exitStatus() == QProcess::NormalExit ? process_.exitCode() : -1;
    }

    // A line of /proc/PID/status, in kB.
    long StatusKb(const char* field) const
    {
        QFile status(QStringLiteral("/proc/%1/status").arg(Pid()));
        if (!status.open(QIODevice::ReadOnly))
            return -1;
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.startsWith(field))
                return line.mid(static_cast<int>(strlen(field))).trimmed().split(' ')[0].toLong();
        return -1;
    }

private:
    QProcess process_;
    QByteArray out_;
    QString url_;
};

struct Http {
    int status = 0;
    QByteArray type;
    QByteArray body;
    QByteArray headers;
};

// One GET (or another method) by curl, the path sent as it is.
Http Fetch(const QString& url, const QStringList& extra = {})
{
    QTemporaryDir dir;
    const QString body = dir.filePath(QStringLiteral("body"));
    const QString headers = dir.filePath(QStringLiteral("headers"));
    QProcess curl;
    curl.start(QStringLiteral("curl"),
               QStringList{QStringLiteral("-s"), QStringLiteral("--path-as-is"), QStringLiteral("--max-time"),
                           QStringLiteral("120"), QStringLiteral("-o"), body, QStringLiteral("-D"), headers,
                           QStringLiteral("-w"), QStringLiteral("%{http_code} %{content_type}")} +
                   extra + QStringList{url});
    curl.waitForFinished(150000);
    Http http;
    const QList<QByteArray> w = curl.readAllStandardOutput().split(' ');
    http.status = w.value(0).toInt();
    http.type = w.mid(1).join(' ');
    QFile b(body), h(headers);
    if (b.open(QIODevice::ReadOnly))
        http.body = b.readAll();
    if (h.open(QIODevice::ReadOnly))
        http.headers = h.readAll().toLower();
    return http;
}

QByteArray ReadFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QImage Decode(const QByteArray& png)
{
    return QImage::fromData(png, "PNG").convertToFormat(QImage::Format_RGB32);
}

// France's value in the sample's user data, read from the file.
double FranceValue()
{
    for (const QByteArray& line : ReadFile(SourcePath("samples/world-pop.tsv")).split('\n')) {
        const QList<QByteArray> f = line.split('\t');
        if (f.size() >= 2 && f[0] == "France")
            return f[1].trimmed().toDouble();
    }
    return -1;
}

// France's interior, in the sample's data units (millionths of a degree).
constexpr int kFranceX = 2500000;
constexpr int kFranceY = 46500000;

#define START_SERVER(server) ASSERT_TRUE(server.Started()) << server.Why().toStdString()

TEST(Serve, PageLeafletTilesLegendAndBins)
{
    Server server(kWorld + QStringList{QStringLiteral("--title"), QStringLiteral("World <population>")});
    START_SERVER(server);

    const Http page = Fetch(server.Url());
    EXPECT_EQ(page.status, 200);
    EXPECT_TRUE(page.type.startsWith("text/html"));
    EXPECT_TRUE(page.body.contains("<title>World &lt;population&gt;</title>")) << page.body.toStdString();
    EXPECT_TRUE(page.body.contains("src=\"/leaflet/leaflet.js\""));
    EXPECT_FALSE(page.body.contains("http://")) << "the page loads nothing from elsewhere";
    EXPECT_FALSE(page.body.contains("https://"));

    // Leaflet's files as the Debian package holds them.
    for (const char* name : {"leaflet.js", "leaflet.css", "images/layers.png"}) {
        const Http file = Fetch(server.Url(QStringLiteral("leaflet/") + name));
        EXPECT_EQ(file.status, 200) << name;
        EXPECT_EQ(file.body, ReadFile(QStringLiteral("/usr/share/javascript/leaflet/") + name)) << name;
    }

    // The served tiles are those of tintara tiles for the same map, pixel for pixel.
    QTemporaryDir dir;
    const QString pyramid = dir.filePath(QStringLiteral("pyramid"));
    const CliRun tiles =
        RunTintara(QStringList{QStringLiteral("tiles")} + kWorld +
                   QStringList{QStringLiteral("--zoom"), QStringLiteral("2"), QStringLiteral("-o"), pyramid});
    ASSERT_EQ(tiles.exitCode, 0) << tiles.err.toStdString();
    int compared = 0;
    for (const QString& column : QDir(pyramid + QStringLiteral("/2")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        for (const QString& file : QDir(pyramid + QStringLiteral("/2/") + column).entryList(QDir::Files)) {
            const Http tile = Fetch(server.Url(QStringLiteral("tiles/2/%1/%2").arg(column, file)));
            ASSERT_EQ(tile.status, 200) << column.toStdString() << "/" << file.toStdString();
            EXPECT_EQ(tile.type, "image/png");
            const QImage served = Decode(tile.body);
            EXPECT_EQ(served.size(), QSize(256, 256));
            EXPECT_EQ(served, Decode(ReadFile(pyramid + QStringLiteral("/2/") + column + QStringLiteral("/") + file)))
                << column.toStdString() << "/" << file.toStdString();
            ++compared;
        }
    }
    EXPECT_GT(compared, 10);

    const Http legend = Fetch(server.Url(QStringLiteral("legend.png")));
    EXPECT_EQ(legend.status, 200);
    const QImage legendImage = Decode(legend.body);
    EXPECT_GT(legendImage.width(), 50);
    EXPECT_GT(legendImage.height(), 50);

    const Http bins = Fetch(server.Url(QStringLiteral("bins.json")));
    EXPECT_EQ(bins.status, 200);
    EXPECT_EQ(bins.type, "application/json");
    const QJsonObject binsJson = QJsonDocument::fromJson(bins.body).object();
    const QJsonArray list = binsJson.value(QStringLiteral("bins")).toArray();
    ASSERT_EQ(list.size(), 5) << bins.body.toStdString();  // the control's default bin count
    for (const QJsonValue& bin : list)
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^#[0-9A-F]{6}$"))
                        .match(bin.toObject().value(QStringLiteral("color")).toString())
                        .hasMatch());
    EXPECT_EQ(binsJson.value(QStringLiteral("grid")).toObject().value(QStringLiteral("crs")).toString(),
              QStringLiteral("EPSG:4326"));

    // Each bin's colour is a swatch of the legend.
    for (const QJsonValue& bin : list) {
        const QRgb color = QColor(bin.toObject().value(QStringLiteral("color")).toString()).rgb();
        bool found = false;
        for (int y = 0; y < legendImage.height() && !found; ++y)
            for (int x = 0; x < legendImage.width() && !found; ++x)
                found = legendImage.pixel(x, y) == color;
        EXPECT_TRUE(found) << bin.toObject().value(QStringLiteral("color")).toString().toStdString();
    }
}

TEST(Serve, PickNamesTheFeaturesWithTheirValues)
{
    Server server(kWorld);
    START_SERVER(server);

    const Http france = Fetch(server.Url(QStringLiteral("pick?x=%1&y=%2&z=3").arg(kFranceX).arg(kFranceY)));
    ASSERT_EQ(france.status, 200);
    EXPECT_EQ(france.type, "application/json");
    const QJsonArray features =
        QJsonDocument::fromJson(france.body).object().value(QStringLiteral("features")).toArray();
    ASSERT_EQ(features.size(), 1) << france.body.toStdString();
    const QJsonObject f = features[0].toObject();
    EXPECT_EQ(f.value(QStringLiteral("name")).toString(), QStringLiteral("France"));
    EXPECT_TRUE(f.value(QStringLiteral("alias")).isNull());
    EXPECT_EQ(f.value(QStringLiteral("value")).toString().toDouble(), FranceValue());
    EXPECT_FALSE(f.value(QStringLiteral("layer")).toString().isEmpty());

    // Its colour is the one the legend's bins give its value.
    const QJsonArray bins = QJsonDocument::fromJson(Fetch(server.Url(QStringLiteral("bins.json"))).body)
                                .object()
                                .value(QStringLiteral("bins"))
                                .toArray();
    int bin = 0;
    while (bin + 1 < bins.size() && FranceValue() >= bins[bin].toObject().value(QStringLiteral("value")).toDouble())
        ++bin;
    EXPECT_EQ(f.value(QStringLiteral("bin")).toInt(), bin);
    EXPECT_EQ(f.value(QStringLiteral("color")).toString(),
              bins[bin].toObject().value(QStringLiteral("color")).toString());

    // The middle of the Atlantic holds nothing.
    const Http sea = Fetch(server.Url(QStringLiteral("pick?x=-30000000&y=0")));
    ASSERT_EQ(sea.status, 200);
    EXPECT_TRUE(QJsonDocument::fromJson(sea.body).object().value(QStringLiteral("features")).toArray().isEmpty());
}

// --name-from names a drawing's features as the pick reports them: the hatch Pond (its
// extended data) has handle 37 and lies on layer WATER; the drawing's type follows its
// extension.
TEST(Serve, PickNamesADrawingsFeaturesByTheRuleGiven)
{
    struct Case {
        QStringList rule;
        const char* name;
    };
    const Case cases[] = {{{}, "Pond"}, {{"--name-from", "handle"}, "37"}, {{"--name-from", "layer"}, "WATER"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Server server(QStringList{SourcePath("tests/fixtures/autocad/gis-r2000.dxf"), QStringLiteral("--jobs"),
                                  QStringLiteral("1")} +
                      c.rule);
        START_SERVER(server);
        // Drawing units (10, 10), inside the pond, at 100,000 data units each.
        const Http pick = Fetch(server.Url(QStringLiteral("pick?x=1000000&y=1000000")));
        ASSERT_EQ(pick.status, 200);
        const QJsonArray features =
            QJsonDocument::fromJson(pick.body).object().value(QStringLiteral("features")).toArray();
        ASSERT_EQ(features.size(), 1) << pick.body.toStdString();
        EXPECT_EQ(features[0].toObject().value(QStringLiteral("name")).toString(), QString::fromLatin1(c.name));
    }
}

// --value-field: the pick gives France the value of its pop_est field, as
// world-pop-est.tsv (written by ogr2ogr from the table) has it.
TEST(Serve, PickGivesTheValueOfTheValueField)
{
    double expected = -1;
    for (const QByteArray& line : ReadFile(SourcePath("tests/fixtures/text/world-pop-est.tsv")).split('\n'))
        if (line.startsWith("France\t"))
            expected = line.split('\t')[1].replace('"', "").trimmed().toDouble();
    ASSERT_GT(expected, 0);
    Server server({SourcePath("samples/world.tab"), QStringLiteral("--value-field"), QStringLiteral("pop_est"),
                   QStringLiteral("--jobs"), QStringLiteral("1")});
    START_SERVER(server);
    const Http france = Fetch(server.Url(QStringLiteral("pick?x=%1&y=%2").arg(kFranceX).arg(kFranceY)));
    ASSERT_EQ(france.status, 200);
    const QJsonArray features =
        QJsonDocument::fromJson(france.body).object().value(QStringLiteral("features")).toArray();
    ASSERT_EQ(features.size(), 1) << france.body.toStdString();
    EXPECT_EQ(features[0].toObject().value(QStringLiteral("name")).toString(), QStringLiteral("France"));
    EXPECT_EQ(features[0].toObject().value(QStringLiteral("value")).toString().toDouble(), expected);
}

// A feature named by its alias in the user data: the pick gives the alias, and the value
// of the row that names it so.
TEST(Serve, PickGivesAliasesAndTheValuesOfTheirRows)
{
    QTemporaryDir dir;
    QFile form(dir.filePath(QStringLiteral("form.txt")));
    ASSERT_TRUE(form.open(QIODevice::WriteOnly));
    form.write("_Version=0x00010001\nSpatialDataName=" + SourcePath("samples/world.tab").toUtf8() +
               "\nAliases=1\nAlias[0]=France\tFR\n");
    form.close();
    QFile data(dir.filePath(QStringLiteral("data.tsv")));
    ASSERT_TRUE(data.open(QIODevice::WriteOnly));
    data.write("FR\t123\nGermany\t456\n");
    data.close();
    Server server({QStringLiteral("--properties"), form.fileName(), QStringLiteral("--data"), data.fileName()});
    START_SERVER(server);
    struct Case {
        int x, y;
        const char* name;
        QJsonValue alias;
        const char* value;
    };
    const Case cases[] = {{kFranceX, kFranceY, "France", QStringLiteral("FR"), "123"},
                          {10000000, 51000000, "Germany", QJsonValue::Null, "456"}};
    for (const Case& c : cases) {
        const Http pick = Fetch(server.Url(QStringLiteral("pick?x=%1&y=%2").arg(c.x).arg(c.y)));
        ASSERT_EQ(pick.status, 200);
        const QJsonArray features =
            QJsonDocument::fromJson(pick.body).object().value(QStringLiteral("features")).toArray();
        ASSERT_EQ(features.size(), 1) << pick.body.toStdString();
        const QJsonObject f = features[0].toObject();
        EXPECT_EQ(f.value(QStringLiteral("name")).toString(), QString::fromLatin1(c.name));
        EXPECT_EQ(f.value(QStringLiteral("alias")), c.alias) << c.name;
        EXPECT_EQ(f.value(QStringLiteral("value")).toString(), QString::fromLatin1(c.value));
    }
}

TEST(Serve, RefusesBadPathsAndParameters)
{
    Server server(kWorld);
    START_SERVER(server);
    struct Case {
        const char* path;
        int status;
    };
    const Case cases[] = {
        {"tiles/13/0/0.png", 400},  // beyond the deepest zoom
        {"tiles/0/2/0.png", 400},   // zoom 0 has columns 0 and 1
        {"tiles/0/0/1.png", 400},   // and one row
        {"tiles/1/-1/0.png", 400},
        {"tiles/1/+1/0.png", 400},
        {"tiles/1/1/0", 400},
        {"tiles/1/1/0.jpg", 400},
        {"tiles/a/0/0.png", 400},
        {"tiles/1/1/0/0.png", 400},
        {"tiles/0/00000000000/0.png", 400},  // eleven digits
        {"tiles/1/99999999999999999999/0.png", 400},
        {"tiles/../../../etc/passwd", 400},
        {"tiles/%2e%2e/0/0.png", 400},
        {"leaflet/../../../../etc/passwd", 400},
        {"leaflet/leaflet.js.map", 400},  // a file of the package, not of the table
        {"leaflet/%2e%2e/%2e%2e/%2e%2e/etc/passwd", 400},
        {"pick", 400},
        {"pick?x=1", 400},
        {"pick?x=1&y=", 400},
        {"pick?x=1&y=2&x=3", 400},
        {"pick?x=1&y=2&w=3", 400},
        {"pick?x=1.5&y=2", 400},
        {"pick?x=2147483648&y=0", 400},
        {"pick?x=1&y=2&z=13", 400},
        {"etc/passwd", 404},
        {"index.html", 404},
        {"tiles", 404},
        {"tiles/0/0/0.png", 200},
        {"tiles/0/0/00.png", 200},
        {"pick?x=-2147483648&y=2147483647", 200},
    };
    for (const Case& c : cases) {
        const Http http = Fetch(server.Url(QString::fromLatin1(c.path)));
        EXPECT_EQ(http.status, c.status) << c.path << ": " << http.body.toStdString();
        if (c.status != 200) {
            EXPECT_TRUE(http.type.startsWith("text/plain")) << c.path;
        }
    }
    const Http post =
        Fetch(server.Url(QStringLiteral("tiles/0/0/0.png")), {QStringLiteral("-X"), QStringLiteral("POST")});
    EXPECT_EQ(post.status, 405);
}

TEST(Serve, ListensOnLoopbackUnlessToldOtherwise)
{
    Server server(kWorld);
    START_SERVER(server);
    EXPECT_TRUE(server.Url().startsWith(QStringLiteral("http://127.0.0.1:"))) << server.Url().toStdString();
    // The listening socket in the kernel's table: local address 127.0.0.1 (0100007F), state 0A.
    const int port = server.Url().section(QLatin1Char(':'), 2).section(QLatin1Char('/'), 0, 0).toInt();
    const QByteArray local = QByteArray("0100007F:") + QByteArray::number(port, 16).toUpper().rightJustified(4, '0');
    bool listening = false, elsewhere = false;
    for (const QByteArray& line : ReadFile(QStringLiteral("/proc/net/tcp")).split('\n')) {
        const QList<QByteArray> f = line.simplified().split(' ');
        if (f.size() < 4 || f[3] != "0A" || !f[1].endsWith(local.mid(8)))
            continue;
        (f[1] == local ? listening : elsewhere) = true;
    }
    EXPECT_TRUE(listening);
    EXPECT_FALSE(elsewhere);
    EXPECT_FALSE(ReadFile(QStringLiteral("/proc/net/tcp6"))
                     .contains(":" + QByteArray::number(port, 16).toUpper().rightJustified(4, '0') + " "));

    const CliRun bad = RunTintara(QStringList{QStringLiteral("serve")} + kWorld +
                                  QStringList{QStringLiteral("--bind"), QStringLiteral("localhost.example")});
    EXPECT_EQ(bad.exitCode, 2) << bad.err.toStdString();
    for (const QStringList& args : {QStringList{QStringLiteral("--port"), QStringLiteral("65536")},
                                    QStringList{QStringLiteral("--cache-mb"), QStringLiteral("-1")},
                                    QStringList{QStringLiteral("--jobs"), QStringLiteral("0")},
                                    QStringList{QStringLiteral("--tile-timeout"), QStringLiteral("0")}}) {
        const CliRun refused = RunTintara(QStringList{QStringLiteral("serve")} + kWorld + args);
        EXPECT_EQ(refused.exitCode, 2) << args.join(' ').toStdString() << ": " << refused.err.toStdString();
    }
}

// Every tile of zoom 6 at once, 24 at a time: every request is answered, the cache
// keeps to its megabyte (the first tiles are gone again, the last still there), and the
// process grows by little more than that (1 MiB and 32 MiB for the workers' arenas and
// Qt; it grows by about 7 MiB).
TEST(Serve, ParallelBurstIsAnsweredWithinTheCacheBound)
{
    Server server(kWorld + QStringList{QStringLiteral("--cache-mb"), QStringLiteral("1"), QStringLiteral("--jobs"),
                                       QStringLiteral("4"), QStringLiteral("--tile-timeout"),
                                       QStringLiteral("120000")});
    START_SERVER(server);
    ASSERT_EQ(Fetch(server.Url(QStringLiteral("tiles/0/0/0.png"))).status, 200);
    [[maybe_unused]] const long before = server.StatusKb("VmRSS:");

    QTemporaryDir dir;
    QFile config(dir.filePath(QStringLiteral("urls")));
    ASSERT_TRUE(config.open(QIODevice::WriteOnly));
    int requests = 0;
    // Zoom 6, all 128 x 64 tiles: about 1.5 MB of PNG, more than the cache holds.
    for (int x = 0; x < 128; ++x)
        for (int y = 0; y < 64; ++y, ++requests)
            config.write(QStringLiteral("url = %1\noutput = /dev/null\n")
                             .arg(server.Url(QStringLiteral("tiles/6/%1/%2.png").arg(x).arg(y)))
                             .toUtf8());
    config.close();
    QProcess curl;
    curl.start(QStringLiteral("curl"), {QStringLiteral("-s"), QStringLiteral("--parallel"),
                                        QStringLiteral("--parallel-max"), QStringLiteral("24"), QStringLiteral("-w"),
                                        QStringLiteral("%{http_code}\\n"), QStringLiteral("-K"), config.fileName()});
    ASSERT_TRUE(curl.waitForFinished(600000));
    std::map<QByteArray, int> codes;
    for (const QByteArray& line : curl.readAllStandardOutput().split('\n'))
        if (!line.isEmpty())
            ++codes[line];
    EXPECT_EQ(codes[QByteArray("200")], requests) << "answers other than 200: " << codes.size() - 1;

    // Under AddressSanitizer freed memory is held in quarantine, so the process's size
    // says nothing there.
#ifndef __SANITIZE_ADDRESS__
    const long peak = server.StatusKb("VmHWM:");
    ASSERT_GT(before, 0);
    EXPECT_LT(peak - before, 1024 + 32 * 1024) << "grew from " << before << " kB to a peak of " << peak << " kB";
#endif

    // Least recently used out first: the first column is gone, the last is held.
    for (int y = 0; y < 4; ++y) {
        const Http first = Fetch(server.Url(QStringLiteral("tiles/6/0/%1.png").arg(y)));
        EXPECT_TRUE(first.headers.contains("x-tile-cache: miss")) << first.headers.toStdString();
    }
    const Http last = Fetch(server.Url(QStringLiteral("tiles/6/127/63.png")));
    EXPECT_TRUE(last.headers.contains("x-tile-cache: hit")) << last.headers.toStdString();
}

TEST(Serve, CacheKeepsDrawnTilesUnlessGivenNoMemory)
{
    for (const char* mb : {"256", "0"}) {
        Server server(kWorld + QStringList{QStringLiteral("--cache-mb"), QString::fromLatin1(mb)});
        START_SERVER(server);
        const Http a = Fetch(server.Url(QStringLiteral("tiles/3/8/1.png")));
        const Http b = Fetch(server.Url(QStringLiteral("tiles/3/8/1.png")));
        EXPECT_EQ(a.status, 200);
        EXPECT_EQ(a.body, b.body);
        EXPECT_TRUE(a.headers.contains("x-tile-cache: miss")) << mb;
        EXPECT_TRUE(b.headers.contains(std::string(mb) == "0" ? "x-tile-cache: miss" : "x-tile-cache: hit")) << mb;
    }
}

// A tile not drawn within the limit answers 503; the drawing goes on and is kept, so a
// later request gets it. One worker and a limit of 1 ms: of ten tiles asked for at once,
// the last in the queue waits for nine drawings, so some answer 503 however fast one is.
TEST(Serve, SlowTileAnswers503AndIsKeptForLater)
{
    Server server(kWorld + QStringList{QStringLiteral("--tile-timeout"), QStringLiteral("1"), QStringLiteral("--jobs"),
                                       QStringLiteral("1")});
    START_SERVER(server);
    QStringList args{
        QStringLiteral("-s"), QStringLiteral("--parallel"), QStringLiteral("--parallel-max"),
        QStringLiteral("10"), QStringLiteral("-w"),         QStringLiteral("%{http_code} %{url_effective}\\n")};
    for (const char* tile : {"0/0/0", "0/1/0", "1/0/0", "1/1/0", "1/2/0", "1/3/0", "1/0/1", "1/1/1", "1/2/1", "1/3/1"})
        args << QStringLiteral("-o") << QStringLiteral("/dev/null")
             << server.Url(QStringLiteral("tiles/%1.png").arg(QLatin1String(tile)));
    QProcess curl;
    curl.start(QStringLiteral("curl"), args);
    ASSERT_TRUE(curl.waitForFinished(120000));
    QStringList late;
    int answered = 0;
    for (const QByteArray& line : curl.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> f = line.split(' ');
        if (f.size() != 2)
            continue;
        ++answered;
        if (f[0] == "503")
            late << QString::fromUtf8(f[1]);
        else
            EXPECT_EQ(f[0], "200") << line.toStdString();
    }
    EXPECT_EQ(answered, 10);
    ASSERT_FALSE(late.isEmpty()) << "no tile was late";
    Http later;
    for (int i = 0; i < 100 && later.status != 200; ++i) {
        QThread::msleep(100);
        later = Fetch(late.front());
    }
    EXPECT_EQ(later.status, 200) << late.front().toStdString();
    EXPECT_TRUE(later.headers.contains("x-tile-cache: hit"));
}

TEST(Serve, SigtermStopsGracefully)
{
    Server server(kWorld);
    START_SERVER(server);
    ASSERT_EQ(Fetch(server.Url(QStringLiteral("tiles/0/0/0.png"))).status, 200);
    QByteArray err;
    EXPECT_EQ(server.Stop(err), 0) << err.toStdString();
    EXPECT_TRUE(err.contains("tintara serve: stopped")) << err.toStdString();
    EXPECT_EQ(Fetch(server.Url()).status, 0) << "still answering after SIGTERM";
}

// The data of one tile and one metadata value of an MBTiles file, read with SQLite.
QByteArray SqliteValue(const QString& path, const char* sql, std::vector<std::int64_t> binds = {})
{
    sqlite3* db = nullptr;
    QByteArray value;
    if (sqlite3_open_v2(path.toStdString().c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
        for (std::size_t i = 0; i < binds.size(); ++i)
            sqlite3_bind_int64(st, static_cast<int>(i + 1), binds[i]);
        if (st && sqlite3_step(st) == SQLITE_ROW)
            value = QByteArray(static_cast<const char*>(sqlite3_column_blob(st, 0)), sqlite3_column_bytes(st, 0));
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return value;
}

// The pyramid of tintara tiles served as it is: its grid, its bins, its legend, every
// stored tile, and 404 for the tiles it left out.
TEST(Serve, MbtilesOfTintaraTilesServedOnTheirGrid)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("world.mbtiles"));
    const QString pyramid = dir.filePath(QStringLiteral("pyramid"));
    for (const QString& out : {file, pyramid}) {
        const CliRun run =
            RunTintara(QStringList{QStringLiteral("tiles")} + kWorld +
                       QStringList{QStringLiteral("--zoom"), QStringLiteral("0-3"), QStringLiteral("-o"), out});
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    }
    Server server({QStringLiteral("--mbtiles"), file, QStringLiteral("--title"), QStringLiteral("From the file")});
    START_SERVER(server);

    const Http page = Fetch(server.Url());
    EXPECT_EQ(page.status, 200);
    EXPECT_TRUE(page.body.contains("<title>From the file</title>"));
    EXPECT_TRUE(page.body.contains("\"crs\":\"EPSG:4326\""));
    const Http bins = Fetch(server.Url(QStringLiteral("bins.json")));
    EXPECT_EQ(bins.status, 200);
    EXPECT_EQ(bins.body, SqliteValue(file, "SELECT value FROM metadata WHERE name = 'json'"));
    EXPECT_EQ(Fetch(server.Url(QStringLiteral("legend.png"))).status, 200);
    EXPECT_EQ(Fetch(server.Url(QStringLiteral("pick?x=%1&y=%2").arg(kFranceX).arg(kFranceY))).status, 404);
    EXPECT_EQ(Fetch(server.Url(QStringLiteral("tiles/4/0/0.png"))).status, 400) << "beyond the file's deepest zoom";

    int stored = 0, left = 0;
    for (int z = 0; z <= 3; ++z) {
        for (int x = 0; x < (2 << z); ++x) {
            for (int y = 0; y < (1 << z); ++y) {
                const QString name = QStringLiteral("/%1/%2/%3.png").arg(z).arg(x).arg(y);
                const Http tile = Fetch(server.Url(QStringLiteral("tiles") + name));
                const QByteArray expected = ReadFile(pyramid + name);
                if (expected.isEmpty()) {
                    EXPECT_EQ(tile.status, 404) << name.toStdString();
                    ++left;
                } else {
                    EXPECT_EQ(tile.status, 200) << name.toStdString();
                    EXPECT_EQ(tile.body, expected) << name.toStdString();
                    ++stored;
                }
            }
        }
    }
    EXPECT_GT(stored, 10);
    EXPECT_GT(left, 0);
}

// An MBTiles file that GDAL wrote (web tiles, EPSG:3857, zoom 3 only): the tiles by XYZ
// row, the page on Leaflet's web grid, no legend or bins.
TEST(Serve, MbtilesWrittenByGdalServedAsWebTiles)
{
    const QString file = SourcePath("tests/fixtures/mbtiles/gdal/red.mbtiles");
    Server server({QStringLiteral("--mbtiles"), file});
    START_SERVER(server);
    const Http page = Fetch(server.Url());
    EXPECT_TRUE(page.body.contains("\"crs\":\"EPSG:3857\"")) << page.body.toStdString();
    EXPECT_TRUE(page.body.contains("<title>red</title>"));
    // TMS rows 5 and 4 of zoom 3 are XYZ rows 2 and 3.
    const char* sql = "SELECT tile_data FROM tiles WHERE zoom_level = ?1 AND tile_column = ?2 AND tile_row = ?3";
    for (const auto& [xyzRow, tmsRow] : {std::pair{2, 5}, std::pair{3, 4}}) {
        const Http tile = Fetch(server.Url(QStringLiteral("tiles/3/4/%1.png").arg(xyzRow)));
        EXPECT_EQ(tile.status, 200);
        EXPECT_EQ(tile.type, "image/png");
        EXPECT_EQ(tile.body, SqliteValue(file, sql, {3, 4, tmsRow}));
        EXPECT_FALSE(tile.body.isEmpty());
    }
    EXPECT_EQ(Fetch(server.Url(QStringLiteral("tiles/3/0/0.png"))).status, 404);
    EXPECT_EQ(Fetch(server.Url(QStringLiteral("tiles/3/8/0.png"))).status, 400);
    EXPECT_EQ(Fetch(server.Url(QStringLiteral("legend.png"))).status, 404);
    EXPECT_EQ(Fetch(server.Url(QStringLiteral("bins.json"))).status, 404);

    const CliRun withData =
        RunTintara(QStringList{QStringLiteral("serve"), QStringLiteral("--mbtiles"), file} + kWorld);
    EXPECT_EQ(withData.exitCode, 2) << withData.err.toStdString();
    const CliRun notTiles =
        RunTintara({QStringLiteral("serve"), QStringLiteral("--mbtiles"), SourcePath("samples/world.tab")});
    EXPECT_EQ(notTiles.exitCode, 1) << notTiles.err.toStdString();
    EXPECT_TRUE(notTiles.err.contains("cannot read")) << notTiles.err.toStdString();
}

// ---- a real browser

// chromium --headless with a profile of its own; the result's stdout, or why it could
// not run.
struct Browser {
    bool ran = false;
    QByteArray out;
    QByteArray err;
};

Browser RunChromium(const QStringList& args)
{
    Browser b;
    const QString chromium = QStandardPaths::findExecutable(QStringLiteral("chromium"));
    if (chromium.isEmpty()) {
        b.err = "no chromium on PATH (scripts/setup.sh installs it)";
        return b;
    }
    QTemporaryDir profile;
    QProcess process;
    process.start(chromium, QStringList{QStringLiteral("--headless"), QStringLiteral("--no-sandbox"),
                                        QStringLiteral("--disable-gpu"), QStringLiteral("--no-first-run"),
                                        QStringLiteral("--user-data-dir=") + profile.path(),
                                        QStringLiteral("--window-size=800,600"), QStringLiteral("--hide-scrollbars"),
                                        QStringLiteral("--force-color-profile=srgb"),
                                        QStringLiteral("--virtual-time-budget=10000")} +
                                args);
    if (!process.waitForFinished(180000)) {
        process.kill();
        process.waitForFinished();
        b.err = "chromium did not finish within three minutes";
        return b;
    }
    b.ran = process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    b.out = process.readAllStandardOutput();
    b.err = process.readAllStandardError();
    return b;
}

// Whether part of image is exactly part (both Format_RGB32).
bool Contains(const QImage& image, const QImage& part)
{
    const std::size_t row = static_cast<std::size_t>(part.width()) * sizeof(QRgb);
    for (int y = 0; y + part.height() <= image.height(); ++y) {
        for (int x = 0; x + part.width() <= image.width(); ++x) {
            int r = 0;
            while (r < part.height() && std::memcmp(reinterpret_cast<const QRgb*>(image.constScanLine(y + r)) + x,
                                                    part.constScanLine(r), row) == 0)
                ++r;
            if (r == part.height())
                return true;
        }
    }
    return false;
}

#define SKIP_UNLESS_RAN(browser)                                                                                       \
    if (!browser.ran)                                                                                                  \
    GTEST_SKIP() << "chromium could not start: " << browser.err.toStdString()

// The page opened at France, zoom 4 (one degree is about 5.7 pixels): the middle of the
// screenshot is France in its bin's colour, and the legend picture is in the page.
TEST(ServeBrowser, ScreenshotShowsFranceInItsBinColourAndTheLegend)
{
    Server server(kWorld + QStringList{QStringLiteral("--bin-algorithm"), QStringLiteral("2"),
                                       QStringLiteral("--color-algorithm"), QStringLiteral("reds"),
                                       QStringLiteral("--title"), QStringLiteral("World population")});
    START_SERVER(server);
    QTemporaryDir dir;
    const QString shot = dir.filePath(QStringLiteral("shot.png"));
    const Browser browser =
        RunChromium({QStringLiteral("--screenshot=") + shot, server.Url(QStringLiteral("?view=46.5,2.5,4"))});
    SKIP_UNLESS_RAN(browser);
    const QImage image = QImage(shot).convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(image.size(), QSize(800, 600)) << browser.err.toStdString();

    // France's colour by its value and the bins the server gives.
    const QJsonArray bins = QJsonDocument::fromJson(Fetch(server.Url(QStringLiteral("bins.json"))).body)
                                .object()
                                .value(QStringLiteral("bins"))
                                .toArray();
    ASSERT_EQ(bins.size(), 5);
    int bin = 0;
    while (bin + 1 < bins.size() && FranceValue() >= bins[bin].toObject().value(QStringLiteral("value")).toDouble())
        ++bin;
    const QRgb france = QColor(bins[bin].toObject().value(QStringLiteral("color")).toString()).rgb();
    for (const QPoint p : {QPoint(400, 300), QPoint(395, 295), QPoint(405, 305)})
        EXPECT_EQ(image.pixel(p), france)
            << "at " << p.x() << "," << p.y() << ": " << std::hex << image.pixel(p) << " for " << france;

    // The legend, as /legend.png draws it, stands somewhere in the picture.
    const QImage legend = Decode(Fetch(server.Url(QStringLiteral("legend.png"))).body);
    ASSERT_FALSE(legend.isNull());
    EXPECT_TRUE(Contains(image, legend)) << "the legend is not in the screenshot";
}

// The page's test setting clicks at France once the tiles are in: the popup names it.
TEST(ServeBrowser, ClickOpensAPopupNamingFrance)
{
    Server server(kWorld);
    START_SERVER(server);
    const Browser browser =
        RunChromium({QStringLiteral("--dump-dom"), server.Url(QStringLiteral("?view=46.5,2.5,4&click=46.5,2.5"))});
    SKIP_UNLESS_RAN(browser);
    const QString dom = QString::fromUtf8(browser.out);
    const QRegularExpression popup(QStringLiteral("class=\"leaflet-popup-content\"[^>]*>(.*?)</div></div>"));
    const QRegularExpressionMatch m = popup.match(dom);
    ASSERT_TRUE(m.hasMatch()) << "no popup in the page:\n" << dom.left(3000).toStdString();
    EXPECT_TRUE(m.captured(1).contains(QStringLiteral("<b>France</b>"))) << m.captured(1).toStdString();
}

// Longitude and latitude stored with unequal scales and a displacement (GDAL's
// displaced.tab: 5e7 and 1e8 units per degree, displacements -5e8 and -5e9): the page
// turns the click at 49 N 3 E into the data units of that place, inside the square
// "West" (2.25 to 3.75 E, 48.5 to 49.75 N).
TEST(ServeBrowser, ClickOnDisplacedDataPicksTheFeatureThere)
{
    QTemporaryDir dir;
    QFile tsv(dir.filePath("values.tsv"));
    ASSERT_TRUE(tsv.open(QIODevice::WriteOnly));
    tsv.write("West\t1\nEast\t2\nSpot\t3\n");
    tsv.close();
    Server server({SourcePath("tests/fixtures/mapinfo/gdal/displaced.tab"), QStringLiteral("--data"), tsv.fileName()});
    START_SERVER(server);
    const Browser browser =
        RunChromium({QStringLiteral("--dump-dom"), server.Url(QStringLiteral("?view=49,3,7&click=49,3"))});
    SKIP_UNLESS_RAN(browser);
    const QString dom = QString::fromUtf8(browser.out);
    const QRegularExpression popup(QStringLiteral("class=\"leaflet-popup-content\"[^>]*>(.*?)</div></div>"));
    const QRegularExpressionMatch m = popup.match(dom);
    ASSERT_TRUE(m.hasMatch()) << "no popup in the page:\n" << dom.left(3000).toStdString();
    EXPECT_TRUE(m.captured(1).contains(QStringLiteral("<b>West</b>"))) << m.captured(1).toStdString();
}

}  // namespace
