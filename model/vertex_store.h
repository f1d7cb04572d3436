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

// The vertices of one object: `count` points from word `offset` of the block, then
// `parts` part counts (none: all points form one part). Copies share the block.
class CVertexRef {
public:
    CVertexRef() = default;
    CVertexRef(const CVertexRef& o) noexcept : block_(o.block_), offset_(o.offset_), count_(o.count_), parts_(o.parts_)
    {
        if (block_ != nullptr)
            block_->AddRef();
    }
    CVertexRef(CVertexRef&& o) noexcept : block_(o.block_), offset_(o.offset_), count_(o.count_), parts_(o.parts_)
    {
        o.block_ = nullptr;
        o.count_ = o.parts_ = 0;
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
        return {reinterpret_cast<const POINT*>(block_->Words() + offset_), count_};
    }
    std::span<const std::int32_t> PartCounts() const noexcept
    {
        if (block_ == nullptr)
            return {};
        return {block_->Words() + offset_ + 2 * std::size_t{count_}, parts_};
    }
    std::size_t PointCount() const noexcept { return count_; }

private:
    CVertexRef(CVertexBlock* block, std::uint32_t offset, std::uint32_t count, std::uint32_t parts) noexcept
        : block_(block),
          offset_(offset),
          count_(count),
          parts_(parts)
    {}
    void Swap(CVertexRef& o) noexcept
    {
        std::swap(block_, o.block_);
        std::swap(offset_, o.offset_);
        std::swap(count_, o.count_);
        std::swap(parts_, o.parts_);
    }

    CVertexBlock* block_ = nullptr;
    std::uint32_t offset_ = 0;
    std::uint32_t count_ = 0;
    std::uint32_t parts_ = 0;

    friend class CVertexArena;
};

// Appends the vertices of the objects made on one thread into shared blocks, each
// larger than the one before up to kMaxBlockWords. Not for use by several threads.
class CVertexArena {
public:
    static constexpr std::size_t kFirstBlockWords = 1 << 12;
    static constexpr std::size_t kMaxBlockWords = 1 << 18;  // 1 MB

    CVertexArena() = default;
    CVertexArena(const CVertexArena&) = delete;
    CVertexArena& operator=(const CVertexArena&) = delete;
    ~CVertexArena();

    CVertexRef Store(std::span<const POINT> pts, std::span<const std::int32_t> parts);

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
    CVertexBlock* block_ = nullptr;
    std::size_t nextWords_ = kFirstBlockWords;
};
