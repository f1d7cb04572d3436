#include "module/module_classes.h"

#include "resources/type_library_id.h"

namespace {

constexpr ModuleClass kClasses[] = {
    {ModuleClassKind::Control, "CTesselCtrl", typelib::kControlClassId, kControlProgId, "Orvel Tintara Control"},
    {ModuleClassKind::PropertyPage, "CTesselPropPage", "{3C488DAE-5B3E-47C0-A763-A34A06008EC9}",
     "Corvane.SpatialTesselPropPage.1", "Orvel Tintara Property Page"},
    {ModuleClassKind::PropertyPage, "CLayersPropPage", "{43965E49-B683-4354-A36B-914D1D5A6707}",
     "Tessel.CLayersPropPage", "Orvel Tintara Layers Property Page"},
    {ModuleClassKind::PropertyPage, "CAliasPropPage", "{43133674-0FE0-48F7-A552-74E1B77FE356}",
     "Tessel.CAliasPropPage", "Orvel Tintara Alias Property Page"},
    {ModuleClassKind::PropertyPage, "CViewerPropPage", "{17B78A74-B849-49B8-B143-25770346DA96}",
     "Tintara.ViewerPropPage", "Orvel Tintara Spatial Propery Page"},
};

}  // namespace

std::span<const ModuleClass> ModuleClasses() { return kClasses; }
const ModuleClass& ControlClass() { return kClasses[0]; }

const ModuleClass* FindModuleClass(const GUID& clsid)
{
    for (const ModuleClass& c : kClasses)
        if (GuidFromString(c.clsid) == clsid) return &c;
    return nullptr;
}
