/*
 * Opens the listed file sets one after another through a single reused file object and merges them
 * into this source. A set must open, match the coordinate system in force and deliver its layers,
 * in that order, before its layers, warnings and extent are added. A set that fails leaves a text
 * in the failure list, and the loop goes on to the next path.
 */
#include "readers/atlasgis/atlas_source.h"

#include <utility>
#include <vector>

#include "model/file_moniker.h"
#include "model/vertex_store.h"
#include "platform/com/bstr.h"
#include "platform/com/unknown.h"
#include "readers/atlasgis/atlas_file.h"
#include "readers/common/spatial_data_name.h"

CAtlasSource::~CAtlasSource() = default;

void CAtlasSource::Close()
{
    CSpatialDataSource::Close();
    failure.clear();
}

bool CAtlasSource::Open(const std::string& spatialDataName)
{
    // The objects, vertices and feature names this opening reads go into shared blocks.
    CVertexArena vertices;
    CVertexArena::Scope storing(vertices);
    failure.clear();
    auto note = [this](const std::string& path, const std::string& why) {
        if (!failure.empty())
            failure += "; ";
        failure += "\"" + path + "\": " + why;
    };
    CAtlasKeywords::Get();
    CAtlasFile file;
    bool named = false;
    for (const std::string& path : SplitSpatialDataName(spatialDataName)) {
        if (path.empty())
            continue;
        named = true;
        const std::wstring wide = AnsiToWide(path);
        ComPtr<IMoniker> moniker;
        ComPtr<IBindCtx> bindContext;
        if (FAILED(MakeFileMoniker(nullptr, wide.c_str(), moniker.ReleaseAndGetAddressOf())) ||
            FAILED(CreateBindCtx(0, bindContext.ReleaseAndGetAddressOf()))) {
            note(path, "not a file name");
            continue;
        }
        if (!file.Open(bindContext.Get(), moniker.Get())) {
            note(path, file.failure);
        } else {
            // Until one set has been accepted, each opened set replaces the coordinate system, so
            // a set whose layers then fail to read does not bind the sets after it.
            if (!IsOpen())
                coordSys = file.coordSys;
            if (!SameCoordSys(file.coordSys, coordSys)) {
                note(path, "its coordinate system differs from that of the first file set");
            } else if (std::vector<CMapLayer> read; !file.ReadLayers(read)) {
                note(path, file.failure);
            } else {
                // Layers were collected in a local vector, so they reach the source only once the
                // whole set has been read.
                for (CMapLayer& layer : read)
                    AddLayer(std::move(layer));
                for (CReadWarning& w : file.warnings)
                    AddWarning(std::move(w));
                GrowExtent(file.extent);
                MarkOpen();
            }
        }
        // Runs after the failure text and warnings have been taken from the file object, which the
        // next path reuses.
        file.Close();
    }
    if (!named)
        failure = "no file set named";
    return IsOpen();
}
