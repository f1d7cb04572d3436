// One AtlasGIS geographic file set: the geographic file (.agf: header, layer table,
// coordinate system, names and geometry), its index file (.aif: one record per
// feature) and the optional layer settings file (.lay: default styles of the layers).
//
// Both binary files are read whole through their monikers' streams when the set is
// opened, and every later read is bounded by the bytes actually held.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "model/coord_sys.h"
#include "model/data_source.h"
#include "model/geometry.h"
#include "model/layer.h"
#include "model/map_object.h"
#include "platform/com/objidl.h"
#include "readers/atlasgis/atlas_keywords.h"
#include "readers/atlasgis/atlas_records.h"
#include "readers/common/text_tokenizer.h"

class CAtlasFile {
public:
    // Values of `state`.
    enum : std::int32_t { kNotOpened = -1, kOpened = 0, kIndexMissing = -2 };

    static constexpr std::uint16_t kGeographicMagic = 0x1231;
    static constexpr std::uint16_t kIndexMagic = 0x1232;

    CAtlasFile();
    CAtlasFile(const CAtlasFile&) = delete;
    CAtlasFile& operator=(const CAtlasFile&) = delete;
    ~CAtlasFile();

    // Opens the file set whose geographic file the moniker names: checks both magic
    // numbers, reads the header, the coordinate-system block and the layer table, and
    // opens the index file beside it (".aif"). Returns true when both files opened.
    // Fails, leaving the set closed, when the moniker is not a file moniker, the
    // geographic file is missing, has the wrong magic number or a header or
    // coordinate-system block that the file does not hold, or its layer table lies
    // outside the file; `state` is kIndexMissing when the index file is missing or wrong.
    bool Open(IBindCtx* bindContext, IMoniker* moniker);
    // The same for a path (a file moniker is made for it).
    bool Open(const std::string& path);

    // Appends this file set's layers and their features to `layers`, with the styles of
    // the settings file beside it. Returns false when the set is not open or a record
    // names a layer entry of unknown kind; the layers this call added are then removed
    // again, so a failed file leaves `layers` as it was.
    bool ReadLayers(std::vector<CMapLayer>& layers);

    // Applies the layer settings text of `in` to the layers of `layers` from index
    // `firstLayer` on (this file set's layers). A text that does not begin with
    // "TokVfy" version 4 changes nothing; neither does a layer block that is cut short.
    void ReadLayerSettings(CTextReader& in, std::vector<CMapLayer>& layers, std::size_t firstLayer) const;

    // Releases both files and the layer table and resets the extent to empty.
    void Close();

    // The feature name stored at `offset` with `length` bytes (empty for 0 or for
    // bytes outside the file), without the code before a 0x04 byte.
    std::string ReadFeatureName(std::int32_t offset, std::int16_t length) const;
    // The region or polyline of a record, with the vertices of its geometry block that
    // lie inside the file; bounds computed.
    std::unique_ptr<CMapRegion> ReadAtlasRegion(const CAtlasRecord& record) const;
    std::unique_ptr<CMapPolyline> ReadAtlasPolyline(const CAtlasRecord& record) const;

    RECT extent = kEmptyRect;
    std::int32_t recordCount = 0;
    std::int32_t deletedCount = 0;
    std::vector<CAtlasLayerEntry> layerTable;  // the entries of entryCount that the file holds
    std::int16_t entryCount = 0;               // as the header gives it
    std::int32_t firstLayer = 0;               // index in the source's layers of this file's first layer
    const CAtlasKeywords* keywords = nullptr;
    CCoordSys coordSys;
    std::int32_t state = kNotOpened;
    // What could not be read of the set by the last Open and ReadLayers (a layer table,
    // index, names or geometry cut short by the end of their file), each naming its file.
    std::vector<CReadWarning> warnings;
    // Why the last Open or ReadLayers failed, in a few words; empty after success.
    std::string failure;

private:
    // Closes the set, notes why and returns false.
    bool Fail(const char* why);
    // The geometry block of a record: the bytes of it that lie inside the file.
    std::span<const std::uint8_t> GeometryBlock(const CAtlasRecord& record) const;
    // The index record i, or false when the index file does not hold it whole.
    bool RecordAt(std::size_t i, CAtlasRecord& record) const;
    std::size_t HeldRecords() const;

    std::string geographicPath;            // display name of the .agf
    std::string indexPath;                 // the .aif found beside it
    std::vector<std::uint8_t> geographic;  // contents of the .agf
    std::vector<std::uint8_t> index;       // contents of the .aif
};
