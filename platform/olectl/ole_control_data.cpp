// The data transfer of COleControl: its data object with delayed rendering, the base
// formats (metafile picture and persistent properties), and the flush of the clipboard
// when the control goes away.
#include "platform/olectl/ole_control.h"

#include "platform/gdi/metafile_dc.h"
#include "platform/olectl/control_data_source.h"

namespace {

// HIMETRIC units (0.01 mm) of a length in pixels at 96 dots per inch.
int PixelsToHimetric(int pixels)
{
    return static_cast<int>(static_cast<long long>(pixels) * 2540 / 96);
}

}  // namespace

bool CControlDataSource::OnRenderData(const FORMATETC& format, STGMEDIUM& medium)
{
    return owner != nullptr && owner->OnRenderData(format, medium);
}

bool CControlDataSource::OnSetData(const FORMATETC& format, STGMEDIUM& medium, bool release)
{
    return owner != nullptr && owner->OnSetData(format, medium, release);
}

IDataObject* COleControl::GetDataObject()
{
    if (!dataSource) {
        dataSource = MakeCom<CControlDataSource>(this);
        SetInitialDataFormats(*dataSource);
    }
    return dataSource.Get();
}

void COleControl::SetInitialDataFormats(COleDataSource& source)
{
    FORMATETC picture;
    picture.tymed = TYMED_MFPICT;
    source.DelayRenderData(CF_METAFILEPICT, &picture);
    source.DelayRenderData(PersistPropsetFormat());
    source.DelaySetData(PersistPropsetFormat());
}

bool COleControl::OnRenderData(const FORMATETC& format, STGMEDIUM& medium)
{
    if (format.cfFormat == CF_METAFILEPICT && (format.tymed & TYMED_MFPICT)) {
        auto metafile = std::make_shared<CMetaFileDC>(SIZE{width, height});
        const RECT bounds{0, 0, width, height};
        OnDrawMetafile(metafile.get(), bounds);
        medium.tymed = TYMED_MFPICT;
        medium.hMetaFilePict =
            METAFILEPICT{MM_ANISOTROPIC, PixelsToHimetric(width), PixelsToHimetric(height), std::move(metafile)};
        return true;
    }
    if ((format.tymed & TYMED_HGLOBAL) == 0)
        return false;
    std::string bytes;
    if (!OnRenderGlobalData(format, bytes))
        return false;
    medium.tymed = TYMED_HGLOBAL;
    medium.hGlobal = std::move(bytes);
    return true;
}

bool COleControl::OnRenderGlobalData(const FORMATETC& format, std::string& bytes)
{
    if (format.cfFormat != PersistPropsetFormat())
        return false;
    // A copy to the clipboard is not a save: the container must still see unsaved
    // changes, so the modified flag (which the exchange may clear) is put back.
    const bool wasModified = modified;
    CPropertyBag bag;
    CPropExchange px = CPropExchange::ForSave(bag);
    DoPropExchange(&px);
    if (wasModified)
        SetModifiedFlag(true);
    bytes = bag.ToText();
    return true;
}

bool COleControl::OnSetData(const FORMATETC& format, STGMEDIUM& medium, bool release)
{
    if (format.cfFormat != PersistPropsetFormat() || medium.tymed != TYMED_HGLOBAL)
        return false;
    LoadPropertiesText(medium.hGlobal);
    if (release)
        ReleaseStgMedium(medium);
    return true;
}

void COleControl::ReleaseDataSource()
{
    if (!dataSource)
        return;
    IClipboard* clipboard = Clipboard();
    if (clipboard && clipboard->IsCurrent(dataSource.Get()))
        clipboard->Flush();
    dataSource->Detach();
    dataSource = nullptr;
}
