// MapInfo interchange files: the .mif text (a header, then the objects of the Data
// section with their styles) and the .mid text (one attribute row per object). They
// read into the same layer, features, styles and coordinate system as the same data
// stored as a native table: coordinates become the integers a native table of the same
// bounds stores, and styles go through the native reader's builders.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "model/coord_sys.h"
#include "model/data_source.h"
#include "model/geometry.h"
#include "model/layer_fields.h"
#include "readers/mapinfo/tab_keywords.h"

class CMapLayer;

class CMifFile {
public:
    // Opens the .mif file at `path` and the .mid file beside it (found without regard to
    // case; a missing .mid leaves the features unnamed, and says so in Notes). False,
    // with Failure() saying why, when the .mif cannot be read or holds no interchange
    // header with a Data section.
    bool Open(const std::string& path);
    // The same for texts already in memory (the .mid text may be empty).
    bool Read(std::string mif, std::string mid);

    // Reads the objects into `layer`, each named by the name field of its row, and gives
    // the layer its fields (from Columns), their reader (over the .mid rows), its name
    // field and its table name (the file's name without extension). Text that is no
    // object, and objects that cannot be read, are stepped over and noted.
    // Returns false only when the text held objects and none could be read.
    bool ReadInto(CMapLayer& layer);

    const std::string& Failure() const { return failure_; }
    // What could not be read, in file order, each with its file and line: at most
    // kMaxNotes, and a last one counting the rest.
    const std::vector<CReadWarning>& Warnings() const { return warnings_; }
    const CCoordSys& CoordSys() const { return coordSys_; }
    // The union of the bounds of the objects read; empty before ReadInto or without any.
    const RECT& Extent() const { return extent_; }
    const std::vector<CFieldDef>& Fields() const { return fields_; }
    // The fields as a layer lists them.
    std::vector<CLayerField> LayerFields() const;
    // The name of the field that names the features, empty when there is none.
    std::string NameFieldName() const;
    const std::string& Charset() const { return charset_; }
    char Delimiter() const { return delimiter_; }
    // The coordinate bounds the integers are scaled to (from the CoordSys clause or the
    // default for its projection): xmin, ymin, xmax, ymax.
    const double (&Bounds() const)[4] { return bounds_; }

    static constexpr std::size_t kMaxNotes = 20;

private:
    struct Token;
    class Tokens;
    struct DataReader;

    bool ParseHeader();
    void ParseCoordSys(std::string_view clause, int line);
    void ParseTransform(std::string_view clause);
    void SetScale();
    void Note(int line, std::string text);

    std::string path_;     // of the .mif, empty for texts given by Read
    std::string midPath_;  // of the .mid, empty when there is none or for Read
    std::string mif_;
    std::string mid_;
    std::size_t dataStart_ = 0;  // offset of the first byte after the "Data" line
    int dataLine_ = 0;           // line number of that byte
    bool haveMid_ = true;
    std::string failure_;
    std::vector<CReadWarning> warnings_;
    std::size_t notesLeftOut_ = 0;
    std::vector<CFieldDef> fields_;
    int nameField_ = -1;
    std::string charset_;
    char delimiter_ = '\t';
    CCoordSys coordSys_;
    double bounds_[4] = {-1000.0, -1000.0, 1000.0, 1000.0};
    // Transform clause: file coordinates times the multipliers plus the displacements.
    double transform_[4] = {1.0, 1.0, 0.0, 0.0};
    double scale_[2] = {1e6, 1e6};
    double displacement_[2] = {0.0, 0.0};
    RECT extent_ = kEmptyRect;
};
