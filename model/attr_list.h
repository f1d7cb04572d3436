// Style attributes: a small tagged value and the ordered keyed list that carries the
// style of map objects and layers, and, as a shade list, the thematic colour.
#pragma once

#include <atomic>
#include <cstdint>
#include <utility>
#include <vector>

// The keys that drawing understands.
namespace AttrKey {
inline constexpr std::uint16_t FillColor = 1;   // type 2: solid fill colour, negative = no fill
inline constexpr std::uint16_t Hatch = 2;       // type 5: {style, colour, reserved 0, background or -1}
inline constexpr std::uint16_t PenColor = 3;    // type 2: solid one-unit outline, negative = none
inline constexpr std::uint16_t Pen = 4;         // type 4: {style, colour, background or -1, reserved 0, width}
inline constexpr std::uint16_t ShadeColor = 5;  // type 2: thematic colour (shade lists only)
}  // namespace AttrKey

// A colour value that stands for the picture's foreground rather than for one colour:
// black on a light background and white on a dark one, as CAD programs draw their
// colour 7. The drawing surface resolves it against the background it is given.
inline constexpr std::int32_t kForegroundColor = 0x04000000;

// The RGB (0x00BBGGRR) that kForegroundColor stands for on a background of RGB
// `background`: black when the background's brightness (its luma, 0.299 R + 0.587 G +
// 0.114 B) is at least half of full, else white. Only the RGB bits are looked at.
std::uint32_t ForegroundOn(std::uint32_t background);

// Value types of CAttrValue.
namespace AttrType {
inline constexpr std::int32_t Short = 1;  // one 16-bit integer
inline constexpr std::int32_t Long = 2;   // one 32-bit integer (colours)
inline constexpr std::int32_t Pair = 3;   // two 32-bit integers
inline constexpr std::int32_t Pen = 4;    // five 32-bit integers
inline constexpr std::int32_t Hatch = 5;  // four 32-bit integers
}  // namespace AttrType

// Pen styles of the Pen record (the GDI pen styles).
enum : std::int32_t { psSolid = 0, psDash = 1, psDot = 2, psDashDot = 3, psDashDotDot = 4, psNone = 5 };
// Hatch styles of the Hatch record (the GDI hatch styles).
enum : std::int32_t {
    hsHorizontal = 0,
    hsVertical = 1,
    hsForwardDiagonal = 2,
    hsBackwardDiagonal = 3,
    hsCross = 4,
    hsDiagonalCross = 5
};

struct CPenRecord {
    std::int32_t style = psSolid;
    std::int32_t color = 0;
    std::int32_t background = -1;  // colour of the gaps of broken styles, -1 = none
    std::int32_t reserved = 0;
    std::int32_t width = 1;  // device units
};

struct CHatchRecord {
    std::int32_t style = hsHorizontal;
    std::int32_t color = 0;
    std::int32_t reserved = 0;
    std::int32_t background = -1;  // -1 = transparent gaps
};

// A tagged union of up to five int32 words. Copying copies the type and exactly the
// words its type defines; a type outside 1..5 carries no data (its words read as 0).
class CAttrValue {
public:
    CAttrValue() = default;
    CAttrValue(const CAttrValue& o) { CopyFrom(o); }
    CAttrValue& operator=(const CAttrValue& o)
    {
        if (this != &o)
            CopyFrom(o);
        return *this;
    }

    static CAttrValue MakeShort(std::int16_t v);
    static CAttrValue MakeLong(std::int32_t v);
    static CAttrValue MakePair(std::int32_t a, std::int32_t b);
    static CAttrValue MakePen(const CPenRecord& pen);
    static CAttrValue MakeHatch(const CHatchRecord& hatch);
    // A value of any type with the given words (only those the type defines are kept).
    static CAttrValue Make(std::int32_t type, const std::int32_t* words, int count);

    std::int32_t Type() const { return type; }
    // Number of data words that a type defines (0 for an unknown type).
    static int WordCount(std::int32_t type);
    std::int32_t Word(int i) const { return (i >= 0 && i < 5) ? data[i] : 0; }

    std::int16_t AsShort() const { return static_cast<std::int16_t>(data[0]); }
    std::int32_t AsLong() const { return data[0]; }
    CPenRecord AsPen() const { return {data[0], data[1], data[2], data[3], data[4]}; }
    CHatchRecord AsHatch() const { return {data[0], data[1], data[2], data[3]}; }

    bool operator==(const CAttrValue& o) const;

private:
    void CopyFrom(const CAttrValue& o);

    std::int32_t type = 0;
    std::int32_t data[5] = {0, 0, 0, 0, 0};
};

struct CAttrEntry {
    std::uint16_t key = 0;
    CAttrValue value;
};

// Ordered list of keyed attributes; a key occurs at most once when built through Set.
class CAttrList {
public:
    CAttrList() = default;
    CAttrList(const CAttrList& o) noexcept : shared_(o.shared_)
    {
        if (shared_ != nullptr)
            shared_->refs.fetch_add(1, std::memory_order_relaxed);
    }
    CAttrList(CAttrList&& o) noexcept : shared_(o.shared_) { o.shared_ = nullptr; }
    CAttrList& operator=(CAttrList&& o) noexcept
    {
        if (this != &o) {
            Release();
            shared_ = std::exchange(o.shared_, nullptr);
        }
        return *this;
    }
    ~CAttrList() { Release(); }
    // A list that owns its entries alone copies into them, keeping their storage, so
    // that a working list reused for many objects allocates nothing; any other shares.
    CAttrList& operator=(const CAttrList& o);

    // Overwrites the first entry with this key, or appends a new entry at the end.
    void Set(std::uint16_t key, const CAttrValue& value);
    void SetColor(std::uint16_t key, std::int32_t color) { Set(key, CAttrValue::MakeLong(color)); }
    // Copies the value of the first entry with this key into out and returns true;
    // returns false and leaves out untouched when the key is absent.
    bool Get(std::uint16_t key, CAttrValue& out) const;
    bool Has(std::uint16_t key) const { return Find(key) != nullptr; }
    const CAttrValue* Find(std::uint16_t key) const;

    bool IsEmpty() const { return shared_ == nullptr || shared_->entries.empty(); }
    std::size_t Size() const { return shared_ != nullptr ? shared_->entries.size() : 0; }
    const std::vector<CAttrEntry>& Entries() const;
    void Clear()
    {
        Release();
        shared_ = nullptr;
    }

    bool operator==(const CAttrList& o) const;

private:
    // The entries to change, made unshared first.
    std::vector<CAttrEntry>& Own();

    // Copies share their entries until one of them changes (copy on write), so that
    // the many objects of one style hold one list; a list is one pointer wide.
    struct Shared {
        std::atomic<std::uint32_t> refs{1};
        std::vector<CAttrEntry> entries;
    };
    bool Alone() const { return shared_ != nullptr && shared_->refs.load(std::memory_order_acquire) == 1; }
    void Release() noexcept
    {
        if (shared_ != nullptr && shared_->refs.fetch_sub(1, std::memory_order_acq_rel) == 1)
            delete shared_;
    }

    Shared* shared_ = nullptr;
};
