// The classes of the control module (the table in resources/class_table.h) as the
// module looks them up, and the two component categories the control implements.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "platform/com/guid.h"
#include "resources/class_table.h"

// The control first, then the pages in the order of the control's page list.
std::span<const ModuleClass> ModuleClasses();
const ModuleClass& ControlClass();
// The class with clsid; null when the module has none.
const ModuleClass* FindModuleClass(const GUID& clsid);

// The standard categories (CATID_SafeForScripting, CATID_SafeForInitializing) with the
// descriptions registered for locale 0x409.
inline constexpr GUID kCatidSafeForScripting{
    0x7DD95801, 0x9882, 0x11CF, {0x9F, 0xA9, 0x00, 0xAA, 0x00, 0x6C, 0x42, 0xC4}};
inline constexpr GUID kCatidSafeForInitializing{
    0x7DD95802, 0x9882, 0x11CF, {0x9F, 0xA9, 0x00, 0xAA, 0x00, 0x6C, 0x42, 0xC4}};
inline constexpr std::string_view kSafeForScriptingText = "Controls that are safely scriptable";
inline constexpr std::string_view kSafeForInitializingText = "Controls safely initializable from persistent data";

// The control's misc status: OLEMISC_RECOMPOSEONRESIZE, OLEMISC_CANTLINKINSIDE,
// OLEMISC_ACTIVATEWHENVISIBLE, OLEMISC_INSIDEOUT, OLEMISC_SETCLIENTSITEFIRST.
inline constexpr std::uint32_t kControlMiscStatus = 0x20191;
