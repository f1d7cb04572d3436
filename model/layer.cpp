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
