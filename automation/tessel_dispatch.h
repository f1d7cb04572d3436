// The automation interface of the map control: its properties and methods by name and
// DISPID over the control's C++ members, with the conversions and validation that
// every caller (scripts, the command line, the tests) meets alike.
#pragma once

#include <string_view>

#include "platform/com/dispatch.h"
#include "platform/olectl/dispatch_map.h"

class CTesselCtrl;

const CDispatchMap<CTesselCtrl>& TesselDispatchMap();

// By-name access. Each throws CDispatchException on failure: DISP_E_MEMBERNOTFOUND for an
// unknown name, CTL_E_SETNOTSUPPORTED for a read-only property, DISP_E_TYPEMISMATCH or
// DISP_E_OVERFLOW for a value of the wrong type, and the control's own errors
// (CTL_E_INVALIDPROPERTYVALUE with its message) for a value it refuses.
VARIANT GetTesselProperty(CTesselCtrl& control, std::string_view name);
void PutTesselProperty(CTesselCtrl& control, std::string_view name, const VARIANT& value);
VARIANT CallTesselMethod(CTesselCtrl& control, std::string_view name, DISPPARAMS& params);

// An IDispatch over control (which must outlive it or Detach it first).
ComPtr<CDispatchProxy<CTesselCtrl>> MakeTesselDispatch(CTesselCtrl& control);
