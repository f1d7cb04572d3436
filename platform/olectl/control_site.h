// IControlSite: everything a control asks of its container goes through this one
// interface. The headless site (CHeadlessSite) serves the command line and the tests;
// the Qt widget is the interactive site.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/com/dispatch.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/gdi_types.h"
#include "platform/olectl/cursor.h"
#include "platform/olectl/data_object.h"
#include "platform/olectl/menu.h"
#include "platform/olectl/ole_color.h"

class IDropTarget;

// The container's clipboard as a control sees it. It holds either a data object put on
// it (whose formats are rendered when a reader asks) or data rendered already.
class IClipboard {
public:
    virtual ~IClipboard() = default;
    // IsClipboardFormatAvailable.
    virtual bool IsFormatAvailable(UINT format) const = 0;
    // The CF_TEXT data in text, up to its terminating NUL; false (text unchanged) when
    // the clipboard cannot be opened or holds no text.
    virtual bool GetText(std::string& text) = 0;
    // Empties the clipboard and puts text on it as CF_TEXT; false when it cannot be opened.
    virtual bool SetText(std::string text) = 0;
    // The data of format in medium, rendered now when it comes from a data object;
    // false when the clipboard cannot be opened or does not hold the format.
    virtual bool GetData(const FORMATETC& format, STGMEDIUM& medium) = 0;
    // OleSetClipboard: empties the clipboard and puts the data object on it (a reference
    // is kept); null only empties. False when the clipboard cannot be opened.
    virtual bool SetDataObject(IDataObject* object) = 0;
    // OleIsCurrentClipboard: object is the data object on the clipboard.
    virtual bool IsCurrent(const IDataObject* object) const = 0;
    // OleFlushClipboard: renders every format of the data object on the clipboard and
    // lets the object go, so that the data stay after their source is gone. False when
    // the clipboard cannot be opened.
    virtual bool Flush() = 0;
};

class IControlSite {
public:
    virtual ~IControlSite() = default;

    // --- painting --------------------------------------------------------------
    // Asks for a repaint of rect in control coordinates (null: the whole control).
    virtual void InvalidateRect(const RECT* rect, bool erase) = 0;
    // Paints what is invalid before returning (the stock Refresh); a site that cannot
    // paint synchronously keeps the request.
    virtual void UpdateWindow() = 0;

    // --- events and notifications ----------------------------------------------
    // Delivers event dispid with its arguments in natural order.
    virtual void FireEvent(DISPID dispid, const std::vector<VARIANT>& args) = 0;
    // A bound property changed (IPropertyNotifySink::OnChanged).
    virtual void OnPropertyChanged(DISPID dispid) = 0;
    // The control's persistent state became dirty or clean.
    virtual void OnModifiedChanged(bool /*modified*/) {}

    // --- ambient properties ----------------------------------------------------
    // True in run mode, false while the container designs the form.
    virtual bool GetAmbientUserMode() const = 0;
    virtual OLE_COLOR GetAmbientBackColor() const { return SystemColor(COLOR_WINDOW); }

    // --- user interface --------------------------------------------------------
    // Shows the hourglass while depth > 0 (BeginWaitCursor/EndWaitCursor nest).
    virtual void SetWaitCursor(bool /*on*/) {}
    // Null when the container offers no clipboard.
    virtual IClipboard* GetClipboard() = 0;
    // Routes every mouse message to the control while on (SetCapture / ReleaseCapture).
    virtual void SetCapture(bool /*on*/) {}
    // True while the Alt key is down (mouse messages carry only Shift and Ctrl).
    virtual bool IsAltKeyDown() const { return false; }
    // Shows the control's About window, modal over the container, and returns when it
    // has closed. False when nothing was shown: the container has no window for it, or
    // an About window is open already.
    virtual bool ShowAboutBox() { return false; }

    // --- data binding ----------------------------------------------------------
    // The container's own COM interface iid (a data binding asks for IBoundObjectSite)
    // in *object with a new reference; E_NOINTERFACE (and null) when it offers none.
    virtual HRESULT QuerySiteInterface(REFIID /*iid*/, void** object)
    {
        if (object == nullptr)
            return E_POINTER;
        *object = nullptr;
        return E_NOINTERFACE;
    }

    // --- the control's window ---------------------------------------------------
    // Makes cursor the one shown over the control; returns the one shown before.
    virtual HCURSOR SetCursor(HCURSOR cursor) { return cursor; }
    // Confines the cursor to rect in screen coordinates (ClipCursor); null releases it.
    virtual void ClipCursor(const RECT* /*screenRect*/) {}
    // Gives the control's window the keyboard focus.
    virtual void SetFocus() {}
    // Client coordinates of the control to screen coordinates and back.
    virtual POINT ClientToScreen(POINT point) const { return point; }
    virtual POINT ScreenToClient(POINT point) const { return point; }
    // A device context on the control's window, drawing straight onto what it shows
    // (GetDC); null when the container has no window to draw on.
    virtual std::unique_ptr<CDC> GetDC() { return nullptr; }
    // A device context for the display (CreateDC("DISPLAY")), from which memory contexts
    // and compatible bitmaps are made; null when there is none.
    virtual std::unique_ptr<CDC> CreateDisplayDC() { return nullptr; }
    // Shows menu at screenPoint (TrackPopupMenu with flags, the control's window as
    // owner) and returns the command the user chose, 0 when the menu was dismissed.
    virtual UINT TrackPopupMenu(const CMenu& /*menu*/, UINT /*flags*/, POINT /*screenPoint*/) { return 0; }
    // RegisterDragDrop for the control's window; false when the container takes no drops.
    virtual bool RegisterDragDrop(IDropTarget* /*target*/) { return false; }
    virtual void RevokeDragDrop(IDropTarget* /*target*/) {}
};
