// The HTTP side of `tintara serve`, on Qt's HTTP server: a fixed table of paths, each
// parameter read as a bounded whole number (anything else answers 400), tiles from an
// in-memory cache or from the worker pool, and a time limit after which a request that
// is still waiting for its worker answers 503.
//
//   GET /                       the page (built in memory at start)
//   GET /leaflet/...            Leaflet's own files, read once at start from a fixed list
//   GET /tiles/{z}/{x}/{y}.png  a tile of the grid (XYZ: row 0 at the top); the header
//                               X-Tile-Cache says "hit" (from the cache) or "miss"
//   GET /legend.png, /bins.json the legend as a picture, the bins as JSON
//   GET /pick?x=X&y=Y[&z=Z]     the features at data coordinates (X, Y): at zoom Z under
//                               the control's pick square, without Z at the point
//
// No path of a request reaches the file system.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <QAbstractHttpServer>
#include <QByteArray>
#include <QHttpServerResponder>
#include <QPointer>
#include <QTcpSocket>

#include "hosts/cli/tile_cache.h"
#include "hosts/cli/tiles.h"

class QHttpServerRequest;

namespace tintara::cli {

class ServePool;

// A response that the server holds from the start: the page and Leaflet's files.
struct FixedFile {
    QByteArray path;  // the request path, "/leaflet/leaflet.js"
    QByteArray contentType;
    QByteArray data;
    bool longLived = false;  // may be cached by the browser (Leaflet's files)
};

struct ServeContent {
    std::vector<FixedFile> files;
    QByteArray binsJson;   // empty: /bins.json answers 404
    QByteArray legendPng;  // empty: /legend.png answers 404
    TileGrid grid;
    int maxZoom = kMaxTileZoom;
    bool canPick = false;  // /pick answers 404 when false
    QByteArray tileType = "image/png";
};

class MapServer : public QAbstractHttpServer {
    Q_OBJECT
public:
    MapServer(ServeContent content, ServePool& pool, std::size_t cacheBytes, std::chrono::milliseconds timeLimit);
    ~MapServer() override;

    // Stops listening and lets the requests under way finish (each within the time
    // limit); then calls done once, from the event loop.
    void Shutdown(std::function<void()> done);

    const TileCache& Cache() const { return cache_; }

protected:
    bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override;
    void missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) override;

private:
    using Status = QHttpServerResponder::StatusCode;
    struct Waiter {
        QPointer<QTcpSocket> socket;
        const QHttpServerRequest* request = nullptr;  // lives as long as its socket
        std::chrono::steady_clock::time_point deadline;
    };

    void Reply(const QHttpServerRequest& request, QTcpSocket* socket, Status status, const QByteArray& contentType,
               const QByteArray& body, bool longLived = false);
    void ReplyText(const QHttpServerRequest& request, QTcpSocket* socket, Status status, const std::string& text);
    void ReplyTile(const QHttpServerRequest& request, QTcpSocket* socket, const QByteArray& png, bool fromCache);
    void ReplyTo(std::uint64_t waiter, Status status, const QByteArray& contentType, const QByteArray& body,
                 bool tile = false);
    std::uint64_t AddWaiter(const QHttpServerRequest& request, QTcpSocket* socket);
    void TimeOut(std::uint64_t waiter);
    void FinishIfIdle();

    void ServeTile(const QHttpServerRequest& request, QTcpSocket* socket, const QByteArray& rest);
    void ServePick(const QHttpServerRequest& request, QTcpSocket* socket);
    void TileDone(TileAddress tile, QByteArray png, std::string error);

    ServeContent content_;
    ServePool& pool_;
    TileCache cache_;
    std::chrono::milliseconds timeLimit_;
    std::uint64_t nextWaiter_ = 1;
    std::map<std::uint64_t, Waiter> waiters_;
    // The requests waiting for each tile being drawn: one drawing answers them all.
    std::map<std::tuple<int, std::int64_t, std::int64_t>, std::vector<std::uint64_t>> drawing_;
    bool shuttingDown_ = false;
    std::function<void()> done_;
};

}  // namespace tintara::cli
