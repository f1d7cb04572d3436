#include "module/contained_control.h"

#include "control/tessel_ctrl.h"
#include "platform/com/class_factory.h"
#include "resources/class_table.h"

CContainedControl::CContainedControl(Creation creation)
{
    CLSID clsid;
    ComPtr<ITintaraControl> created;
    // The module's control is used only when it was built from the same sources: the
    // host works on its C++ object directly.
    if (creation == Creation::ByName && SUCCEEDED(CLSIDFromProgID(kControlProgId, &clsid)) &&
        SUCCEEDED(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_ITintaraControl,
                                   created.ReleaseAndGetVoidAddress())) &&
        created->ControlSize() == sizeof(CTesselCtrl) && created->Control() != nullptr) {
        object = std::move(created);
        control = object->Control();
        return;
    }
    linked = std::make_unique<CTesselCtrl>();
    control = linked.get();
}

CContainedControl::~CContainedControl() = default;
