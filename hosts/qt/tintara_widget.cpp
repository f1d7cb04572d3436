/*
 * Hosts the control in a Qt widget and acts as the site it calls back for its window, clipboard,
 * cursors, menus and drops. Qt input becomes window messages for WindowProc, and the control's
 * events return as signals. Drawing passes through windowBitmap: InvalidateRect records an area,
 * then paintEvent lets the control draw it and copies the picture to the screen. A mouse press
 * waits in pendingPress until later input or the event loop sends it. Designer properties go by
 * name through automation, where a refusal becomes a warning.
 */
#include "hosts/qt/tintara_widget.h"

#include <QApplication>
#include <QBitmap>
#include <QDragEnterEvent>
#include <QFileInfo>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QUrl>

#include "control/tessel_ctrl.h"
#include "hosts/qt/qt_clipboard.h"
#include "model/data_source.h"
#include "pages/about_box.h"
#include "pages/property_access.h"
#include "platform/com/bstr.h"
#include "platform/olectl/drop_target.h"
#include "platform/qt/qt_memory_dc.h"
#include "resources/cursor_resources.h"

namespace {

// Builds the key-state bits that mouse messages and the drop target's calls both take.
WPARAM KeyFlags(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers)
{
    WPARAM flags = 0;
    if (buttons & Qt::LeftButton)
        flags |= MK_LBUTTON;
    if (buttons & Qt::RightButton)
        flags |= MK_RBUTTON;
    if (buttons & Qt::MiddleButton)
        flags |= MK_MBUTTON;
    if (modifiers & Qt::ShiftModifier)
        flags |= MK_SHIFT;
    if (modifiers & Qt::ControlModifier)
        flags |= MK_CONTROL;
    return flags;
}

// The cast drops the fraction, so 12.7 becomes 12.
LPARAM PointOf(const QPointF& p)
{
    return MakePointLParam(static_cast<int>(p.x()), static_cast<int>(p.y()));
}

// A missing argument or one that does not convert to an integer counts as 0, so an event with
// fewer arguments still reaches its signal.
int IntArg(const std::vector<VARIANT>& args, std::size_t i)
{
    if (i >= args.size())
        return 0;
    VARIANT v;
    return SUCCEEDED(VariantChangeType(&v, &args[i], 0, VT_I4)) ? v.lVal : 0;
}

float FloatArg(const std::vector<VARIANT>& args, std::size_t i)
{
    if (i >= args.size())
        return 0.0f;
    VARIANT v;
    return SUCCEEDED(VariantChangeType(&v, &args[i], 0, VT_R8)) ? static_cast<float>(v.dblVal) : 0.0f;
}

// The Windows virtual-key code of a Qt key.
UINT VirtualKey(int key)
{
    // Qt's codes for these keys are the upper-case ASCII characters, and so are the virtual-key
    // codes.
    if ((key >= Qt::Key_A && key <= Qt::Key_Z) || (key >= Qt::Key_0 && key <= Qt::Key_9))
        return static_cast<UINT>(key);
    // Both ranges are contiguous, so the offset carries over: F5 gives 0x70 + 4 = 0x74.
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24)
        return static_cast<UINT>(0x70 + (key - Qt::Key_F1));
    switch (key) {
    case Qt::Key_Backspace: return 0x08;
    case Qt::Key_Tab: return 0x09;
    case Qt::Key_Return:
    case Qt::Key_Enter: return 0x0D;
    case Qt::Key_Shift: return VK_SHIFT;
    case Qt::Key_Control: return VK_CONTROL;
    case Qt::Key_Alt: return 0x12;
    case Qt::Key_Escape: return VK_ESCAPE;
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
    default: return static_cast<UINT>(key & 0xFFFF);
    }
}

DROPEFFECT EffectsOf(Qt::DropActions actions)
{
    DROPEFFECT effects = DROPEFFECT_NONE;
    if (actions & Qt::CopyAction)
        effects |= DROPEFFECT_COPY;
    if (actions & Qt::MoveAction)
        effects |= DROPEFFECT_MOVE;
    if (actions & Qt::LinkAction)
        effects |= DROPEFFECT_LINK;
    return effects;
}

// Qt wants one action where an effect may carry several bits. Copy wins over move and move over
// link, so COPY | MOVE gives CopyAction.
Qt::DropAction ActionOf(DROPEFFECT effect)
{
    if (effect & DROPEFFECT_COPY)
        return Qt::CopyAction;
    if (effect & DROPEFFECT_MOVE)
        return Qt::MoveAction;
    if (effect & DROPEFFECT_LINK)
        return Qt::LinkAction;
    return Qt::IgnoreAction;
}

