#include "hosts/qt/tintara_widget.h"

#include <QApplication>
#include <QClipboard>
#include <QDragEnterEvent>
#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPaintEvent>
#include <QUrl>

#include "control/tessel_ctrl.h"
#include "model/data_source.h"
#include "hosts/qt/map_mime_data.h"
#include "platform/com/bstr.h"
#include "platform/qt/qt_painter_dc.h"

namespace {

UINT KeyFlags(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers)
{
    UINT flags = 0;
    if (buttons & Qt::LeftButton) flags |= MK_LBUTTON;
    if (buttons & Qt::RightButton) flags |= MK_RBUTTON;
    if (buttons & Qt::MiddleButton) flags |= MK_MBUTTON;
    if (modifiers & Qt::ShiftModifier) flags |= MK_SHIFT;
    if (modifiers & Qt::ControlModifier) flags |= MK_CONTROL;
    return flags;
}

POINT PointOf(const QMouseEvent* event)
{
    const QPointF p = event->position();
    return POINT{static_cast<LONG>(p.x()), static_cast<LONG>(p.y())};
}

int IntArg(const std::vector<VARIANT>& args, std::size_t i)
{
    if (i >= args.size()) return 0;
    VARIANT v;
    return SUCCEEDED(VariantChangeType(&v, &args[i], 0, VT_I4)) ? v.lVal : 0;
}

float FloatArg(const std::vector<VARIANT>& args, std::size_t i)
{
    if (i >= args.size()) return 0.0f;
    VARIANT v;
    return SUCCEEDED(VariantChangeType(&v, &args[i], 0, VT_R8)) ? static_cast<float>(v.dblVal) : 0.0f;
}

// The Windows virtual-key code of a Qt key, for the KeyDown signal.
int VirtualKey(int key)
{
    if ((key >= Qt::Key_A && key <= Qt::Key_Z) || (key >= Qt::Key_0 && key <= Qt::Key_9)) return key;
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24) return 0x70 + (key - Qt::Key_F1);
    switch (key) {
    case Qt::Key_Backspace: return 0x08;
    case Qt::Key_Tab: return 0x09;
    case Qt::Key_Return: case Qt::Key_Enter: return 0x0D;
    case Qt::Key_Shift: return 0x10;
    case Qt::Key_Control: return 0x11;
    case Qt::Key_Alt: return 0x12;
    case Qt::Key_Escape: return 0x1B;
    case Qt::Key_Space: return 0x20;
    case Qt::Key_PageUp: return 0x21;
    case Qt::Key_PageDown: return 0x22;
    case Qt::Key_End: return 0x23;
    case Qt::Key_Home: return 0x24;
    case Qt::Key_Left: return 0x25;
    case Qt::Key_Up: return 0x26;
    case Qt::Key_Right: return 0x27;
    case Qt::Key_Down: return 0x28;
    case Qt::Key_Insert: return 0x2D;
    case Qt::Key_Delete: return 0x2E;
    case Qt::Key_Menu: return 0x5D;
    case Qt::Key_Plus: return 0xBB;
    case Qt::Key_Minus: return 0xBD;
    default: return key & 0xFFFF;
    }
}

}  // namespace

TintaraWidget::TintaraWidget(QWidget* parent) : QWidget(parent), ctrl(std::make_unique<CTesselCtrl>())
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    setAcceptDrops(true);
    ctrl->SetClientSite(this);
    ctrl->OnResetState();
    ctrl->SetControlSize(width(), height());
}

TintaraWidget::~TintaraWidget()
{
    // The clipboard keeps the map's data after the control is gone.
    if (ownsClipboard()) FlushClipboard();
    if (waitDepth > 0) QApplication::restoreOverrideCursor();
    ctrl->SetClientSite(nullptr);
}

// --- painting --------------------------------------------------------------------------

void TintaraWidget::paintEvent(QPaintEvent* event)
{
    syncControlSize();
    QPainter painter(this);
    CQtPainterDC dc(painter, width(), height());
    const QRect r = event->rect();
    const RECT bounds{0, 0, width(), height()};
    const RECT invalid{r.left(), r.top(), r.right() + 1, r.bottom() + 1};
    ctrl->OnDraw(&dc, bounds, invalid);
}

void TintaraWidget::resizeEvent(QResizeEvent*) { syncControlSize(); }

void TintaraWidget::syncControlSize()
{
    int w = 0;
    int h = 0;
    ctrl->GetControlSize(&w, &h);
    if (w != width() || h != height()) ctrl->SetControlSize(width(), height());
}

void TintaraWidget::InvalidateRect(const RECT* rect, bool)
{
    if (rect == nullptr)
        update();
    else
        update(QRect(QPoint(rect->left, rect->top), QPoint(rect->right - 1, rect->bottom - 1)));
}

void TintaraWidget::UpdateWindow()
{
    if (isVisible()) repaint();
}

// --- events ----------------------------------------------------------------------------

