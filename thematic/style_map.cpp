#include "thematic/style_map.h"

#include <algorithm>
#include <cstring>

#include "model/nocase.h"
#include "model/parallel.h"

std::uint64_t CStyleMap::NextVersion()
{
    static std::uint64_t next = 0;
    return ++next;
}

namespace {

// FNV-1a over the case-folded bytes, so that names equal without regard to case hash
// alike; the high bits are folded in because the index keeps the low ones.
std::uint64_t HashNoCase(std::string_view name)
{
    std::uint64_t h = 14695981039346656037ull;
    for (const char c : name) {
        h ^= FoldAsciiCase(static_cast<unsigned char>(c));
        h *= 1099511628211ull;
    }
    return h ^ (h >> 29);
}

// A slot holds the entry's index + 1 in its low kIndexBits bits and, above them, the top
// bits of its name's hash, so that a probe passes other names without reading them. A
// map of kTaggedEntries entries or more keeps whole indices and no tag.
constexpr unsigned kIndexBits = 24;
constexpr std::size_t kTaggedEntries = (std::size_t{1} << kIndexBits) - 1;
constexpr std::uint32_t kIndexMask = (std::uint32_t{1} << kIndexBits) - 1;

std::uint32_t Tag(std::uint64_t hash)
{
    return static_cast<std::uint32_t>(hash >> (64 - (32 - kIndexBits)));
}

}  // namespace

void CStyleMap::Clear()
{
    Touch();
    names_.clear();
    entries_.clear();
    lists_.clear();
    slots_.clear();
}

void CStyleMap::Reindex()
{
    slots_.clear();
    if (entries_.empty())
        return;
    std::size_t size = 16;
    while (size < 2 * entries_.size())
        size *= 2;
    slots_.assign(size, 0);
    const std::size_t mask = size - 1;
    // The hashes of a large map on the worker threads; the slots are filled in entry
    // order, so the index is the same however many threads hashed.
    std::vector<std::uint64_t> hashes(entries_.size());
    constexpr std::size_t kChunk = 65536;
    const std::size_t chunks = (entries_.size() + kChunk - 1) / kChunk;
    ParallelFor(chunks, chunks > 1 ? WorkerCount() : 1, [&](std::size_t c) {
        const std::size_t to = std::min(entries_.size(), (c + 1) * kChunk);
        for (std::size_t i = c * kChunk; i < to; ++i)
            hashes[i] = HashNoCase(NameAt(i));
    });
    const bool tagged = entries_.size() < kTaggedEntries;
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        std::size_t k = static_cast<std::size_t>(hashes[i]) & mask;
        while (slots_[k] != 0)
            k = (k + 1) & mask;
        slots_[k] = tagged ? (Tag(hashes[i]) << kIndexBits) | static_cast<std::uint32_t>(i + 1)
                           : static_cast<std::uint32_t>(i + 1);
    }
}

std::string_view CStyleMap::NameAt(std::size_t i) const
{
    const Entry& e = entries_[i];
    return std::string_view(names_.data() + e.nameOffset, e.nameSize);
}

const CAttrList& CStyleMap::ListAt(std::size_t i) const
{
    return lists_[entries_[i].list];
}

