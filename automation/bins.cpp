/*
 * Exposes the control's bins to Automation as a collection and as single items. The collection
 * reads the control afresh on each call, while an item remembers its index and the serial its
 * record had, and compares the two before each access.
 */
#include "automation/bins.h"

#include "control/tessel_ctrl.h"

CBinsObject::CBinsObject(CTesselCtrl& control) : CControlObject(typelib::Bins(), control) {}

VARIANT CBinsObject::Get(const TlMember& member, std::vector<VARIANT>& args)
{
    CTesselCtrl& c = Control();
    const std::size_t count = static_cast<std::size_t>(c.GetBinCount());
    switch (member.dispid) {
    case 1: return VARIANT(c.GetBinCount());
    case 2: return DispatchResult(ControlDispatch(c));
    case 0:
    case 3: return DispatchResult(MakeCom<CBinObject>(c, CheckedPosition(args[0].lVal, count)));
    case DISPID_NEWENUM: {
        std::vector<VARIANT> items;
        // The items are made now, so a bin added later is not in this enumeration and one removed
        // later turns stale.
        for (std::size_t i = 0; i < count; ++i)
            items.push_back(DispatchResult(MakeCom<CBinObject>(c, i)));
        return EnumeratorOver(std::move(items));
    }
    default: throw CDispatchException(DISP_E_MEMBERNOTFOUND, DispatchErrorText(DISP_E_MEMBERNOTFOUND));
    }
}

CBinObject::CBinObject(CTesselCtrl& control, std::size_t index)
    : CControlObject(typelib::Bin(), control),
      index(index),
      serial(control.BinSerial(index))
{}

bool CBinObject::IsStale() const
{
    // The base test must come first: Control() may only be used while the control is alive.
    return CControlObject::IsStale() || serial == 0 || Control().BinSerial(index) != serial;
}

VARIANT CBinObject::Get(const TlMember& member, std::vector<VARIANT>&)
{
    if (member.dispid == 1)
        return Control().GetBinValue(index);
    return VARIANT(static_cast<std::int32_t>(Control().GetBinColor(index)));
}

void CBinObject::Put(const TlMember& member, const VARIANT& value)
{
    // Colours arrive as VT_I4, and the cast restores the unsigned pattern, so -1 becomes
    // 0xFFFFFFFF.
    if (member.dispid == 1)
        Control().SetBinValue(index, value);
    else
        Control().SetBinColor(index, static_cast<OLE_COLOR>(value.lVal));
}
