// The tiles that `tintara serve` has drawn, kept in memory for the next request: the
// least recently used go first when the bytes held would pass the limit. The bytes
// counted are each tile's data and a fixed charge for its entry (the key, the list
// node and the hash slot), so the limit holds for many small tiles as for few large.
// Used by the server's event loop alone; not locked.
#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <unordered_map>

#include <QByteArray>

#include "hosts/cli/tiles.h"

namespace tintara::cli {

class TileCache {
public:
    // The charge for one entry besides its data, in bytes.
    static constexpr std::size_t kEntryOverhead = 96;

    explicit TileCache(std::size_t byteLimit) : limit_(byteLimit) {}

    // The tile's data, now the most recently used; null when not held.
    const QByteArray* Find(const TileAddress& tile);
    // Keeps the tile (replacing one of the address), dropping the least recently used
    // until the bytes fit. A tile that alone passes the limit is not kept.
    void Put(const TileAddress& tile, const QByteArray& data);

    std::size_t Bytes() const { return bytes_; }
    std::size_t Count() const { return entries_.size(); }
    std::size_t Limit() const { return limit_; }

private:
    using Key = std::uint64_t;
    static Key KeyOf(const TileAddress& tile);
    struct Entry {
        Key key;
        QByteArray data;
    };
    void Drop(std::list<Entry>::iterator it);

    std::size_t limit_;
    std::size_t bytes_ = 0;
    std::list<Entry> entries_;  // most recently used first
    std::unordered_map<Key, std::list<Entry>::iterator> index_;
};

}  // namespace tintara::cli
