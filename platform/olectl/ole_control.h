// COleControl: the base of a control. It holds the stock BackColor, the modified flag
// and the control size, talks to its container only through IControlSite, raises
// errors to automation callers as CDispatchException, translates OLE colours, and runs
// the property exchange in its three directions (save, load, reset) over a property
// bag, its text form and its binary stream form.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/com/dispatch.h"
#include "platform/gdi/dc.h"
#include "platform/olectl/control_site.h"
#include "platform/olectl/data_object.h"
#include "platform/olectl/dispatch_map.h"
#include "platform/olectl/ole_color.h"
#include "platform/olectl/prop_exchange.h"
#include "platform/olectl/window_messages.h"

class IDropTarget;
class CControlDataSource;

// Stock DISPIDs.
inline constexpr DISPID DISPID_BACKCOLOR = -501;
inline constexpr DISPID DISPID_REFRESH = -550;
inline constexpr DISPID DISPID_ABOUTBOX = -552;
inline constexpr DISPID DISPID_CLICK = -600;
inline constexpr DISPID DISPID_DBLCLICK = -601;
inline constexpr DISPID DISPID_KEYDOWN = -602;
inline constexpr DISPID DISPID_KEYPRESS = -603;
inline constexpr DISPID DISPID_KEYUP = -604;
inline constexpr DISPID DISPID_MOUSEDOWN = -605;
inline constexpr DISPID DISPID_MOUSEMOVE = -606;
inline constexpr DISPID DISPID_MOUSEUP = -607;

// Key-state flags of mouse messages.
inline constexpr UINT MK_LBUTTON = 0x0001;
inline constexpr UINT MK_RBUTTON = 0x0002;
inline constexpr UINT MK_SHIFT = 0x0004;
inline constexpr UINT MK_CONTROL = 0x0008;
inline constexpr UINT MK_MBUTTON = 0x0010;

// The Button and Shift arguments of the stock mouse events.
inline constexpr short LEFT_BUTTON = 1;
inline constexpr short RIGHT_BUTTON = 2;
inline constexpr short MIDDLE_BUTTON = 4;
inline constexpr short SHIFT_MASK = 1;
inline constexpr short CTRL_MASK = 2;
inline constexpr short ALT_MASK = 4;

class COleControl {
public:
    // How the control wants to be drawn and activated (GetControlFlags).
    enum ControlFlags : DWORD {
        fastBeginPaint = 0x0001,
        clipPaintDC = 0x0002,
        pointerInactive = 0x0004,
        noFlickerActivate = 0x0008,
        windowlessActivate = 0x0010,
        canOptimizeDraw = 0x0020,
    };

    COleControl();
    virtual ~COleControl();
    COleControl(const COleControl&) = delete;
    COleControl& operator=(const COleControl&) = delete;

    // The container; not owned, may be null (a control without container still works:
    // requests then go nowhere, AmbientUserMode is true).
    void SetClientSite(IControlSite* site) { clientSite = site; }
    IControlSite* GetClientSite() const { return clientSite; }

    // --- stock BackColor ---------------------------------------------------------
    OLE_COLOR GetBackColor() const { return backColor; }
    // Stores the colour, marks the control modified, calls OnBackColorChanged and
    // notifies DISPID_BACKCOLOR.
    void SetBackColor(OLE_COLOR color);

    // --- state and container requests ------------------------------------------
    void SetModifiedFlag(bool modified = true);
    bool IsModified() const { return modified; }
    // Asks the container to repaint rect (null: the whole control).
    void InvalidateControl(const RECT* rect = nullptr, bool erase = true);
    // The stock Refresh: invalidates the whole control and has it painted at once.
    void Refresh();
    void BoundPropertyChanged(DISPID dispid);
    void FireEvent(DISPID dispid, std::vector<VARIANT> args);
    void BeginWaitCursor();
    void EndWaitCursor();

    // --- errors ----------------------------------------------------------------
    // Raises CDispatchException with sc and description. An sc from 1 to 0xFFFF is a
    // control error number and becomes 0x800A0000 | sc (380 -> 0x800A017C).
    [[noreturn]] void ThrowError(SCODE sc, std::string_view description, DWORD helpContext = 0) const;
    // The standard errors of a put of a read-only property (CTL_E_SETNOTSUPPORTED,
    // "Property is read-only") and of a get of a write-only one (CTL_E_GETNOTSUPPORTED).
    [[noreturn]] void SetNotSupported() const;
    [[noreturn]] void GetNotSupported() const;

