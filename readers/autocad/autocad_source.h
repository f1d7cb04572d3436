// The AutoCAD drawing source: opens a drawing through our DWG library and turns its
// layers, entities and block definitions into the map model. Coordinates become
// integers at a power-of-ten scale chosen from the drawing's extents; features are
// named from the extended data of the "ADE" (else "ACAD") application, else from the
// NAME attribute of an insert, or by the layer or the handle (nameRule).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "model/data_source.h"
#include "model/map_object.h"
#include "readers/autocad/dwg_library.h"

// Where the features of a drawing take their names from.
enum class DwgNameRule {
    ExtendedDataOrAttribute,  // the extended data's name, else an insert's NAME attribute
    ExtendedData,             // the extended data's name only
    Layer,                    // the entity's layer name
    Handle,                   // the entity's handle, in hexadecimal digits as the file has it
};

// One block definition: the fields of its block-start entity and its converted content.
class CDwgBlock : public CMapBlock {
public:
    std::uint16_t layer = 0;   // layer index of the block-start entity
    std::int16_t color = 256;  // its colour number (replaces "by block" inside the block)
    std::uint16_t word = 0;    // the word at entity-record offset 6
    std::string text;          // the second text of the block-start entity
};

class CAutoCadSource : public CSpatialDataSource {
public:
    CAutoCadSource() = default;
    ~CAutoCadSource() override;

    // Opens the drawing at the path spatialDataName (optionally in double quotes).
    // Returns isOpen; false for an empty path, a path the file moniker does not
    // resolve, or a drawing the library cannot load. An open drawing is closed first.
    // What a damaged drawing could not be read of are the source's warnings (with the
    // drawing's path and the line or byte where each thing was left out).
    bool Open(const std::string& spatialDataName) override;
    // Discards layers and blocks and closes the drawing.
    void Close() override;

    // Why the last Open failed, in one line; empty after a successful one.
    const std::string& FailureReason() const { return failureReason; }

    DwgHandle drawing = nullptr;                     // null when closed
    std::vector<std::unique_ptr<CDwgBlock>> blocks;  // by block index
    std::vector<DwgLayerRecord> layerRecords;        // by layer index
    double scale = 1.0;                              // data units per drawing unit
    double angleBase = 0.0;                          // $ANGBASE, stored
    std::int32_t angleClockwise = 0;                 // $ANGDIR (1 = clockwise), stored
    std::int32_t angleUnits = 0;                     // $AUNITS, stored
    std::int16_t nameAppId = -1;                     // application naming features; -1 none
    // How features are named; read by Open, so it is set before.
    DwgNameRule nameRule = DwgNameRule::ExtendedDataOrAttribute;

private:
    class Converter;
    friend class Converter;

    // Reads the entities in three passes: counting the features of each layer (their
    // room is reserved) and the longest vertex sequence, filling the block definitions,
    // and converting, naming and merging the entities of model space.
    void ReadEntities();
    struct EntityCounts {
        std::size_t features = 0;         // model-space entities that may become features
        std::size_t longestSequence = 0;  // vertices of the longest polyline or mesh
    };
    EntityCounts CountEntities();
    void ReadBlocks(std::size_t longest);
    void ReadModelSpace(std::size_t longest);
    std::string failureReason;
};

// The RGB (0x00BBGGRR) of AutoCAD colour number c; 0 (black) outside 0 to 255.
std::uint32_t DwgColorRgb(int c);

// The style colour of AutoCAD colour number c: kForegroundColor for 7 (white in the
// table, drawn black on a light background and white on a dark one, as CAD programs
// show it), else DwgColorRgb(c).
std::int32_t DwgStyleColor(int c);

// The power-of-ten scale that makes the largest extent coordinate an integer of nine
// digits (1 when it already has more, or when the extents are all 0).
double DwgScaleForExtents(const double min[3], const double max[3]);

// Rounds half away from zero to int32 (saturating; NaN gives 0).
std::int32_t DwgRound(double v);

// The name of the entity of record r under rule: its layer's name for Layer, its
// handle in upper-case hexadecimal digits for Handle (empty when it has none), the
// name in its extended data (DwgFeatureName of appId) otherwise.
std::string DwgEntityName(DwgNameRule rule, const DwgEntityRecord& r, std::string_view eed, std::int16_t appId,
                          std::string_view layerName);

// The feature name in one extended-data string (the quoted values after '=').
std::string DwgNameFromString(std::string_view s);

// The feature name in extended data: the first string of application appId at
// nesting depth 0, by DwgNameFromString; empty when there is none.
std::string DwgFeatureName(std::string_view eed, std::int16_t appId);
