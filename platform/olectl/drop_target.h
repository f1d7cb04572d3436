// Drag and drop onto a control: the drop-target interface a container calls while the
// user drags data over the control's window, and COleDropTarget, the base from which a
// control's drop target derives (OnDragEnter, OnDragOver, OnDrop, OnDropEx, OnDragLeave).
#pragma once

#include "platform/gdi/gdi_types.h"
#include "platform/olectl/data_object.h"
#include "platform/olectl/window_messages.h"

class COleControl;

// IDropTarget as the window system calls it: keyState holds the MK_ flags; effect
// receives the effect the target takes (the cursor the user sees).
class IDropTarget {
public:
    virtual HRESULT DragEnter(IDataObject* data, DWORD keyState, POINT point, DWORD* effect) = 0;
    virtual HRESULT DragOver(DWORD keyState, POINT point, DWORD* effect) = 0;
    virtual HRESULT DragLeave() = 0;
    virtual HRESULT Drop(IDataObject* data, DWORD keyState, POINT point, DWORD* effect) = 0;

protected:
    ~IDropTarget() = default;
};

class COleDropTarget : public IDropTarget {
public:
    COleDropTarget() = default;
    virtual ~COleDropTarget();
    COleDropTarget(const COleDropTarget&) = delete;
    COleDropTarget& operator=(const COleDropTarget&) = delete;

    // Registers this target for the control's window with its container; false when the
    // control has no container or the container takes no drops.
    bool Register(COleControl* window);
    // Withdraws the registration (also done on destruction).
    void Revoke();
    COleControl* Window() const { return window; }

    HRESULT DragEnter(IDataObject* data, DWORD keyState, POINT point, DWORD* effect) override;
    HRESULT DragOver(DWORD keyState, POINT point, DWORD* effect) override;
    HRESULT DragLeave() override;
    HRESULT Drop(IDataObject* data, DWORD keyState, POINT point, DWORD* effect) override;

protected:
    // The effect for data at point with keyState. The base takes nothing.
    virtual DROPEFFECT OnDragEnter(COleControl* window, COleDataObject* data, DWORD keyState, POINT point);
    virtual DROPEFFECT OnDragOver(COleControl* window, COleDataObject* data, DWORD keyState, POINT point);
    virtual void OnDragLeave(COleControl* window);
    // -1: not handled, so that OnDrop is called with the effect of the last drag-over.
    virtual DROPEFFECT OnDropEx(COleControl* window, COleDataObject* data, DROPEFFECT dropDefault, DROPEFFECT dropList,
                                POINT point);
    // True when the data were taken.
    virtual bool OnDrop(COleControl* window, COleDataObject* data, DROPEFFECT effect, POINT point);

private:
    COleControl* window = nullptr;  // the registered window, not owned
    COleDataObject dragData;        // the data being dragged, between enter and leave or drop
    DWORD lastKeyState = 0;
};
