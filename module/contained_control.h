// The control of a container (`tintara render`, `tintara script`): created by name
// through the registry and the module's class factory when "Tintrix.TintrixCtrl.1" is
// registered, else the control linked into the command.
#pragma once

#include <memory>

#include "module/tintara_control.h"

class CTesselCtrl;

namespace tintara::cli {

class CContainedControl {
public:
    CContainedControl();
    ~CContainedControl();
    CContainedControl(const CContainedControl&) = delete;
    CContainedControl& operator=(const CContainedControl&) = delete;

    CTesselCtrl& Get() const { return *control; }
    // True when the control came from the registered module.
    bool FromModule() const { return static_cast<bool>(object); }

private:
    ComPtr<ITintaraControl> object;      // the module's control object, when created by name
    std::unique_ptr<CTesselCtrl> linked;  // else the linked-in control
    CTesselCtrl* control = nullptr;       // the one in use; never null
};

}  // namespace tintara::cli
