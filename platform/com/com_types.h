// The fixed-size integer types of the Windows API that the rest of the system is written
// against, and BOOL with TRUE and FALSE.
#pragma once

#include <cstdint>

using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using UINT = std::uint32_t;
using ULONG = std::uint32_t;
using USHORT = std::uint16_t;
using SHORT = std::int16_t;
using LONG = std::int32_t;
using INT = std::int32_t;
using LCID = std::uint32_t;

// A 32-bit truth value: 0 is false, anything else true (functions return TRUE = 1).
using BOOL = std::int32_t;
inline constexpr BOOL TRUE = 1;
inline constexpr BOOL FALSE = 0;

// Wide characters of COM interfaces (paths of monikers and streams).
using OLECHAR = wchar_t;
