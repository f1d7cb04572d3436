// The classes of the control module, each with its class id fixed once: the control
// and its four property pages, with the ProgIDs and type names they are registered
// under. The module registers and creates from this table; the pages take their
// identity from it.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

#include "resources/type_library_id.h"

enum class ModuleClassKind { Control, PropertyPage };

struct ModuleClass {
    ModuleClassKind kind;
    std::string_view className;
    std::string_view clsid;  // registry form, "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}"
    std::string_view progId;
    std::string_view typeName;  // the registered type name
};

inline constexpr std::string_view kControlProgId = "Tintrix.TintrixCtrl.1";

// Indices into kModuleClasses.
enum ModuleClassIndex : std::size_t {
    kControlClass,
    kTesselPropPageClass,
    kLayersPropPageClass,
    kAliasPropPageClass,
    kViewerPropPageClass,
};

// The control first, then the pages in the order of the control's page list.
inline constexpr ModuleClass kModuleClasses[] = {
    {ModuleClassKind::Control, "CTesselCtrl", typelib::kControlClassId, kControlProgId, "Orvel Tintara Control"},
    {ModuleClassKind::PropertyPage, "CTesselPropPage", "{3C488DAE-5B3E-47C0-A763-A34A06008EC9}",
     "Corvane.SpatialTesselPropPage.1", "Orvel Tintara Property Page"},
    {ModuleClassKind::PropertyPage, "CLayersPropPage", "{43965E49-B683-4354-A36B-914D1D5A6707}",
     "Tessel.CLayersPropPage", "Orvel Tintara Layers Property Page"},
    {ModuleClassKind::PropertyPage, "CAliasPropPage", "{43133674-0FE0-48F7-A552-74E1B77FE356}", "Tessel.CAliasPropPage",
     "Orvel Tintara Alias Property Page"},
    {ModuleClassKind::PropertyPage, "CViewerPropPage", "{17B78A74-B849-49B8-B143-25770346DA96}",
     "Tintara.ViewerPropPage", "Orvel Tintara Spatial Propery Page"},
};
