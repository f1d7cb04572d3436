/*
 * Copies features deeply, reads one attribute column for them, and draws them either in one pass
 * or split into horizontal bands. Drawing in bands takes two steps: SortIntoBands turns the
 * features that meet the clip into one index list per band, and DrawListed draws such a list.
 * DrawResolved does the same work in a single loop. Both ways keep features in ascending index
 * order, so later features paint over earlier ones alike, and both take shades by feature index.
 */
#include "model/layer.h"

#include <algorithm>

#include "model/draw_surface.h"

CFeatureEntry::CFeatureEntry(const CFeatureEntry& o) : object(o.object ? o.object->Clone() : nullptr), name(o.name) {}

CFeatureEntry& CFeatureEntry::operator=(const CFeatureEntry& o)
{
    // Without this test, self-assignment would reset the very object that is about to be cloned.
    if (this != &o) {
        object.reset();
        object = o.object ? o.object->Clone() : nullptr;
        name = o.name;
    }
    return *this;
}

bool CMapLayer::ReadFieldValues(std::string_view fieldName, std::vector<std::string>& values, std::string& why) const
{
    values.clear();
    const int index = FindLayerField(fields, fieldName);
    if (index < 0) {
        why = "the layer has no field \"" + std::string(fieldName) + "\"";
        return false;
    }
    if (!fieldValues) {
        why = "the values of the layer's fields cannot be read";
        return false;
    }
    // A failed read may leave some values behind, so they are cleared to keep the promise of an
    // empty result.
    if (!fieldValues->ReadColumn(fields[static_cast<std::size_t>(index)], features.size(), values, why)) {
        values.clear();
        return false;
    }
    // Values belong to features by position alone, so a differing count would pair texts with the
    // wrong features.
    if (values.size() != features.size()) {
        values.clear();
        why = "the layer's features changed since it was read";
        return false;
    }
    return true;
}

namespace {

// The width in device units of the pen a style draws outlines with (1 without a Pen).
std::int32_t PenWidthOf(const CAttrList& style)
{
    const CAttrValue* pen = style.Find(AttrKey::Pen);
    return pen != nullptr && pen->Type() == AttrType::Pen ? pen->AsPen().width : 1;
}

}  // namespace

// N + 1 ascending tops make N bands; fewer than two make none. perBand is overwritten, so ranges
// sorted concurrently each need their own.
void CMapLayer::SortIntoBands(const CDrawSurface& s, const RECT& clip, std::span<const std::int32_t> bandTops,
                              std::size_t from, std::size_t to, std::vector<std::vector<std::uint32_t>>& perBand) const
{
    const std::size_t bands = bandTops.empty() ? 0 : bandTops.size() - 1;
    perBand.assign(bands, {});
    if (!visible || bands == 0)
        return;
    const std::int32_t layerPen = PenWidthOf(style);
    to = std::min(to, features.size());
    for (std::size_t i = from; i < to; ++i) {
        const CMapObject* object = features[i].object.get();
        if (object == nullptr || !RectsMeet(object->GetBounds(), clip))
            continue;
        // Starts with every band; only a feature with a predictable reach is narrowed below.
        std::size_t first = 0, last = bands - 1;
        const std::int32_t pen = std::max(layerPen, PenWidthOf(object->attrs));
        if (object->DrawnNearBounds() && pen >= 0 && pen <= kMaxBandedPen) {
            // A pen of width w reaches w / 2 beyond the outline and up to w at a mitred
            // corner; two pixels more cover the rounding of the mapped vertices.
            RECT device = object->GetBounds();
            s.DataToDeviceRect(device);
            const std::int64_t reach = 2 + pen;
            // The y flip can swap top and bottom, hence min and max; 64 bits keep the added reach
            // from overflowing.
            const std::int64_t y0 = std::int64_t{std::min(device.top, device.bottom)} - reach;
            const std::int64_t y1 = std::int64_t{std::max(device.top, device.bottom)} + reach;
            if (y1 < bandTops.front() || y0 >= bandTops.back())
                continue;
            // The bands [first, last] whose rows [top(b), top(b + 1)) meet [y0, y1].
            while (first < last && bandTops[first + 1] <= y0)
                ++first;
            // With tops 0, 100, 200, 300, mapped rows 104 to 197 and pen 1, the reach is 3 and the
            // span 101 to 200: bands 1 and 2.
            while (last > first && bandTops[last] > y1)
                --last;
        }
        for (std::size_t b = first; b <= last; ++b)
            perBand[b].push_back(static_cast<std::uint32_t>(i));
    }
}

void CMapLayer::DrawListed(CDrawSurface& s, std::span<const std::uint32_t> indices,
                           std::span<const CAttrList* const> shades) const
{
    for (const std::uint32_t i : indices) {
        if (i >= features.size() || features[i].object == nullptr)
            continue;
        // A shades list shorter than the features leaves the rest unshaded.
        const CAttrList* shade = shadable && i < shades.size() ? shades[i] : nullptr;
        features[i].object->Draw(s, shade);
    }
}

void CMapLayer::DrawResolved(CDrawSurface& s, const RECT& clip, std::span<const CAttrList* const> shades) const
{
    if (!visible)
        return;
    for (std::size_t i = 0; i < features.size(); ++i) {
        const CMapObject* object = features[i].object.get();
        if (object == nullptr || !RectsMeet(object->GetBounds(), clip))
            continue;
        const CAttrList* shade = shadable && i < shades.size() ? shades[i] : nullptr;
        object->Draw(s, shade);
    }
}
