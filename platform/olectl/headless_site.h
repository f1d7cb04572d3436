// A container without a window system: it records what the control asks of it (repaint
// requests, events, property notifications, wait cursors, cursors, cursor confinement,
// focus, capture, popup menus, device contexts, About box requests), answers the ambient properties from
// settable fields, holds an in-memory clipboard, and keeps the control's "window" as a
// bitmap: GetDC draws onto it, Paint paints the control into it.
//
// Drawing needs a raster context, which this layer does not have: the host supplies one
// through makeDisplayDC (the command line and the tests use platform/qt's CQtMemoryDC).
// Without it GetDC and CreateDisplayDC return null, as a container without a display would.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/olectl/control_site.h"
#include "platform/olectl/window_messages.h"

class COleControl;

class CMemoryClipboard : public IClipboard {
public:
    bool IsFormatAvailable(UINT format) const override;
    bool GetText(std::string& text) override;
    bool SetText(std::string text) override;
    bool GetData(const FORMATETC& format, STGMEDIUM& medium) override;
    bool SetDataObject(IDataObject* object) override;
    bool IsCurrent(const IDataObject* object) const override;
    bool Flush() override;
    // Empties the clipboard (lets a data object go).
    void Empty();
    // A clipboard that refuses to open (as when another program holds it).
    void SetLocked(bool on) { locked = on; }
    // The formats offered, in the order of the data object (or of their rendering).
    std::vector<CLIPFORMAT> Formats() const;
    // The data object on the clipboard, or null when the data are rendered already.
    IDataObject* DataObject() const { return object.Get(); }

private:
    struct Rendered {
        FORMATETC format;
        STGMEDIUM medium;
    };
    ComPtr<IDataObject> object;      // delayed data: rendered when read
    std::vector<Rendered> rendered;  // data rendered already (SetText, Flush)
    bool locked = false;
};

class CHeadlessSite : public IControlSite {
public:
    struct Event {
        DISPID dispid;
        std::vector<VARIANT> args;
    };
    // One repaint request: the rectangle, or none for the whole control.
    struct Invalidation {
        std::optional<RECT> rect;
        bool erase;
    };
    // One popup menu shown: the menu with its enabled states, where, and what was chosen.
    struct MenuShown {
        CMenu menu;
        UINT flags;
        POINT screenPoint;
        UINT chosen;
    };

    CHeadlessSite();
    ~CHeadlessSite() override;

    void InvalidateRect(const RECT* rect, bool erase) override;
    void UpdateWindow() override;
    void FireEvent(DISPID dispid, const std::vector<VARIANT>& args) override;
    void OnPropertyChanged(DISPID dispid) override { propertyChanges.push_back(dispid); }
    void OnModifiedChanged(bool modified) override { modifiedChanges.push_back(modified); }
    bool GetAmbientUserMode() const override { return userMode; }
    OLE_COLOR GetAmbientBackColor() const override { return ambientBackColor; }
    void SetWaitCursor(bool on) override;
    IClipboard* GetClipboard() override { return &clipboard; }
    void SetCapture(bool on) override;
    bool IsAltKeyDown() const override { return altDown; }
    // Records the request in aboutBoxRequests; there is no window to show, so false.
    bool ShowAboutBox() override
    {
        ++aboutBoxRequests;
        return false;
    }
    // Answers from boundObjectSite.
    HRESULT QuerySiteInterface(REFIID iid, void** object) override;

    HCURSOR SetCursor(HCURSOR cursor) override;
    void ClipCursor(const RECT* screenRect) override;
    void SetFocus() override { ++focusRequests; }
    POINT ClientToScreen(POINT point) const override;
    POINT ScreenToClient(POINT point) const override;
    std::unique_ptr<CDC> GetDC() override;
    std::unique_ptr<CDC> CreateDisplayDC() override;
    UINT TrackPopupMenu(const CMenu& menu, UINT flags, POINT screenPoint) override;
    bool RegisterDragDrop(IDropTarget* target) override;
    void RevokeDragDrop(IDropTarget* target) override;

