#include "model/vertex_store.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

namespace {

thread_local CVertexArena* gOpenArena = nullptr;

// Words that pts and parts take in a block.
std::size_t WordsOf(std::span<const POINT> pts, std::span<const std::int32_t> parts)
{
    return 2 * pts.size() + parts.size();
}

void CopyInto(std::int32_t* at, std::span<const POINT> pts, std::span<const std::int32_t> parts)
{
    if (!pts.empty())
        std::memcpy(at, pts.data(), pts.size_bytes());
    if (!parts.empty())
        std::memcpy(at + 2 * pts.size(), parts.data(), parts.size_bytes());
}

std::uint32_t Count32(std::size_t n)
{
    if (n > std::numeric_limits<std::uint32_t>::max())
        throw std::bad_alloc();
    return static_cast<std::uint32_t>(n);
}

}  // namespace

CVertexBlock* CVertexBlock::Create(std::size_t words)
{
    if (words > (std::numeric_limits<std::size_t>::max() - sizeof(CVertexBlock)) / sizeof(std::int32_t))
        throw std::bad_alloc();
    void* memory = ::operator new(sizeof(CVertexBlock) + words * sizeof(std::int32_t));
    return new (memory) CVertexBlock(words);
}

void CVertexBlock::Release() noexcept
{
    if (refs_.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        this->~CVertexBlock();
        ::operator delete(static_cast<void*>(this));
    }
}

CVertexRef CVertexRef::Store(std::span<const POINT> pts, std::span<const std::int32_t> parts)
{
    if (pts.empty() && parts.empty())
        return {};
    if (gOpenArena != nullptr)
        return gOpenArena->Store(pts, parts);
    const std::size_t words = WordsOf(pts, parts);
    CVertexBlock* block = CVertexBlock::Create(words);
    CopyInto(block->Words(), pts, parts);
    block->used = words;
    return CVertexRef(block, 0, Count32(pts.size()), Count32(parts.size()));
}

CVertexArena::~CVertexArena()
{
    if (block_ != nullptr)
        block_->Release();
}

CVertexRef CVertexArena::Store(std::span<const POINT> pts, std::span<const std::int32_t> parts)
{
    if (pts.empty() && parts.empty())
        return {};
    const std::size_t words = WordsOf(pts, parts);
    const std::uint32_t count = Count32(pts.size());
    const std::uint32_t partCount = Count32(parts.size());
    if (words > kMaxBlockWords / 4) {
        // A large object gets a block of its own; the open block stays for the next.
        CVertexBlock* own = CVertexBlock::Create(words);
        CopyInto(own->Words(), pts, parts);
        own->used = words;
        return CVertexRef(own, 0, count, partCount);
    }
    if (block_ == nullptr || block_->Capacity() - block_->used < words) {
        if (block_ != nullptr)
            block_->Release();
        // Room for this object at least, however small the next block would be.
        block_ = CVertexBlock::Create(std::max(nextWords_, words));
        nextWords_ = std::min(nextWords_ * 2, kMaxBlockWords);
    }
    const std::size_t offset = block_->used;
    CopyInto(block_->Words() + offset, pts, parts);
    block_->used += words;
    block_->AddRef();
    return CVertexRef(block_, Count32(offset), count, partCount);
}

CVertexArena::Scope::Scope(CVertexArena& arena) : outer_(gOpenArena)
{
    gOpenArena = &arena;
}

CVertexArena::Scope::~Scope()
{
    gOpenArena = outer_;
}
