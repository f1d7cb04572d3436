/*
 * Tiles sit in a list ordered by use, and a hash map leads from each packed address to its list
 * node; Put and Drop change both along with the byte count.
 */
#include "hosts/cli/tile_cache.h"

namespace tintara::cli {

TileCache::Key TileCache::KeyOf(const TileAddress& tile)
{
    // Zoom up to 12 leaves columns and rows below 2^14: 8 bits of zoom, 28 each for the
    // column and the row are more than enough.
    return (static_cast<Key>(tile.zoom) << 56) | (static_cast<Key>(tile.column & 0xFFFFFFF) << 28) |
           static_cast<Key>(tile.row & 0xFFFFFFF);
}

const QByteArray* TileCache::Find(const TileAddress& tile)
{
    const auto it = index_.find(KeyOf(tile));
    if (it == index_.end())
        return nullptr;
    // Splicing relinks the node without copying it, so the iterator held in index_ stays valid.
    entries_.splice(entries_.begin(), entries_, it->second);
    return &it->second->data;
}

void TileCache::Drop(std::list<Entry>::iterator it)
{
    bytes_ -= static_cast<std::size_t>(it->data.size()) + kEntryOverhead;
    // The key is read from the list node, so the node must be erased last.
    index_.erase(it->key);
    entries_.erase(it);
}

void TileCache::Put(const TileAddress& tile, const QByteArray& data)
{
    const Key key = KeyOf(tile);
    // The old entry goes before the size check, so an oversized replacement leaves no stale tile
    // behind.
    if (const auto it = index_.find(key); it != index_.end())
        Drop(it->second);
    const std::size_t size = static_cast<std::size_t>(data.size()) + kEntryOverhead;
    if (size > limit_)
        return;
    while (bytes_ + size > limit_ && !entries_.empty())
        Drop(std::prev(entries_.end()));
    entries_.push_front(Entry{key, data});
    index_.emplace(key, entries_.begin());
    bytes_ += size;
}

}  // namespace tintara::cli
