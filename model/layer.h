// Features and layers: what a spatial data source holds and how a layer draws.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "model/attr_list.h"
#include "model/geometry.h"
#include "model/map_object.h"
#include "model/nocase.h"
#include "platform/com/com_types.h"

class CDrawSurface;

// A style map as DrawLayer takes it: an ordered or hashed map from feature name to
// shade list whose keys compare without regard to case (find takes the name as it is).
// The model's own form; the control may hand in any map of that shape.
using CNoCaseStyleMap = std::map<std::string, CAttrList, CNoCaseLess>;

// One feature: its map object (owned, may be null) and its name.
class CFeatureEntry {
public:
    CFeatureEntry() = default;
    CFeatureEntry(std::unique_ptr<CMapObject> obj, std::string name_) : object(std::move(obj)), name(std::move(name_)) {}
    CFeatureEntry(const CFeatureEntry& o);
    CFeatureEntry& operator=(const CFeatureEntry& o);
    CFeatureEntry(CFeatureEntry&&) noexcept = default;
    CFeatureEntry& operator=(CFeatureEntry&&) noexcept = default;
    ~CFeatureEntry() = default;

    std::unique_ptr<CMapObject> object;
    std::string name;
};

class CMapLayer {
public:
    CMapLayer() = default;
    explicit CMapLayer(std::string name_) : name(std::move(name_)) {}

    // Draws the visible features whose bounds meet clip (inclusive, data units), each
    // with the shade list found under its name when the layer is shadable. styleMap is
    // null or a map from name to CAttrList (see CNoCaseStyleMap); the lookup allocates
    // nothing.
    template <class StyleMap>
    void DrawLayer(CDrawSurface& s, const RECT& clip, const StyleMap* styleMap) const;
    void DrawLayer(CDrawSurface& s, const RECT& clip) const { DrawLayer<CNoCaseStyleMap>(s, clip, nullptr); }

    // Appends a feature; the layer owns its object.
    void AddFeature(std::unique_ptr<CMapObject> obj, std::string featureName)
    {
        features.emplace_back(std::move(obj), std::move(featureName));
    }

    std::string name;
    std::int16_t layerType = 0;   // the reader's kind of layer (1 regions, 2 lines, 4 points); not drawn
    BOOL visible = TRUE;          // drawn
    BOOL shadable = TRUE;         // receives thematic shade lists
    BOOL pickable = TRUE;         // its features can be picked
    CAttrList style;              // default style of features with empty attrs
    CMapSymbolText labelStyle;    // its font's faceName is the fallback face of symbol texts
    std::vector<CFeatureEntry> features;
};

template <class StyleMap>
void CMapLayer::DrawLayer(CDrawSurface& s, const RECT& clip, const StyleMap* styleMap) const
{
    if (!visible)
        return;
    const bool shading = shadable && styleMap != nullptr && !styleMap->empty();
    for (const CFeatureEntry& f : features) {
        const CMapObject* object = f.object.get();
        if (object == nullptr || !RectsMeet(object->bounds, clip))
            continue;
        const CAttrList* shade = nullptr;
        if (shading) {
            const auto it = styleMap->find(f.name);
            if (it != styleMap->end())
                shade = &it->second;
        }
        object->Draw(s, shade);
    }
}
