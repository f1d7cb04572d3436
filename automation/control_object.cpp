/*
 * Supplies what objects tied to a control share: the link to the control, enumerators and the
 * check of positions.
 */
#include "automation/control_object.h"

#include "automation/tessel_dispatch.h"
#include "control/tessel_ctrl.h"

// The raw pointer does not keep the control alive; the weak token only tells whether it still is.
CControlObject::CControlObject(const TlInterface& iface, CTesselCtrl& control)
    : CAutomationObject(iface),
      control(&control),
      life(control.LifeToken())
{}

ComPtr<IDispatch> ControlDispatch(CTesselCtrl& control)
{
    return MakeTesselDispatch(control);
}

VARIANT EnumeratorOver(std::vector<VARIANT> items)
{
    ComPtr<CEnumVariant> e = MakeCom<CEnumVariant>(std::move(items));
    return VARIANT::Unknown(static_cast<IEnumVARIANT*>(e.Get()));
}

void ThrowBadIndex()
{
    throw CDispatchException(DISP_E_BADINDEX, DispatchErrorText(DISP_E_BADINDEX));
}

// With a count of 3, index 1 gives 0 and 3 gives 2, while 0 and 4 throw. An empty collection
// refuses every index.
std::size_t CheckedPosition(std::int32_t index, std::size_t count)
{
    if (index < 1 || static_cast<std::size_t>(index) > count)
        ThrowBadIndex();
    return static_cast<std::size_t>(index - 1);
}
