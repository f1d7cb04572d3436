#include "thematic/style_map.h"

#include "thematic/no_case.h"

void CStyleMap::Clear()
{
    names_.clear();
    entries_.clear();
    lists_.clear();
}

std::string_view CStyleMap::NameAt(std::size_t i) const
{
    const Entry& e = entries_[i];
    return std::string_view(names_).substr(e.nameOffset, e.nameSize);
}

const CAttrList& CStyleMap::ListAt(std::size_t i) const { return lists_[entries_[i].list]; }

std::size_t CStyleMap::LowerBound(std::string_view name) const
{
    std::size_t lo = 0;
    std::size_t hi = entries_.size();
    while (lo < hi) {
        const std::size_t mid = lo + (hi - lo) / 2;
        if (CompareTextNoCase(NameAt(mid), name) < 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

const CAttrList* CStyleMap::Find(std::string_view name) const
{
    const std::size_t i = LowerBound(name);
    if (i == entries_.size() || !EqualsTextNoCase(NameAt(i), name))
        return nullptr;
    return &ListAt(i);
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
    const std::size_t listIndex = InternList(list);
    const std::size_t i = LowerBound(name);
    if (i < entries_.size() && EqualsTextNoCase(NameAt(i), name)) {
        entries_[i].list = listIndex;
        return;
    }
    const Entry e{names_.size(), name.size(), listIndex};
    names_.append(name);
    entries_.insert(entries_.begin() + static_cast<std::ptrdiff_t>(i), e);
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

void CStyleMapBuilder::Build(CStyleMap& map) const
{
    map.Clear();
    std::vector<std::string_view> names;
    names.reserve(assignments_.size());
    std::size_t bytes = 0;
    for (const Assignment& a : assignments_) {
        names.push_back(a.name);
        bytes += a.name.size();
    }
    const std::vector<std::size_t> order = NoCaseOrder(names);
    map.names_.reserve(bytes);
    map.entries_.reserve(order.size());
    std::vector<std::size_t> listIndex(lists_.size(), static_cast<std::size_t>(-1));
    for (std::size_t i = 0; i < order.size();) {
        // A run of one name: the first assignment gives the spelling, the last the list.
        const std::string_view first = names[order[i]];
        std::size_t j = i + 1;
        while (j < order.size() && EqualsTextNoCase(names[order[j]], first))
            ++j;
        const std::size_t list = assignments_[order[j - 1]].list;
        if (listIndex[list] == static_cast<std::size_t>(-1))
            listIndex[list] = map.InternList(lists_[list]);
        map.entries_.push_back({map.names_.size(), first.size(), listIndex[list]});
        map.names_.append(first);
        i = j;
    }
}
