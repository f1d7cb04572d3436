// host.create(progId): objects created by name in the script host.
#include "hosts/cli/script_host.h"

#include <cstdio>

#include "automation/tessel_dispatch.h"
#include "control/tessel_ctrl.h"
#include "hosts/cli/script_engine.h"
#include "module/contained_control.h"
#include "platform/com/class_factory.h"
#include "resources/class_table.h"

namespace tintara::cli {

namespace {

// A second control and the site it lives in.
struct CCreatedControl {
    // Declared before the control, so it is destroyed after it: the control holds a pointer to
    // this site until its own destructor has run.
    CHeadlessSite site;
    CContainedControl control;
};

std::string HresultText(HRESULT hr)
{
    // "0x" and eight digits take 10 characters, 11 with the terminator.
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(hr));
    return text;
}

}  // namespace

QJSValue CScriptHost::create(const QString& progIdText)
{
    const std::string progId = progIdText.toStdString();
    // An exact comparison: a spelling in another letter case goes on to the class lookup below.
    if (progId == kControlProgId) {
        auto made = std::make_shared<CCreatedControl>();
        CTesselCtrl& second = made->control.Get();
        second.SetClientSite(&made->site);
        second.SetControlSize(kDefaultWidth, kDefaultHeight);
        second.OnResetState();
        // Cleared last, so whatever sizing and resetting did to the flag, the script receives an
        // unmodified control.
        second.SetModifiedFlag(false);
        created.push_back(made);
        return engine.Wrap(MakeTesselDispatch(second));
    }
    CLSID clsid;
    if (FAILED(CLSIDFromProgID(progId, &clsid))) {
        Fail("host.create: no class is registered as '" + progId + "'");
        return {};
    }
    ComPtr<IDispatch> object;
    // Asks for IDispatch at once, so a class that cannot be scripted fails here and not at its
    // first member access.
    const HRESULT hr =
        CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch, object.ReleaseAndGetVoidAddress());
    if (FAILED(hr)) {
        Fail("host.create: '" + progId + "' cannot be created here (" + HresultText(hr) + ")");
        return {};
    }
    // The detached reference now belongs to the shared_ptr, whose deleter releases it. The host
    // thus keeps the object alive even when the script drops its proxy.
    created.push_back(std::shared_ptr<void>(object.Detach(), [](void* p) { static_cast<IDispatch*>(p)->Release(); }));
    return engine.Wrap(ComPtr<IDispatch>(static_cast<IDispatch*>(created.back().get())));
}

}  // namespace tintara::cli