// URLs that are not local files are left out, so a drag of web links alone gives an empty list and
// is handled as other data.
QStringList LocalFiles(const QMimeData* data)
{
    QStringList files;
    if (data == nullptr || !data->hasUrls())
        return files;
    for (const QUrl& url : data->urls())
        if (url.isLocalFile())
            files << url.toLocalFile();
    return files;
}

}  // namespace

// The widget owns the control through contained; ctrl is a plain pointer into it, and automation
// is built on ctrl. These three have to be set up in that order.
TintaraWidget::TintaraWidget(QWidget* parent, CContainedControl::Creation creation)
    : QWidget(parent),
      clipboard(std::make_unique<CQtClipboard>()),
      contained(std::make_unique<CContainedControl>(creation)),
      ctrl(&contained->Get()),
      automation(MakePagePropertyAccess(*ctrl))
{
    // paintEvent covers the widget with the picture, so Qt need not erase the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    // Without tracking, Qt reports moves only while a button is down, and the control would miss
    // plain hovering.
    setMouseTracking(true);
    // The site is set before the calls that follow, so that the control can already reach it
    // during them.
    ctrl->SetClientSite(this);
    ctrl->OnResetState();
    syncControlSize();
    // In-place activation: the control gets its window (and registers its drop target).
    ctrl->CreateControlWindow();
}

TintaraWidget::~TintaraWidget()
{
    // The control goes while its site still answers: it flushes its data onto the
    // clipboard and revokes its drop target. What it notifies on the way out reaches no
    // one: the host's handlers would find the control half gone.
    blockSignals(true);
    ctrl->DestroyControlWindow();
    // The property access was made from the control and has to go before it.
    automation.reset();
    ctrl = nullptr;
    contained.reset();
    // One restore is enough at any depth, because SetWaitCursor overrides the cursor only on the
    // step from 0 to 1.
    if (waitDepth > 0)
        QApplication::restoreOverrideCursor();
}

// --- painting --------------------------------------------------------------------------

void TintaraWidget::EnsureWindowBitmap()
{
    const int w = std::max(width(), 1);
    const int h = std::max(height(), 1);
    // A picture of the right size is kept with its contents, so a repaint without changes need not
    // ask the control to draw.
    if (windowBitmap && windowBitmap->Width() == w && windowBitmap->Height() == h)
        return;
    HBITMAP resized = CreateBitmap(w, h);
    // When no new picture can be made, the old one stays in use.
    if (!resized)
        return;
    windowBitmap = resized;
    // The new picture holds nothing of the map yet, so the whole area has to be drawn.
    controlPaintPending = true;
    pendingRect = rect();
}

void TintaraWidget::paintEvent(QPaintEvent*)
{
    // Size and picture come first: a new size replaces the picture and marks it for drawing, which
    // the test of controlPaintPending below then sees.
    syncControlSize();
    EnsureWindowBitmap();
    if (!windowBitmap)
        return;
    if (controlPaintPending) {
        // The control paints into the window's picture (WM_PAINT); GetDC draws there too.
        CQtMemoryDC dc;
        dc.SelectObject(windowBitmap);
        const RECT bounds{0, 0, width(), height()};
        // The area may have been recorded before the widget shrank, so it is cut to the present
        // rectangle.
        const QRect r = pendingRect.isEmpty() ? rect() : pendingRect.intersected(rect());
        // QRect's right and bottom are the last pixels inside, RECT's are one past them: x from 10
        // with width 5 has right() 14 and gives 15.
        const RECT invalid{r.left(), r.top(), r.right() + 1, r.bottom() + 1};
        // Cleared before the control draws, so that an invalidation made during OnDraw is kept for
        // the next frame instead of being wiped.
        controlPaintPending = false;
        pendingRect = QRect();
        ctrl->OnDraw(&dc, bounds, invalid);
    }
    QPainter painter(this);
    // The image refers to the picture's pixels without copying them, so windowBitmap has to stay
    // alive until drawImage is done.
    const QImage image(reinterpret_cast<const uchar*>(windowBitmap->Bits()), windowBitmap->Width(),
                       windowBitmap->Height(), windowBitmap->BytesPerLine(), QImage::Format_RGB32);
    painter.drawImage(0, 0, image);
}