void TintaraWidget::FireEvent(DISPID dispid, const std::vector<VARIANT>& args)
{
    switch (dispid) {
    case eventidChange: emit change(IntArg(args, 0)); break;
    case DISPID_CLICK: emit click(); break;
    case DISPID_DBLCLICK: emit dblClick(); break;
    case DISPID_MOUSEDOWN:
        emit mouseDown(IntArg(args, 0), IntArg(args, 1), FloatArg(args, 2), FloatArg(args, 3));
        break;
    case DISPID_MOUSEMOVE:
        emit mouseMove(IntArg(args, 0), IntArg(args, 1), FloatArg(args, 2), FloatArg(args, 3));
        break;
    case DISPID_MOUSEUP:
        emit mouseUp(IntArg(args, 0), IntArg(args, 1), FloatArg(args, 2), FloatArg(args, 3));
        break;
    case DISPID_KEYDOWN: emit keyDown(IntArg(args, 0), IntArg(args, 1)); break;
    default: break;
    }
}

void TintaraWidget::OnPropertyChanged(DISPID dispid) { emit propertyChanged(dispid); }

void TintaraWidget::OnModifiedChanged(bool modified) { emit modifiedChanged(modified); }

OLE_COLOR TintaraWidget::GetAmbientBackColor() const
{
    const QColor c = palette().color(QPalette::Base);
    return RGB(static_cast<std::uint8_t>(c.red()), static_cast<std::uint8_t>(c.green()),
               static_cast<std::uint8_t>(c.blue()));
}

// --- mouse and keyboard ----------------------------------------------------------------

void TintaraWidget::mousePressEvent(QMouseEvent* event)
{
    FlushPress();
    pendingPress = PendingPress{event->button(), KeyFlags(event->buttons(), event->modifiers()), PointOf(event)};
    QMetaObject::invokeMethod(this, &TintaraWidget::FlushPress, Qt::QueuedConnection);
}

void TintaraWidget::FlushPress()
{
    if (!pendingPress) return;
    const PendingPress press = *pendingPress;
    pendingPress.reset();
    switch (press.button) {
    case Qt::LeftButton: ctrl->OnLButtonDown(press.flags, press.point); break;
    case Qt::RightButton: ctrl->OnRButtonDown(press.flags, press.point); break;
    case Qt::MiddleButton: ctrl->OnMButtonDown(press.flags, press.point); break;
    default: break;
    }
}

void TintaraWidget::mouseReleaseEvent(QMouseEvent* event)
{
    FlushPress();
    const UINT flags = KeyFlags(event->buttons(), event->modifiers());
    const POINT p = PointOf(event);
    switch (event->button()) {
    case Qt::LeftButton: ctrl->OnLButtonUp(flags, p); break;
    case Qt::RightButton: ctrl->OnRButtonUp(flags, p); break;
    case Qt::MiddleButton: ctrl->OnMButtonUp(flags, p); break;
    default: break;
    }
}

void TintaraWidget::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The press that came with this double click is the double click.
    if (pendingPress && pendingPress->button == event->button()) pendingPress.reset();
    FlushPress();
    const UINT flags = KeyFlags(event->buttons(), event->modifiers());
    const POINT p = PointOf(event);
    switch (event->button()) {
    case Qt::LeftButton: ctrl->OnLButtonDblClk(flags, p); break;
    case Qt::RightButton: ctrl->OnRButtonDblClk(flags, p); break;
    case Qt::MiddleButton: ctrl->OnMButtonDblClk(flags, p); break;
    default: break;
    }
}

void TintaraWidget::mouseMoveEvent(QMouseEvent* event)
{
    FlushPress();
    ctrl->OnMouseMove(KeyFlags(event->buttons(), event->modifiers()), PointOf(event));
}

void TintaraWidget::keyPressEvent(QKeyEvent* event)
{
    FlushPress();
    short shift = 0;
    if (event->modifiers() & Qt::ShiftModifier) shift |= SHIFT_MASK;
    if (event->modifiers() & Qt::ControlModifier) shift |= CTRL_MASK;
    if (event->modifiers() & Qt::AltModifier) shift |= ALT_MASK;
    emit keyDown(VirtualKey(event->key()), shift);
    QWidget::keyPressEvent(event);
}

void TintaraWidget::SetCapture(bool on)
{
    if (!isVisible()) return;
    if (on)
        grabMouse();
    else
        releaseMouse();
}

bool TintaraWidget::IsAltKeyDown() const { return QApplication::queryKeyboardModifiers() & Qt::AltModifier; }

void TintaraWidget::SetWaitCursor(bool on)
{
    if (on) {
        if (waitDepth++ == 0) QApplication::setOverrideCursor(Qt::WaitCursor);
    } else if (waitDepth > 0) {
        if (--waitDepth == 0) QApplication::restoreOverrideCursor();
    }
}

// --- clipboard -------------------------------------------------------------------------

bool TintaraWidget::IsFormatAvailable(UINT format) const
{
    if (format != CF_TEXT) return false;
    if (dropText) return true;
    const QMimeData* data = QApplication::clipboard()->mimeData();
    return data != nullptr && data->hasText();
}