    // True while a repaint has been asked for and not yet taken by TakeRepaint.
    bool RepaintPending() const { return repaintPending; }
    // Clears the pending repaint; returns whether there was one.
    bool TakeRepaint();
    // Forgets every record (the pending repaint too).
    void ClearRecords();
    // The events of one dispid, in order.
    std::vector<const Event*> EventsOf(DISPID dispid) const;

    // --- the window ---------------------------------------------------------------
    // Paints control into the window bitmap as a WM_PAINT would (the window takes the
    // control's size first) and takes the pending repaint. False without makeDisplayDC.
    bool Paint(COleControl& control);
    // The window's pixels (null before the first GetDC or Paint).
    const HBITMAP& WindowBitmap() const { return window; }
    // Sizes the window; its pixels are kept where they still fit, new ones are black.
    void SetWindowSize(int width, int height);
    // Makes bitmap the window's pixels (a host that paints into a bitmap of its own, so
    // that what the control draws on its window lands in the host's picture).
    void SetWindowBitmap(HBITMAP bitmap);

    // --- drag and drop --------------------------------------------------------------
    // The registered drop target, or null.
    IDropTarget* DropTarget() const { return dropTarget; }
    // Drags data over the control to point with keyState, then drops it there (or leaves
    // when the target shows no effect). Returns the effect shown over the control.
    DROPEFFECT DragAndDrop(IDataObject* data, DWORD keyState, POINT point,
                           DROPEFFECT allowed = DROPEFFECT_COPY | DROPEFFECT_MOVE);

    // What UpdateWindow does beyond recording: a host that can paint at once sets it.
    std::function<void()> paintNow;
    // Makes a raster memory context (the display and the window draw through it).
    std::function<std::unique_ptr<CDC>()> makeDisplayDC;
    // The user's choice in the next popup menus: the command id to return (0: dismiss).
    // Unset: every menu is dismissed.
    std::function<UINT(const CMenu& menu)> chooseMenuCommand;

    std::vector<Invalidation> invalidations;
    int updateWindowCalls = 0;
    std::vector<Event> events;
    std::vector<DISPID> propertyChanges;
    std::vector<bool> modifiedChanges;
    int waitCursorDepth = 0;  // current nesting of BeginWaitCursor
    int waitCursorShown = 0;  // how many times the wait cursor was put up
    bool userMode = true;
    bool captured = false;  // the control holds the mouse capture
    std::vector<bool> captureChanges;
    bool altDown = false;
    OLE_COLOR ambientBackColor = SystemColor(COLOR_WINDOW);
    CMemoryClipboard clipboard;
    // The object that answers QuerySiteInterface (a data binding's IBoundObjectSite);
    // none: the site offers no interface.
    ComPtr<IUnknown> boundObjectSite;

    HCURSOR cursor = LoadSystemCursor(IDC_ARROW);  // the cursor shown over the control
    std::vector<HCURSOR> cursorChanges;            // every SetCursor, in order
    std::optional<RECT> cursorClip;                // the confinement, screen coordinates
    std::vector<std::optional<RECT>> clipChanges;  // every ClipCursor, in order
    int focusRequests = 0;
    int aboutBoxRequests = 0;  // ShowAboutBox calls
    int dcRequests = 0;        // GetDC calls
    POINT windowOrigin{0, 0};  // the client area's top left on the screen
    std::vector<MenuShown> menusShown;

private:
    // A context drawing on the window bitmap; null without makeDisplayDC or window.
    std::unique_ptr<CDC> WindowDC();

    bool repaintPending = false;
    HBITMAP window;
    SIZE windowSize{0, 0};
    IDropTarget* dropTarget = nullptr;  // not owned; revoked by its owner
};
