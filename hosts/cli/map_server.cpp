/*
 * Answers the HTTP requests of a served map: ready content and cached tiles at once, other tiles
 * and picks through a pool of workers. A request that must wait becomes a numbered waiter with a
 * deadline, and the worker posts its result back to the server's thread, where TileDone or ReplyTo
 * looks the number up. Whoever comes first, result or timer, removes the waiter, and the later one
 * finds nothing to do. The waiters, the cache and the list of tiles being drawn are touched on the
 * server's thread alone, so they need no lock. Shutdown stops listening and calls back once the
 * last waiter is gone.
 */
#include "hosts/cli/map_server.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <optional>
#include <string_view>
#include <tuple>
#include <utility>

#include <QHttpServerRequest>
#include <QMetaObject>
#include <QTcpServer>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>

#include "control/tessel_ctrl.h"
#include "hosts/cli/serve_pool.h"

namespace tintara::cli {

namespace {

// A whole number of at most 10 digits (with a minus sign when allowed) between lo and
// hi; nothing else: no sign for the positive, no blanks, no leading plus.
std::optional<std::int64_t> BoundedInteger(std::string_view text, std::int64_t lo, std::int64_t hi)
{
    // The sign is split off just for the digit checks; the parse below reads the whole text. "-5"
    // where lo is 0 therefore parses to -5 and fails the range check.
    const bool negative = !text.empty() && text.front() == '-';
    const std::string_view digits = negative ? text.substr(1) : text;
    // Ten digits hold the whole 32-bit range (-2147483648 has ten after its sign) and cannot
    // overflow the 64-bit value. A lone "-" leaves no digits and is refused here.
    if (digits.empty() || digits.size() > 10)
        return std::nullopt;
    for (const char c : digits)
        if (c < '0' || c > '9')
            return std::nullopt;
    std::int64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    // An empty range, such as 0 to -1 for a grid without columns, refuses all numbers.
    if (value < lo || value > hi)
        return std::nullopt;
    return value;
}

// Borrows the bytes without copying, so the array must outlive the view and stay unchanged
// meanwhile.
std::string_view View(const QByteArray& bytes)
{
    return {bytes.constData(), static_cast<std::size_t>(bytes.size())};
}

const QByteArray kText = QByteArrayLiteral("text/plain; charset=utf-8");
const QByteArray kPng = QByteArrayLiteral("image/png");
const QByteArray kJson = QByteArrayLiteral("application/json");
// Sent both when the timer fires and when a result arrives past the deadline, so the client sees
// the same answer either way.
const QByteArray kLate = QByteArrayLiteral("503 Service Unavailable: not answered within the time limit; try again\n");

}  // namespace

// timeLimit counts for each waiting request separately, from the moment it becomes a waiter; fixed
// content and cached tiles are answered without one.
MapServer::MapServer(ServeContent content, ServePool& pool, std::size_t cacheBytes, std::chrono::milliseconds timeLimit)
    : content_(std::move(content)),
      pool_(pool),
      cache_(cacheBytes),
      timeLimit_(timeLimit)
{}

MapServer::~MapServer() = default;

// Long-lived content may be reused by the browser for a day (86400 seconds); with no-cache it may
// be kept but must be checked with the server before each use.
void MapServer::Reply(const QHttpServerRequest& request, QTcpSocket* socket, Status status,
                      const QByteArray& contentType, const QByteArray& body, bool longLived)
{
    QHttpServerResponder responder = makeResponder(request, socket);
    const QByteArray cache = longLived ? QByteArrayLiteral("max-age=86400") : QByteArrayLiteral("no-cache");
    responder.write(body,
                    {{QByteArrayLiteral("Content-Type"), contentType},
                     {QByteArrayLiteral("Cache-Control"), cache},
                     {QByteArrayLiteral("X-Content-Type-Options"), QByteArrayLiteral("nosniff")}},
                    status);
}

void MapServer::ReplyTile(const QHttpServerRequest& request, QTcpSocket* socket, const QByteArray& png, bool fromCache)
{
    // X-Tile-Cache says whether the tile came from the memory cache or was drawn for
    // this request (or a request for it that was waiting already).
    QHttpServerResponder responder = makeResponder(request, socket);
    responder.write(
        png,
        {{QByteArrayLiteral("Content-Type"), content_.tileType},
         {QByteArrayLiteral("Cache-Control"), QByteArrayLiteral("no-cache")},
         {QByteArrayLiteral("X-Content-Type-Options"), QByteArrayLiteral("nosniff")},
         {QByteArrayLiteral("X-Tile-Cache"), fromCache ? QByteArrayLiteral("hit") : QByteArrayLiteral("miss")}},
        Status::Ok);
}

// Adds the closing newline, so callers pass the text without one, unlike the byte literals given
// straight to Reply.
void MapServer::ReplyText(const QHttpServerRequest& request, QTcpSocket* socket, Status status, const std::string& text)
{
    Reply(request, socket, status, kText, QByteArray::fromStdString(text + "\n"));
}

// Keeps a pointer to the request, not a copy, so it may be followed only after the socket has been
// found alive, as ReplyTo does. The timer is not cancelled when an answer comes first; since
// numbers are not reused, it then finds no waiter and does nothing.
std::uint64_t MapServer::AddWaiter(const QHttpServerRequest& request, QTcpSocket* socket)
{
    const std::uint64_t id = nextWaiter_++;
    waiters_.emplace(id, Waiter{QPointer<QTcpSocket>(socket), &request, std::chrono::steady_clock::now() + timeLimit_});
    QTimer::singleShot(timeLimit_, this, [this, id] { TimeOut(id); });
    return id;
}

// Answers a waiter at most once: the entry is erased before anything is written. A late success
// becomes a 503, while a late 404 or 500 goes out as it is. With a limit of 10 s, a tile arriving
// after 10.2 s is refused even if the timer has not fired.
void MapServer::ReplyTo(std::uint64_t waiter, Status status, const QByteArray& contentType, const QByteArray& body,
                        bool tile)
{
    const auto it = waiters_.find(waiter);
    if (it == waiters_.end())
        return;  // answered already (timed out)
    // Copied, because the erase below destroys the entry.
    const Waiter w = it->second;
    waiters_.erase(it);
    // An answer that came after the time limit is late whether or not the timer has had
    // its turn yet.
    if (status == Status::Ok && std::chrono::steady_clock::now() > w.deadline) {
        status = Status::ServiceUnavailable;
        tile = false;
    }
    // A client that went away closed its socket, and the request went with it.
    if (w.socket && w.socket->state() == QAbstractSocket::ConnectedState) {
        if (status == Status::ServiceUnavailable)
            Reply(*w.request, w.socket.data(), status, kText, kLate);
        else if (tile)
            ReplyTile(*w.request, w.socket.data(), body, false);
        else
            Reply(*w.request, w.socket.data(), status, contentType, body);
    }
    // Reached also when the client has gone, since a vanished client's waiter holds up the
    // shutdown just the same.
    FinishIfIdle();
}

// Gives up on the answer, not on the work: the worker carries on, and a tile's entry in drawing_
// stays until TileDone, which may still cache the result.
void MapServer::TimeOut(std::uint64_t waiter)
{
    ReplyTo(waiter, Status::ServiceUnavailable, kText, kLate);
}

void MapServer::FinishIfIdle()
{
    if (!shuttingDown_ || !waiters_.empty() || !done_)
        return;
    // Moved out and cleared so that the callback is scheduled once, however often this is called
    // afterwards.
    auto done = std::move(done_);
    done_ = nullptr;
    // Run from the event loop rather than here, because a caller such as TileDone may still be
    // looping over its waiters and using this object.
    QTimer::singleShot(0, this, std::move(done));
}

// Waiters already accepted still get their answer or their time-out before done is called, so the
// wait is bounded by the time limit. An empty done is never called.
void MapServer::Shutdown(std::function<void()> done)
{
    shuttingDown_ = true;
    done_ = std::move(done);
    // Closing ends listening but not the connections already open. These can still send requests,
    // which is why ServeTile and ServePick test shuttingDown_ themselves.
    for (QTcpServer* server : servers())
        server->close();
    FinishIfIdle();
}

// Returns true when the request has been answered or will be through a waiter; false hands it to
// missingHandler. The built-in paths are tested before the fixed files, so a file under one of
// them would not be reached.
bool MapServer::handleRequest(const QHttpServerRequest& request, QTcpSocket* socket)
{
    if (request.method() != QHttpServerRequest::Method::Get) {
        QHttpServerResponder responder = makeResponder(request, socket);
        responder.write(
            QByteArrayLiteral("405 Method Not Allowed: only GET is served\n"),
            {{QByteArrayLiteral("Content-Type"), kText}, {QByteArrayLiteral("Allow"), QByteArrayLiteral("GET")}},
            Status::MethodNotAllowed);
        return true;
    }
    // The path stays percent-encoded, so an escaped slash does not separate: "/tiles/1%2F2/3.png"
    // has one slash too few and gets a 400. Encoded text is plain ASCII, so the Latin-1 conversion
    // loses nothing.
    const QByteArray path = request.url().path(QUrl::FullyEncoded).toLatin1();
    if (path.startsWith("/tiles/")) {
        // Skips the 7 characters of "/tiles/": "/tiles/3/4/2.png" passes on "3/4/2.png".
        ServeTile(request, socket, path.mid(7));
        return true;
    }
    if (path == "/pick") {
        ServePick(request, socket);
        return true;
    }
    if (path == "/legend.png") {
        if (content_.legendPng.isEmpty())
            ReplyText(request, socket, Status::NotFound, "404 Not Found: these tiles have no legend");
        else
            Reply(request, socket, Status::Ok, kPng, content_.legendPng);
        return true;
    }
    if (path == "/bins.json") {
        if (content_.binsJson.isEmpty())
            ReplyText(request, socket, Status::NotFound, "404 Not Found: these tiles have no bins");
        else
            Reply(request, socket, Status::Ok, kJson, content_.binsJson);
        return true;
    }
    for (const FixedFile& file : content_.files) {
        if (file.path == path) {
            Reply(request, socket, Status::Ok, file.contentType, file.data, file.longLived);
            return true;
        }
    }
    // Comes after the fixed files, so it catches just the names under /leaflet/ that matched none
    // of them.
    if (path.startsWith("/leaflet/")) {
        ReplyText(request, socket, Status::BadRequest, "400 Bad Request: not a file of Leaflet's");
        return true;
    }
    return false;
}

void MapServer::missingHandler(const QHttpServerRequest& request, QTcpSocket* socket)
{
    ReplyText(request, socket, Status::NotFound, "404 Not Found");
}

// Tries the cheapest way first: the cache, then joining a drawing under way, then a new job for
// the pool. A cached tile is served even while the server is stopping.
void MapServer::ServeTile(const QHttpServerRequest& request, QTcpSocket* socket, const QByteArray& rest)
{
    // {z}/{x}/{y}.png, each a whole number within the grid at that zoom.
    const std::string_view text = View(rest);
    // For "3/4/2.png" a is 1 and b is 3, which makes the column "4" and the row "2".
    const std::size_t a = text.find('/');
    const std::size_t b = a == std::string_view::npos ? a : text.find('/', a + 1);
    constexpr std::string_view kSuffix = ".png";
    // The length test also keeps the row's length below from wrapping under zero. "3/4/.png"
    // passes it with an empty row, which BoundedInteger refuses; a further slash ends up in the
    // row and is refused there too.
    if (b == std::string_view::npos || text.size() < b + 1 + kSuffix.size() ||
        text.substr(text.size() - kSuffix.size()) != kSuffix) {
        ReplyText(request, socket, Status::BadRequest, "400 Bad Request: a tile is /tiles/Z/X/Y.png");
        return;
    }
    // Checked before column and row, because their limits depend on the zoom.
    const std::optional<std::int64_t> z = BoundedInteger(text.substr(0, a), 0, content_.maxZoom);
    if (!z) {
        ReplyText(request, socket, Status::BadRequest,
                  "400 Bad Request: the zoom must be a whole number from 0 to " + std::to_string(content_.maxZoom));
        return;
    }
    const int zoom = static_cast<int>(*z);
    const std::optional<std::int64_t> x =
        BoundedInteger(text.substr(a + 1, b - a - 1), 0, content_.grid.Columns(zoom) - 1);
    const std::optional<std::int64_t> y =
        BoundedInteger(text.substr(b + 1, text.size() - kSuffix.size() - b - 1), 0, content_.grid.Rows(zoom) - 1);
    if (!x || !y) {
        ReplyText(request, socket, Status::BadRequest,
                  "400 Bad Request: at zoom " + std::to_string(zoom) + " the column runs from 0 to " +
                      std::to_string(content_.grid.Columns(zoom) - 1) + " and the row from 0 to " +
                      std::to_string(content_.grid.Rows(zoom) - 1));
        return;
    }
    const TileAddress tile{zoom, *x, *y};
    if (const QByteArray* png = cache_.Find(tile)) {
        ReplyTile(request, socket, *png, true);
        return;
    }
    if (shuttingDown_) {
        ReplyText(request, socket, Status::ServiceUnavailable, "503 Service Unavailable: the server is stopping");
        return;
    }
    const auto key = std::make_tuple(tile.zoom, tile.column, tile.row);
    // One drawing answers all requests for the same tile, each with a time limit of its own. A
    // retry after a time-out joins the drawing still under way instead of queueing another.
    if (const auto it = drawing_.find(key); it != drawing_.end()) {
        it->second.push_back(AddWaiter(request, socket));
        return;
    }
    // The pool is stopped before the server goes, and Qt drops the calls queued for a
    // deleted object, so the worker may name the server directly.
    MapServer* server = this;
    // Runs on a worker, so it uses the backend and its own copies, and leaves everything of the
    // server's to the queued call.
    const bool queued = pool_.Submit([server, tile](ServeBackend& backend) {
        std::string error;
        QByteArray png = backend.Tile(tile, error);
        QMetaObject::invokeMethod(
            server,
            [server, tile, png = std::move(png), error = std::move(error)]() mutable {
                server->TileDone(tile, std::move(png), std::move(error));
            },
            Qt::QueuedConnection);
    });
    if (!queued) {
        ReplyText(request, socket, Status::ServiceUnavailable,
                  "503 Service Unavailable: every worker is busy; try again");
        return;
    }
    // Entered after the job is accepted, so a refused one leaves no entry that later requests
    // would join in vain. The result cannot overtake this line: TileDone is queued to this thread
    // and runs after the handler returns.
    drawing_[key].push_back(AddWaiter(request, socket));
}

void MapServer::TileDone(TileAddress tile, QByteArray png, std::string error)
{
    const auto it = drawing_.find(std::make_tuple(tile.zoom, tile.column, tile.row));
    std::vector<std::uint64_t> waiting;
    if (it != drawing_.end()) {
        // The entry goes before the answers, so a later request for a tile that failed starts a
        // new drawing.
        waiting = std::move(it->second);
        drawing_.erase(it);
    }
    // A tile drawn after its requests timed out is kept for the next request.
    if (!png.isEmpty())
        cache_.Put(tile, png);
    for (const std::uint64_t w : waiting) {
        // Bytes mean success, no bytes and no error a tile that does not exist, and an error text
        // a failure. The type kPng is not used for tiles; ReplyTile sends content_.tileType.
        if (!png.isEmpty())
            ReplyTo(w, Status::Ok, kPng, png, true);
        else if (error.empty())
            ReplyTo(w, Status::NotFound, kText, QByteArrayLiteral("404 Not Found: no such tile\n"));
        else
            ReplyTo(w, Status::InternalServerError, kText, QByteArray::fromStdString("500 " + error + "\n"));
    }
}

// Picks are neither cached nor shared: each valid one takes a job of its own.
void MapServer::ServePick(const QHttpServerRequest& request, QTcpSocket* socket)
{
    if (!content_.canPick) {
        ReplyText(request, socket, Status::NotFound, "404 Not Found: these tiles have no features to pick");
        return;
    }
    // x and y once each, z at most once, nothing else.
    std::optional<std::int64_t> x, y, z;
    bool bad = false;
    // Limiting x and y to 32 bits here makes the narrowing casts further down lossless.
    constexpr std::int64_t kMin = std::numeric_limits<std::int32_t>::min();
    constexpr std::int64_t kMax = std::numeric_limits<std::int32_t>::max();
    for (const auto& [key, value] : request.query().queryItems(QUrl::FullyEncoded)) {
        const QByteArray v = value.toLatin1();
        std::optional<std::int64_t>* slot = key == QLatin1String("x")   ? &x
                                            : key == QLatin1String("y") ? &y
                                            : key == QLatin1String("z") ? &z
                                                                        : nullptr;
        // A slot already filled means a repeated key: "x=1&y=2&x=3" is refused rather than letting
        // one of the values win.
        if (slot == nullptr || slot->has_value()) {
            bad = true;
            break;
        }
        *slot = BoundedInteger(View(v), slot == &z ? 0 : kMin, slot == &z ? content_.maxZoom : kMax);
        if (!*slot) {
            bad = true;
            break;
        }
    }
    if (bad || !x || !y) {
        ReplyText(request, socket, Status::BadRequest,
                  "400 Bad Request: a pick is /pick?x=X&y=Y[&z=Z], X and Y whole data coordinates, Z a zoom from 0 "
                  "to " +
                      std::to_string(content_.maxZoom));
        return;
    }
    if (shuttingDown_) {
        ReplyText(request, socket, Status::ServiceUnavailable, "503 Service Unavailable: the server is stopping");
        return;
    }
    // The control's pick square at that zoom, in data units.
    const double half = z ? std::ceil(kPickHalfSize * content_.grid.UnitsPerPixel(static_cast<int>(*z))) : 0.0;
    // The cap keeps the cast within 32 bits. Rounding up turns 12.2 units into 13, and without z
    // the half size is 0, the point itself.
    const std::int32_t halfSize = static_cast<std::int32_t>(std::min(half, 1e9));
    // The job needs the number before the waiter exists, so nothing between here and AddWaiter may
    // take another. If the pool refuses the job, the number stays free for the next waiter.
    const std::uint64_t id = nextWaiter_;  // AddWaiter below takes it
    MapServer* server = this;
    const std::int32_t px = static_cast<std::int32_t>(*x), py = static_cast<std::int32_t>(*y);
    const bool queued = pool_.Submit([server, id, px, py, halfSize](ServeBackend& backend) {
        QByteArray json = backend.Pick(px, py, halfSize);
        QMetaObject::invokeMethod(
            server, [server, id, json = std::move(json)] { server->ReplyTo(id, Status::Ok, kJson, json); },
            Qt::QueuedConnection);
    });
    if (!queued) {
        ReplyText(request, socket, Status::ServiceUnavailable,
                  "503 Service Unavailable: every worker is busy; try again");
        return;
    }
    // Called after Submit, yet in time: the answer is queued to this thread and cannot look for
    // the waiter before this method returns.
    AddWaiter(request, socket);
}

}  // namespace tintara::cli
