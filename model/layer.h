// Features and layers: what a spatial data source holds and how a layer draws.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "model/attr_list.h"
#include "model/feature_name.h"
#include "model/geometry.h"
#include "model/layer_fields.h"
#include "model/map_object.h"
#include "model/nocase.h"
#include "platform/com/com_types.h"

class CDrawSurface;

// A style map as DrawLayer takes it: a map from feature name to shade list whose keys
// compare without regard to case. Either a standard associative container (empty, find,
// end) or a class with IsEmpty() and Find(name) returning a CAttrList pointer or null.
// CNoCaseStyleMap is the model's own form, hashed: one probe per drawn feature.
using CNoCaseStyleMap = std::unordered_map<std::string, CAttrList, CNoCaseHash, CNoCaseEqual>;

namespace style_map_detail {
template <class StyleMap>
bool IsEmpty(const StyleMap& m)
{
    if constexpr (requires { m.IsEmpty(); })
        return m.IsEmpty();
    else
        return m.empty();
}

template <class StyleMap>
const CAttrList* Find(const StyleMap& m, std::string_view name)
{
    if constexpr (requires { m.Find(name); }) {
        return m.Find(name);
    } else {
        const auto it = m.find(name);
        return it == m.end() ? nullptr : &it->second;
    }
}
}  // namespace style_map_detail

// One feature: its map object (owned, may be null) and its name (a view of it is
// name.View(); see model/feature_name.h for where it is kept).
class CFeatureEntry {
public:
    CFeatureEntry() = default;
    CFeatureEntry(std::unique_ptr<CMapObject> obj, CFeatureName name_) : object(std::move(obj)), name(std::move(name_))
    {}
    CFeatureEntry(const CFeatureEntry& o);
    CFeatureEntry& operator=(const CFeatureEntry& o);
    CFeatureEntry(CFeatureEntry&&) noexcept = default;
    CFeatureEntry& operator=(CFeatureEntry&&) noexcept = default;
    ~CFeatureEntry() = default;

    std::unique_ptr<CMapObject> object;
    CFeatureName name;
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

    // The same drawing with the lookups done beforehand, for callers that draw many
    // times between changes of the style map: ResolveShades stores the shade list of
    // every feature (null where there is none) in shades, and DrawResolved draws with
    // them, one load per feature instead of one search. shades[i] belongs to feature i;
    // the lists must outlive the drawing (the map must not change in between). The
    // shadable flag is honoured when drawing, so it may change after resolving.
    template <class StyleMap>
    void ResolveShades(const StyleMap* styleMap, std::vector<const CAttrList*>& shades) const;
    // The shades of features from..to only, into shades (already sized to the features);
    // disjoint ranges may be resolved on several threads at once.
    template <class StyleMap>
    void ResolveShadesOf(const StyleMap& styleMap, std::size_t from, std::size_t to,
                         std::vector<const CAttrList*>& shades) const;
    void DrawResolved(CDrawSurface& s, const RECT& clip, std::span<const CAttrList* const> shades) const;
    // DrawResolved in bands, on several threads: SortIntoBands lists, for each band, the
    // features from..to that DrawResolved would draw (they meet clip) and that may put
    // pixels into the band; DrawListed then draws a list onto a surface whose device is
    // clipped to its band. Band b holds the device rows [bandTops[b], bandTops[b + 1]);
    // s maps as the drawing will. A feature that draws near its bounds (DrawnNearBounds)
    // with a pen of at most kMaxBandedPen is listed for the bands that its mapped bounds,
    // grown by its pen's reach, meet; any other for every band. So each band gets exactly
    // the pixels that DrawResolved gives it.
    static constexpr std::int32_t kMaxBandedPen = 32;
    void SortIntoBands(const CDrawSurface& s, const RECT& clip, std::span<const std::int32_t> bandTops,
                       std::size_t from, std::size_t to, std::vector<std::vector<std::uint32_t>>& perBand) const;
    void DrawListed(CDrawSurface& s, std::span<const std::uint32_t> indices,
                    std::span<const CAttrList* const> shades) const;

    // Appends a feature; the layer owns its object.
    void AddFeature(std::unique_ptr<CMapObject> obj, std::string_view featureName)
    {
        features.emplace_back(std::move(obj), CFeatureName(featureName));
    }

    std::string name;
    std::int16_t layerType = 0;  // the reader's kind of layer (1 regions, 2 lines, 4 points); not drawn
    BOOL visible = TRUE;         // drawn
    BOOL shadable = TRUE;        // receives thematic shade lists
    BOOL pickable = TRUE;        // its features can be picked
    CAttrList style;             // default style of features with empty attrs
    CMapSymbolText labelStyle;   // its font's faceName is the fallback face of symbol texts
    std::vector<CFeatureEntry> features;

    // The fields of the layer's attribute table in table order (empty when the reader
    // has none), and the reader of their values (null when there are no fields).
    std::vector<CLayerField> fields;
    std::shared_ptr<const CFieldValueReader> fieldValues;
    // The field whose values name the features; empty when the reader names them
    // otherwise (by a stored name, a drawing attribute).
    std::string nameField;
    // The table or file the layer was read from ("world" for world.tab); empty when
    // the reader has no such name for it.
    std::string tableName;

    // Reads the values of the field named `fieldName` (without regard to case) for
    // every feature, one text per feature as CFieldValueReader::ReadColumn gives them.
    // False, with `why` saying so and `values` empty, when the layer has no such
    // field or the values cannot be read.
    bool ReadFieldValues(std::string_view fieldName, std::vector<std::string>& values, std::string& why) const;
};

template <class StyleMap>
void CMapLayer::DrawLayer(CDrawSurface& s, const RECT& clip, const StyleMap* styleMap) const
{
    if (!visible)
        return;
    const bool shading = shadable && styleMap != nullptr && !style_map_detail::IsEmpty(*styleMap);
    for (const CFeatureEntry& f : features) {
        const CMapObject* object = f.object.get();
        if (object == nullptr || !RectsMeet(object->GetBounds(), clip))
            continue;
        const CAttrList* shade = shading ? style_map_detail::Find(*styleMap, f.name) : nullptr;
        object->Draw(s, shade);
    }
}

template <class StyleMap>
void CMapLayer::ResolveShades(const StyleMap* styleMap, std::vector<const CAttrList*>& shades) const
{
    shades.assign(features.size(), nullptr);
    if (styleMap == nullptr || style_map_detail::IsEmpty(*styleMap))
        return;
    ResolveShadesOf(*styleMap, 0, features.size(), shades);
}

template <class StyleMap>
void CMapLayer::ResolveShadesOf(const StyleMap& styleMap, std::size_t from, std::size_t to,
                                std::vector<const CAttrList*>& shades) const
{
    to = std::min({to, features.size(), shades.size()});
    for (std::size_t i = from; i < to; ++i)
        if (features[i].object)
            shades[i] = style_map_detail::Find(styleMap, features[i].name);
}
