/*
 * Stores a name as a length-prefixed record and keeps its address in data_, whose lowest bit tells
 * how it is freed. Assign takes the record from the thread's open arena or else from the heap.
 * Copying shares arena records by count but duplicates heap ones, and Release follows the same
 * bit.
 */
#include "model/feature_name.h"

#include <cstring>
#include <limits>
#include <new>
#include <ostream>
#include <utility>

#include "model/vertex_store.h"

namespace {

constexpr std::size_t kLengthBytes = sizeof(std::uint32_t);

std::uint32_t* NewOwnRecord(std::size_t length)
{
    void* memory = ::operator new(kLengthBytes + length);
    return static_cast<std::uint32_t*>(memory);
}

}  // namespace

void CFeatureName::Assign(std::string_view text)
{
    // Releases nothing, so data_ must hold no record on entry, as in the constructors that call
    // this.
    data_ = 0;
    if (text.empty())
        return;
    if (text.size() > std::numeric_limits<std::uint32_t>::max())
        throw std::bad_alloc();
    bool own = false;
    auto* record = static_cast<std::uint32_t*>(CVertexArena::NewName(kLengthBytes + text.size()));
    if (record == nullptr) {
        record = NewOwnRecord(text.size());
        own = true;
    }
    record[0] = static_cast<std::uint32_t>(text.size());
    std::memcpy(record + 1, text.data(), text.size());
    // The tag needs an address whose lowest bit is clear, which the alignment of uint32_t gives.
    data_ = reinterpret_cast<std::uintptr_t>(record) | (own ? kOwnBit : 0);
}

void CFeatureName::Release() noexcept
{
    if (data_ == 0)
        return;
    if ((data_ & kOwnBit) != 0)
        ::operator delete(reinterpret_cast<void*>(data_ & ~kOwnBit));
    else
        CVertexArena::ReleaseName(reinterpret_cast<const void*>(data_));
}

CFeatureName::CFeatureName(const CFeatureName& o)
{
    if (o.data_ == 0)
        return;
    if ((o.data_ & kOwnBit) != 0) {
        Assign(o.View());
    } else {
        CVertexArena::AddRefName(reinterpret_cast<const void*>(o.data_));
        data_ = o.data_;
    }
}

CFeatureName& CFeatureName::operator=(const CFeatureName& o)
{
    if (this != &o) {
        // Copying first means that a failed allocation leaves this name untouched.
        CFeatureName copy(o);
        *this = std::move(copy);
    }
    return *this;
}

CFeatureName& CFeatureName::operator=(CFeatureName&& o) noexcept
{
    if (this != &o) {
        Release();
        data_ = std::exchange(o.data_, 0);
    }
    return *this;
}

std::ostream& operator<<(std::ostream& out, const CFeatureName& name)
{
    return out << name.View();
}
