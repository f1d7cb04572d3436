// The base of the automation objects that refer to a control: it keeps the control's
// life token, so that an object outliving the control answers the stale-object error
// instead of reaching it.
#pragma once

#include <memory>

#include "automation/automation_object.h"

class CTesselCtrl;

class CControlObject : public CAutomationObject {
public:
    bool IsStale() const override { return life.expired(); }

protected:
    CControlObject(const TlInterface& iface, CTesselCtrl& control);

    // The control; only while IsStale() is false (Invoke checks it before any member).
    CTesselCtrl& Control() const { return *control; }

private:
    CTesselCtrl* control;
    std::weak_ptr<const void> life;
};

// A new IDispatch of the control (Parent of the collections, the `map` of scripts).
ComPtr<IDispatch> ControlDispatch(CTesselCtrl& control);

// VT_DISPATCH holding object (its reference passes to the VARIANT).
template <class T>
VARIANT DispatchResult(const ComPtr<T>& object)
{
    return VARIANT::Dispatch(object.Get());
}

// VT_UNKNOWN holding a new enumerator over items (in order).
VARIANT EnumeratorOver(std::vector<VARIANT> items);

// The position (0-based) of a collection's Item(Index) for a numeric index: DISP_E_BADINDEX
// unless Index is 1 to count.
std::size_t CheckedPosition(std::int32_t index, std::size_t count);

[[noreturn]] void ThrowBadIndex();
