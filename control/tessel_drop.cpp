// The control's drop target and the text that arrives by drop or by SetData.
#include "control/tessel_drop_target.h"

#include "control/tessel_ctrl.h"
#include "thematic/user_data_text.h"

// Takes text that arrives by drag and drop or by SetData and makes it the control's user data. The
// drag handlers only answer with an effect computed from the format and the keys. OnDrop and
// OnSetData both go through ReadTextIntoUserData, recompute the bins and fire Change. The drop
// target is registered after the base class has created the window and revoked before the base
// class destroys it.
DROPEFFECT TextDropEffect(const COleDataObject& data, DWORD keyState)
{
    if (!data.IsDataAvailable(CF_TEXT))
        return DROPEFFECT_NONE;
    // Each key is masked out on its own, so a held mouse button does not matter: MK_LBUTTON |
    // MK_CONTROL still gives copy.
    const bool ctrl = (keyState & MK_CONTROL) != 0;
    const bool shift = (keyState & MK_SHIFT) != 0;
    if (ctrl && shift)
        return DROPEFFECT_NONE;
    return ctrl ? DROPEFFECT_COPY : DROPEFFECT_MOVE;
}

DROPEFFECT CTesselDropTarget::OnDragEnter(COleControl*, COleDataObject* data, DWORD keyState, POINT)
{
    return data ? TextDropEffect(*data, keyState) : DROPEFFECT_NONE;
}

DROPEFFECT CTesselDropTarget::OnDragOver(COleControl*, COleDataObject* data, DWORD keyState, POINT)
{
    return data ? TextDropEffect(*data, keyState) : DROPEFFECT_NONE;
}

bool CTesselDropTarget::OnDrop(COleControl*, COleDataObject* data, DROPEFFECT, POINT)
{
    std::string text;
    if (data == nullptr || !data->GetGlobalData(CF_TEXT, text))
        return false;
    control.ReadTextIntoUserData(text);
    control.FireEvent(eventidChange, {VARIANT::I2(ceThematicData)});
    control.thematic.RecomputeBins();
    return true;
}

// Rows are read into a fresh table that is moved in whole, so new text replaces the old rows and
// never adds to them.
void CTesselCtrl::ReadTextIntoUserData(std::string_view text)
{
    CUserDataTable table;
    table.Reserve(kDroppedRowsReserve);
    ReadUserDataText(text, table);
    thematic.SetUserData(std::move(table));
}

int CTesselCtrl::OnCreate()
{
    if (COleControl::OnCreate() == -1)
        return -1;
    dropTarget->Register(this);
    return 0;
}

void CTesselCtrl::OnDestroy()
{
    dropTarget->Revoke();
    COleControl::OnDestroy();
}

IDropTarget* CTesselCtrl::GetWindowlessDropTarget()
{
    return dropTarget.get();
}

bool CTesselCtrl::OnSetData(const FORMATETC& format, STGMEDIUM& medium, bool release)
{
    if (format.cfFormat != CF_TEXT || medium.tymed != TYMED_HGLOBAL)
        return COleControl::OnSetData(format, medium, release);
    ReadTextIntoUserData(medium.hGlobal);
    // The medium may go only after its text has been read; with release false it stays with the
    // caller.
    if (release)
        ReleaseStgMedium(medium);
    thematic.RecomputeBins();
    FireEvent(eventidChange, {VARIANT::I2(ceThematicData)});
    // Data the container sets do not make the control dirty.
    SetModifiedFlag(false);
    return true;
}
