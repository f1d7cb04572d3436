#include "hosts/cli/contained_control.h"

#include "control/tessel_ctrl.h"
#include "platform/com/class_factory.h"

namespace tintara::cli {

CContainedControl::CContainedControl()
{
    CLSID clsid;
    ComPtr<ITintaraControl> created;
    if (SUCCEEDED(CLSIDFromProgID("Tintrix.TintrixCtrl.1", &clsid)) &&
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

}  // namespace tintara::cli
