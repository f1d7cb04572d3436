// The identity of the type library: its GUID, version and locale, the help file and
// help context it names, and the coclass of the control. Fixed once; a registered
// library is found again by these values.
#pragma once

#include <cstdint>
#include <string_view>

namespace typelib {

inline constexpr std::string_view kLibraryName = "TintaraLib";
inline constexpr std::string_view kLibraryId = "{6C1B7E00-4F0D-4A3C-9E51-2B7A10C43D00}";
inline constexpr std::uint16_t kMajorVersion = 1;
inline constexpr std::uint16_t kMinorVersion = 1;
inline constexpr std::uint32_t kLocale = 0x409;
inline constexpr std::string_view kHelpString = "Tintara control module";
inline constexpr std::string_view kHelpFile = "Tintrix.hlp";
inline constexpr std::uint32_t kHelpContext = 500;

// The coclass of the control, whose default interface is _DTessel and default source
// _DTesselEvents.
inline constexpr std::string_view kControlClassName = "Tintara";
inline constexpr std::string_view kControlClassId = "{6C1B7E01-4F0D-4A3C-9E51-2B7A10C43D01}";

}  // namespace typelib
