// The base class of the spatial data readers: their layers, extent and coordinate system.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "model/coord_sys.h"
#include "model/geometry.h"
#include "model/layer.h"

// Something a reader could not read while the source still opened: what it holds is
// incomplete (a file cut short, records beyond the end, a part it had to skip). `file`
// names the file concerned; `offset` is a byte position and `line` a 1-based line in it,
// each -1 when not known.
struct CReadWarning {
    std::string reason;
    std::string file;
    std::int64_t offset = -1;
    std::int64_t line = -1;

    bool operator==(const CReadWarning&) const = default;
};

// "read partly: REASON", then where: " (FILE, byte N)", " (FILE, line N)" or " (FILE)".
std::string DescribeReadWarning(const CReadWarning& warning);

class CSpatialDataSource {
public:
    CSpatialDataSource() = default;
    CSpatialDataSource(const CSpatialDataSource&) = delete;
    CSpatialDataSource& operator=(const CSpatialDataSource&) = delete;
    virtual ~CSpatialDataSource();

    // Reads the data at path, appends layers, grows extent and marks the source open on
    // success. Returns false when nothing could be read (IsOpen keeps its value).
    virtual bool Open(const std::string& path) = 0;
    // Destroys all layers, marks the source closed and sets extent to the empty rectangle;
    // the coordinate-system block keeps its values.
    virtual void Close();

    // Changes with every Close (and so with every reopening), and differs between
    // sources: whoever keeps per-feature data of the layers knows when it is out of date.
    std::uint64_t Generation() const { return generation_; }

    bool IsOpen() const { return isOpen_; }
    // Readers call this once they have added what they read (tests that fill a source by
    // hand too); only Close ends it.
    void MarkOpen() { isOpen_ = true; }

    // Drawing order: later layers lie on top. Layers are added by the readers and all go
    // at Close; in between a layer's flags and features may change in place.
    const std::vector<CMapLayer>& Layers() const { return layers_; }
    CMapLayer& EditLayer(std::size_t index) { return layers_.at(index); }
    CMapLayer& AddLayer(CMapLayer layer) { return layers_.emplace_back(std::move(layer)); }
    void ReserveLayers(std::size_t count) { layers_.reserve(count); }

    // Names the features of layer `index` by the values of its field `fieldName`
    // (without regard to case). A layer that was named after its old name field takes
    // the new field's name, and the layer names are then kept distinct as
    // DistinctLayerNames does. Takes a new Generation, since every feature may have
    // another name. Returns false, changing nothing, with `why` saying so, when there
    // is no such layer or field or the values cannot be read.
    bool NameFeaturesBy(std::size_t index, std::string_view fieldName, std::string& why);
    // Every layer whose name it shares (without regard to case) with another layer,
    // and which knows the table it was read from, is named after that table instead.
    void DistinctLayerNames();

    // What the readers could not read of the data they opened, in the order they found
    // it; Close empties the list. At most kMaxWarnings are kept, the rest only counted.
    const std::vector<CReadWarning>& Warnings() const { return warnings_; }
    std::size_t WarningsLeftOut() const { return warningsLeftOut_; }
    void AddWarning(CReadWarning warning);
    static constexpr std::size_t kMaxWarnings = 100;

    // Grows extent to include r (an empty r changes nothing).
    void GrowExtent(const RECT& r);

    RECT extent = kEmptyRect;
    CCoordSys coordSys;

private:
    static std::uint64_t NextGeneration();

    bool isOpen_ = false;
    std::vector<CMapLayer> layers_;
    std::vector<CReadWarning> warnings_;
    std::size_t warningsLeftOut_ = 0;
    std::uint64_t generation_ = NextGeneration();
};
