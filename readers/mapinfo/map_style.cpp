// The style list of a map object from its pen and brush definition numbers.
#include "readers/mapinfo/map_file.h"

namespace {

// The first test that matches decides, and a number that no test takes is solid: 2, 26 to 31 and
// everything above 77, for example. So 24 gives psDashDotDot while its neighbours 23 and 25 give
// psDashDot.
std::int32_t PenStyle(int pattern)
{
    if (pattern <= 1)
        return psNone;
    if (pattern == 3 || pattern == 4 || pattern == 10)
        return psDot;
    if ((pattern >= 5 && pattern <= 9) || (pattern >= 11 && pattern <= 13) || (pattern >= 32 && pattern <= 37) ||
        pattern == 47 || pattern == 52 || pattern == 53 || pattern == 68 || (pattern >= 70 && pattern <= 77))
        return psDash;
    if ((pattern >= 14 && pattern <= 17) || pattern == 23 || pattern == 25)
        return psDashDot;
    if ((pattern >= 18 && pattern <= 22) || pattern == 24)
        return psDashDotDot;
    return psSolid;
}

// The hatch style of a fill pattern, -1 for a solid fill and -2 for no fill.
int HatchStyle(int pattern)
{
    // Each hatch has one low number and a run of five: 4 and 24 to 28 both give hsVertical.
    // Numbers outside the runs, such as 1, 9 to 11 or 49, fall through to -2.
    if (pattern == 2 || (pattern >= 12 && pattern <= 18))
        return -1;
    if (pattern == 3 || (pattern >= 19 && pattern <= 23))
        return hsHorizontal;
    if (pattern == 4 || (pattern >= 24 && pattern <= 28))
        return hsVertical;
    if (pattern == 5 || (pattern >= 29 && pattern <= 33))
        return hsForwardDiagonal;
    if (pattern == 6 || (pattern >= 34 && pattern <= 38))
        return hsBackwardDiagonal;
    if (pattern == 7 || (pattern >= 39 && pattern <= 43))
        return hsCross;
    if (pattern == 8 || (pattern >= 44 && pattern <= 48))
        return hsDiagonalCross;
    return -2;
}

}  // namespace

// pen and brush count from 1, so definition 1 is element 0. A 0 passes a null definition to
// StyleOf.
CAttrList CMapFile::MakeStyle(int pen, int brush) const
{
    // Numbers that select no definition select the defaults.
    if (pen < 1 || pen > static_cast<int>(pens_.size()))
        pen = 0;
    if (brush < 1 || brush > static_cast<int>(brushes_.size()))
        brush = 0;
    // A file uses few styles: each is made once, and the copies handed out share it.
    const int key = pen * 256 + brush;
    // The last style is tried before the map. styleCached_ is needed beside the key because 0 is a
    // real key, that of an object with neither pen nor brush.
    if (styleCached_ && key == cachedKey_)
        return cachedStyle_;
    // An empty list goes in first, and StyleOf runs only for a pair met for the first time.
    auto [it, made] = styles_.try_emplace(key);
    if (made)
        it->second = StyleOf(pen != 0 ? &pens_[static_cast<std::size_t>(pen - 1)] : nullptr,
                             brush != 0 ? &brushes_[static_cast<std::size_t>(brush - 1)] : nullptr);
    styleCached_ = true;
    cachedKey_ = key;
    cachedStyle_ = it->second;
    return cachedStyle_;
}

// The result holds one line attribute, Pen or PenColor, and one fill attribute, FillColor or
// Hatch, even when a definition is null. A null brush gives the same fill colour -1 as a pattern
// without fill.
CAttrList CMapFile::StyleOf(const PenDef* pen, const BrushDef* brush)
{
    CAttrList style;
    if (pen != nullptr) {
        const PenDef& def = *pen;
        CPenRecord record;
        record.style = PenStyle(def.pattern);
        record.color = def.color;
        record.background = -1;
        record.reserved = 0;
        // Only a solid pen keeps its defined width: pattern 5 with width 3 gives psDash with width
        // 1.
        record.width = record.style == psSolid ? def.width : 1;
        style.Set(AttrKey::Pen, CAttrValue::MakePen(record));
    } else {
        style.SetColor(AttrKey::PenColor, 0);
    }
    if (brush != nullptr) {
        const BrushDef& def = *brush;
        int hatch = HatchStyle(def.pattern);
        if (hatch == -1) {
            style.SetColor(AttrKey::FillColor, def.foreground);
        } else if (hatch == -2) {
            style.SetColor(AttrKey::FillColor, -1);
        } else {
            CHatchRecord record;
            record.style = hatch;
            record.color = def.foreground;
            record.reserved = 0;
            // With a nonzero transparency the defined background colour is not used and -1 stands
            // in its place.
            record.background = def.transparency == 0 ? def.background : -1;
            style.Set(AttrKey::Hatch, CAttrValue::MakeHatch(record));
        }
    } else {
        style.SetColor(AttrKey::FillColor, -1);
    }
    return style;
}