bool TintaraWidget::GetText(std::string& text)
{
    if (dropText) {
        text = *dropText;
        return true;
    }
    const QMimeData* data = QApplication::clipboard()->mimeData();
    if (data == nullptr || !data->hasText()) return false;
    text = Utf8ToAnsi(data->text().toStdString());
    return true;
}

bool TintaraWidget::SetText(std::string text)
{
    QApplication::clipboard()->setText(QString::fromStdString(AnsiToUtf8(text)));
    offered = nullptr;
    return true;
}

QStringList TintaraWidget::clipboardFormats()
{
    return {QStringLiteral("text/plain"), QString::fromLatin1(kMimeTsv), QStringLiteral("image/png"),
            QStringLiteral("application/x-qt-image"), QStringLiteral("image/svg+xml"),
            QString::fromLatin1(kMimeProperties)};
}

void TintaraWidget::copyMap()
{
    auto* data = new CMapMimeData(this);
    QApplication::clipboard()->setMimeData(data);
    offered = data;
}

bool TintaraWidget::ownsClipboard() const
{
    return offered != nullptr && QApplication::clipboard()->mimeData() == offered;
}

void TintaraWidget::FlushClipboard()
{
    auto* data = static_cast<CMapMimeData*>(offered);
    QMimeData* plain = data->Rendered();
    offered = nullptr;
    QApplication::clipboard()->setMimeData(plain);
}

bool TintaraWidget::pasteData() { return ctrl->Paste(); }

bool TintaraWidget::setDataText(const QString& text)
{
    // The text reaches the control through its own paste path, as the only text on a
    // clipboard of one reading.
    dropText = Utf8ToAnsi(text.toStdString());
    const bool pasted = ctrl->Paste();
    dropText.reset();
    return pasted;
}

// --- spatial data ----------------------------------------------------------------------

QString TintaraWidget::typeForFile(const QString& path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("tab")) return QStringLiteral("MapInfo");
    if (suffix == QLatin1String("agf")) return QStringLiteral("AtlasGIS");
    if (suffix == QLatin1String("dxf") || suffix == QLatin1String("dwg")) return QStringLiteral("AutoCAD");
    return QString();
}

bool TintaraWidget::openSpatialData(const QString& path, const QString& type)
{
    const QString chosen = type.isEmpty() ? typeForFile(path) : type;
    try {
        // The type first, so that the name opens once with the right source.
        ctrl->SetSpatialDataName(std::string());
        if (!chosen.isEmpty()) ctrl->SetSpatialDataType(Utf8ToAnsi(chosen.toStdString()));
        ctrl->SetSpatialDataName(Utf8ToAnsi(path.toStdString()));
    } catch (const CDispatchException&) {
        return false;
    }
    return ctrl->CurrentSource().IsOpen();
}

// --- drag and drop ---------------------------------------------------------------------

Qt::DropAction TintaraWidget::dropEffect(bool hasText, Qt::KeyboardModifiers modifiers)
{
    if (!hasText) return Qt::IgnoreAction;
    const bool controlDown = modifiers & Qt::ControlModifier;
    const bool shiftDown = modifiers & Qt::ShiftModifier;
    if (controlDown && shiftDown) return Qt::IgnoreAction;
    return controlDown ? Qt::CopyAction : Qt::MoveAction;
}

namespace {

QStringList LocalFiles(const QMimeData* data)
{
    QStringList files;
    if (data == nullptr || !data->hasUrls()) return files;
    for (const QUrl& url : data->urls())
        if (url.isLocalFile()) files << url.toLocalFile();
    return files;
}

}  // namespace

void TintaraWidget::dragEnterEvent(QDragEnterEvent* event)
{
    const QMimeData* data = event->mimeData();
    if (!LocalFiles(data).isEmpty()) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
        return;
    }
    const Qt::DropAction action = dropEffect(data != nullptr && data->hasText(), event->modifiers());
    if (action == Qt::IgnoreAction) {
        event->ignore();
        return;
    }
    event->setDropAction(action);
    event->accept();
}

void TintaraWidget::dragMoveEvent(QDragMoveEvent* event)
{
    const QMimeData* data = event->mimeData();
    if (!LocalFiles(data).isEmpty()) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
        return;
    }
    const Qt::DropAction action = dropEffect(data != nullptr && data->hasText(), event->modifiers());
    if (action == Qt::IgnoreAction) {
        event->ignore();
        return;
    }
    event->setDropAction(action);
    event->accept();
}

void TintaraWidget::dropEvent(QDropEvent* event)
{
    const QMimeData* data = event->mimeData();
    const QStringList files = LocalFiles(data);
    if (!files.isEmpty()) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
        emit filesDropped(files);
        return;
    }
    const Qt::DropAction action = dropEffect(data != nullptr && data->hasText(), event->modifiers());
    if (action == Qt::IgnoreAction) {
        event->ignore();
        return;
    }
    event->setDropAction(action);
    event->accept();
    setDataText(data->text());
}