void TintaraWidget::resizeEvent(QResizeEvent*)
{
    syncControlSize();
}

// The comparison avoids setting a size the control already has. Painting and copying call this
// too, because Qt can hold back the resize event of a hidden widget.
void TintaraWidget::syncControlSize()
{
    int w = 0;
    int h = 0;
    ctrl->GetControlSize(&w, &h);
    if (w != width() || h != height())
        ctrl->SetControlSize(width(), height());
}

void TintaraWidget::InvalidateRect(const RECT* r, bool)
{
    controlPaintPending = true;
    // The exclusive right and bottom of a RECT lose 1 for the inclusive corners of QRect: 0, 0,
    // 10, 10 covers pixels 0 to 9. Null means the whole widget.
    const QRect area = r == nullptr ? rect() : QRect(QPoint(r->left, r->top), QPoint(r->right - 1, r->bottom - 1));
    // Areas add up to their bounding rectangle until the next paint, so two small distant ones can
    // make the control redraw what lies between.
    pendingRect = pendingRect.isEmpty() ? area : pendingRect.united(area);
    update(area);
}

void TintaraWidget::UpdateWindow()
{
    // repaint runs paintEvent before it returns, where update would wait for the event loop.
    if (isVisible())
        repaint();
}

// Gives the control a device on the same picture that paintEvent shows. It does not set
// controlPaintPending, so the drawing is not painted over by the control just because the device
// was asked for.
std::unique_ptr<CDC> TintaraWidget::GetDC()
{
    EnsureWindowBitmap();
    if (!windowBitmap)
        return nullptr;
    auto dc = std::make_unique<CQtMemoryDC>();
    dc->SelectObject(windowBitmap);
    // What the control draws straight onto the window shows at the next frame.
    update();
    return dc;
}

std::unique_ptr<CDC> TintaraWidget::CreateDisplayDC()
{
    // This device has no picture of the window selected, so drawing on it does not reach the
    // screen.
    return std::make_unique<CQtMemoryDC>();
}

// --- events ----------------------------------------------------------------------------

void TintaraWidget::FireEvent(DISPID dispid, const std::vector<VARIANT>& args)
{
    // Arguments are read by position and converted to the signal's types; an event with an id not
    // listed here is dropped.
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
    case DISPID_MOUSEUP: emit mouseUp(IntArg(args, 0), IntArg(args, 1), FloatArg(args, 2), FloatArg(args, 3)); break;
    case DISPID_KEYDOWN: emit keyDown(IntArg(args, 0), IntArg(args, 1)); break;
    default: break;
    }
}

void TintaraWidget::OnPropertyChanged(DISPID dispid)
{
    emit propertyChanged(dispid);
}

void TintaraWidget::OnModifiedChanged(bool modified)
{
    emit modifiedChanged(modified);
}

OLE_COLOR TintaraWidget::GetAmbientBackColor() const
{
    // The base role is the palette's background for content such as text fields, not that of the
    // surrounding window.
    const QColor c = palette().color(QPalette::Base);
    return RGB(static_cast<std::uint8_t>(c.red()), static_cast<std::uint8_t>(c.green()),
               static_cast<std::uint8_t>(c.blue()));
}

IClipboard* TintaraWidget::GetClipboard()
{
    return clipboard.get();
}

// --- mouse and keyboard ----------------------------------------------------------------

void TintaraWidget::SendMouse(UINT message, const QMouseEvent* event)
{
    ctrl->WindowProc(message, KeyFlags(event->buttons(), event->modifiers()), PointOf(event->position()));
}

void TintaraWidget::mousePressEvent(QMouseEvent* event)
{
    // A press still waiting from another button goes first, so the control sees them in order.
    FlushPress();
    UINT message = 0;
    switch (event->button()) {
    case Qt::LeftButton: message = WM_LBUTTONDOWN; break;
    case Qt::RightButton: message = WM_RBUTTONDOWN; break;
    case Qt::MiddleButton: message = WM_MBUTTONDOWN; break;
    default: return;
    }
    // The press is held back because a double click may follow and replace it. Its values are
    // stored, as the event object does not outlast this handler.
    pendingPress = PendingPress{message, KeyFlags(event->buttons(), event->modifiers()), PointOf(event->position())};
    // The queued call sends the press on the next turn of the event loop if no other input has
    // done so by then.
    QMetaObject::invokeMethod(this, &TintaraWidget::FlushPress, Qt::QueuedConnection);
}

