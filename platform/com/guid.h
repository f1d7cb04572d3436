// GUIDs: the 128-bit identifiers of interfaces and classes, with their registry text
// form "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}".
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

struct GUID {
    std::uint32_t Data1 = 0;
    std::uint16_t Data2 = 0;
    std::uint16_t Data3 = 0;
    std::uint8_t Data4[8] = {};

    friend constexpr bool operator==(const GUID& a, const GUID& b)
    {
        if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3)
            return false;
        for (int i = 0; i < 8; ++i)
            if (a.Data4[i] != b.Data4[i])
                return false;
        return true;
    }
};

using IID = GUID;
using CLSID = GUID;
using REFIID = const IID&;
using REFCLSID = const CLSID&;

inline constexpr GUID GUID_NULL{};

// "{6BA7B810-9DAD-11D1-80B4-00C04FD430C8}" style, upper-case hexadecimal.
std::string GuidToString(const GUID& guid);
// Parses the text form, with or without the braces; nullopt for anything else.
std::optional<GUID> GuidFromString(std::string_view text);

struct GuidHash {
    std::size_t operator()(const GUID& g) const noexcept;
};
