/*
 * Exposes the features of a layer, single features and the picked features to Automation. Items
 * are found by position or name and handed out as new objects that hold a layer reference and an
 * index, never a pointer to the entry itself. Each access goes back through the control's current
 * source, which is why the staleness tests have to pass before anything is read.
 */
#include "automation/features.h"

#include <functional>

#include "control/tessel_ctrl.h"
#include "model/data_source.h"

namespace {

[[noreturn]] void ThrowNotFound()
{
    throw CDispatchException(DISP_E_MEMBERNOTFOUND, DispatchErrorText(DISP_E_MEMBERNOTFOUND));
}

}  // namespace

CFeaturesObject::CFeaturesObject(CTesselCtrl& control, const CLayerRef& layer)
    : CControlObject(typelib::Features(), control),
      layer(layer)
{}

bool CFeaturesObject::IsStale() const
{
    return CControlObject::IsStale() || !layer.IsValid(Control());
}

VARIANT CFeaturesObject::Get(const TlMember& member, std::vector<VARIANT>& args)
{
    CTesselCtrl& c = Control();
    const CMapLayer& l = layer.Layer(c);
    const auto& features = l.features;
    switch (member.dispid) {
    case 1: return VARIANT(static_cast<std::int32_t>(features.size()));
    case 0:
    case 2: {
        // The lookup either returns an index below features.size() or throws, so the new object
        // starts with a valid one.
        const std::size_t i =
            LookUpItem(args[0], features.size(), [&](std::size_t k) { return features[k].name.View(); });
        return DispatchResult(MakeCom<CFeatureObject>(c, layer, i, l.name));
    }
    case DISPID_NEWENUM: {
        std::vector<VARIANT> items;
        for (std::size_t i = 0; i < features.size(); ++i)
            items.push_back(DispatchResult(MakeCom<CFeatureObject>(c, layer, i, l.name)));
        return EnumeratorOver(std::move(items));
    }
    default: ThrowNotFound();
    }
}

CFeatureObject::CFeatureObject(CTesselCtrl& control, const CLayerRef& layer, std::size_t featureIndex,
                               std::string layerName)
    : CControlObject(typelib::Feature(), control),
      layer(layer),
      featureIndex(featureIndex),
      layerName(std::move(layerName))
{}

bool CFeatureObject::IsStale() const
{
    // The order matters: the control must be alive before its source is asked, and the reference
    // must be valid before Layer indexes the layers with it.
    return CControlObject::IsStale() || !layer.IsValid(Control()) ||
           featureIndex >= layer.Layer(Control()).features.size();
}

std::string CFeatureObject::Name() const
{
    return layer.Layer(Control()).features[featureIndex].name.Str();
}

VARIANT CFeatureObject::Get(const TlMember& member, std::vector<VARIANT>&)
{
    switch (member.dispid) {
    case 1: return VARIANT(layerName);
    case 2: return VARIANT(Name());
    // Aliases are looked up by the feature's name alone; neither the layer nor the index is passed
    // to the control.
    case 3: return VARIANT(Control().GetFeatureAlias(Name()));
    default: ThrowNotFound();
    }
}

// Invoke calls this before converting, so a Null, direct or by reference, is reported as
// E_INVALIDARG and not with whatever the conversion to a string would make of it.
void CFeatureObject::CheckPutValue(const TlMember& member, const VARIANT& value)
{
    if (member.dispid == 3 && value.BaseType() == VT_NULL)
        throw CDispatchException(E_INVALIDARG, DispatchErrorText(E_INVALIDARG));
}

void CFeatureObject::Put(const TlMember& member, const VARIANT& value)
{
    // The base Put throws, so another member never gets as far as SetFeatureAlias.
    if (member.dispid != 3)
        CAutomationObject::Put(member, value);
    Control().SetFeatureAlias(Name(), value.bstrVal);
}

CPickedFeaturesObject::CPickedFeaturesObject(CTesselCtrl& control) : CControlObject(typelib::PickedFeatures(), control)
{}

// A picked entry holds only a pointer, so the layer is found by testing whose feature array the
// pointer lies in. The caller must have checked i against the number of picked features.
VARIANT CPickedFeaturesObject::FeatureOf(std::size_t i)
{
    CTesselCtrl& c = Control();
    const CPickedFeature& entry = c.PickedFeatures()[i];
    const auto& layers = c.CurrentSource().Layers();
    for (std::size_t l = 0; l < layers.size(); ++l) {
        const auto& features = layers[l].features;
        // The pointer may belong to another layer's array, where a plain < has no specified
        // result; std::less orders all pointers.
        const std::less<const CFeatureEntry*> before;
        if (features.empty() || before(entry.feature, features.data()) ||
            !before(entry.feature, features.data() + features.size()))
            continue;
        // Subtracting is defined only now that the pointer is known to lie in this array. An entry
        // at data() + 4 gives index 4.
        const std::size_t f = static_cast<std::size_t>(entry.feature - features.data());
        return DispatchResult(MakeCom<CFeatureObject>(c, CLayerRef::Current(c, l), f, entry.layerName));
    }
    // An entry that is not a feature of the open data refers to nothing that exists.
    throw CDispatchException(kStaleObjectError, kStaleObjectText);
}

VARIANT CPickedFeaturesObject::Get(const TlMember& member, std::vector<VARIANT>& args)
{
    CTesselCtrl& c = Control();
    const std::size_t count = c.PickedFeatures().size();
    switch (member.dispid) {
    case 1: return VARIANT(static_cast<std::int32_t>(count));
    case 2: return DispatchResult(ControlDispatch(c));
    case 0:
    case 3: return FeatureOf(CheckedPosition(args[0].lVal, count));
    case DISPID_NEWENUM: {
        std::vector<VARIANT> items;
        // One entry that is not found in the open data makes the whole enumeration fail with the
        // stale-object error.
        for (std::size_t i = 0; i < count; ++i)
            items.push_back(FeatureOf(i));
        return EnumeratorOver(std::move(items));
    }
    default: ThrowNotFound();
    }
}
