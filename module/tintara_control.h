// What a host of the loadable control module (libtintara-control.so) sees of it:
// the interface through which a host created by name reaches the control object, and
// the module's own entry points besides the four COM ones.
//
// A host that creates "Tintrix.TintrixCtrl.1" through CoCreateInstance gets an object
// answering IDispatch (also as _DTessel) and ITintaraControl. The host must be built
// from the same sources as the module: ITintaraControl hands out the C++ control.
#pragma once

#include <cstddef>

#include "platform/com/unknown.h"

class CTesselCtrl;

inline constexpr IID IID_ITintaraControl{0x6C1B7E02, 0x4F0D, 0x4A3C, {0x9E, 0x51, 0x2B, 0x7A, 0x10, 0xC4, 0x3D, 0x02}};

class ITintaraControl : public IUnknown {
public:
    static constexpr IID kIid = IID_ITintaraControl;
    // The control the object owns; it lives as long as the object.
    virtual CTesselCtrl* Control() = 0;
    // sizeof(CTesselCtrl) in the module's build: a host built otherwise must not use
    // Control().
    virtual std::size_t ControlSize() = 0;
};

// The module's version resource, read with dlsym(handle, "TintaraVersionValue"):
// the value of FileDescription, FileVersion, ProductVersion, InternalName, ProductName,
// OriginalFilename, OLESelfRegister or FixedFileVersion ("1,1,0,73"); null for any
// other name. The strings live as long as the module.
using TintaraVersionValueFn = const char* (*)(const char* name);
// The help file path, "Tintrix.hlp" in the module's folder (dlsym "TintaraHelpFilePath").
using TintaraHelpFilePathFn = const char* (*)();