    // --- ambient properties ------------------------------------------------------
    bool AmbientUserMode() const;
    OLE_COLOR AmbientBackColor() const;

    // --- colours ---------------------------------------------------------------
    // OleTranslateColor through palette; black when the colour cannot be translated.
    COLORREF TranslateColor(OLE_COLOR color, const CPalette* palette = nullptr) const;

    // --- size ------------------------------------------------------------------
    // The size a new control takes (in pixels); also makes it the current size.
    void SetInitialSize(int width, int height);
    // False (nothing changes) for a negative size; repaints on a change.
    bool SetControlSize(int width, int height);
    void GetControlSize(int* width, int* height) const;
    RECT GetClientRect() const { return RECT{0, 0, width, height}; }

    virtual DWORD GetControlFlags() const { return clipPaintDC; }
    // The colours the control draws with, for the container's palette. False: none.
    virtual bool OnGetColorSet(LOGPALETTE& colorSet) const;

    // --- drawing ---------------------------------------------------------------
    // Paints the control into dc within bounds; invalid is the part to repaint. The
    // base fills bounds with BackColor.
    virtual void OnDraw(CDC* dc, const RECT& bounds, const RECT& invalid);
    // Draws into a metafile context; the base calls OnDraw.
    virtual void OnDrawMetafile(CDC* dc, const RECT& bounds);

    // --- mouse -----------------------------------------------------------------
    // The container's mouse messages (client coordinates, MK_ flags). The base captures
    // the mouse from the first button down to the last button up and fires the stock
    // MouseDown, MouseMove, MouseUp (Button, Shift, x, y), Click (a button released
    // inside the control, unless it ended a double click) and DblClick events.
    virtual void OnLButtonDown(UINT flags, POINT point) { ButtonDown(LEFT_BUTTON, flags, point); }
    virtual void OnLButtonUp(UINT flags, POINT point) { ButtonUp(LEFT_BUTTON, flags, point); }
    virtual void OnLButtonDblClk(UINT flags, POINT point) { ButtonDblClk(LEFT_BUTTON, flags, point); }
    virtual void OnRButtonDown(UINT flags, POINT point) { ButtonDown(RIGHT_BUTTON, flags, point); }
    virtual void OnRButtonUp(UINT flags, POINT point) { ButtonUp(RIGHT_BUTTON, flags, point); }
    virtual void OnRButtonDblClk(UINT flags, POINT point) { ButtonDblClk(RIGHT_BUTTON, flags, point); }
    virtual void OnMButtonDown(UINT flags, POINT point) { ButtonDown(MIDDLE_BUTTON, flags, point); }
    virtual void OnMButtonUp(UINT flags, POINT point) { ButtonUp(MIDDLE_BUTTON, flags, point); }
    virtual void OnMButtonDblClk(UINT flags, POINT point) { ButtonDblClk(MIDDLE_BUTTON, flags, point); }
    virtual void OnMouseMove(UINT flags, POINT point);
    // The buttons held down, as LEFT_BUTTON | RIGHT_BUTTON | MIDDLE_BUTTON.
    short ButtonState() const { return buttonState; }

    // --- window messages ----------------------------------------------------------
    // Delivers one window message to its handler (mouse messages with MK_ flags in
    // wParam and the client point in lParam; WM_KEYDOWN with the virtual key in wParam;
    // WM_CONTEXTMENU with the screen point in lParam, (-1, -1) from the keyboard;
    // WM_COMMAND with the command id in the low word of wParam). The default processing
    // of WM_RBUTTONUP follows its handler, as the window system's: it sends WM_CONTEXTMENU
    // with the point on the screen.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    // The key handlers; the base does nothing.
    virtual void OnKeyDown(UINT key, UINT repeatCount, UINT flags);
    virtual void OnKeyUp(UINT key, UINT repeatCount, UINT flags);
    // WM_CONTEXTMENU; the base does nothing.
    virtual void OnContextMenu(POINT screenPoint);
    // WM_COMMAND from a menu; false when the control has no handler for id.
    virtual bool OnCommand(UINT id);

