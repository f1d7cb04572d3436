#include "model/layer.h"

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
