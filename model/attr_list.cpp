/*
 * Implements the tagged attribute values and the copy-on-write list that holds them. WordCount is
 * the base of the value half: copying, building and comparing ask it how many words count. In the
 * list half, a null pointer is an empty list, reading goes straight to the shared entries, and
 * changes through Set first pass through Own, which splits off a private copy when others share
 * the entries.
 */
#include "model/attr_list.h"

#include <memory>

int CAttrValue::WordCount(std::int32_t type)
{
    switch (type) {
    case AttrType::Short: return 1;
    case AttrType::Long: return 1;
    case AttrType::Pair: return 2;
    case AttrType::Pen: return 5;
    case AttrType::Hatch: return 4;
    default: return 0;
    }
}

// Clears the words beyond the type, so a pen overwritten by a colour reads 0 in words 1 to 4 and
// keeps nothing of the old value.
void CAttrValue::CopyFrom(const CAttrValue& o)
{
    type = o.type;
    const int n = WordCount(type);
    for (int i = 0; i < 5; ++i)
        data[i] = i < n ? o.data[i] : 0;
}

CAttrValue CAttrValue::Make(std::int32_t type, const std::int32_t* words, int count)
{
    CAttrValue v;
    v.type = type;
    const int n = WordCount(type);
    // Words that the caller doesn't supply stay 0, and surplus ones are ignored.
    for (int i = 0; i < n && i < count; ++i)
        v.data[i] = words[i];
    // Wraps to 16 bits so that equality, which compares whole words, agrees with AsShort: 70000 is
    // stored as 4464.
    if (type == AttrType::Short)
        v.data[0] = static_cast<std::int16_t>(v.data[0]);
    return v;
}

CAttrValue CAttrValue::MakeShort(std::int16_t v)
{
    const std::int32_t w = v;
    return Make(AttrType::Short, &w, 1);
}

CAttrValue CAttrValue::MakeLong(std::int32_t v)
{
    return Make(AttrType::Long, &v, 1);
}

CAttrValue CAttrValue::MakePair(std::int32_t a, std::int32_t b)
{
    const std::int32_t w[2] = {a, b};
    return Make(AttrType::Pair, w, 2);
}

CAttrValue CAttrValue::MakePen(const CPenRecord& pen)
{
    const std::int32_t w[5] = {pen.style, pen.color, pen.background, pen.reserved, pen.width};
    return Make(AttrType::Pen, w, 5);
}

CAttrValue CAttrValue::MakeHatch(const CHatchRecord& hatch)
{
    const std::int32_t w[4] = {hatch.style, hatch.color, hatch.reserved, hatch.background};
    return Make(AttrType::Hatch, w, 4);
}

// Two values of the same unknown type are equal, as no words are compared.
bool CAttrValue::operator==(const CAttrValue& o) const
{
    if (type != o.type)
        return false;
    const int n = WordCount(type);
    for (int i = 0; i < n; ++i)
        if (data[i] != o.data[i])
            return false;
    return true;
}

CAttrList& CAttrList::operator=(const CAttrList& o)
{
    // Covers self-assignment, two empty lists and lists that already share.
    if (shared_ == o.shared_)
        return *this;
    if (Alone()) {
        if (o.shared_ != nullptr)
            shared_->entries = o.shared_->entries;
        else
            shared_->entries.clear();
    } else {
        // The copy takes a reference to the new entries; after the swap its destructor drops the
        // reference to the old ones.
        CAttrList copy(o);
        std::swap(shared_, copy.shared_);
    }
    return *this;
}

const std::vector<CAttrEntry>& CAttrList::Entries() const
{
    static const std::vector<CAttrEntry> none;
    return shared_ != nullptr ? shared_->entries : none;
}

std::vector<CAttrEntry>& CAttrList::Own()
{
    if (shared_ == nullptr) {
        shared_ = new Shared;
    } else if (!Alone()) {
        // Copies before releasing, so a failed allocation leaves this list intact, and the source
        // can't vanish during the copy.
        auto own = std::make_unique<Shared>();
        own->entries = shared_->entries;
        Release();
        shared_ = own.release();
    }
    return shared_->entries;
}

const CAttrValue* CAttrList::Find(std::uint16_t key) const
{
    if (shared_ == nullptr)
        return nullptr;
    for (const CAttrEntry& e : shared_->entries)
        if (e.key == key)
            return &e.value;
    return nullptr;
}

// An overwritten entry keeps its place, which matters because operator== compares entries in
// order.
void CAttrList::Set(std::uint16_t key, const CAttrValue& value)
{
    std::vector<CAttrEntry>& list = Own();
    for (CAttrEntry& e : list) {
        if (e.key == key) {
            e.value = value;
            return;
        }
    }
    list.push_back({key, value});
}

bool CAttrList::Get(std::uint16_t key, CAttrValue& out) const
{
    const CAttrValue* v = Find(key);
    if (!v)
        return false;
    out = *v;
    return true;
}

bool CAttrList::operator==(const CAttrList& o) const
{
    const std::vector<CAttrEntry>& a = Entries();
    const std::vector<CAttrEntry>& b = o.Entries();
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].key != b[i].key || !(a[i].value == b[i].value))
            return false;
    return true;
}

// Grey 128 scores 128000 and gets black; grey 127 scores 127000 and gets white.
std::uint32_t ForegroundOn(std::uint32_t background)
{
    const std::uint32_t r = background & 0xFF, g = (background >> 8) & 0xFF, b = (background >> 16) & 0xFF;
    // Luma in thousandths: 299 R + 587 G + 114 B against half of 255000.
    return 299 * r + 587 * g + 114 * b >= 127500 ? 0x000000u : 0xFFFFFFu;
}
