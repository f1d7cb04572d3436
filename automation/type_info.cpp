/*
 * Presents the type library's table as COM type information. The library object and the interface
 * descriptions keep no copy of the data: they read the table on request, and an interface's
 * position in it serves as its type info index in both directions. TintaraTypeLib and TypeInfoOf
 * make a new object on each call, and CAutomationObject uses TypeInfoOf to describe its own
 * interface to callers.
 */
#include "automation/type_info.h"

#include "automation/automation_object.h"
#include "resources/type_library_id.h"

namespace {

GUID LibraryGuid()
{
    return GuidFromString(typelib::kLibraryId).value_or(GUID_NULL);
}

// Compares addresses, not contents, so a copy of a table entry counts as foreign. The table's size
// stands for not found, which TypeInfoOf turns into null.
std::size_t IndexOf(const TlInterface& iface)
{
    const auto all = typelib::Interfaces();
    for (std::size_t i = 0; i < all.size(); ++i)
        if (&all[i] == &iface)
            return i;
    return all.size();
}

class CTintaraTypeLib final : public CComObject<ITypeLib> {
public:
    UINT GetTypeInfoCount() override { return static_cast<UINT>(typelib::Interfaces().size()); }
    HRESULT GetTypeInfo(UINT index, ITypeInfo** info) override;
    HRESULT GetTypeInfoOfGuid(const GUID& guid, ITypeInfo** info) override
    {
        if (info == nullptr)
            return E_POINTER;
        *info = nullptr;
        const auto all = typelib::Interfaces();
        // GuidFromString gives an optional, and an empty one equals no GUID, so an entry whose iid
        // does not parse is passed over even when GUID_NULL is asked for.
        for (std::size_t i = 0; i < all.size(); ++i)
            if (GuidFromString(all[i].iid) == guid)
                return GetTypeInfo(static_cast<UINT>(i), info);
        return TYPE_E_ELEMENTNOTFOUND;
    }
    HRESULT GetLibAttr(TLIBATTR* attr) override
    {
        if (attr == nullptr)
            return E_POINTER;
        attr->guid = LibraryGuid();
        attr->lcid = typelib::kLocale;
        attr->wMajorVerNum = typelib::kMajorVersion;
        attr->wMinorVerNum = typelib::kMinorVersion;
        return S_OK;
    }
    HRESULT GetDocumentation(INT index, BSTR* name, BSTR* doc, DWORD* helpContext, BSTR* helpFile) override
    {
        // Index -1 asks for the library itself, 0 and up for an interface of the table. A null out
        // pointer means the caller does not want that item.
        if (index == -1) {
            if (name)
                *name = std::string(typelib::kLibraryName);
            if (doc)
                *doc = std::string(typelib::kHelpString);
            if (helpContext)
                *helpContext = typelib::kHelpContext;
            if (helpFile)
                *helpFile = std::string(typelib::kHelpFile);
            return S_OK;
        }
        const auto all = typelib::Interfaces();
        if (index < 0 || static_cast<std::size_t>(index) >= all.size())
            return TYPE_E_ELEMENTNOTFOUND;
        // The index has just been checked against the table, so TypeInfoOf finds the entry and
        // info is not null.
        ComPtr<ITypeInfo> info = TypeInfoOf(all[static_cast<std::size_t>(index)]);
        return info->GetDocumentation(MEMBERID_NIL, name, doc, helpContext, helpFile);
    }
};

class CInterfaceTypeInfo final : public CComObject<ITypeInfo> {
public:
    explicit CInterfaceTypeInfo(const TlInterface& iface) : iface(iface) {}

    HRESULT GetTypeAttr(TYPEATTR* attr) override
    {
        if (attr == nullptr)
            return E_POINTER;
        *attr = TYPEATTR{};
        attr->guid = GuidFromString(iface.iid).value_or(GUID_NULL);
        attr->lcid = typelib::kLocale;
        attr->typekind = TKIND_DISPATCH;
        // Methods are counted as functions and all other members as variables; both counts start
        // from the zeroed structure.
        for (const TlMember& m : iface.members) {
            if (m.IsMethod())
                ++attr->cFuncs;
            else
                ++attr->cVars;
        }
        attr->wMajorVerNum = typelib::kMajorVersion;
        attr->wMinorVerNum = typelib::kMinorVersion;
        return S_OK;
    }
    HRESULT GetContainingTypeLib(ITypeLib** lib, UINT* index) override
    {
        if (lib == nullptr)
            return E_POINTER;
        *lib = TintaraTypeLib().Detach();
        // The not-found value cannot appear here, because TypeInfoOf makes these objects for table
        // entries only.
        if (index)
            *index = static_cast<UINT>(IndexOf(iface));
        return S_OK;
    }
    HRESULT GetDocumentation(MEMBERID id, BSTR* name, BSTR* doc, DWORD* helpContext, BSTR* helpFile) override
    {
        std::string_view n = iface.name;
        std::string_view h = iface.help;
        // An unknown member id returns before any out parameter is written.
        if (id != MEMBERID_NIL) {
            const TlMember* member = iface.Find(static_cast<std::int32_t>(id));
            if (member == nullptr)
                return TYPE_E_ELEMENTNOTFOUND;
            n = member->name;
            h = member->help;
        }
        if (name)
            *name = std::string(n);
        if (doc)
            *doc = std::string(h);
        // Only the control's interface as a whole has a help context; its members and the other
        // interfaces report 0.
        if (helpContext)
            *helpContext = id == MEMBERID_NIL && &iface == &typelib::Control() ? typelib::kHelpContext : 0;
        if (helpFile)
            *helpFile = std::string(typelib::kHelpFile);
        return S_OK;
    }

private:
    // A reference, so the entry must outlive this object. A copy would have another address and
    // fail the comparisons in IndexOf and GetDocumentation.
    const TlInterface& iface;
};

HRESULT CTintaraTypeLib::GetTypeInfo(UINT index, ITypeInfo** info)
{
    if (info == nullptr)
        return E_POINTER;
    *info = nullptr;
    const auto all = typelib::Interfaces();
    if (index >= all.size())
        return TYPE_E_ELEMENTNOTFOUND;
    *info = TypeInfoOf(all[index]).Detach();
    return S_OK;
}

}  // namespace

ComPtr<ITypeLib> TintaraTypeLib()
{
    return MakeCom<CTintaraTypeLib>();
}

ComPtr<ITypeInfo> TypeInfoOf(const TlInterface& iface)
{
    if (IndexOf(iface) >= typelib::Interfaces().size())
        return nullptr;
    return MakeCom<CInterfaceTypeInfo>(iface);
}

HRESULT CAutomationObject::GetTypeInfoCount(UINT* count)
{
    if (count == nullptr)
        return E_POINTER;
    *count = 1;
    return S_OK;
}

HRESULT CAutomationObject::GetTypeInfo(UINT index, LCID lcid, ITypeInfo** info)
{
    (void)lcid;  // one locale: the library's descriptions serve every caller
    if (info == nullptr)
        return E_POINTER;
    *info = nullptr;
    if (index != 0)
        return DISP_E_BADINDEX;
    // Null for an interface outside the table; the caller then gets E_NOTIMPL and a null *info.
    ComPtr<ITypeInfo> described = TypeInfoOf(iface);
    if (!described)
        return E_NOTIMPL;
    *info = described.Detach();
    return S_OK;
}
