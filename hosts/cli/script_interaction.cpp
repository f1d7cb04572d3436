// The interaction members of `host` in `tintara script`: mouse and keyboard messages,
// the context menu, the cursor and its confinement, drag and drop, and SetData.
#include "hosts/cli/script_host.h"

#include <QStringList>

#include "control/tessel_ctrl.h"
#include "hosts/cli/script_clipboard.h"
#include "hosts/cli/script_engine.h"
#include "platform/com/bstr.h"
#include "platform/olectl/window_messages.h"

namespace tintara::cli {

namespace {

// The message and the button its own flags hold (down: set, up: cleared) of a kind.
struct MouseKind {
    const char* name;
    UINT message;
    UINT button;
    // True ORs the button into the flags, false clears it. A move has button 0, so its true
    // changes nothing and the flags stay as the script gave them.
    bool press;
};

// Names are compared exactly, in lower case, by mouse. A new kind added here also belongs in the
// list of names in that method's error text.
constexpr MouseKind kMouseKinds[] = {
    {"down", WM_LBUTTONDOWN, MK_LBUTTON, true},
    {"up", WM_LBUTTONUP, MK_LBUTTON, false},
    {"move", WM_MOUSEMOVE, 0, true},
    {"dblclick", WM_LBUTTONDBLCLK, MK_LBUTTON, true},
    {"rdown", WM_RBUTTONDOWN, MK_RBUTTON, true},
    {"rup", WM_RBUTTONUP, MK_RBUTTON, false},
};

}  // namespace

// Turns a text such as "ctrl+left" into MK_ flags, here MK_CONTROL | MK_LBUTTON, ignoring case and
// blanks around each part. On an unknown part it has already called Fail under the name in member,
// so callers just return. The outputs may then hold the parts read so far and must not be used.
bool CScriptHost::ParseKeys(const QString& keys, const char* member, UINT& flags, bool& alt)
{
    flags = 0;
    alt = false;
    // Empty parts are skipped, so an empty text succeeds with no flags and no Alt.
    for (const QString& part : keys.split(QLatin1Char('+'), Qt::SkipEmptyParts)) {
        const QString k = part.trimmed().toLower();
        if (k == QLatin1String("left"))
            flags |= MK_LBUTTON;
        else if (k == QLatin1String("right"))
            flags |= MK_RBUTTON;
        else if (k == QLatin1String("middle"))
            flags |= MK_MBUTTON;
        else if (k == QLatin1String("ctrl") || k == QLatin1String("control"))
            flags |= MK_CONTROL;
        else if (k == QLatin1String("shift"))
            flags |= MK_SHIFT;
        else if (k == QLatin1String("alt"))
            alt = true;
        else {
            Fail(std::string(member) + ": unknown key or button '" + part.toStdString() +
                 "' (left, right, middle, ctrl, shift, alt joined by +)");
            return false;
        }
    }
    return true;
}

// Sends one mouse message to the control as a window would. Everything is checked before the first
// change to the site, so a bad kind, point or key leaves control and site untouched.
void CScriptHost::mouse(const QString& kind, int x, int y, const QString& keys)
{
    const MouseKind* k = nullptr;
    for (const MouseKind& m : kMouseKinds)
        if (kind == QLatin1String(m.name))
            k = &m;
    if (k == nullptr) {
        Fail("host.mouse: unknown kind '" + kind.toStdString() + "' (down, move, up, dblclick, rdown, rup)");
        return;
    }
    // A mouse message packs x and y into one LPARAM as signed 16-bit halves; a larger value such
    // as 40000 would wrap round to a negative coordinate.
    if (x < -32768 || x > 32767 || y < -32768 || y > 32767) {
        Fail("host.mouse: a point needs coordinates from -32768 to 32767");
        return;
    }
    UINT flags = 0;
    bool alt = false;
    if (!ParseKeys(keys, "host.mouse", flags, alt))
        return;
    // A button's own message carries it as the window system sets it: held in its
    // button-down message, released in its button-up message.
    if (k->press)
        flags |= k->button;
    else
        flags &= ~k->button;
    // The MK_ flags have no bit for Alt, so its state travels through the site. It is set only
    // around the message and cleared afterwards, or the next message would still see Alt held.
    site.altDown = alt;
    control.WindowProc(k->message, flags, MakePointLParam(x, y));
    site.altDown = false;
    Finish();
}

void CScriptHost::key(const QJSValue& name)
{
    UINT vk = 0;
    // The range is tested before the conversion to int, which keeps that conversion defined; the
    // last comparison then refuses fractions, so 27 passes and 27.5 does not.
    if (name.isNumber() && name.toNumber() >= 1 && name.toNumber() <= 254 &&
        name.toNumber() == double(int(name.toNumber()))) {
        vk = UINT(name.toInt());
    } else if (name.isString() && name.toString().compare(QLatin1String("Escape"), Qt::CaseInsensitive) == 0) {
        vk = VK_ESCAPE;
    } else {
        Fail("host.key: a key is \"Escape\" or a virtual-key number from 1 to 254");
        return;
    }
    control.WindowProc(WM_KEYDOWN, vk, 1);
    Finish();
}

// Opens the context menu at a client point, optionally picks an item by its text, and returns the
// menu's entries as an array. With no choice, or null, the menu is shown and dismissed. The array
// is empty when no menu came up; an unknown item ends in Fail and an undefined result.
QJSValue CScriptHost::contextMenu(int x, int y, const QJSValue& choice)
{
    const bool choosing = !choice.isUndefined() && !choice.isNull();
    const std::string wanted = choosing ? Utf8ToAnsi(choice.toString().toStdString()) : std::string();
    bool unknown = false;
    // The site calls this while WindowProc below runs. It captures locals by reference, so it has
    // to be removed from the site before this method returns. A result of 0 means that no command
    // was chosen.
    site.chooseMenuCommand = [&](const CMenu& menu) -> UINT {
        if (!choosing)
            return 0;
        const CMenuItem* item = menu.FindByText(wanted);
        if (item == nullptr)
            unknown = true;
        return item ? item->id : 0;
    };
    // Menus pile up in menusShown. Comparing the count tells a menu shown by this call from one
    // left by an earlier call, which back() would otherwise return.
    const std::size_t shownBefore = site.menusShown.size();
    // WM_CONTEXTMENU carries screen coordinates, unlike the mouse messages, so the client point is
    // converted first.
    const POINT screen = site.ClientToScreen(POINT{x, y});
    control.WindowProc(WM_CONTEXTMENU, 0, MakePointLParam(screen.x, screen.y));
    site.chooseMenuCommand = nullptr;
    if (unknown) {
        Fail("host.contextMenu: the menu has no item '" + choice.toString().toStdString() + "'");
        return {};
    }
    QJSValue items = engine.Js().newArray();
    if (site.menusShown.size() > shownBefore) {
        const CMenu& menu = site.menusShown.back().menu;
        for (std::size_t i = 0; i < menu.items.size(); ++i) {
            const CMenuItem& item = menu.items[i];
            QJSValue entry = engine.Js().newObject();
            // Separators get an entry of their own, so positions in the script's array match
            // positions in the menu.
            if (item.separator) {
                entry.setProperty("separator", true);
            } else {
                entry.setProperty("text", QString::fromStdString(AnsiToUtf8(item.text)));
                entry.setProperty("id", double(item.id));
                entry.setProperty("enabled", item.enabled);
            }
            items.setProperty(quint32(i), entry);
        }
    }
    Finish();
    return items;
}

// Drops text on the middle of the control and reports the resulting effect. A bad key ends the
// call before a data object exists and returns an empty string, which differs from "none", the
// answer for a drop that neither moved nor copied.
QString CScriptHost::drop(const QString& text, const QString& keys)
{
    UINT flags = 0;
    bool alt = false;
    // A drag is normally made with the left button held, so empty keys stand for "left". Keys that
    // are given replace that default: "ctrl" alone carries no button.
    if (!ParseKeys(keys.isEmpty() ? QStringLiteral("left") : keys, "host.drop", flags, alt))
        return {};
    // Without a registered drop target there is nothing to drop on; creating the control's window
    // is the step taken to get one.
    if (site.DropTarget() == nullptr)
        control.CreateControlWindow();
    ComPtr<COleDataSource> data = MakeCom<COleDataSource>();
    // CF_TEXT data is ANSI text ended by a null character, hence both the conversion and the added
    // terminator.
    data->CacheGlobalData(CF_TEXT, Utf8ToAnsi(text.toStdString()) + '\0');
    int width = 0, height = 0;
    control.GetControlSize(&width, &height);
    const DROPEFFECT effect = site.DragAndDrop(data.Get(), flags, POINT{width / 2, height / 2});
    Finish();
    // The effect is a set of bits; move is tested first, so it wins if copy is set as well.
    if (effect & DROPEFFECT_MOVE)
        return QStringLiteral("move");
    if (effect & DROPEFFECT_COPY)
        return QStringLiteral("copy");
    return QStringLiteral("none");
}

bool CScriptHost::setData(const QString& text)
{
    FORMATETC format;
    format.cfFormat = CF_TEXT;
    STGMEDIUM medium;
    medium.tymed = TYMED_HGLOBAL;
    medium.hGlobal = Utf8ToAnsi(text.toStdString()) + '\0';
    // The TRUE is the release argument of IDataObject::SetData: on success the medium belongs to
    // the data object. A failure reaches the script as false.
    const HRESULT hr = control.GetDataObject()->SetData(format, medium, TRUE);
    Finish();
    return SUCCEEDED(hr);
}

// The script gets a number for a cursor loaded from a resource and a name for the other kinds, so
// it must be ready for either type.
QJSValue CScriptHost::cursor() const
{
    if (site.cursor.kind == HCURSOR::Kind::Resource)
        return QJSValue(site.cursor.id);
    return QJSValue(QString::fromStdString(CursorName(site.cursor)));
}

bool CScriptHost::captured() const
{
    return site.captured;
}

int CScriptHost::aboutBoxRequests() const
{
    return site.aboutBoxRequests;
}

// Null means that the cursor is not confined, so a script can tell this from an empty rectangle.
QJSValue CScriptHost::clipRect() const
{
    if (!site.cursorClip)
        return QJSValue(QJSValue::NullValue);
    QJSValue r = engine.Js().newObject();
    r.setProperty("left", site.cursorClip->left);
    r.setProperty("top", site.cursorClip->top);
    r.setProperty("right", site.cursorClip->right);
    r.setProperty("bottom", site.cursorClip->bottom);
    return r;
}

QObject* CScriptHost::clipboard()
{
    return clipboardObject.get();
}

}  // namespace tintara::cli
