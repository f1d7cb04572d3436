// The control of a container (`tintara render`, `tintara script`, the viewer): created
// by name through the registry and the module's class factory when
// "Tintrix.TintrixCtrl.1" is registered and its module can make one, else the control
// linked into the host.
#pragma once

#include <memory>

#include "module/tintara_control.h"

class CTesselCtrl;

class CContainedControl {
public:
    enum class Creation {
        ByName,  // through the registry, falling back to the linked-in control
        Linked,  // the linked-in control only
    };

    explicit CContainedControl(Creation creation = Creation::ByName);
    ~CContainedControl();
    CContainedControl(const CContainedControl&) = delete;
    CContainedControl& operator=(const CContainedControl&) = delete;

    CTesselCtrl& Get() const { return *control; }
    // True when the control came from the registered module.
    bool FromModule() const { return static_cast<bool>(object); }

private:
    ComPtr<ITintaraControl> object;       // the module's control object, when created by name
    std::unique_ptr<CTesselCtrl> linked;  // else the linked-in control
    CTesselCtrl* control = nullptr;       // the one in use; never null
};
