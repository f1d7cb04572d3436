// TintaraWidget: a QWidget that contains one map control and is its site. It paints the
// control through its cached picture, passes the mouse and the keyboard on as the
// control's messages, holds the mouse while the control captures it, shows the wait
// cursor, gives the control the system clipboard, accepts dropped text as user data,
// and reports the control's events and property changes as Qt signals.
//
//     TintaraWidget map;
//     map.control().SetSpatialDataType("MapInfo");
//     map.control().SetSpatialDataName("world.tab");
//     QObject::connect(&map, &TintaraWidget::click, [] { ... });
//     map.show();
#pragma once

#include <QWidget>
#include <memory>
#include <optional>
#include <string>

#include "platform/olectl/control_site.h"

class CTesselCtrl;
class QMimeData;

class TintaraWidget : public QWidget, public IControlSite, private IClipboard {
    Q_OBJECT
public:
    explicit TintaraWidget(QWidget* parent = nullptr);
    ~TintaraWidget() override;

    CTesselCtrl& control() { return *ctrl; }
    const CTesselCtrl& control() const { return *ctrl; }

    // Puts the map and its data on the system clipboard. Each format (the picture as
    // PNG and as an image, the picture as SVG, the data as tab-separated text, the
    // properties) is drawn when a reader asks for it, from the control as it is then.
    void copyMap();
    // Replaces the user data with the text on the system clipboard; false when there is
    // none.
    bool pasteData();
    // Replaces the user data with tab-separated text, as a drop of that text does.
    bool setDataText(const QString& text);
    // Opens spatial data: type "MapInfo", "AtlasGIS" or "AutoCAD" (empty: by the name's
    // extension). False when nothing could be opened.
    bool openSpatialData(const QString& path, const QString& type = QString());
    // The data type for a file's extension (.tab, .agf, .dxf/.dwg), or empty.
    static QString typeForFile(const QString& path);

    // The clipboard contents this widget put there, when they are still there.
    bool ownsClipboard() const;
    // The map formats offered on the clipboard, in order.
    static QStringList clipboardFormats();
    // The drop effect for data offering text, by the keys held.
    static Qt::DropAction dropEffect(bool hasText, Qt::KeyboardModifiers modifiers);

    QSize sizeHint() const override { return QSize(480, 320); }

    // --- IControlSite ------------------------------------------------------------
    void InvalidateRect(const RECT* rect, bool erase) override;
    void UpdateWindow() override;
    void FireEvent(DISPID dispid, const std::vector<VARIANT>& args) override;
    void OnPropertyChanged(DISPID dispid) override;
    void OnModifiedChanged(bool modified) override;
    bool GetAmbientUserMode() const override { return userMode; }
    OLE_COLOR GetAmbientBackColor() const override;
    void SetWaitCursor(bool on) override;
    IClipboard* GetClipboard() override { return this; }
    void SetCapture(bool on) override;
    bool IsAltKeyDown() const override;

    void setUserMode(bool on) { userMode = on; }
    // Gives the control the widget's size (a hidden widget receives no resize events).
    void syncControlSize();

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
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    // IClipboard over the system clipboard (or the text being dropped).
    bool IsFormatAvailable(UINT format) const override;
    bool GetText(std::string& text) override;
    bool SetText(std::string text) override;

    // Renders every format of the map's clipboard data into plain data, so that the
    // clipboard keeps them after the control is gone.
    void FlushClipboard();

    // Qt sends a press before the double click that the second press of a double click
    // makes; the control expects the double click instead of that press. A press is
    // therefore held until the next event shows which it was.
    struct PendingPress {
        Qt::MouseButton button;
        UINT flags;
        POINT point;
    };
    void FlushPress();

    std::unique_ptr<CTesselCtrl> ctrl;
    std::optional<PendingPress> pendingPress;
    QMimeData* offered = nullptr;         // our data on the clipboard (owned by it)
    std::optional<std::string> dropText;  // the text of a drop while it is read
    bool userMode = true;
    int waitDepth = 0;
};
