// The loadable control module: its four COM entry points, the class factory of the
// control, the object and lock counts behind DllCanUnloadNow, the registration of the
// type library, the classes and the component categories, the version resource and
// the help file path.
#include <dlfcn.h>
#include <limits.h>
#include <stdlib.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <new>
#include <string>

#include "automation/tessel_dispatch.h"
#include "control/tessel_ctrl.h"
#include "module/module_classes.h"
#include "module/tintara_control.h"
#include "platform/com/class_factory.h"
#include "platform/com/registry.h"
#include "resources/string_table.h"
#include "resources/type_library_id.h"

#define TINTARA_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

std::atomic<long> liveObjects{0};  // control objects created and not yet released
std::atomic<long> serverLocks{0};  // LockServer(TRUE) not yet matched by LockServer(FALSE)

// The module's full path (dladdr of one of its own functions), or empty.
const std::string& ModulePath()
{
    static const std::string path = [] {
        Dl_info info{};
        if (::dladdr(reinterpret_cast<void*>(&ModulePath), &info) == 0 || info.dli_fname == nullptr)
            return std::string();
        char resolved[PATH_MAX];
        if (::realpath(info.dli_fname, resolved) == nullptr)
            return std::string();
        return std::string(resolved);
    }();
    return path;
}

// Taken while the module loads, before a host can change the current directory (a
// module opened by a relative path is known by that path alone).
[[maybe_unused]] const std::string& modulePathAtLoad = ModulePath();

// Start-up: everything after the module path's last '/' is replaced with the help file
// name. Without a module path the help path stays empty.
const std::string& HelpFilePath()
{
    static const std::string path = [] {
        const std::string& module = ModulePath();
        const std::size_t slash = module.rfind('/');
        if (slash == std::string::npos)
            return std::string();
        return module.substr(0, slash + 1) + LoadResString(IDS_HELP_FILE);
    }();
    return path;
}

// The control object that the factory hands out: it owns the control and answers
// IDispatch (also as _DTessel) through the control's dispatch.
class CControlInstance final : public CComObject<IDispatch, ITintaraControl> {
public:
    CControlInstance() : control(std::make_unique<CTesselCtrl>()), dispatch(MakeTesselDispatch(*control))
    {
        ++liveObjects;
    }
    ~CControlInstance() override
    {
        dispatch = nullptr;
        control.reset();
        --liveObjects;
    }

    HRESULT QueryInterface(REFIID iid, void** object) override
    {
        static const GUID controlIid = GuidFromString(typelib::Control().iid).value_or(GUID_NULL);
        if (object != nullptr && iid == controlIid) {
            *object = static_cast<IDispatch*>(this);
            AddRef();
            return S_OK;
        }
        return CComObject::QueryInterface(iid, object);
    }

    HRESULT GetIDsOfNames(const std::string& name, DISPID* dispid) override
    {
        return dispatch->GetIDsOfNames(name, dispid);
    }
    HRESULT Invoke(DISPID dispid, WORD flags, DISPPARAMS& params, VARIANT* result, EXCEPINFO* excepInfo) override
    {
        return dispatch->Invoke(dispid, flags, params, result, excepInfo);
    }
    HRESULT GetTypeInfoCount(UINT* count) override { return dispatch->GetTypeInfoCount(count); }
    HRESULT GetTypeInfo(UINT index, LCID lcid, ITypeInfo** info) override
    {
        return dispatch->GetTypeInfo(index, lcid, info);
    }

    CTesselCtrl* Control() override { return control.get(); }
    std::size_t ControlSize() override { return sizeof(CTesselCtrl); }

private:
    std::unique_ptr<CTesselCtrl> control;
    ComPtr<IDispatch> dispatch;
};

class CControlFactory final : public CComObject<IClassFactory> {
public:
    HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** object) override
    {
        if (object == nullptr)
            return E_POINTER;
        *object = nullptr;
        if (outer != nullptr)
            return CLASS_E_NOAGGREGATION;
        try {
            ComPtr<CControlInstance> instance = MakeCom<CControlInstance>();
            return instance->QueryInterface(iid, object);
        } catch (const std::bad_alloc&) {
            return E_OUTOFMEMORY;
        }
    }
    HRESULT LockServer(BOOL lock) override
    {
        if (lock)
            ++serverLocks;
        else if (serverLocks.load() > 0)
            --serverLocks;
        return S_OK;
    }
};

std::string VersionText()
{
    return std::to_string(typelib::kMajorVersion) + "." + std::to_string(typelib::kMinorVersion);
}

CRegKey TypeLibKey()
{
    const std::string version = VersionText();
    const std::string& module = ModulePath();
    char locale[16];
    std::snprintf(locale, sizeof locale, "%x", typelib::kLocale);
    CRegKey key;
    key.Set(version, typelib::kLibraryName);
    key.Set(version + "\\" + locale + "\\linux", module);
    key.Set(version + "\\FLAGS", "0");
    key.Set(version + "\\HELPDIR", std::filesystem::path(module).parent_path().string());
    return key;
}

