// A drawing decoded from DXF, as our DWG library holds it: header values, layers,
// registered applications, block definitions and the entity sequences of model space
// and of each block. Coordinates are in the world coordinate system (entities given
// in an object coordinate system are brought into it), angles in radians.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "readers/autocad/dwg_library.h"

struct CDxfLayer {
    std::string name;
    std::uint8_t flags = 0;  // 1 frozen, 2 frozen in new viewports, 4 locked
    std::int16_t color = 7;  // negative: off
};

// A text of an entity, held in the drawing's text pool.
struct CDxfTextRef {
    std::uint32_t offset = 0;
    std::uint32_t length = 0;
};

// The fields of the entity types beyond those every entity has, by meaning. An entity
// holds those of its type only (CDxfEntity::SetType chooses them).
struct CDxfArcFields {  // circle and arc
    double radius = 0.0;
    double startAngle = 0.0;  // radians, counterclockwise
    double endAngle = 0.0;
};
struct CDxfTextFields {  // text, attribute, attribute definition
    double height = 0.0;
    double widthFactor = 1.0;
    double rotation = 0.0;  // radians
    std::uint8_t hjust = 0, vjust = 0;
};
struct CDxfInsertFields {
    double scaleX = 1.0, scaleY = 1.0, scaleZ = 1.0;
    double rotation = 0.0;  // radians
    // An array (MINSERT): the columns and rows as the file gives them, and their spacing.
    double columnSpacing = 0.0, rowSpacing = 0.0;
    std::int32_t columns = 0;
    std::int16_t rows = 0;
    std::int16_t attribsFollow = 0;
    std::int32_t block = -1;  // block index; -1 missing, cyclic or too deep

    // The columns and rows of the array, each at least 1, and the cells they make.
    std::int32_t Columns() const { return std::clamp<std::int32_t>(columns, 1, INT16_MAX); }
    std::int32_t Rows() const { return std::max<std::int32_t>(rows, 1); }
    std::uint64_t Cells() const { return static_cast<std::uint64_t>(Columns()) * static_cast<std::uint64_t>(Rows()); }
};
struct CDxfPolylineFields {
    std::int16_t meshM = 0, meshN = 0;  // vertex counts of a mesh
};
struct CDxfVertexFields {
    double startWidth = 0.0, endWidth = 0.0;
    double bulge = 0.0;          // tangent of a quarter of the arc to the next vertex
    std::int16_t faces[4] = {};  // vertex numbers of a face record
    std::uint16_t loop = 0;      // hatch vertex: its boundary loop, from 1
};

// One entity (see dwgEntGet for the record it fills).
struct CDxfEntity {
    std::uint8_t type = 0;
    std::uint16_t layer = 0;
    std::int16_t color = 256;  // 0 by block, 256 by layer
    std::uint16_t word = 0;    // 1 paper space, 2 invisible
    std::uint64_t handle = 0;  // group 5, 0 when not given
    // The points: the first (start, centre, insertion point, first corner), the second
    // (line end, text alignment point, second corner), the third and fourth corners.
    DwgPoint3 p[4];
    std::int32_t flags = 0;  // polyline, vertex, attribute and block flags; 1 solid hatch
    union {
        CDxfArcFields arc;
        CDxfTextFields text;
        CDxfInsertFields insert;
        CDxfPolylineFields polyline;
        CDxfVertexFields vertex;
    };
    CDxfTextRef value;   // text value, attribute value, default value
    CDxfTextRef tag;     // attribute tag; block name of a block start
    CDxfTextRef prompt;  // attribute prompt; second text of a block start
    std::uint32_t eedOffset = 0;
    std::uint16_t eedLength = 0;

    CDxfEntity() : insert{} {}
    // Sets the type and the fields of that type to their defaults (an insert's scales
    // and a text's width factor 1, the rest 0).
    void SetType(std::uint8_t t)
    {
        type = t;
        switch (t) {
        case DwgType::Circle:
        case DwgType::Arc: arc = CDxfArcFields{}; break;
        case DwgType::Text:
        case DwgType::Attribute:
        case DwgType::AttributeDef: text = CDxfTextFields{}; break;
        case DwgType::Polyline: polyline = CDxfPolylineFields{}; break;
        case DwgType::Vertex: vertex = CDxfVertexFields{}; break;
        default: insert = CDxfInsertFields{}; break;
        }
    }
};

