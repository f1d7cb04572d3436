// The style map: feature name, compared without regard to case (CompareNoCase), to
// the shade list that drawing hands to the feature. ApplyShading rebuilds it as a whole;
// drawing looks names up.
//
// Held as a sorted array over one buffer of names, with the few distinct shade lists (one
// per bin) stored once, so that a map of a million names builds in one sort and takes one
// allocation per kind of data rather than one per name.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "model/attr_list.h"

class CStyleMap {
public:
    CStyleMap() = default;
    // A copy or a move is a new content for the version (its lists live elsewhere).
    CStyleMap(const CStyleMap& o) : names_(o.names_), entries_(o.entries_), lists_(o.lists_), slots_(o.slots_) {}
    CStyleMap(CStyleMap&& o) noexcept
        : names_(std::move(o.names_)),
          entries_(std::move(o.entries_)),
          lists_(std::move(o.lists_)),
          slots_(std::move(o.slots_))
    {
        o.Touch();
        o.slots_.clear();
    }
    CStyleMap& operator=(const CStyleMap& o)
    {
        if (this != &o) {
            names_ = o.names_;
            entries_ = o.entries_;
            lists_ = o.lists_;
            slots_ = o.slots_;
            Touch();
        }
        return *this;
    }
    CStyleMap& operator=(CStyleMap&& o) noexcept
    {
        if (this != &o) {
            names_ = std::move(o.names_);
            entries_ = std::move(o.entries_);
            lists_ = std::move(o.lists_);
            slots_ = std::move(o.slots_);
            o.slots_.clear();
            Touch();
            o.Touch();
        }
        return *this;
    }

    bool IsEmpty() const { return entries_.empty(); }
    std::size_t Size() const { return entries_.size(); }
    void Clear();

    // The list stored under name (without regard to case), or null.
    const CAttrList* Find(std::string_view name) const;
    // The entry stored under name (without regard to case), or Size() when there is none.
    std::size_t FindIndex(std::string_view name) const;
    // FindIndex of each of names into out (of the same size). The slots of a few names
    // are fetched from memory together, which hides much of the wait of a large map.
    void FindIndices(std::span<const std::string_view> names, std::span<std::size_t> out) const;

    // Entry i (0 <= i < Size()) in key order: its name, spelled as when it was first
    // stored, and its list.
    std::string_view NameAt(std::size_t i) const;
    const CAttrList& ListAt(std::size_t i) const;

    // Stores list under name; a name already present (without regard to case) keeps its
    // spelling and takes the new list. Costs a shift of the entries after it: for single
    // edits; ApplyShading builds through CStyleMapBuilder.
    void Assign(std::string_view name, const CAttrList& list);

    bool operator==(const CStyleMap& other) const;

    // Changes with every change of the content, and differs between maps: a reader that
    // keeps pointers to the lists (drawing resolves them once per change) knows when they
    // must be looked up again.
    std::uint64_t Version() const { return version_; }

private:
    friend class CStyleMapBuilder;

    struct Entry {
        std::size_t nameOffset;
        std::size_t nameSize;
        std::size_t list;  // index into lists_
    };

    std::size_t LowerBound(std::string_view name) const;
    // FindIndex of a name whose hash is known.
    std::size_t FindHashed(std::string_view name, std::uint64_t hash) const;
    std::size_t InternList(const CAttrList& list);
    // Rebuilds slots_ from entries_; called after every change of entries_.
    void Reindex();

    std::string names_;
    std::vector<Entry> entries_;
    std::vector<CAttrList> lists_;
    // Hash index of the entries for Find, which drawing calls once per feature: open
    // addressing over the case-folded names, a power of two of at least twice the
    // entries; 0 marks a free slot, else the entry's index + 1 (with bits of the name's
    // hash above it in a map of fewer than 2^24 - 1 entries).
    std::vector<std::uint32_t> slots_;
    std::uint64_t version_ = NextVersion();

    static std::uint64_t NextVersion();
    void Touch() { version_ = NextVersion(); }
};

// Collects a sequence of assignments name = list and builds the map they leave: per name
// (without regard to case) the spelling of its first assignment and the list of its last,
// exactly as if each had been stored in turn. The names must outlive Build.
class CStyleMapBuilder {
public:
    // Registers a list and returns its handle for Assign.
    std::size_t AddList(const CAttrList& list);
    void Assign(std::string_view name, std::size_t list) { assignments_.push_back({name, list}); }
    void Reserve(std::size_t assignments) { assignments_.reserve(assignments); }
    // The assignments so far; the next Assign is assignment Assignments().
    std::size_t Assignments() const { return assignments_.size(); }

    // Where the assignments went, for a caller that keeps facts per entry.
    struct Placement {
        // Per assignment, in order: the entry of the built map under its name.
        std::vector<std::uint32_t> entryOf;
        // Per entry: the list handle (AddList) of the last assignment of its name.
        std::vector<std::size_t> listOf;
    };

    // Replaces the content of map with the result; with placement, says where each
    // assignment went.
    void Build(CStyleMap& map, Placement* placement = nullptr) const;

private:
    struct Assignment {
        std::string_view name;
        std::size_t list;
    };
    std::vector<CAttrList> lists_;
    std::vector<Assignment> assignments_;
};