CRegKey ClassKey(const ModuleClass& c)
{
    const std::string& module = ModulePath();
    CRegKey key;
    key.Set(regkey::kDefault, c.typeName);
    key.Set(regkey::kProgId, c.progId);
    key.Set(regkey::kInprocServer, module);
    key.Set(regkey::kThreadingModel, "Apartment");
    if (c.kind == ModuleClassKind::Control) {
        key.Set("ToolboxBitmap32", module + ", 1");
        key.Set("MiscStatus", "0");
        key.Set("MiscStatus\\1", std::to_string(kControlMiscStatus));
        key.Set("TypeLib", typelib::kLibraryId);
        key.Set("Version", VersionText());
        key.Set("Control", "");
        key.Set("Programmable", "");
    }
    return key;
}

GUID ClassId(const ModuleClass& c)
{
    return GuidFromString(c.clsid).value_or(GUID_NULL);
}
GUID LibraryId()
{
    return GuidFromString(typelib::kLibraryId).value_or(GUID_NULL);
}

const std::vector<GUID>& ControlCategories()
{
    static const std::vector<GUID> catids{kCatidSafeForScripting, kCatidSafeForInitializing};
    return catids;
}

}  // namespace

TINTARA_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid, void** object)
{
    if (object == nullptr)
        return E_POINTER;
    *object = nullptr;
    const ModuleClass* c = FindModuleClass(clsid);
    if (c == nullptr)
        return CLASS_E_CLASSNOTAVAILABLE;
    // The pages are registered with the control; their objects are made by the Qt
    // pages library, which this module does not hold.
    if (c->kind != ModuleClassKind::Control)
        return CLASS_E_CLASSNOTAVAILABLE;
    try {
        return MakeCom<CControlFactory>()->QueryInterface(iid, object);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
}

TINTARA_EXPORT HRESULT DllCanUnloadNow()
{
    return liveObjects.load() == 0 && serverLocks.load() == 0 ? S_OK : S_FALSE;
}

TINTARA_EXPORT HRESULT DllRegisterServer()
{
    if (ModulePath().empty())
        return SELFREG_E_CLASS;
    const CRegistry registry(RegistryDirectory());
    HRESULT hr = S_OK;
    const CRegistry::Lock lock = registry.Acquire(hr);
    if (!lock.Held())
        return SELFREG_E_TYPELIB;
    if (FAILED(registry.Put(CRegistry::kTypeLibs, LibraryId(), TypeLibKey())))
        return SELFREG_E_TYPELIB;
    for (const ModuleClass& c : ModuleClasses()) {
        if (FAILED(registry.Put(CRegistry::kClasses, ClassId(c), ClassKey(c))))
            return SELFREG_E_CLASS;
        if (c.kind != ModuleClassKind::Control)
            continue;
        // A failure of the categories is not reported: the class itself is registered.
        if (SUCCEEDED(registry.RegisterCategory(kCatidSafeForScripting, typelib::kLocale, kSafeForScriptingText)) &&
            SUCCEEDED(registry.RegisterCategory(kCatidSafeForInitializing, typelib::kLocale, kSafeForInitializingText)))
            (void)registry.RegisterClassImplCategories(ClassId(c), ControlCategories());
    }
    return S_OK;
}

TINTARA_EXPORT HRESULT DllUnregisterServer()
{
    const CRegistry registry(RegistryDirectory());
    HRESULT hr = S_OK;
    const CRegistry::Lock lock = registry.Acquire(hr);
    if (!lock.Held())
        return SELFREG_E_TYPELIB;
    if (FAILED(registry.Remove(CRegistry::kTypeLibs, LibraryId())))
        return SELFREG_E_TYPELIB;
    for (const ModuleClass& c : ModuleClasses()) {
        if (FAILED(registry.Remove(CRegistry::kClasses, ClassId(c))))
            return SELFREG_E_CLASS;
        if (c.kind == ModuleClassKind::Control)
            (void)registry.UnRegisterClassImplCategories(ClassId(c), ControlCategories());
    }
    return S_OK;
}

TINTARA_EXPORT const char* TintaraVersionValue(const char* name)
{
    if (name == nullptr)
        return nullptr;
    static constexpr struct {
        const char* name;
        const char* value;
    } kVersion[] = {
        {"FileDescription", "Tintara Control"}, {"FileVersion", "1.1.0.73"}, {"ProductVersion", "1.1.0.73"},
        {"FixedFileVersion", "1,1,0,73"},       {"InternalName", "Tintara"}, {"ProductName", "Tintara"},
        {"OriginalFilename", "Tintrix.OCX"},    {"OLESelfRegister", ""},
    };
    for (const auto& v : kVersion)
        if (std::string_view(v.name) == name)
            return v.value;
    return nullptr;
}

TINTARA_EXPORT const char* TintaraHelpFilePath()
{
    return HelpFilePath().c_str();
}
