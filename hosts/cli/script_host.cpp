/*
 * Implements the host object that scripts use to drive one control in its site. Calls from the
 * script go to the control or the site, and those that can set off event handlers end with Finish,
 * which rethrows what a handler threw. Events come back through CScriptSite, which records them
 * and passes them to the engine. One bitmap is shared by painting, PNG saving, pixel reads and the
 * site's window; painted tells whether it holds a picture yet. The engine, site and control are
 * only referenced and must outlive the host.
 */
#include "hosts/cli/script_host.h"

#include <QColor>
#include <QImage>

#include "control/tessel_ctrl.h"
#include "hosts/cli/container_binding.h"
#include "hosts/cli/container_files.h"
#include "hosts/cli/render_options.h"
#include "hosts/cli/script_clipboard.h"
#include "hosts/cli/script_engine.h"
#include "platform/qt/qt_memory_dc.h"
#include "resources/type_library.h"

namespace tintara::cli {

namespace {

// An event the type library does not list still gets a usable name, such as "Event7" for DISPID 7.
std::string EventName(DISPID dispid)
{
    const TlMember* m = typelib::ControlEvents().Find(static_cast<std::int32_t>(dispid));
    return m != nullptr ? std::string(m->name) : "Event" + std::to_string(dispid);
}

}  // namespace

void CScriptSite::FireEvent(DISPID dispid, const std::vector<VARIANT>& args)
{
    // Recorded before the handler runs, so a handler that reads host.events already finds the
    // event it is handling.
    CHeadlessSite::FireEvent(dispid, args);
    if (engine != nullptr)
        engine->FireEvent(EventName(dispid), args);
}

CScriptHost::CScriptHost(CScriptEngine& engine, CScriptSite& site, CTesselCtrl& control)
    : engine(engine),
      site(site),
      control(control),
      clipboardObject(std::make_unique<CScriptClipboard>(engine, site))
{
    // The unique_ptr owns this object; without the call the JS engine could claim it and delete it
    // a second time.
    QJSEngine::setObjectOwnership(clipboardObject.get(), QJSEngine::CppOwnership);
    site.paintNow = [this] { Paint(); };
    // The container's display: the control's window, the clipboard bitmap and the
    // drawing of drags go through raster contexts like the picture's.
    site.makeDisplayDC = [] { return std::make_unique<CQtMemoryDC>(); };
    // Comes after both hooks are set, so a paint or a display context requested during window
    // creation is served.
    control.CreateControlWindow();
}

CScriptHost::~CScriptHost()
{
    // The site outlives the host, and this hook captured the host's pointer.
    site.paintNow = nullptr;
    // As the first private member the binding would otherwise be destroyed last; here it ends
    // while the host's other members still exist.
    binding.reset();
}

void CScriptHost::Fail(const std::string& message)
{
    engine.ThrowError(E_FAIL, message);
}

void CScriptHost::Finish()
{
    engine.RaisePendingError();
}

bool CScriptHost::loadData(const QString& path)
{
    std::string message;
    bool empty = false;
    if (!PasteUserDataFile(site, control, path.toStdString(), message, empty)) {
        Fail(message);
        return false;
    }
    Finish();
    // An empty file is no error: the load succeeds and the script gets false.
    return !empty;
}

void CScriptHost::resize(int width, int height)
{
    if (width < 1 || height < 1 || width > kMaxPictureSide || height > kMaxPictureSide) {
        Fail("host.resize needs a size from 1 to " + std::to_string(kMaxPictureSide) + " on each side");
        return;
    }
    control.SetControlSize(width, height);
    Finish();
}

void CScriptHost::EnsureBitmap(int width, int height)
{
    if (!bitmap || bitmap->Width() != width || bitmap->Height() != height) {
        bitmap = std::make_unique<CQtBitmapDC>(width, height);
        site.SetWindowBitmap(bitmap->GetCurrentBitmap());
    }
}

void CScriptHost::Paint()
{
    // A bound control follows its data at the poll interval the script gave.
    if (binding)
        binding->PollIfDue();
    // Read after the poll, so a size changed during it already counts for this picture.
    int width = 0, height = 0;
    control.GetControlSize(&width, &height);
    EnsureBitmap(width, height);
    const RECT bounds{0, 0, width, height};
    // Taken before drawing, so a repaint requested while the control draws stays pending for the
    // next paint.
    site.TakeRepaint();
    control.OnDraw(bitmap.get(), bounds, bounds);
    painted = true;
}

void CScriptHost::paint()
{
    // Paint leaves a handler's exception alone, because it also runs as the refresh hook inside a
    // control call, where the outer call raises it.
    Paint();
    Finish();
}

void CScriptHost::save(const QString& path)
{
    const std::string file = path.toStdString();
    const std::optional<RenderFormat> format = PictureFormatOf(file);
    if (!format) {
        Fail("host.save needs a path ending in .png, .svg or .pdf: '" + file + "'");
        return;
    }
    int width = 0, height = 0;
    control.GetControlSize(&width, &height);
    // Only PNG uses the shared bitmap; saving SVG or PDF leaves the picture that pixel reads as it
    // was.
    if (*format == RenderFormat::Png)
        EnsureBitmap(width, height);
    std::string message;
    if (*format == RenderFormat::Png)
        site.TakeRepaint();
    if (!WritePicture(control, width, height, file, *format, message, bitmap.get())) {
        Fail("cannot write " + file + ": " + message);
        return;
    }
    if (*format == RenderFormat::Png)
        painted = true;
    Finish();
}

double CScriptHost::pixel(int x, int y)
{
    if (!painted || !bitmap) {
        Fail("host.pixel: nothing has been painted yet (call host.paint() first)");
        return 0;
    }
    // Bounds are those of the last picture, which can differ from the control's size after a
    // resize without a paint.
    const QImage image = bitmap->Image();
    if (x < 0 || y < 0 || x >= image.width() || y >= image.height()) {
        Fail("host.pixel: (" + std::to_string(x) + ", " + std::to_string(y) + ") lies outside the " +
             std::to_string(image.width()) + " x " + std::to_string(image.height()) + " picture");
        return 0;
    }
    // Drops the alpha byte: 0xFFFF8000 becomes 0xFF8000, or 16744448.
    return double(image.pixel(x, y) & 0xFFFFFFu);
}

void CScriptHost::saveProperties(const QString& path)
{
    std::string message;
    if (!SavePropertyFile(control, path.toStdString(), message))
        Fail(message);
}

void CScriptHost::loadProperties(const QString& path)
{
    std::string message;
    if (!LoadPropertyFile(control, path.toStdString(), message)) {
        Fail(message);
        return;
    }
    Finish();
}

void CScriptHost::clearEvents()
{
    site.events.clear();
}

void CScriptHost::exit(int code)
{
    // The interruption ends the evaluation like an error would; the stored code is what marks it
    // as a requested exit.
    exitCode = code;
    engine.Js().setInterrupted(true);
}

bool CScriptHost::userMode() const
{
    return site.userMode;
}
void CScriptHost::setUserMode(bool on)
{
    site.userMode = on;
}
bool CScriptHost::modified() const
{
    return control.IsModified();
}
void CScriptHost::setModified(bool on)
{
    control.SetModifiedFlag(on);
}

QJSValue CScriptHost::events() const
{
    // Builds a new array on every read, so changes a script makes to it do not reach the recorded
    // events.
    QJSValue list = engine.Js().newArray(quint32(site.events.size()));
    for (std::size_t i = 0; i < site.events.size(); ++i) {
        const CHeadlessSite::Event& e = site.events[i];
        QJSValue entry = engine.Js().newObject();
        entry.setProperty("name", QString::fromStdString(EventName(e.dispid)));
        QJSValue args = engine.Js().newArray(quint32(e.args.size()));
        for (std::size_t k = 0; k < e.args.size(); ++k)
            args.setProperty(quint32(k), engine.ToJs(e.args[k]));
        entry.setProperty("args", args);
        list.setProperty(quint32(i), entry);
    }
    return list;
}

}  // namespace tintara::cli
