// The container of `tintara script`: one control in a headless site whose events reach
// the script's handlers, and the `host` object through which the script drives the
// container (data, size, painting, pictures, ambient properties, saved properties,
// the events fired so far, the exit status).
//
// Further members of `host` (mouse, keyboard, clipboard, binding, ...) are added to
// CScriptHost: a Q_INVOKABLE method or a Q_PROPERTY becomes `host.name` for scripts,
// and a QObject returned from a Q_PROPERTY becomes a sub-object (`host.mouse.down()`).
// Members that call into the control finish with Finish(), so that an exception of an
// event handler they caused reaches the script.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QJSValue>
#include <QObject>
#include <QString>
#include <QStringList>

#include "platform/olectl/headless_site.h"

class CTesselCtrl;
class CQtBitmapDC;

namespace tintara::cli {

class CScriptClipboard;
class CContainerBinding;
class CScriptEngine;

// The site: records events as the headless site does and hands each one to the
// script's handler at once (synchronously, inside the call that fired it). Refresh
// paints at once through paintNow.
class CScriptSite : public CHeadlessSite {
public:
    void FireEvent(DISPID dispid, const std::vector<VARIANT>& args) override;

    CScriptEngine* engine = nullptr;  // not owned; null: events are only recorded
};

class CScriptHost : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool userMode READ userMode WRITE setUserMode)
    Q_PROPERTY(bool modified READ modified WRITE setModified)
    Q_PROPERTY(QJSValue events READ events)
    Q_PROPERTY(QJSValue cursor READ cursor)
    Q_PROPERTY(bool captured READ captured)
    Q_PROPERTY(int aboutBoxRequests READ aboutBoxRequests)
    Q_PROPERTY(QJSValue clipRect READ clipRect)
    Q_PROPERTY(QObject* clipboard READ clipboard CONSTANT)

public:
    // The default size of the control a script starts with.
    static constexpr int kDefaultWidth = 640;
    static constexpr int kDefaultHeight = 480;

    CScriptHost(CScriptEngine& engine, CScriptSite& site, CTesselCtrl& control);
    ~CScriptHost() override;

    // Sets the user data from a TSV file exactly as `tintara render --data` does.
    Q_INVOKABLE bool loadData(const QString& path);
    // Resizes the control (1 to 16384 pixels on each side).
    Q_INVOKABLE void resize(int width, int height);
    // One paint of the control into the site's bitmap (pending Change events fire).
    Q_INVOKABLE void paint();
    // Writes the current picture: PNG (painting into the site's bitmap), SVG or PDF by
    // the extension, through the code of `tintara render`.
    Q_INVOKABLE void save(const QString& path);
    // The colour of the last painted picture at (x, y) as 0xRRGGBB.
    Q_INVOKABLE double pixel(int x, int y);
    Q_INVOKABLE void saveProperties(const QString& path);
    Q_INVOKABLE void loadProperties(const QString& path);
    Q_INVOKABLE void clearEvents();
    // Ends the script with status code once the current statement returns.
    Q_INVOKABLE void exit(int code);
    // A new object of the class registered as progId (script_create.cpp). For the
    // control's ProgID, a second control in this host with a headless site of its own:
    // from the registered module, else the linked-in control. It lives until the host
    // ends; its objects then answer as stale.
    Q_INVOKABLE QJSValue create(const QString& progId);

    // --- interaction (script_interaction.cpp) ---------------------------------------
    // Delivers the mouse message of kind ("down", "move", "up", "dblclick", "rdown",
    // "rup") at client point (x, y) with keys, the held keys and buttons joined by "+"
    // ("left", "right", "middle", "ctrl", "shift", "alt"). The message's own button is
    // held in its down and double-click messages and released in its up message, as the
    // window system reports them; "rup" is followed by WM_CONTEXTMENU.
    Q_INVOKABLE void mouse(const QString& kind, int x, int y, const QString& keys = QString());
    // WM_KEYDOWN of "Escape" or a virtual-key number.
    Q_INVOKABLE void key(const QJSValue& name);
    // Opens the context menu at client point (x, y) and returns its items as
    // [{text, id, enabled}] (separators {separator: true}); empty when no menu showed.
    // With choice, the item of that text (without "&") is chosen as a user would: a
    // greyed item does nothing; an unknown text throws.
    Q_INVOKABLE QJSValue contextMenu(int x, int y, const QJSValue& choice = QJSValue());
    // Drags text over the control's centre with keys ("left" when empty) and drops it;
    // returns the effect shown: "copy", "move" or "none" (then nothing is dropped).
    Q_INVOKABLE QString drop(const QString& text, const QString& keys = QString());
    // Sets text as CF_TEXT into the control's data object (IDataObject::SetData).
    Q_INVOKABLE bool setData(const QString& text);
    // The cursor over the control: a system cursor's name ("IDC_ARROW", "IDC_SIZEALL")
    // or a cursor resource's number (215, 216).
    QJSValue cursor() const;
    // The control holds the mouse capture.
    bool captured() const;
    // How many times the control asked for its About window (nothing is shown here).
    int aboutBoxRequests() const;
    // The cursor's confinement {left, top, right, bottom} (screen = client coordinates
    // here), or null.
    QJSValue clipRect() const;
    // host.clipboard (script_clipboard.h).
    QObject* clipboard();

    // --- data binding (script_host_binding.cpp) ------------------------------------
    // bind opens an SQLite database read-only
    // with the query through a data control and binds DataSource to it; options.pollMs
    // is the interval at which each paint polls it for changes (default 1000; 0 polls at
    // every paint). unbind ends the binding. pollData polls once now and returns whether
    // the data changed (the control then fetched and re-shaded). columns gives the
    // predefined strings of NameField: the bindable columns. exec runs SQL on a database
    // through a write connection of the host's own, apart from the data control.
    Q_INVOKABLE void bind(const QString& database, const QString& query, const QJSValue& options = QJSValue());
    Q_INVOKABLE void unbind();
    Q_INVOKABLE bool pollData();
    Q_INVOKABLE QStringList columns();
    Q_INVOKABLE void exec(const QString& database, const QString& sql);

    bool userMode() const;
    void setUserMode(bool on);
    bool modified() const;
    void setModified(bool on);
    // Every event fired so far, in order, as {name, args}.
    QJSValue events() const;

    // The status host.exit asked for, if it was called.
    std::optional<int> ExitCode() const { return exitCode; }
    // Paints the control into the site's bitmap (also what Refresh does).
    void Paint();

protected:
    // Raises an error in the script with the text (as a JS Error whose number is E_FAIL).
    void Fail(const std::string& message);
    // Throws the exception of an event handler that ran during the member, if any.
    void Finish();
    // The picture bitmap of width x height, made anew when the size changed; the site's
    // window shows it, so that what the control draws on its window is in the picture.
    void EnsureBitmap(int width, int height);
    // MK_ flags (and Alt) of a keys string; false after failing the script.
    bool ParseKeys(const QString& keys, const char* member, UINT& flags, bool& alt);

    CScriptEngine& engine;
    CScriptSite& site;
    CTesselCtrl& control;

private:
    std::unique_ptr<CContainerBinding> binding;  // the data binding, once bind was called
    std::vector<std::shared_ptr<void>> created;  // what create() made, released with the host
    std::unique_ptr<CQtBitmapDC> bitmap;         // the picture of the last paint
    std::unique_ptr<CScriptClipboard> clipboardObject;
    bool painted = false;
    std::optional<int> exitCode;
};

}  // namespace tintara::cli
