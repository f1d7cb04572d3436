/*
 * Exposes the layers of the open spatial data to Automation and provides the item lookup that the
 * feature collection uses too. A layer object holds a CLayerRef, taken when it is made and tested
 * before each call, instead of a pointer to the layer. The feature collection made from a layer
 * gets a copy of that reference, so both go stale together.
 */
#include "automation/layers.h"

#include "automation/features.h"
#include "control/tessel_ctrl.h"
#include "model/data_source.h"

// The index is not checked here; the caller passes one that is in range, and IsValid tests it
// later.
CLayerRef CLayerRef::Current(const CTesselCtrl& control, std::size_t layerIndex)
{
    const CSpatialDataSource& s = control.CurrentSource();
    return CLayerRef{&s, s.Generation(), layerIndex};
}

bool CLayerRef::IsValid(const CTesselCtrl& control) const
{
    const CSpatialDataSource& s = control.CurrentSource();
    // The stored source pointer is only compared, never followed, as that source may be gone. The
    // generation catches the same source having been closed and opened again, when the address
    // alone would still match.
    return &s == source && s.Generation() == generation && layerIndex < s.Layers().size();
}

const CMapLayer& CLayerRef::Layer(const CTesselCtrl& control) const
{
    return control.CurrentSource().Layers()[layerIndex];
}

std::size_t LookUpItem(const VARIANT& index, std::size_t count,
                       const std::function<std::string_view(std::size_t)>& nameAt)
{
    switch (index.BaseType()) {
    case VT_I2:
    case VT_I4:
    case VT_R4:
    case VT_R8:
    case VT_UI1: {
        VARIANT number;
        // A number that does not fit a Long, such as 1E10, is reported as a bad index rather than
        // as an overflow.
        if (FAILED(VariantChangeType(&number, &index, 0, VT_I4)))
            ThrowBadIndex();
        return CheckedPosition(number.lVal, count);
    }
    case VT_BSTR: {
        // A string is always a name, so "2" looks for a layer or feature called 2 and not for the
        // second one. Of several equal names the first is found; the others can be reached by
        // position only.
        const BSTR& name = index.IsByRef() ? *index.pbstrVal : index.bstrVal;
        for (std::size_t i = 0; i < count; ++i)
            if (nameAt(i) == name)
                return i;
        ThrowBadIndex();
    }
    default: throw CDispatchException(E_INVALIDARG, DispatchErrorText(E_INVALIDARG));
    }
}

CLayersObject::CLayersObject(CTesselCtrl& control) : CControlObject(typelib::Layers(), control) {}

VARIANT CLayersObject::Get(const TlMember& member, std::vector<VARIANT>& args)
{
    CTesselCtrl& c = Control();
    const auto& layers = c.CurrentSource().Layers();
    switch (member.dispid) {
    case 1: return VARIANT(static_cast<std::int32_t>(layers.size()));
    case 2: return DispatchResult(ControlDispatch(c));
    case 0:
    case 3: {
        // The explicit return type matters: without it the lambda would return a copy of the name,
        // and the string_view made from that copy would dangle.
        const std::size_t i =
            LookUpItem(args[0], layers.size(), [&](std::size_t k) -> const std::string& { return layers[k].name; });
        return DispatchResult(MakeCom<CLayerObject>(c, i));
    }
    case DISPID_NEWENUM: {
        std::vector<VARIANT> items;
        for (std::size_t i = 0; i < layers.size(); ++i)
            items.push_back(DispatchResult(MakeCom<CLayerObject>(c, i)));
        return EnumeratorOver(std::move(items));
    }
    default: throw CDispatchException(DISP_E_MEMBERNOTFOUND, DispatchErrorText(DISP_E_MEMBERNOTFOUND));
    }
}

CLayerObject::CLayerObject(CTesselCtrl& control, std::size_t layerIndex)
    : CControlObject(typelib::Layer(), control),
      ref(CLayerRef::Current(control, layerIndex))
{}

bool CLayerObject::IsStale() const
{
    return CControlObject::IsStale() || !ref.IsValid(Control());
}

VARIANT CLayerObject::Get(const TlMember& member, std::vector<VARIANT>&)
{
    const CMapLayer& layer = ref.Layer(Control());
    switch (member.dispid) {
    case 1: return VARIANT(layer.name);
    case 2: return DispatchResult(MakeCom<CFeaturesObject>(Control(), ref));
    // The control's flags are BOOLs; comparing with FALSE turns any nonzero value into True.
    case 3: return VARIANT::Bool(layer.shadable != FALSE);
    case 4: return VARIANT::Bool(layer.pickable != FALSE);
    case 5: return VARIANT::Bool(layer.visible != FALSE);
    default: throw CDispatchException(DISP_E_MEMBERNOTFOUND, DispatchErrorText(DISP_E_MEMBERNOTFOUND));
    }
}

void CLayerObject::Put(const TlMember& member, const VARIANT& value)
{
    const bool on = value.boolVal != VARIANT_FALSE;
    switch (member.dispid) {
    case 3: Control().SetLayerFlag(ref.layerIndex, LayerFlag::Shadable, on); return;
    case 4: Control().SetLayerFlag(ref.layerIndex, LayerFlag::Pickable, on); return;
    case 5: Control().SetLayerFlag(ref.layerIndex, LayerFlag::Visible, on); return;
    // Name and Features have no setter here, so the base Put throws its read-only error for them.
    default: CAutomationObject::Put(member, value);
    }
}
