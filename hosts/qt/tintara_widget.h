// TintaraWidget: a QWidget that contains one map control and is its site (its window).
// It paints the control into the window's picture and shows it; passes the mouse and
// the keyboard on as the control's window messages (so drags pan and zoom, a click
// picks, the right button and the menu key open the context menu); shows the cursors
// the control asks for, keeps the pointer inside during a zoom band, holds the mouse
// while the control captures it; gives the control the system clipboard (its Copy
// offers every format, drawn when a reader asks, and the clipboard keeps them after
// the widget is gone); hands dropped text to the control's drop target; and reports
// the control's events and property changes as Qt signals.
//
//     TintaraWidget map;
//     map.openSpatialData("world.tab");
//     QObject::connect(&map, &TintaraWidget::click, [] { ... });
//     map.show();
//
// The control is the one linked into the program, or, created with
// CContainedControl::Creation::ByName, the registered module's (through the registry),
// falling back to the linked-in one when none is registered or it cannot be made.
#pragma once

#include <QCursor>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "module/contained_control.h"
#include "platform/gdi/gdi_objects.h"
#include "platform/olectl/control_site.h"
#include "platform/olectl/window_messages.h"

class CTesselCtrl;
class CQtClipboard;
class IPagePropertyAccess;
class QMenu;

class TintaraWidget : public QWidget, public IControlSite {
    Q_OBJECT
    // The control's settings that a form designer edits, as Qt properties. Each reads and
    // writes the control's automation property of the same name through its IDispatch,
    // so the automation rules hold: a refused value (BinCount 17) changes nothing and the
    // property keeps the control's value. BinAlgorithm and ColorAlgorithm are the values
    // of BinAlgorithmConstants and ColorAlgorithmConstants.
    Q_PROPERTY(QString SpatialDataName READ spatialDataName WRITE setSpatialDataName)
    Q_PROPERTY(QString SpatialDataType READ spatialDataType WRITE setSpatialDataType)
    Q_PROPERTY(int BinCount READ binCount WRITE setBinCount)
    Q_PROPERTY(int BinAlgorithm READ binAlgorithm WRITE setBinAlgorithm)
    Q_PROPERTY(int ColorAlgorithm READ colorAlgorithm WRITE setColorAlgorithm)
    Q_PROPERTY(bool ReverseColorOrder READ reverseColorOrder WRITE setReverseColorOrder)
    Q_PROPERTY(QColor BackColor READ backColor WRITE setBackColor)
    Q_PROPERTY(bool KeepAspect READ keepAspect WRITE setKeepAspect)
    Q_PROPERTY(double ScaleFactor READ scaleFactor WRITE setScaleFactor)
    Q_PROPERTY(double ZoomAmount READ zoomAmount WRITE setZoomAmount)
    Q_PROPERTY(bool EnableContextMenu READ enableContextMenu WRITE setEnableContextMenu)
public:
    explicit TintaraWidget(QWidget* parent = nullptr,
                           CContainedControl::Creation creation = CContainedControl::Creation::Linked);
    ~TintaraWidget() override;

    // True when the control came from the registered module.
    bool controlFromModule() const { return contained->FromModule(); }

    CTesselCtrl& control() { return *ctrl; }
    const CTesselCtrl& control() const { return *ctrl; }

    QString spatialDataName() const;
    void setSpatialDataName(const QString& name);
    QString spatialDataType() const;
    void setSpatialDataType(const QString& type);
    int binCount() const;
    void setBinCount(int count);
    int binAlgorithm() const;
    void setBinAlgorithm(int algorithm);
    int colorAlgorithm() const;
    void setColorAlgorithm(int algorithm);
    bool reverseColorOrder() const;
    void setReverseColorOrder(bool on);
    // The colour BackColor stands for (a system or palette colour translated); setting
    // it gives the control a plain RGB colour.
    QColor backColor() const;
    void setBackColor(const QColor& color);
    bool keepAspect() const;
    void setKeepAspect(bool on);
    double scaleFactor() const;
    void setScaleFactor(double factor);
    double zoomAmount() const;
    void setZoomAmount(double amount);
    bool enableContextMenu() const;
    void setEnableContextMenu(bool on);

    // The control's Copy: the map and its data on the system clipboard.
    void copyMap();
    // The control's Paste: the text on the system clipboard becomes the user data; false
    // when there is none.
    bool pasteData();
    // Drops text on the control (a drop with the copy effect); false when it refused it.
    bool dropText(const QString& text);
    // Opens spatial data: type "MapInfo", "AtlasGIS" or "AutoCAD" (empty: by the name's
    // extension). False when nothing could be opened.
    bool openSpatialData(const QString& path, const QString& type = QString());
    // The data type for a file's extension (.tab, .agf, .dxf/.dwg), or empty.
    static QString typeForFile(const QString& path);

