// A container without a window: it records what the control asks of it (repaint
// requests, events, property notifications, wait cursors), answers the ambient
// properties from settable fields, and holds an in-memory clipboard.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/olectl/control_site.h"

class CMemoryClipboard : public IClipboard {
public:
    bool IsFormatAvailable(UINT format) const override;
    bool GetText(std::string& text) override;
    bool SetText(std::string text) override;
    void Empty() { formats.clear(); }
    // A clipboard that refuses to open (as when another program holds it).
    void SetLocked(bool on) { locked = on; }

private:
    std::map<UINT, std::string> formats;  // format -> its bytes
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

    void InvalidateRect(const RECT* rect, bool erase) override;
    void UpdateWindow() override;
    void FireEvent(DISPID dispid, const std::vector<VARIANT>& args) override;
    void OnPropertyChanged(DISPID dispid) override { propertyChanges.push_back(dispid); }
    void OnModifiedChanged(bool modified) override { modifiedChanges.push_back(modified); }
    bool GetAmbientUserMode() const override { return userMode; }
    OLE_COLOR GetAmbientBackColor() const override { return ambientBackColor; }
    void SetWaitCursor(bool on) override;
    IClipboard* GetClipboard() override { return &clipboard; }
    void SetCapture(bool on) override { captured = on; }
    bool IsAltKeyDown() const override { return altDown; }
    // Answers from boundObjectSite.
    HRESULT QuerySiteInterface(REFIID iid, void** object) override;

    // True while a repaint has been asked for and not yet taken by TakeRepaint.
    bool RepaintPending() const { return repaintPending; }
    // Clears the pending repaint; returns whether there was one.
    bool TakeRepaint();
    // Forgets every record (the pending repaint too).
    void ClearRecords();
    // The events of one dispid, in order.
    std::vector<const Event*> EventsOf(DISPID dispid) const;

    // What UpdateWindow does beyond recording: a host that can paint at once sets it.
    std::function<void()> paintNow;

    std::vector<Invalidation> invalidations;
    int updateWindowCalls = 0;
    std::vector<Event> events;
    std::vector<DISPID> propertyChanges;
    std::vector<bool> modifiedChanges;
    int waitCursorDepth = 0;     // current nesting of BeginWaitCursor
    int waitCursorShown = 0;     // how many times the wait cursor was put up
    bool userMode = true;
    bool captured = false;       // the control holds the mouse capture
    bool altDown = false;
    OLE_COLOR ambientBackColor = SystemColor(COLOR_WINDOW);
    CMemoryClipboard clipboard;
    // The object that answers QuerySiteInterface (a data binding's IBoundObjectSite);
    // none: the site offers no interface.
    ComPtr<IUnknown> boundObjectSite;

private:
    bool repaintPending = false;
};
