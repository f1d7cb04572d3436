// What an in-process server offers its callers: IClassFactory, the class object that
// creates instances of one class, the signatures of the module's four entry points, and
// the creation of a class by CLSID or ProgID through the registry (CoCreateInstance).
#pragma once

#include <string_view>

#include "platform/com/unknown.h"

inline constexpr IID IID_IClassFactory{0x00000001, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

class IClassFactory : public IUnknown {
public:
    static constexpr IID kIid = IID_IClassFactory;

    // A new instance asked for as iid in *object. CLASS_E_NOAGGREGATION when outer is
    // not null (no class of ours aggregates), E_NOINTERFACE when the object lacks iid.
    virtual HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** object) = 0;
    // TRUE keeps the module loaded (DllCanUnloadNow answers S_FALSE) until a matching
    // LockServer(FALSE).
    virtual HRESULT LockServer(BOOL lock) = 0;
};

// The entry points of a module, as dlsym finds them.
using DllGetClassObjectFn = HRESULT (*)(REFCLSID clsid, REFIID iid, void** object);
using DllCanUnloadNowFn = HRESULT (*)();
using DllRegisterServerFn = HRESULT (*)();
using DllUnregisterServerFn = HRESULT (*)();

inline constexpr DWORD CLSCTX_INPROC_SERVER = 0x1;

// The CLSID registered for progId (looked up in the registry of RegistryDirectory());
// REGDB_E_CLASSNOTREG when no class has it, E_POINTER when clsid is null.
HRESULT CLSIDFromProgID(std::string_view progId, CLSID* clsid);

// The class object of clsid: the module named by the class's InprocServer32 key is
// loaded (once per process; it stays loaded) and its DllGetClassObject asked.
// REGDB_E_CLASSNOTREG when the class is not registered, CO_E_DLLNOTFOUND when the module
// cannot be loaded, CO_E_ERRORINDLL when it lacks the entry point, else the module's
// answer.
HRESULT CoGetClassObject(REFCLSID clsid, DWORD context, REFIID iid, void** object);

// A new instance of clsid through its class object; the errors of CoGetClassObject and
// of CreateInstance.
HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID iid, void** object);