void TintaraWidget::FlushPress()
{
    if (!pendingPress)
        return;
    const PendingPress press = *pendingPress;
    // Emptied before the message is sent: the control may run a nested event loop, such as a menu,
    // where the queued call would otherwise send the same press again.
    pendingPress.reset();
    ctrl->WindowProc(press.message, press.flags, press.point);
}

void TintaraWidget::mouseReleaseEvent(QMouseEvent* event)
{
    // The button-down message has to reach the control before its button-up.
    FlushPress();
    switch (event->button()) {
    case Qt::LeftButton: SendMouse(WM_LBUTTONUP, event); break;
    // The control opens its context menu from the release (the default processing of
    // WM_RBUTTONUP sends WM_CONTEXTMENU).
    case Qt::RightButton: SendMouse(WM_RBUTTONUP, event); break;
    case Qt::MiddleButton: SendMouse(WM_MBUTTONUP, event); break;
    default: break;
    }
}

void TintaraWidget::mouseDoubleClickEvent(QMouseEvent* event)
{
    UINT message = 0;
    UINT press = 0;
    switch (event->button()) {
    case Qt::LeftButton:
        message = WM_LBUTTONDBLCLK;
        press = WM_LBUTTONDOWN;
        break;
    case Qt::RightButton:
        message = WM_RBUTTONDBLCLK;
        press = WM_RBUTTONDOWN;
        break;
    case Qt::MiddleButton:
        message = WM_MBUTTONDBLCLK;
        press = WM_MBUTTONDOWN;
        break;
    default: return;
    }
    // The press that came with this double click is the double click.
    if (pendingPress && pendingPress->message == press)
        pendingPress.reset();
    // What is still waiting here belongs to another button and is delivered ahead of the double
    // click.
    FlushPress();
    SendMouse(message, event);
}

void TintaraWidget::mouseMoveEvent(QMouseEvent* event)
{
    FlushPress();
    if (clip) {
        // The pointer stays inside the confinement rectangle.
        const QPoint global = event->globalPosition().toPoint();
        // With a confinement from x 100 to 199, a pointer at 205 is put back to 199 and the
        // control is told of that point.
        const QPoint kept(std::clamp(global.x(), clip->left(), clip->right()),
                          std::clamp(global.y(), clip->top(), clip->bottom()));
        if (kept != global) {
            QCursor::setPos(kept);
            const QPointF local = mapFromGlobal(kept);
            ctrl->WindowProc(WM_MOUSEMOVE, KeyFlags(event->buttons(), event->modifiers()), PointOf(local));
            return;
        }
    }
    SendMouse(WM_MOUSEMOVE, event);
}

void TintaraWidget::keyPressEvent(QKeyEvent* event)
{
    FlushPress();
    // Sent as a menu request rather than as a key, so no keyDown is emitted for it.
    if (event->key() == Qt::Key_Menu) {
        // The keyboard's menu key opens the context menu at the control's centre.
        ctrl->WindowProc(WM_CONTEXTMENU, 0, MakePointLParam(kKeyboardMenuPoint.x, kKeyboardMenuPoint.y));
        return;
    }
    short shift = 0;
    if (event->modifiers() & Qt::ShiftModifier)
        shift |= SHIFT_MASK;
    if (event->modifiers() & Qt::ControlModifier)
        shift |= CTRL_MASK;
    if (event->modifiers() & Qt::AltModifier)
        shift |= ALT_MASK;
    const UINT key = VirtualKey(event->key());
    // The low bits are the repeat count, here 1. Bit 30 is set for an auto-repeat, which tells the
    // control that the key was already down.
    ctrl->WindowProc(WM_KEYDOWN, key, event->isAutoRepeat() ? 0x40000001 : 1);
    emit keyDown(static_cast<int>(key), shift);
    event->accept();
}

void TintaraWidget::keyReleaseEvent(QKeyEvent* event)
{
    // Bits 30 and 31 are what a key-up message carries: the key was down and is now being
    // released.
    ctrl->WindowProc(WM_KEYUP, VirtualKey(event->key()), static_cast<LPARAM>(0xC0000001));
    event->accept();
}

void TintaraWidget::contextMenuEvent(QContextMenuEvent* event)
{
    // The mouse's menu comes from the right button's release; the keyboard's is sent
    // here by the window system.
    if (event->reason() == QContextMenuEvent::Keyboard)
        ctrl->WindowProc(WM_CONTEXTMENU, 0, MakePointLParam(kKeyboardMenuPoint.x, kKeyboardMenuPoint.y));
    // Accepted for either reason, so that Qt does not pass the request on to a parent widget,
    // which could open a second menu.
    event->accept();
}