std::size_t CStyleMap::LowerBound(std::string_view name) const
{
    std::size_t lo = 0;
    std::size_t hi = entries_.size();
    while (lo < hi) {
        const std::size_t mid = lo + (hi - lo) / 2;
        if (CompareNoCase(NameAt(mid), name) < 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

std::size_t CStyleMap::FindIndex(std::string_view name) const
{
    if (slots_.empty())
        return entries_.size();
    return FindHashed(name, HashNoCase(name));
}

void CStyleMap::FindIndices(std::span<const std::string_view> names, std::span<std::size_t> out) const
{
    if (slots_.empty()) {
        std::fill(out.begin(), out.end(), entries_.size());
        return;
    }
    const std::size_t mask = slots_.size() - 1;
    const std::uint32_t indexMask = entries_.size() < kTaggedEntries ? kIndexMask : 0xFFFFFFFFu;
    constexpr std::size_t kAhead = 16;
    std::uint64_t hashes[kAhead];
    for (std::size_t from = 0; from < names.size(); from += kAhead) {
        const std::size_t n = std::min(kAhead, names.size() - from);
        // The first slot of each name, then its entry, then the entry's name, each
        // fetched for all the names before any is read.
        for (std::size_t j = 0; j < n; ++j) {
            hashes[j] = HashNoCase(names[from + j]);
            __builtin_prefetch(&slots_[static_cast<std::size_t>(hashes[j]) & mask]);
        }
        std::uint32_t first[kAhead];
        for (std::size_t j = 0; j < n; ++j) {
            first[j] = slots_[static_cast<std::size_t>(hashes[j]) & mask] & indexMask;
            if (first[j] != 0)
                __builtin_prefetch(&entries_[first[j] - 1]);
        }
        for (std::size_t j = 0; j < n; ++j) {
            if (first[j] != 0)
                __builtin_prefetch(names_.data() + entries_[first[j] - 1].nameOffset);
        }
        for (std::size_t j = 0; j < n; ++j)
            out[from + j] = FindHashed(names[from + j], hashes[j]);
    }
}

std::size_t CStyleMap::FindHashed(std::string_view name, std::uint64_t hash) const
{
    const std::size_t mask = slots_.size() - 1;
    const bool tagged = entries_.size() < kTaggedEntries;
    const std::uint32_t tag = tagged ? Tag(hash) : 0;
    const std::uint32_t indexMask = tagged ? kIndexMask : 0xFFFFFFFFu;
    for (std::size_t k = static_cast<std::size_t>(hash) & mask; slots_[k] != 0; k = (k + 1) & mask) {
        const std::uint32_t slot = slots_[k];
        if (tagged && (slot >> kIndexBits) != tag)
            continue;
        const std::size_t i = (slot & indexMask) - 1;
        const Entry& e = entries_[i];
        if (e.nameSize != name.size())
            continue;
        const std::string_view stored(names_.data() + e.nameOffset, e.nameSize);
        if (name.empty() || std::memcmp(stored.data(), name.data(), name.size()) == 0 ||
            CompareNoCase(stored, name) == 0)
            return i;
    }
    return entries_.size();
}

const CAttrList* CStyleMap::Find(std::string_view name) const
{
    const std::size_t i = FindIndex(name);
    return i < entries_.size() ? &ListAt(i) : nullptr;
}

std::size_t CStyleMap::InternList(const CAttrList& list)
{
    for (std::size_t k = 0; k < lists_.size(); ++k) {
        if (lists_[k] == list)
            return k;
    }
    lists_.push_back(list);
    return lists_.size() - 1;
}

void CStyleMap::Assign(std::string_view name, const CAttrList& list)
{
    Touch();
    const std::size_t listIndex = InternList(list);
    const std::size_t i = LowerBound(name);
    if (i < entries_.size() && EqualNoCase(NameAt(i), name)) {
        entries_[i].list = listIndex;
        return;
    }
    const Entry e{names_.size(), name.size(), listIndex};
    names_.append(name);
    entries_.insert(entries_.begin() + static_cast<std::ptrdiff_t>(i), e);
    Reindex();
}

bool CStyleMap::operator==(const CStyleMap& other) const
{
    if (Size() != other.Size())
        return false;
    for (std::size_t i = 0; i < Size(); ++i) {
        if (NameAt(i) != other.NameAt(i) || !(ListAt(i) == other.ListAt(i)))
            return false;
    }
    return true;
}

std::size_t CStyleMapBuilder::AddList(const CAttrList& list)
{
    lists_.push_back(list);
    return lists_.size() - 1;
}

void CStyleMapBuilder::Build(CStyleMap& map, Placement* placement) const
{
    map.Clear();
    std::vector<std::string_view> names;
    names.reserve(assignments_.size());
    std::size_t bytes = 0;
    for (const Assignment& a : assignments_) {
        names.push_back(a.name);
        bytes += a.name.size();
    }
    // Every name is copied in assignment order, which reads the names in the order they
    // lie in memory; entries refer to the copy of the first spelling of their name.
    std::vector<std::size_t> offsets;
    offsets.reserve(names.size());
    map.names_.reserve(bytes);
    for (const std::string_view name : names) {
        offsets.push_back(map.names_.size());
        map.names_.append(name);
    }
    const CNoCaseOrder sorted = SortNoCase(names);
    map.entries_.reserve(sorted.runEnds.size());
    std::vector<std::size_t> listIndex(lists_.size(), static_cast<std::size_t>(-1));
    if (placement != nullptr) {
        placement->entryOf.assign(assignments_.size(), 0);
        placement->listOf.clear();
        placement->listOf.reserve(sorted.runEnds.size());
    }
    std::size_t begin = 0;
    for (const std::size_t end : sorted.runEnds) {
        // A run of one name: the first assignment gives the spelling, the last the list.
        const std::size_t first = sorted.order[begin];
        const std::size_t list = assignments_[sorted.order[end - 1]].list;
        if (listIndex[list] == static_cast<std::size_t>(-1))
            listIndex[list] = map.InternList(lists_[list]);
        if (placement != nullptr) {
            const auto entry = static_cast<std::uint32_t>(map.entries_.size());
            for (std::size_t k = begin; k < end; ++k)
                placement->entryOf[sorted.order[k]] = entry;
            placement->listOf.push_back(list);
        }
        map.entries_.push_back({offsets[first], names[first].size(), listIndex[list]});
        begin = end;
    }
    map.Reindex();
}
