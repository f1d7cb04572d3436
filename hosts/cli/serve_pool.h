// The render workers of `tintara serve`: a fixed number of threads, each with its own
// backend (for a drawn map: its own headless site, control and picture), taking jobs
// from one bounded queue. A full queue refuses a job at once, so a burst of requests
// costs neither unbounded memory nor unbounded waiting.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <QByteArray>

#include "hosts/cli/tiles.h"

namespace tintara::cli {

// What one worker answers with.
class ServeBackend {
public:
    virtual ~ServeBackend() = default;
    // The tile's PNG; empty when there is no such tile (an MBTiles file without it) or
    // the encoder failed (error set).
    virtual QByteArray Tile(const TileAddress& tile, std::string& error) = 0;
    // The features under the data rectangle around (x, y), halfSize data units to each
    // side, as a JSON document; empty when this backend cannot pick.
    virtual QByteArray Pick(std::int32_t x, std::int32_t y, std::int32_t halfSize) = 0;
};

// Makes one worker's backend, in that worker's thread. Null with error set when it
// cannot (the data no longer open).
using BackendFactory = std::function<std::unique_ptr<ServeBackend>(std::string& error)>;

class ServePool {
public:
    using Job = std::function<void(ServeBackend&)>;

    ServePool(int workers, std::size_t queueLimit, BackendFactory factory);
    ~ServePool();  // Stop()
    ServePool(const ServePool&) = delete;
    ServePool& operator=(const ServePool&) = delete;

    // Starts the workers and waits until each has its backend. False with error set
    // when one could not make it (the pool is then stopped).
    bool Start(std::string& error);
    // Queues a job for the next free worker. False when the queue holds queueLimit
    // jobs already, or the pool is stopping.
    bool Submit(Job job);
    // Jobs waiting and running.
    std::size_t Busy();
    // Takes no more jobs, drops the ones not begun, waits for the running ones, joins.
    void Stop();

private:
    void Run();

    int workers_;
    std::size_t queueLimit_;
    BackendFactory factory_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable started_;
    std::deque<Job> queue_;
    std::size_t running_ = 0;
    int ready_ = 0;
    std::string startError_;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

}  // namespace tintara::cli
