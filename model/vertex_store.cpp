#include "model/vertex_store.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define TINTARA_POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define TINTARA_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#else
#define TINTARA_POISON(p, n) ((void)(p), (void)(n))
#define TINTARA_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace {

thread_local CVertexArena* gOpenArena = nullptr;

// Blocks start their words 8-aligned (the allocation is), so objects placed at even
// words are aligned for any map object.
static_assert(sizeof(CVertexBlock) % 8 == 0);

// An object placed by NewObject is preceded by two words holding its block (null for
// one taken from the heap).
constexpr std::size_t kObjectHeaderWords = 2;
constexpr std::size_t kObjectHeaderBytes = kObjectHeaderWords * sizeof(std::int32_t);
static_assert(kObjectHeaderBytes == sizeof(CVertexBlock*));

// Words that pts and parts take in a block, with the part count before the points.
std::size_t WordsOf(std::span<const POINT> pts, std::span<const std::int32_t> parts)
{
    return 2 * pts.size() + parts.size() + (parts.empty() ? 0 : 1);
}

// Writes the part count (when there are parts), the points and the part counts from
// `at`; returns the word of the first point, relative to `at`.
std::size_t CopyInto(std::int32_t* at, std::span<const POINT> pts, std::span<const std::int32_t> parts)
{
    std::size_t first = 0;
    if (!parts.empty())
        at[first++] = static_cast<std::int32_t>(parts.size());
    if (!pts.empty())
        std::memcpy(at + first, pts.data(), pts.size_bytes());
    if (!parts.empty())
        std::memcpy(at + first + 2 * pts.size(), parts.data(), parts.size_bytes());
    return first;
}

std::uint32_t Count32(std::size_t n, std::size_t most)
{
    if (n > most)
        throw std::bad_alloc();
    return static_cast<std::uint32_t>(n);
}

// The count word of a CVertexRef for pts and parts.
std::uint32_t CountWord(std::span<const POINT> pts, std::span<const std::int32_t> parts)
{
    Count32(parts.size(), std::numeric_limits<std::int32_t>::max());
    return Count32(pts.size(), CVertexRef::kMaxPoints) | (parts.empty() ? 0u : 0x80000000u);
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
        // Objects given back were poisoned one by one; the block goes whole.
        TINTARA_UNPOISON(Words(), capacity_ * sizeof(std::int32_t));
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
    const std::uint32_t count = CountWord(pts, parts);
    const std::size_t words = WordsOf(pts, parts);
    CVertexBlock* block = CVertexBlock::Create(words);
    const std::size_t first = CopyInto(block->Words(), pts, parts);
    block->used = words;
    return CVertexRef(block, static_cast<std::uint32_t>(first), count);
}

// A block of feature names: counted by the names in it and by the arena that appends
// to it, kNameBlockBytes large and aligned to that.
struct CVertexArena::NameBlock {
    std::atomic<std::uint32_t> refs{1};
    std::uint32_t used = 0;  // bytes, this header included

    static NameBlock* Of(const void* record) noexcept
    {
        return reinterpret_cast<NameBlock*>(reinterpret_cast<std::uintptr_t>(record) & ~(kNameBlockBytes - 1));
    }
    void Release() noexcept
    {
        if (refs.fetch_sub(1, std::memory_order_acq_rel) == 1) {
            this->~NameBlock();
            ::operator delete (static_cast<void*>(this), std::align_val_t{kNameBlockBytes});
        }
    }
};

CVertexArena::~CVertexArena()
{
    if (block_ != nullptr)
        block_->Release();
    if (names_ != nullptr)
        names_->Release();
}

