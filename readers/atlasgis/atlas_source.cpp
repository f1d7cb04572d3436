#include "readers/atlasgis/atlas_source.h"

#include "model/file_moniker.h"
#include "platform/com/bstr.h"
#include "platform/com/unknown.h"
#include "readers/atlasgis/atlas_file.h"
#include "readers/common/spatial_data_name.h"

CAtlasSource::~CAtlasSource() = default;

bool CAtlasSource::Open(const std::string& spatialDataName)
{
    CAtlasKeywords::Get();
    CAtlasFile file;
    for (const std::string& path : SplitSpatialDataName(spatialDataName)) {
        if (path.empty())
            continue;
        const std::wstring wide = AnsiToWide(path);
        ComPtr<IMoniker> moniker;
        ComPtr<IBindCtx> bindContext;
        if (FAILED(MakeFileMoniker(nullptr, wide.c_str(), moniker.ReleaseAndGetAddressOf())) ||
            FAILED(CreateBindCtx(0, bindContext.ReleaseAndGetAddressOf())))
            continue;
        if (file.Open(bindContext.Get(), moniker.Get())) {
            if (isOpen != 1)
                coordSys = file.coordSys;
            if (SameCoordSys(file.coordSys, coordSys) && file.ReadLayers(layers)) {
                GrowExtent(file.extent);
                isOpen = 1;
            }
        }
        file.Close();
    }
    return isOpen == 1;
}
