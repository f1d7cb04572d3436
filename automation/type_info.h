// The type library as objects: one ITypeLib over the library's table, and one ITypeInfo
// per interface of it. Every automation object answers GetTypeInfo with the description
// of its own interface.
#pragma once

#include "platform/com/type_info.h"
#include "resources/type_library.h"

// The library (GUID, version 1.1, locale 0x409) with every interface of the table.
ComPtr<ITypeLib> TintaraTypeLib();
// The description of iface; null when iface is not one of the library's.
ComPtr<ITypeInfo> TypeInfoOf(const TlInterface& iface);
