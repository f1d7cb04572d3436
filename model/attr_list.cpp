#include "model/attr_list.h"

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
    for (int i = 0; i < n && i < count; ++i)
        v.data[i] = words[i];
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

const CAttrValue* CAttrList::Find(std::uint16_t key) const
{
    for (const CAttrEntry& e : entries)
        if (e.key == key)
            return &e.value;
    return nullptr;
}

void CAttrList::Set(std::uint16_t key, const CAttrValue& value)
{
    for (CAttrEntry& e : entries) {
        if (e.key == key) {
            e.value = value;
            return;
        }
    }
    entries.push_back({key, value});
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
    if (entries.size() != o.entries.size())
        return false;
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (entries[i].key != o.entries[i].key || !(entries[i].value == o.entries[i].value))
            return false;
    return true;
}