void TintaraWidget::focusInEvent(QFocusEvent* event)
{
    ctrl->WindowProc(WM_SETFOCUS, 0, 0);
    QWidget::focusInEvent(event);
}

void TintaraWidget::SetCapture(bool on)
{
    // Qt lets only visible widgets grab the mouse.
    if (!isVisible())
        return;
    if (on)
        grabMouse();
    else
        releaseMouse();
}

bool TintaraWidget::IsAltKeyDown() const
{
    // Asks the window system for the keys as they are now; keyboardModifiers would give the state
    // at the last event Qt handled.
    return QApplication::queryKeyboardModifiers() & Qt::AltModifier;
}

bool TintaraWidget::ShowAboutBox()
{
    // The leading :: picks the free function; without it the name would find this member.
    return ::ShowAboutBox(window());
}

// Calls nest by a counter: on, on, off, off sets the override once and removes it at the last off.
// An off without a matching on is ignored.
void TintaraWidget::SetWaitCursor(bool on)
{
    if (on) {
        if (waitDepth++ == 0)
            QApplication::setOverrideCursor(Qt::WaitCursor);
    } else if (waitDepth > 0) {
        if (--waitDepth == 0)
            QApplication::restoreOverrideCursor();
    }
}

// --- cursors, confinement, focus, coordinates -----------------------------------------

QCursor TintaraWidget::toQCursor(const HCURSOR& cursor)
{
    // The control's own cursors are drawn from their character images; one that cannot be loaded
    // falls back to the arrow.
    if (cursor.kind == HCURSOR::Kind::Resource) {
        if (const CursorResource* resource = LoadCursorResource(static_cast<unsigned>(cursor.id))) {
            const CursorImage& image = resource->large;
            QImage pixels(image.width, image.height, QImage::Format_ARGB32);
            for (int y = 0; y < image.height; ++y)
                for (int x = 0; x < image.width; ++x) {
                    const char c = image.Pixel(x, y);
                    // '#' is opaque black, 'o' opaque white, and other characters are transparent.
                    pixels.setPixel(x, y, c == '#' ? 0xFF000000u : c == 'o' ? 0xFFFFFFFFu : 0x00000000u);
                }
            return QCursor(QPixmap::fromImage(pixels), image.hotSpotX, image.hotSpotY);
        }
        return QCursor(Qt::ArrowCursor);
    }
    switch (cursor.id) {
    case IDC_SIZEALL: return QCursor(Qt::SizeAllCursor);
    case IDC_WAIT: return QCursor(Qt::WaitCursor);
    default: return QCursor(Qt::ArrowCursor);
    }
}

HCURSOR TintaraWidget::SetCursor(HCURSOR cursor)
{
    // The earlier cursor is returned so that the caller can put it back. A null cursor makes the
    // widget show its parent's again.
    const HCURSOR previous = cursorShown;
    cursorShown = cursor;
    if (cursor.IsNull())
        unsetCursor();
    else
        setCursor(toQCursor(cursor));
    return previous;
}

// Only records the rectangle, in screen coordinates; mouseMoveEvent enforces it. Right and bottom
// lose 1 because QRect includes them: 100 to 200 keeps the pointer within 100 to 199.
void TintaraWidget::ClipCursor(const RECT* screenRect)
{
    if (screenRect == nullptr)
        clip.reset();
    else
        clip = QRect(QPoint(screenRect->left, screenRect->top), QPoint(screenRect->right - 1, screenRect->bottom - 1));
}

void TintaraWidget::SetFocus()
{
    setFocus(Qt::OtherFocusReason);
}

POINT TintaraWidget::ClientToScreen(POINT point) const
{
    const QPoint p = mapToGlobal(QPoint(point.x, point.y));
    return POINT{p.x(), p.y()};
}

POINT TintaraWidget::ScreenToClient(POINT point) const
{
    const QPoint p = mapFromGlobal(QPoint(point.x, point.y));
    return POINT{p.x(), p.y()};
}

// --- the context menu -------------------------------------------------------------------