// The entities of a drawing in chunks of fixed size: growing allocates one chunk per
// kChunk entities and never moves what was read.
class CDxfEntityStore {
public:
    static constexpr std::size_t kChunk = 1024;

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    CDxfEntity& operator[](std::size_t i) { return chunks_[i / kChunk][i % kChunk]; }
    const CDxfEntity& operator[](std::size_t i) const { return chunks_[i / kChunk][i % kChunk]; }
    void push_back(CDxfEntity&& e)
    {
        if (size_ % kChunk == 0)
            chunks_.push_back(std::make_unique<CDxfEntity[]>(kChunk));
        (*this)[size_++] = std::move(e);
    }

private:
    std::vector<std::unique_ptr<CDxfEntity[]>> chunks_;
    std::size_t size_ = 0;
};

struct CDxfBlock {
    std::string name;
    DwgPoint3 base;
    std::vector<std::uint32_t> sequence;  // entity indices: block start ... block end
};

using CDxfWarning = DwgWarning;

struct CDxfDrawing {
    std::string acadVersion;  // $ACADVER, e.g. "AC1009"
    bool hasExtMin = false, hasExtMax = false;
    DwgPoint3 extMin, extMax;  // header values
    std::int16_t angDir = 0;   // $ANGDIR
    std::int16_t aUnits = 0;   // $AUNITS
    double angBase = 0.0;      // $ANGBASE, radians

    DwgPoint3 extentsMin, extentsMax;  // what dwgGetExtents reports

    std::vector<CDxfLayer> layers;
    std::vector<std::string> appids;
    std::vector<CDxfBlock> blocks;
    CDxfEntityStore entities;
    std::vector<std::uint32_t> modelSpace;  // entity indices
    std::vector<std::uint8_t> eedPool;      // encoded extended data of all entities
    std::string textPool;                   // the texts of all entities
    std::vector<CDxfWarning> warnings;      // in file order, at most kMaxWarnings
    std::size_t warningsLeftOut = 0;        // further ones, only counted
    static constexpr std::size_t kMaxWarnings = 100;

    std::string_view Text(const CDxfTextRef& t) const
    {
        if (t.offset > textPool.size() || textPool.size() - t.offset < t.length)
            return {};
        return std::string_view(textPool).substr(t.offset, t.length);
    }
    // Adds s to the pool (an empty text takes no room); a pool that would pass 4 GiB
    // keeps the text empty.
    CDxfTextRef PoolText(std::string_view s)
    {
        if (s.empty() || textPool.size() > UINT32_MAX - s.size())
            return {};
        CDxfTextRef t{static_cast<std::uint32_t>(textPool.size()), static_cast<std::uint32_t>(s.size())};
        textPool.append(s);
        return t;
    }
};

// Limits on block nesting: an insert that would nest deeper, or make one block stand
// for more entities than this when expanded, is delivered without its block.
inline constexpr int kDxfMaxBlockDepth = 16;
inline constexpr std::uint64_t kDxfMaxBlockExpansion = 4000000;
// The same for all inserts of the drawing together, so that placing and drawing the
// blocks of a hostile drawing stays bounded: at most kDxfPlacedPerByte entities placed
// for each byte of the drawing's file, and never more than kDxfMaxDrawingExpansion.
inline constexpr std::uint64_t kDxfMaxDrawingExpansion = 16000000;
inline constexpr std::uint64_t kDxfPlacedPerByte = 1000;

// Decodes data (a whole DXF file, ASCII or binary) into drawing. Returns false with
// one line in error when the data are not a DXF drawing (nothing that reads as a first
// section) or are a binary DWG drawing. A drawing that is damaged further on is kept as
// far as it reads, with a warning for each thing left out: an entity with a value that
// is not a number (the entity), a file that ends or stops reading inside a section (the
// rest; an entity the end cuts into), a section without its ENDSEC or without its
// "0 SECTION", an unknown section (its content).
bool DecodeDxf(std::string_view data, CDxfDrawing& drawing, std::string& error);

// True when data start like a binary DWG drawing ("AC1015" and the like).
bool LooksLikeDwg(std::string_view data);
