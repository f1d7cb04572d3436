/*
 * Keeps the process-wide table of named clipboard formats and implements both ends of a data
 * transfer. A source holds two lists, the formats it can give and those it will accept. A read
 * searches the first, then returns cached bytes or calls the virtual render hooks, which end in
 * OnRenderGlobalData unless a derived class overrides them. A write is checked against the second
 * list before OnSetData sees it. The reading wrapper asks for global memory only and treats a
 * missing object as one that offers nothing.
 */
#include "platform/olectl/data_object.h"

#include <map>

#include "platform/com/ascii_case.h"
#include "platform/gdi/metafile_dc.h"

namespace {

constexpr CLIPFORMAT kFirstRegisteredFormat = 0xC000;

// Registered format names, in order of registration (index + 0xC000 is the number).
std::vector<std::string>& RegisteredNames()
{
    // A name's position is its number, so entries must never be removed or reordered: the third
    // name registered stays 0xC002.
    static std::vector<std::string> names;
    return names;
}

bool MediaMeet(DWORD offered, DWORD accepted)
{
    // One shared bit is enough: offered 17 (global memory and GDI) meets accepted 16, while
    // TYMED_NULL meets nothing.
    return (offered & accepted) != 0;
}

}  // namespace

CLIPFORMAT RegisterClipboardFormat(std::string_view name)
{
    if (name.empty())
        return 0;
    std::vector<std::string>& names = RegisteredNames();
    for (std::size_t i = 0; i < names.size(); ++i)
        if (EqualsAsciiNoCase(names[i], name))
            return static_cast<CLIPFORMAT>(kFirstRegisteredFormat + i);
    names.emplace_back(name);
    return static_cast<CLIPFORMAT>(kFirstRegisteredFormat + names.size() - 1);
}

std::string GetClipboardFormatName(CLIPFORMAT format)
{
    switch (format) {
    case CF_TEXT: return "CF_TEXT";
    case CF_BITMAP: return "CF_BITMAP";
    case CF_METAFILEPICT: return "CF_METAFILEPICT";
    case CF_PALETTE: return "CF_PALETTE";
    default: break;
    }
    const std::vector<std::string>& names = RegisteredNames();
    // With two names registered, 0xC001 yields index 1 and 0xC002 falls through to the empty text.
    if (format >= kFirstRegisteredFormat && format - kFirstRegisteredFormat < names.size())
        return names[format - kFirstRegisteredFormat];
    return {};
}

CLIPFORMAT PersistPropsetFormat()
{
    static const CLIPFORMAT format = RegisterClipboardFormat("PersistPropset");
    return format;
}

void ReleaseStgMedium(STGMEDIUM& medium)
{
    medium = STGMEDIUM{};
}

// --- COleDataSource ----------------------------------------------------------------

COleDataSource::COleDataSource() = default;

COleDataSource::~COleDataSource() = default;

void COleDataSource::DelayRenderData(CLIPFORMAT cf, const FORMATETC* format)
{
    FORMATETC f = format ? *format : FORMATETC{};
    f.cfFormat = cf;
    getFormats.push_back(Entry{f, false, {}});
}

void COleDataSource::DelaySetData(CLIPFORMAT cf, const FORMATETC* format)
{
    FORMATETC f = format ? *format : FORMATETC{};
    f.cfFormat = cf;
    setFormats.push_back(f);
}

void COleDataSource::CacheGlobalData(CLIPFORMAT cf, std::string bytes)
{
    FORMATETC f;
    f.cfFormat = cf;
    // The description keeps its default medium, TYMED_HGLOBAL, which GetData relies on when it
    // hands out cached bytes.
    getFormats.push_back(Entry{f, true, std::move(bytes)});
}

void COleDataSource::Empty()
{
    getFormats.clear();
    setFormats.clear();
}

// The first entry that fits wins, so the order of registration decides between duplicates. Aspect
// and index are not compared.
const COleDataSource::Entry* COleDataSource::FindGet(const FORMATETC& format) const
{
    for (const Entry& e : getFormats)
        if (e.format.cfFormat == format.cfFormat && MediaMeet(e.format.tymed, format.tymed))
            return &e;
    return nullptr;
}

HRESULT COleDataSource::QueryGetData(const FORMATETC& format)
{
    return FindGet(format) ? S_OK : DV_E_FORMATETC;
}

HRESULT COleDataSource::GetData(const FORMATETC& format, STGMEDIUM& medium)
{
    const Entry* e = FindGet(format);
    if (e == nullptr)
        return DV_E_FORMATETC;
    // Rendering goes into a local medium, so that the caller's stays unchanged when the hook
    // fails.
    STGMEDIUM out;
    if (e->cached) {
        out.tymed = TYMED_HGLOBAL;
        out.hGlobal = e->bytes;
        medium = std::move(out);
        return S_OK;
    }
    // The request in the media both sides accept.
    FORMATETC request = format;
    // A caller accepting 33 (global memory or metafile picture) against an offer of 17 leads to a
    // request for 1.
    request.tymed = format.tymed & e->format.tymed;
    if (!OnRenderData(request, out))
        return E_FAIL;
    medium = std::move(out);
    return S_OK;
}

HRESULT COleDataSource::SetData(const FORMATETC& format, STGMEDIUM& medium, BOOL release)
{
    bool accepted = false;
    // The medium actually passed is tested, not the media named in format. A refusal here leaves
    // it untouched with the caller.
    for (const FORMATETC& f : setFormats)
        if (f.cfFormat == format.cfFormat && MediaMeet(f.tymed, medium.tymed))
            accepted = true;
    if (!accepted)
        return DV_E_FORMATETC;
    return OnSetData(format, medium, release != FALSE) ? S_OK : E_FAIL;
}

std::vector<FORMATETC> COleDataSource::EnumFormatEtc(DWORD direction)
{
    std::vector<FORMATETC> out;
    if (direction == DATADIR_SET)
        return setFormats;
    for (const Entry& e : getFormats)
        out.push_back(e.format);
    return out;
}

bool COleDataSource::OnRenderGlobalData(const FORMATETC&, std::string&)
{
    return false;
}

bool COleDataSource::OnRenderData(const FORMATETC& format, STGMEDIUM& medium)
{
    if ((format.tymed & TYMED_HGLOBAL) == 0)
        return false;
    std::string bytes;
    if (!OnRenderGlobalData(format, bytes))
        return false;
    medium.tymed = TYMED_HGLOBAL;
    medium.hGlobal = std::move(bytes);
    return true;
}

bool COleDataSource::OnSetData(const FORMATETC&, STGMEDIUM&, bool)
{
    return false;
}

// --- COleDataObject ----------------------------------------------------------------

bool COleDataObject::IsDataAvailable(CLIPFORMAT cf) const
{
    if (!object)
        return false;
    FORMATETC f;
    f.cfFormat = cf;
    return object->QueryGetData(f) == S_OK;
}

bool COleDataObject::GetGlobalData(CLIPFORMAT cf, std::string& bytes) const
{
    if (!object)
        return false;
    FORMATETC f;
    f.cfFormat = cf;
    STGMEDIUM medium;
    // The medium is checked as well as the result, since only TYMED_HGLOBAL fills hGlobal; bytes
    // is unchanged on failure.
    if (FAILED(object->GetData(f, medium)) || medium.tymed != TYMED_HGLOBAL)
        return false;
    bytes = std::move(medium.hGlobal);
    return true;
}