QMenu* TintaraWidget::buildMenu(const CMenu& menu, QWidget* parent)
{
    auto* qmenu = new QMenu(parent);
    for (const CMenuItem& item : menu.items) {
        if (item.separator) {
            qmenu->addSeparator();
            continue;
        }
        QAction* action = qmenu->addAction(QString::fromStdString(AnsiToUtf8(item.text)));
        // The command id travels with the action, and TrackPopupMenu reads it back from there.
        action->setData(static_cast<uint>(item.id));
        action->setEnabled(item.enabled);
    }
    return qmenu;
}

UINT TintaraWidget::TrackPopupMenu(const CMenu& menu, UINT, POINT screenPoint)
{
    const QPoint at(screenPoint.x, screenPoint.y);
    UINT chosen = 0;
    // A runner, when set, replaces the popup and returns the command itself; its answer goes
    // through the same check as a real choice.
    if (menuRunner) {
        chosen = menuRunner(menu, at);
    } else {
        std::unique_ptr<QMenu> qmenu(buildMenu(menu, this));
        // exec blocks until the menu closes and returns null when it is dismissed, which leaves
        // the choice at 0.
        if (QAction* action = qmenu->exec(at))
            chosen = action->data().toUInt();
    }
    // A greyed or unknown command cannot be chosen.
    const CMenuItem* item = menu.FindCommand(chosen);
    return item != nullptr && item->enabled ? chosen : 0;
}

// --- clipboard -------------------------------------------------------------------------

QStringList TintaraWidget::clipboardFormats()
{
    return {QStringLiteral("text/plain"),    QString::fromLatin1(kMimeTsv),
            QStringLiteral("image/png"),     QStringLiteral("application/x-qt-image"),
            QStringLiteral("image/svg+xml"), QString::fromLatin1(kMimeProperties)};
}

void TintaraWidget::copyMap()
{
    // The copy is made at the control's size, which has to match the widget even if no resize
    // event has come yet.
    syncControlSize();
    ctrl->Copy();
}

bool TintaraWidget::ownsClipboard() const
{
    return clipboard->Offered() != nullptr;
}

bool TintaraWidget::pasteData()
{
    return ctrl->Paste();
}

// --- spatial data ----------------------------------------------------------------------

QString TintaraWidget::typeForFile(const QString& path)
{
    // Only the part after the last dot counts, in either case: "roads.TAB" is MapInfo, while
    // "roads.tab.bak" has no known type.
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("tab"))
        return QStringLiteral("MapInfo");
    if (suffix == QLatin1String("agf"))
        return QStringLiteral("AtlasGIS");
    if (suffix == QLatin1String("dxf") || suffix == QLatin1String("dwg"))
        return QStringLiteral("AutoCAD");
    return QString();
}

bool TintaraWidget::openSpatialData(const QString& path, const QString& type)
{
    const QString chosen = type.isEmpty() ? typeForFile(path) : type;
    try {
        // The type first, so that the name opens once with the right source.
        ctrl->SetSpatialDataName(std::string());
        // With neither a given type nor a known suffix, the control keeps the type it has.
        if (!chosen.isEmpty())
            ctrl->SetSpatialDataType(Utf8ToAnsi(chosen.toStdString()));
        ctrl->SetSpatialDataName(Utf8ToAnsi(path.toStdString()));
    } catch (const CDispatchException&) {
        return false;
    }
    // The control may take the name without a refusal and still have no open source, so the source
    // itself is asked.
    return ctrl->CurrentSource().IsOpen();
}

// --- the designer's properties ------------------------------------------------------

VARIANT TintaraWidget::GetAutomationProperty(const char* name, VARTYPE type) const
{
    // Exceptions stop here, since the callers are property getters run by Qt. A refusal or a
    // failed conversion gives a default VARIANT, which AnsiText turns into an empty string.
    try {
        const VARIANT value = automation->Get(name);
        VARIANT converted;
        if (SUCCEEDED(VariantChangeType(&converted, &value, 0, type)))
            return converted;
    } catch (const CDispatchException& e) {
        qWarning("TintaraWidget: %s: %s", name, e.Description().c_str());
    }
    return VARIANT();
}

void TintaraWidget::PutAutomationProperty(const char* name, const VARIANT& value)
{
    // A refused value is logged and not reported to the caller; a host that needs to know has to
    // read the property back.
    try {
        automation->Put(name, value);
    } catch (const CDispatchException& e) {
        qWarning("TintaraWidget: %s refused: %s", name, e.Description().c_str());
    }
}

namespace {

QString AnsiText(const VARIANT& v)
{
    return v.vt == VT_BSTR ? QString::fromStdString(AnsiToUtf8(v.bstrVal)) : QString();
}
VARIANT TextVariant(const QString& text)
{
    return VARIANT(Utf8ToAnsi(text.toStdString()));
}

}  // namespace

