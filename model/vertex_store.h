// Vertex storage of polylines and regions: the points and part counts of many objects
// packed into large shared blocks.
//
// A block is counted by the objects that use it (and the arena that appends to it);
// the last of them to go frees it. A reader opens an arena for the thread that reads
// (CVertexArena::Scope), so that the objects it makes fill a few large blocks that go
// with its layers in a few frees. Objects made while no arena is open (tests, pastes,
// transforms, merges) get a block of their own, sized to them. A block's contents never
// change once written, so any number of threads may read them while none writes.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <span>

#include "model/geometry.h"

class CVertexBlock {
public:
    CVertexBlock(const CVertexBlock&) = delete;
    CVertexBlock& operator=(const CVertexBlock&) = delete;

    // A block of `words` 32-bit words, held once by the caller.
    static CVertexBlock* Create(std::size_t words);
    void AddRef() noexcept { refs_.fetch_add(1, std::memory_order_relaxed); }
    void Release() noexcept;

    std::int32_t* Words() noexcept { return reinterpret_cast<std::int32_t*>(this + 1); }
    const std::int32_t* Words() const noexcept { return reinterpret_cast<const std::int32_t*>(this + 1); }
    std::size_t Capacity() const noexcept { return capacity_; }
    std::size_t used = 0;  // words written

private:
    explicit CVertexBlock(std::size_t words) : capacity_(words) {}
    ~CVertexBlock() = default;

    std::atomic<std::uint32_t> refs_{1};
    std::size_t capacity_;
};

// The vertices of one object: `count` points from word `offset` of the block, then its
// part counts (none: all points form one part). An object of several parts keeps the
// number of its parts in the word before its points, so that one of a single part (most
// of them) holds no more than a block, an offset and a count. Copies share the block.
class CVertexRef {
public:
    CVertexRef() = default;
    CVertexRef(const CVertexRef& o) noexcept : block_(o.block_), offset_(o.offset_), count_(o.count_)
    {
        if (block_ != nullptr)
            block_->AddRef();
    }
    CVertexRef(CVertexRef&& o) noexcept : block_(o.block_), offset_(o.offset_), count_(o.count_)
    {
        o.block_ = nullptr;
        o.count_ = 0;
    }
    CVertexRef& operator=(CVertexRef o) noexcept
    {
        Swap(o);
        return *this;
    }
    ~CVertexRef()
    {
        if (block_ != nullptr)
            block_->Release();
    }

    // Copies pts and parts into the arena open on this thread, or into a block of
    // their own when none is.
    static CVertexRef Store(std::span<const POINT> pts, std::span<const std::int32_t> parts);

    std::span<const POINT> Points() const noexcept
    {
        if (block_ == nullptr)
            return {};
        return {reinterpret_cast<const POINT*>(block_->Words() + offset_), PointCount()};
    }
    std::span<const std::int32_t> PartCounts() const noexcept
    {
        if (block_ == nullptr || (count_ & kHasParts) == 0)
            return {};
        const std::int32_t* points = block_->Words() + offset_;
        return {points + 2 * PointCount(), static_cast<std::size_t>(points[-1])};
    }
    std::size_t PointCount() const noexcept { return count_ & ~kHasParts; }

    // The most points one object holds.
    static constexpr std::size_t kMaxPoints = 0x7FFFFFFF;

private:
    static constexpr std::uint32_t kHasParts = 0x80000000u;

    CVertexRef(CVertexBlock* block, std::uint32_t offset, std::uint32_t count) noexcept
        : block_(block),
          offset_(offset),
          count_(count)
    {}
    void Swap(CVertexRef& o) noexcept
    {
        std::swap(block_, o.block_);
        std::swap(offset_, o.offset_);
        std::swap(count_, o.count_);
    }

    CVertexBlock* block_ = nullptr;
    std::uint32_t offset_ = 0;  // word of the first point
    std::uint32_t count_ = 0;   // points, with kHasParts when part counts follow them

    friend class CVertexArena;
};

// Appends the vertices of the objects made on one thread into shared blocks, each
// larger than the one before up to kMaxBlockWords, and places the map objects made on
// it there too (NewObject). Not for use by several threads.
class CVertexArena {
public:
    static constexpr std::size_t kFirstBlockWords = 1 << 12;
    static constexpr std::size_t kMaxBlockWords = 1 << 18;  // 1 MB

    CVertexArena() = default;
    CVertexArena(const CVertexArena&) = delete;
    CVertexArena& operator=(const CVertexArena&) = delete;
    ~CVertexArena();

    CVertexRef Store(std::span<const POINT> pts, std::span<const std::int32_t> parts);

    // Memory for an object of `bytes` (aligned to 8): from the block of the arena open
    // on this thread, which the object then holds until DeleteObject, or from the heap
    // when none is open. Objects of every class of map object are made here
    // (CMapObject's operator new), so that a reader's objects go with its vertex blocks
    // instead of taking a heap block each.
    static void* NewObject(std::size_t bytes);
    // Gives back what NewObject gave for the same `bytes`.
    static void DeleteObject(void* p, std::size_t bytes) noexcept;

    // Memory for the record of a feature name of `bytes` (aligned to 4) in the arena's
    // block of names, which the name holds until ReleaseName; null when no arena is open
    // on this thread or the record is too large for a block. Blocks of names are
    // kNameBlockBytes large and aligned to that, so that a record finds its block.
    static constexpr std::size_t kNameBlockBytes = 1 << 16;
    static void* NewName(std::size_t bytes);
    static void AddRefName(const void* record) noexcept;
    static void ReleaseName(const void* record) noexcept;

    // Opens arena for the objects made on this thread until the scope ends (scopes
    // nest; the inner one wins).
    class Scope {
    public:
        explicit Scope(CVertexArena& arena);
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;
        ~Scope();

    private:
        CVertexArena* outer_;
    };

private:
    // The first of `words` free words of the open block (a new one when they do not
    // fit), starting at an even word when evenStart; the block is not counted for them.
    std::size_t Take(std::size_t words, bool evenStart);

    CVertexBlock* block_ = nullptr;
    std::size_t nextWords_ = kFirstBlockWords;
    struct NameBlock;
    NameBlock* names_ = nullptr;
};
