// CTesselDropTarget: the control's drop target. Text dragged over the map shows the copy
// effect with Ctrl held, no effect with Ctrl and Shift, the move effect otherwise (and no
// effect for data without CF_TEXT); dropped text replaces the user data.
#pragma once

#include "platform/olectl/drop_target.h"

class CTesselCtrl;

// The effect of dragging data with keyState (MK_ flags) over the control.
DROPEFFECT TextDropEffect(const COleDataObject& data, DWORD keyState);

class CTesselDropTarget : public COleDropTarget {
public:
    explicit CTesselDropTarget(CTesselCtrl& control) : control(control) {}

protected:
    DROPEFFECT OnDragEnter(COleControl* window, COleDataObject* data, DWORD keyState, POINT point) override;
    DROPEFFECT OnDragOver(COleControl* window, COleDataObject* data, DWORD keyState, POINT point) override;
    // Reads the CF_TEXT into the user data, fires Change with reason 4 and recomputes the
    // bins; false when the data hold no text.
    bool OnDrop(COleControl* window, COleDataObject* data, DROPEFFECT effect, POINT point) override;

private:
    CTesselCtrl& control;
};