void* CVertexArena::NewName(std::size_t bytes)
{
    CVertexArena* arena = gOpenArena;
    constexpr std::size_t kHeader = (sizeof(NameBlock) + 3) & ~std::size_t{3};
    if (arena == nullptr || bytes > (kNameBlockBytes - kHeader) / 4)
        return nullptr;
    bytes = (bytes + 3) & ~std::size_t{3};
    NameBlock* block = arena->names_;
    if (block == nullptr || kNameBlockBytes - block->used < bytes) {
        if (block != nullptr)
            block->Release();
        arena->names_ = nullptr;
        void* memory = ::operator new (kNameBlockBytes, std::align_val_t{kNameBlockBytes});
        block = new (memory) NameBlock;
        block->used = kHeader;
        arena->names_ = block;
    }
    void* record = reinterpret_cast<char*>(block) + block->used;
    block->used += static_cast<std::uint32_t>(bytes);
    block->refs.fetch_add(1, std::memory_order_relaxed);
    return record;
}

void CVertexArena::AddRefName(const void* record) noexcept
{
    NameBlock::Of(record)->refs.fetch_add(1, std::memory_order_relaxed);
}

void CVertexArena::ReleaseName(const void* record) noexcept
{
    NameBlock::Of(record)->Release();
}

std::size_t CVertexArena::Take(std::size_t words, bool evenStart)
{
    const auto startIn = [&](const CVertexBlock* b) { return evenStart ? (b->used + 1) & ~std::size_t{1} : b->used; };
    if (block_ == nullptr || block_->Capacity() < startIn(block_) || block_->Capacity() - startIn(block_) < words) {
        if (block_ != nullptr)
            block_->Release();
        block_ = nullptr;
        // Room for this at least, however small the next block would be.
        block_ = CVertexBlock::Create(std::max(nextWords_, words));
        nextWords_ = std::min(nextWords_ * 2, kMaxBlockWords);
    }
    const std::size_t at = startIn(block_);
    block_->used = at + words;
    return at;
}

CVertexRef CVertexArena::Store(std::span<const POINT> pts, std::span<const std::int32_t> parts)
{
    if (pts.empty() && parts.empty())
        return {};
    const std::uint32_t count = CountWord(pts, parts);
    const std::size_t words = WordsOf(pts, parts);
    if (words > kMaxBlockWords / 4) {
        // A large object gets a block of its own; the open block stays for the next.
        CVertexBlock* own = CVertexBlock::Create(words);
        const std::size_t first = CopyInto(own->Words(), pts, parts);
        own->used = words;
        return CVertexRef(own, static_cast<std::uint32_t>(first), count);
    }
    const std::size_t at = Take(words, false);
    const std::size_t first = at + CopyInto(block_->Words() + at, pts, parts);
    block_->AddRef();
    return CVertexRef(block_, Count32(first, std::numeric_limits<std::uint32_t>::max()), count);
}

void* CVertexArena::NewObject(std::size_t bytes)
{
    const std::size_t words = kObjectHeaderWords + (bytes + 7) / 8 * 2;
    CVertexArena* arena = gOpenArena;
    if (arena == nullptr || words > kMaxBlockWords / 4) {
        void* memory = ::operator new(kObjectHeaderBytes + bytes);
        *static_cast<CVertexBlock**>(memory) = nullptr;
        return static_cast<char*>(memory) + kObjectHeaderBytes;
    }
    const std::size_t at = arena->Take(words, true);
    CVertexBlock* block = arena->block_;
    block->AddRef();
    std::int32_t* header = block->Words() + at;
    *reinterpret_cast<CVertexBlock**>(header) = block;
    return header + kObjectHeaderWords;
}

void CVertexArena::DeleteObject(void* p, std::size_t bytes) noexcept
{
    if (p == nullptr)
        return;
    char* header = static_cast<char*>(p) - kObjectHeaderBytes;
    CVertexBlock* block = *reinterpret_cast<CVertexBlock**>(header);
    if (block == nullptr) {
        ::operator delete(header);
        return;
    }
    // Nothing may touch the object or its header again (a second delete reads the header).
    TINTARA_POISON(header, kObjectHeaderBytes + (bytes + 7) / 8 * 8);
    block->Release();
}

CVertexArena::Scope::Scope(CVertexArena& arena) : outer_(gOpenArena)
{
    gOpenArena = &arena;
}

CVertexArena::Scope::~Scope()
{
    gOpenArena = outer_;
}
