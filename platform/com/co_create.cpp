// Creation of classes by CLSID or ProgID through the registry of RegistryDirectory()
// and the InprocServer32 module each class names.
#include <dlfcn.h>

#include <map>
#include <mutex>
#include <string>

#include "platform/com/class_factory.h"
#include "platform/com/registry.h"

namespace {

// The modules loaded so far, by path. They stay loaded for the life of the process:
// objects and class objects handed out may still run their code.
DllGetClassObjectFn LoadedModule(const std::string& path, HRESULT& hr)
{
    static std::mutex mutex;
    static std::map<std::string, void*> modules;
    std::lock_guard<std::mutex> guard(mutex);
    void*& handle = modules[path];
    if (handle == nullptr)
        handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        modules.erase(path);
        hr = CO_E_DLLNOTFOUND;
        return nullptr;
    }
    auto entry = reinterpret_cast<DllGetClassObjectFn>(::dlsym(handle, "DllGetClassObject"));
    hr = entry ? S_OK : CO_E_ERRORINDLL;
    return entry;
}

}  // namespace

HRESULT CLSIDFromProgID(std::string_view progId, CLSID* clsid)
{
    if (clsid == nullptr)
        return E_POINTER;
    *clsid = GUID_NULL;
    const std::optional<GUID> found = CRegistry(RegistryDirectory()).FindProgId(progId);
    if (!found)
        return REGDB_E_CLASSNOTREG;
    *clsid = *found;
    return S_OK;
}

HRESULT CoGetClassObject(REFCLSID clsid, DWORD context, REFIID iid, void** object)
{
    if (object == nullptr)
        return E_POINTER;
    *object = nullptr;
    if ((context & CLSCTX_INPROC_SERVER) == 0)
        return REGDB_E_CLASSNOTREG;  // in-process servers only
    const std::optional<CRegKey> key = CRegistry(RegistryDirectory()).Get(CRegistry::kClasses, clsid);
    const std::optional<std::string> path = key ? key->Value(regkey::kInprocServer) : std::nullopt;
    if (!path || path->empty())
        return REGDB_E_CLASSNOTREG;
    HRESULT hr = S_OK;
    const DllGetClassObjectFn entry = LoadedModule(*path, hr);
    if (entry == nullptr)
        return hr;
    return entry(clsid, iid, object);
}

HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID iid, void** object)
{
    if (object == nullptr)
        return E_POINTER;
    *object = nullptr;
    ComPtr<IClassFactory> factory;
    const HRESULT hr = CoGetClassObject(clsid, context, IID_IClassFactory, factory.ReleaseAndGetVoidAddress());
    if (FAILED(hr))
        return hr;
    return factory->CreateInstance(outer, iid, object);
}
