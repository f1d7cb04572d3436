#include "model/layer.h"

#include <algorithm>

#include "model/draw_surface.h"

CFeatureEntry::CFeatureEntry(const CFeatureEntry& o) : object(o.object ? o.object->Clone() : nullptr), name(o.name) {}

CFeatureEntry& CFeatureEntry::operator=(const CFeatureEntry& o)
{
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
    if (!fieldValues->ReadColumn(fields[static_cast<std::size_t>(index)], features.size(), values, why)) {
        values.clear();
        return false;
    }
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

void CMapLayer::DrawResolvedBand(CDrawSurface& s, const RECT& clip, const RECT& band, int marginDevice,
                                 std::span<const CAttrList* const> shades) const
{
    if (!visible)
        return;
    // A pen of width w reaches w / 2 beyond the outline, and up to w at a mitred
    // corner; a quarter of the margin leaves room for both and for rounding.
    const std::int32_t widest = std::max(marginDevice / 4 - 1, 0);
    const bool layerPenFits = PenWidthOf(style) <= widest;
    for (std::size_t i = 0; i < features.size(); ++i) {
        const CMapObject* object = features[i].object.get();
        if (object == nullptr || !RectsMeet(object->GetBounds(), clip))
            continue;
        if (!RectsMeet(object->GetBounds(), band) && object->DrawnNearBounds() && layerPenFits &&
            PenWidthOf(object->attrs) <= widest)
            continue;
        const CAttrList* shade = shadable && i < shades.size() ? shades[i] : nullptr;
        object->Draw(s, shade);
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