QString TintaraWidget::spatialDataName() const
{
    return AnsiText(GetAutomationProperty("SpatialDataName", VT_BSTR));
}
void TintaraWidget::setSpatialDataName(const QString& name)
{
    PutAutomationProperty("SpatialDataName", TextVariant(name));
}
QString TintaraWidget::spatialDataType() const
{
    return AnsiText(GetAutomationProperty("SpatialDataType", VT_BSTR));
}
void TintaraWidget::setSpatialDataType(const QString& type)
{
    PutAutomationProperty("SpatialDataType", TextVariant(type));
}
int TintaraWidget::binCount() const
{
    return GetAutomationProperty("BinCount", VT_I4).lVal;
}
void TintaraWidget::setBinCount(int count)
{
    PutAutomationProperty("BinCount", VARIANT(static_cast<std::int32_t>(count)));
}
int TintaraWidget::binAlgorithm() const
{
    return GetAutomationProperty("BinAlgorithm", VT_I4).lVal;
}
void TintaraWidget::setBinAlgorithm(int algorithm)
{
    PutAutomationProperty("BinAlgorithm", VARIANT(static_cast<std::int32_t>(algorithm)));
}
int TintaraWidget::colorAlgorithm() const
{
    return GetAutomationProperty("ColorAlgorithm", VT_I4).lVal;
}
void TintaraWidget::setColorAlgorithm(int algorithm)
{
    PutAutomationProperty("ColorAlgorithm", VARIANT(static_cast<std::int32_t>(algorithm)));
}
bool TintaraWidget::reverseColorOrder() const
{
    // Compared with 0 because an automation true is -1, not 1.
    return GetAutomationProperty("ReverseColorOrder", VT_BOOL).boolVal != 0;
}
void TintaraWidget::setReverseColorOrder(bool on)
{
    PutAutomationProperty("ReverseColorOrder", VARIANT::Bool(on));
}
QColor TintaraWidget::backColor() const
{
    const VARIANT v = GetAutomationProperty("BackColor", VT_I4);
    // An OLE_COLOR may name a system or palette colour instead of holding RGB values, so it is
    // translated before its parts are read.
    const COLORREF c = ctrl->TranslateColor(static_cast<OLE_COLOR>(v.lVal), ctrl->Palette().get());
    return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}
void TintaraWidget::setBackColor(const QColor& color)
{
    // Red sits in the lowest byte, the reverse of QColor's rgb(): 255, 128, 0 becomes 0x000080FF.
    const COLORREF c = RGB(color.red(), color.green(), color.blue());
    PutAutomationProperty("BackColor", VARIANT(static_cast<std::int32_t>(c)));
}
bool TintaraWidget::keepAspect() const
{
    return GetAutomationProperty("KeepAspect", VT_BOOL).boolVal != 0;
}
void TintaraWidget::setKeepAspect(bool on)
{
    PutAutomationProperty("KeepAspect", VARIANT::Bool(on));
}
double TintaraWidget::scaleFactor() const
{
    return GetAutomationProperty("ScaleFactor", VT_R8).dblVal;
}
void TintaraWidget::setScaleFactor(double factor)
{
    PutAutomationProperty("ScaleFactor", VARIANT(factor));
}
double TintaraWidget::zoomAmount() const
{
    return GetAutomationProperty("ZoomAmount", VT_R8).dblVal;
}
void TintaraWidget::setZoomAmount(double amount)
{
    PutAutomationProperty("ZoomAmount", VARIANT(amount));
}
bool TintaraWidget::enableContextMenu() const
{
    return GetAutomationProperty("EnableContextMenu", VT_BOOL).boolVal != 0;
}
void TintaraWidget::setEnableContextMenu(bool on)
{
    PutAutomationProperty("EnableContextMenu", VARIANT::Bool(on));
}

// --- drag and drop ---------------------------------------------------------------------

bool TintaraWidget::RegisterDragDrop(IDropTarget* target)
{
    dropTarget = target;
    // Revoking the target does not turn this off: dropped local files are handled without a
    // target.
    setAcceptDrops(true);
    return true;
}

void TintaraWidget::RevokeDragDrop(IDropTarget* target)
{
    // A target that is not the registered one must not remove it.
    if (dropTarget == target)
        dropTarget = nullptr;
}

