/*
 * Passes the container's drag calls to overridable handlers for one registered control. The data
 * object arrives with DragEnter and is held for the DragOver calls, which bring none; DragLeave,
 * Drop and Revoke let it go. While no control is registered, no handler runs and the reported
 * effect is none.
 */
#include "platform/olectl/drop_target.h"

#include "platform/olectl/ole_control.h"

COleDropTarget::~COleDropTarget()
{
    // A control that is still registered must exist at this point, since Revoke reaches the
    // container through it.
    Revoke();
}

bool COleDropTarget::Register(COleControl* w)
{
    // The earlier registration goes first, because Revoke finds the old container through window,
    // which is replaced below.
    Revoke();
    if (w == nullptr || w->GetClientSite() == nullptr)
        return false;
    if (!w->GetClientSite()->RegisterDragDrop(this))
        return false;
    window = w;
    return true;
}

void COleDropTarget::Revoke()
{
    if (window && window->GetClientSite())
        window->GetClientSite()->RevokeDragDrop(this);
    window = nullptr;
    dragData.Attach(nullptr);
}

HRESULT COleDropTarget::DragEnter(IDataObject* data, DWORD keyState, POINT point, DWORD* effect)
{
    if (effect == nullptr)
        return E_INVALIDARG;
    dragData.Attach(data);
    lastKeyState = keyState;
    *effect = window ? OnDragEnter(window, &dragData, keyState, point) : DROPEFFECT_NONE;
    return S_OK;
}

HRESULT COleDropTarget::DragOver(DWORD keyState, POINT point, DWORD* effect)
{
    if (effect == nullptr)
        return E_INVALIDARG;
    lastKeyState = keyState;
    *effect = window ? OnDragOver(window, &dragData, keyState, point) : DROPEFFECT_NONE;
    return S_OK;
}

HRESULT COleDropTarget::DragLeave()
{
    if (window)
        OnDragLeave(window);
    dragData.Attach(nullptr);
    return S_OK;
}

HRESULT COleDropTarget::Drop(IDataObject* data, DWORD keyState, POINT point, DWORD* effect)
{
    if (effect == nullptr)
        return E_INVALIDARG;
    dragData.Attach(data);
    DROPEFFECT result = DROPEFFECT_NONE;
    if (window) {
        // Read before effect is overwritten at the end: on entry it holds the effects the source
        // permits.
        const DROPEFFECT allowed = *effect;
        // The effect the target would take where the data are let go.
        const DROPEFFECT wanted = OnDragOver(window, &dragData, keyState, point) & allowed;
        result = wanted;
        // If the handler wants a move (2) and only a copy (1) is allowed, the mask leaves 0 and
        // neither drop handler runs.
        if (wanted != DROPEFFECT_NONE) {
            const DROPEFFECT ex = OnDropEx(window, &dragData, wanted, allowed, point);
            if (ex != static_cast<DROPEFFECT>(-1))
                result = ex;
            else if (!OnDrop(window, &dragData, wanted, point))
                result = DROPEFFECT_NONE;
        }
    }
    *effect = result;
    dragData.Attach(nullptr);
    return S_OK;
}

DROPEFFECT COleDropTarget::OnDragEnter(COleControl*, COleDataObject*, DWORD, POINT)
{
    return DROPEFFECT_NONE;
}

DROPEFFECT COleDropTarget::OnDragOver(COleControl*, COleDataObject*, DWORD, POINT)
{
    return DROPEFFECT_NONE;
}

void COleDropTarget::OnDragLeave(COleControl*) {}

DROPEFFECT COleDropTarget::OnDropEx(COleControl*, COleDataObject*, DROPEFFECT, DROPEFFECT, POINT)
{
    return static_cast<DROPEFFECT>(-1);
}

bool COleDropTarget::OnDrop(COleControl*, COleDataObject*, DROPEFFECT, POINT)
{
    return false;
}