    // --- the control's window -------------------------------------------------------
    // The container gives the control a window (in-place activation): runs OnCreate;
    // false when the creation failed. DestroyControlWindow runs OnDestroy.
    bool CreateControlWindow();
    void DestroyControlWindow();
    bool HasWindow() const { return hasWindow; }
    // The drop target of a windowless control, null when it takes no drops.
    virtual IDropTarget* GetWindowlessDropTarget() { return nullptr; }

    // --- data transfer --------------------------------------------------------------
    // The control's data object, made on first use with SetInitialDataFormats. It lives
    // as long as someone holds it (the clipboard may outlive the control; after the
    // control is gone it renders nothing).
    IDataObject* GetDataObject();
    // The container sets data into the control's data object (IDataObject::SetData).
    // The base takes the persistent properties in their text form; false otherwise.
    virtual bool OnSetData(const FORMATETC& format, STGMEDIUM& medium, bool release);

    // --- persistence -----------------------------------------------------------
    // The base exchanges the stock BackColor ("BackColor", default AmbientBackColor).
    virtual void DoPropExchange(CPropExchange* px);
    // A new control: DoPropExchange in reset mode, then a repaint.
    virtual void OnResetState();
    // The entries of the container. Saving clears the modified flag; loading replaces
    // the persisted state and repaints.
    void SaveProperties(CPropertyBag& bag);
    void LoadProperties(const CPropertyBag& bag);
    std::string SavePropertiesText();
    void LoadPropertiesText(std::string_view text);
    std::vector<std::uint8_t> SavePropertiesStream();
    // False, changing nothing, when the bytes are not a property stream.
    bool LoadPropertiesStream(const std::uint8_t* data, std::size_t size);

protected:
    // Called after the stock BackColor changed; the base repaints.
    virtual void OnBackColorChanged();

    // WM_CREATE: 0 when the window may be created, -1 to refuse. The base refuses
    // without a container.
    virtual int OnCreate();
    virtual void OnDestroy();

    // The formats the data object offers: the base offers a metafile picture
    // (CF_METAFILEPICT, TYMED_MFPICT, drawn through OnDrawMetafile) and the persistent
    // properties (PersistPropsetFormat, in their text form; also settable).
    virtual void SetInitialDataFormats(COleDataSource& source);
    // Renders format for the data object; false when it cannot. The base renders the
    // metafile picture and global memory through OnRenderGlobalData.
    virtual bool OnRenderData(const FORMATETC& format, STGMEDIUM& medium);
    // The base renders the persistent properties.
    virtual bool OnRenderGlobalData(const FORMATETC& format, std::string& bytes);
    // If the control's data object is on the clipboard, renders every format onto the
    // clipboard now (FlushClipboard), so that the clipboard keeps the data; then the
    // data object forgets the control. A derived control calls it first thing in its
    // destructor, while it can still draw; the base calls it again (doing nothing).
    void ReleaseDataSource();
    // The clipboard of the container, or null.
    IClipboard* Clipboard() const { return clientSite ? clientSite->GetClipboard() : nullptr; }

    void ButtonDown(short button, UINT flags, POINT point);
    void ButtonUp(short button, UINT flags, POINT point);
    void ButtonDblClk(short button, UINT flags, POINT point);
    // The Shift argument of the mouse events for the flags of a message.
    short ShiftState(UINT flags) const;

private:
    IControlSite* clientSite = nullptr;  // not owned
    OLE_COLOR backColor = SystemColor(COLOR_WINDOW);
    bool modified = false;
    int width = 0;
    int height = 0;
    int waitCursorDepth = 0;
    short buttonState = 0;  // buttons down since their button-down message
    short dblClkState = 0;  // buttons whose next release ends a double click
    bool hasWindow = false;
    friend class CControlDataSource;
    ComPtr<CControlDataSource> dataSource;  // made on first use
};

// Shows the wait cursor for a scope.
class CWaitCursorScope {
public:
    explicit CWaitCursorScope(COleControl& control) : control(control) { control.BeginWaitCursor(); }
    ~CWaitCursorScope() { control.EndWaitCursor(); }
    CWaitCursorScope(const CWaitCursorScope&) = delete;
    CWaitCursorScope& operator=(const CWaitCursorScope&) = delete;

private:
    COleControl& control;
};
