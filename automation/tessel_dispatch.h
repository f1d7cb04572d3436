// The automation interface of the map control (_DTessel of the type library): its
// properties and methods by name and DISPID over the control's C++ members, with the
// conversions and validation that every caller (scripts, the command line, the tests)
// meets alike.
#pragma once

#include <string_view>

#include "automation/control_object.h"

class CTesselCtrl;

// The control's IDispatch. It refers to the control without owning it and answers the
// stale-object error once the control is gone.
class CTesselDispatch final : public CControlObject {
public:
    explicit CTesselDispatch(CTesselCtrl& control);

protected:
    VARIANT Get(const TlMember& member, std::vector<VARIANT>& args) override;
    void Put(const TlMember& member, const VARIANT& value) override;
};

ComPtr<IDispatch> MakeTesselDispatch(CTesselCtrl& control);

// By-name access. Each throws CDispatchException on failure: DISP_E_MEMBERNOTFOUND for an
// unknown name, CTL_E_SETNOTSUPPORTED for a read-only property, DISP_E_TYPEMISMATCH or
// DISP_E_OVERFLOW for a value of the wrong type, and the control's own errors
// (CTL_E_INVALIDPROPERTYVALUE with its message) for a value it refuses.
VARIANT GetTesselProperty(CTesselCtrl& control, std::string_view name);
void PutTesselProperty(CTesselCtrl& control, std::string_view name, const VARIANT& value);
VARIANT CallTesselMethod(CTesselCtrl& control, std::string_view name, DISPPARAMS& params);