    // The control's data object is on the clipboard.
    bool ownsClipboard() const;
    // The MIME types the map is offered under after a copy, in order.
    static QStringList clipboardFormats();

    // A popup menu of the control's as a QMenu (the "&" mnemonics kept, greyed commands
    // disabled; each action's data is its command id).
    static QMenu* buildMenu(const CMenu& menu, QWidget* parent);
    // How a popup menu is shown; the default opens the QMenu at the point and waits.
    // Returns the chosen command, 0 when dismissed.
    std::function<UINT(const CMenu& menu, QPoint screenPoint)> menuRunner;
    // The cursor the control asked for last.
    HCURSOR currentCursor() const { return cursorShown; }
    // The confinement rectangle in screen coordinates, when the pointer is confined.
    std::optional<QRect> cursorClip() const { return clip; }
    // A Qt cursor for one of the control's cursors.
    static QCursor toQCursor(const HCURSOR& cursor);

    QSize sizeHint() const override { return QSize(480, 320); }
    void setUserMode(bool on) { userMode = on; }
    // Gives the control the widget's size (a hidden widget receives no resize events).
    void syncControlSize();

    // --- IControlSite ------------------------------------------------------------
    void InvalidateRect(const RECT* rect, bool erase) override;
    void UpdateWindow() override;
    void FireEvent(DISPID dispid, const std::vector<VARIANT>& args) override;
    void OnPropertyChanged(DISPID dispid) override;
    void OnModifiedChanged(bool modified) override;
    bool GetAmbientUserMode() const override { return userMode; }
    OLE_COLOR GetAmbientBackColor() const override;
    void SetWaitCursor(bool on) override;
    IClipboard* GetClipboard() override;
    void SetCapture(bool on) override;
    bool IsAltKeyDown() const override;
    // The About box from pages/, application-modal over the widget's window.
    bool ShowAboutBox() override;
    HCURSOR SetCursor(HCURSOR cursor) override;
    void ClipCursor(const RECT* screenRect) override;
    void SetFocus() override;
    POINT ClientToScreen(POINT point) const override;
    POINT ScreenToClient(POINT point) const override;
    std::unique_ptr<CDC> GetDC() override;
    std::unique_ptr<CDC> CreateDisplayDC() override;
    UINT TrackPopupMenu(const CMenu& menu, UINT flags, POINT screenPoint) override;
    bool RegisterDragDrop(IDropTarget* target) override;
    void RevokeDragDrop(IDropTarget* target) override;

signals:
    // The control's Change event with its reason (ChangeEventConstants).
    void change(int what);
    void click();
    void dblClick();
    void mouseDown(int button, int shift, float x, float y);
    void mouseMove(int button, int shift, float x, float y);
    void mouseUp(int button, int shift, float x, float y);
    void keyDown(int key, int shift);
    // A property notified a change (its DISPID).
    void propertyChanged(int dispid);
    void modifiedChanged(bool modified);
    // Files dropped onto the widget (local paths).
    void filesDropped(const QStringList& paths);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    // Qt sends a press before the double click that the second press of a double click
    // makes; the control expects the double click instead of that press. A press is
    // therefore held until the next event shows which it was.
    struct PendingPress {
        UINT message;
        WPARAM flags;
        LPARAM point;
    };
    void FlushPress();
    void SendMouse(UINT message, const QMouseEvent* event);
    // The window's picture at the widget's size (kept where it still fits).
    void EnsureWindowBitmap();
    // The automation property name as type (VT_I4, VT_R8, VT_BOOL, VT_BSTR); an empty
    // VARIANT when the control refuses to give it.
    VARIANT GetAutomationProperty(const char* name, VARTYPE type) const;
    // Puts the automation property name; a refusal is reported as a warning.
    void PutAutomationProperty(const char* name, const VARIANT& value);

    std::unique_ptr<CQtClipboard> clipboard;
    std::unique_ptr<CContainedControl> contained;
    CTesselCtrl* ctrl;                                // the contained control
    std::unique_ptr<IPagePropertyAccess> automation;  // the control's IDispatch
    std::optional<PendingPress> pendingPress;
    HBITMAP windowBitmap;  // what the window shows
    bool controlPaintPending = true;
    QRect pendingRect;  // the part the control asked to repaint
    IDropTarget* dropTarget = nullptr;
    HCURSOR cursorShown;
    std::optional<QRect> clip;
    bool userMode = true;
    int waitDepth = 0;
};