// Plays a whole drag with the Ctrl key held, at the widget's centre: 160, 100 for a widget of 320
// by 200. True means that the target took the text.
bool TintaraWidget::dropText(const QString& text)
{
    if (dropTarget == nullptr)
        return false;
    ComPtr<IDataObject> data = MakeTextDataObject(text);
    const POINT center{width() / 2, height() / 2};
    DWORD effect = DROPEFFECT_COPY | DROPEFFECT_MOVE;
    dropTarget->DragEnter(data.Get(), MK_CONTROL, center, &effect);
    // DragEnter wrote its answer into effect, so the allowed effects are set again for the drop.
    effect = DROPEFFECT_COPY | DROPEFFECT_MOVE;
    dropTarget->Drop(data.Get(), MK_CONTROL, center, &effect);
    return effect != DROPEFFECT_NONE;
}

void TintaraWidget::dragEnterEvent(QDragEnterEvent* event)
{
    const QMimeData* mime = event->mimeData();
    // Local files are taken by the widget itself and do not reach the control's target; the same
    // test comes first in dragMoveEvent and dropEvent.
    if (!LocalFiles(mime).isEmpty()) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
        return;
    }
    if (dropTarget == nullptr || mime == nullptr) {
        event->ignore();
        return;
    }
    // Without text the target gets an empty data source, so it still takes part and can refuse by
    // itself.
    ComPtr<IDataObject> data = mime->hasText() ? MakeTextDataObject(mime->text()) : MakeCom<COleDataSource>();
    DWORD effect = EffectsOf(event->possibleActions());
    const QPoint p = event->position().toPoint();
    dropTarget->DragEnter(data.Get(), static_cast<DWORD>(KeyFlags(event->buttons(), event->modifiers())),
                          POINT{p.x(), p.y()}, &effect);
    // The target's answer is limited to what the drag source allows: COPY against a source that
    // only moves gives IgnoreAction.
    const Qt::DropAction action = ActionOf(effect & EffectsOf(event->possibleActions()));
    // Accepted even when the keys refuse it now, so that the moves keep coming and a
    // change of the keys can allow it.
    event->accept();
    event->setDropAction(action);
    if (action == Qt::IgnoreAction)
        event->ignore();
}

void TintaraWidget::dragMoveEvent(QDragMoveEvent* event)
{
    const QMimeData* mime = event->mimeData();
    if (!LocalFiles(mime).isEmpty()) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
        return;
    }
    if (dropTarget == nullptr) {
        event->ignore();
        return;
    }
    // The target received the data in DragEnter; a move passes just keys, point and the allowed
    // effects, so releasing Ctrl can change the answer.
    DWORD effect = EffectsOf(event->possibleActions());
    const QPoint p = event->position().toPoint();
    dropTarget->DragOver(static_cast<DWORD>(KeyFlags(event->buttons(), event->modifiers())), POINT{p.x(), p.y()},
                         &effect);
    const Qt::DropAction action = ActionOf(effect & EffectsOf(event->possibleActions()));
    if (action == Qt::IgnoreAction) {
        event->ignore();
        return;
    }
    event->setDropAction(action);
    event->accept();
}

void TintaraWidget::dragLeaveEvent(QDragLeaveEvent*)
{
    if (dropTarget != nullptr)
        dropTarget->DragLeave();
}

void TintaraWidget::dropEvent(QDropEvent* event)
{
    const QMimeData* mime = event->mimeData();
    const QStringList files = LocalFiles(mime);
    if (!files.isEmpty()) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
        // The event is answered before the signal, because a handler may take long to open the
        // files.
        emit filesDropped(files);
        return;
    }
    if (dropTarget == nullptr || mime == nullptr) {
        event->ignore();
        return;
    }
    // The data object is built again from the event, as the one from dragEnterEvent was local to
    // that call.
    ComPtr<IDataObject> data = mime->hasText() ? MakeTextDataObject(mime->text()) : MakeCom<COleDataSource>();
    DWORD effect = EffectsOf(event->possibleActions());
    const QPoint p = event->position().toPoint();
    dropTarget->Drop(data.Get(), static_cast<DWORD>(KeyFlags(event->buttons(), event->modifiers())),
                     POINT{p.x(), p.y()}, &effect);
    const Qt::DropAction action = ActionOf(effect);
    if (action == Qt::IgnoreAction) {
        event->ignore();
        return;
    }
    // The drag source learns this action and may delete its own data after a move, so it has to be
    // what the target did.
    event->setDropAction(action);
    event->accept();
}
