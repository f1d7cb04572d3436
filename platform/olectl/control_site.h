// IControlSite: everything a control asks of its container goes through this one
// interface. The headless site (CHeadlessSite) serves the command line and the tests;
// the Qt widget is the interactive site.
#pragma once

#include <string>
#include <vector>

#include "platform/com/dispatch.h"
#include "platform/gdi/gdi_types.h"
#include "platform/olectl/ole_color.h"

// Clipboard formats.
inline constexpr UINT CF_TEXT = 1;
inline constexpr UINT CF_BITMAP = 2;
inline constexpr UINT CF_METAFILEPICT = 3;
inline constexpr UINT CF_PALETTE = 9;

// The container's clipboard as a control sees it.
class IClipboard {
public:
    virtual ~IClipboard() = default;
    virtual bool IsFormatAvailable(UINT format) const = 0;
    // The CF_TEXT data in text; false (text unchanged) when the clipboard cannot be
    // opened or holds no text.
    virtual bool GetText(std::string& text) = 0;
    // Empties the clipboard and puts text on it as CF_TEXT; false when it cannot be opened.
    virtual bool SetText(std::string text) = 0;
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

    // --- data binding ----------------------------------------------------------
    // The container's own COM interface iid (a data binding asks for IBoundObjectSite)
    // in *object with a new reference; E_NOINTERFACE (and null) when it offers none.
    virtual HRESULT QuerySiteInterface(REFIID /*iid*/, void** object)
    {
        if (object == nullptr) return E_POINTER;
        *object = nullptr;
        return E_NOINTERFACE;
    }
};
