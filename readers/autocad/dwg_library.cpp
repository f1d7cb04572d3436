// The calls of our DWG library over a drawing decoded from DXF: loading, header
// variables, tables, and the entity sequences handed out one record at a time.
#include "readers/autocad/dwg_library.h"

#include <cmath>
#include <limits>
#include <memory>

#include "platform/com/ascii_case.h"
#include "readers/autocad/dxf_drawing.h"
#include "readers/common/data_file.h"

// Keeps a decoded DXF drawing in memory and answers the library's calls from it. Loading decodes
// the whole drawing at once and hands the caller a handle that dwgFree must take back. Layers,
// applications and blocks are looked up by index in the decoded tables. Entities are walked with
// dwgEntFirst and dwgEntNext, which share the one cursor stored here, so starting a second walk on
// the same drawing abandons the first. dwgEntGet does not use that cursor: it copies the entity of
// a given number into a fixed-layout record, adding extended data only when the filter asks for
// them.
struct DwgDrawing {
    CDxfDrawing dxf;
    // Only the value 1 makes dwgEntGet attach extended data; any other value withholds them.
    int eedFilter = 0;
    // Points into dxf, so it is valid only while the drawing's block list and sequences stay
    // unchanged. Null before the first walk and after a walk was asked of an unknown block.
    const std::vector<std::uint32_t>* sequence = nullptr;  // the walk of dwgEntFirst/Next
    std::size_t next = 0;                                  // position after the current entity
};

namespace {

// Sequences store zero-based indexes into dxf.entities, while a DwgEntity is that index plus 1,
// which leaves 0 free to mean "no entity". A stored index 0 is handed out as 1, and dwgEntGet
// subtracts the 1 again.
DwgEntity EntityAt(const DwgDrawing* d, std::size_t pos)
{
    if (!d->sequence || pos >= d->sequence->size())
        return 0;
    return (*d->sequence)[pos] + 1;
}

}  // namespace

void dwgInit() {}
void dwgTerm() {}

DwgHandle dwgLoadMemory(std::string_view data, std::string* reason)
{
    // Held by a unique_ptr until decoding has succeeded, so a failed decode frees the half-filled
    // drawing; release() below then passes ownership to the caller.
    auto drawing = std::make_unique<DwgDrawing>();
    std::string error;
    if (!DecodeDxf(data, drawing->dxf, error)) {
        if (reason)
            *reason = error;
        return nullptr;
    }
    return drawing.release();
}

// The flags are ignored. A reason is written only on failure and, once a path is known, starts
// with that path.
DwgHandle dwgLoad(const char* path, int /*flags*/, std::string* reason)
{
    if (!path || !*path) {
        if (reason)
            *reason = "no drawing named";
        return nullptr;
    }
    // The drawing is read whole; one beyond the size limit of data files is refused.
    std::string data, why;
    if (!LoadDataFile(path, kMaxDataFileBytes, data, why)) {
        if (reason)
            *reason = std::string(path) + " " + why;
        return nullptr;
    }
    std::string error;
    // The decoder's message goes to a local string first, because the path has to be put in front
    // of it before the caller sees it.
    DwgHandle h = dwgLoadMemory(data, &error);
    if (!h && reason) {
        // Matches the decoder's message word for word. If that wording changes, this test fails
        // and the general "path: error" form is used instead.
        if (error == "is a DWG drawing")
            *reason = std::string(path) + " is a DWG drawing; this build reads AutoCAD drawings saved as DXF";
        else
            *reason = std::string(path) + ": " + error;
    }
    return h;
}

void dwgFree(DwgHandle drawing)
{
    delete drawing;
}

// Returns a reference, not a copy: for a real drawing it ends with dwgFree, and for a null handle
// it refers to a static empty list, so it can be used either way.
const std::vector<DwgWarning>& dwgWarnings(DwgHandle drawing, std::size_t* leftOut)
{
    static const std::vector<DwgWarning> kNone;
    if (leftOut)
        *leftOut = drawing ? drawing->dxf.warningsLeftOut : 0;
    return drawing ? drawing->dxf.warnings : kNone;
}

void dwgSetLayerFilter(DwgHandle /*drawing*/, int /*filter*/) {}

// Takes effect at the next dwgEntGet; records already filled keep what they have.
void dwgSetEEDFilter(DwgHandle drawing, int filter)
{
    if (drawing)
        drawing->eedFilter = filter;
}

int dwgGetExtents(DwgHandle drawing, int /*space*/, double min[3], double max[3])
{
    if (!drawing || !min || !max)
        return -1;
    const CDxfDrawing& d = drawing->dxf;
    min[0] = d.extentsMin.x, min[1] = d.extentsMin.y, min[2] = d.extentsMin.z;
    max[0] = d.extentsMax.x, max[1] = d.extentsMax.y, max[2] = d.extentsMax.z;
    return 0;
}

// Names are compared exactly, including case and the leading "$". The two integer variables are
// stored as int16, so they must be read back with Get<std::int16_t>; a wider read would take in
// neighbouring bytes of the buffer.
int dwgGetHeaderVar(DwgHandle drawing, const char* name, DwgHeaderBuffer* out)
{
    if (!drawing || !name || !out)
        return -1;
    const CDxfDrawing& d = drawing->dxf;
    std::string_view var(name);
    if (var == "$ANGDIR")
        out->Put<std::int16_t>(0, d.angDir);
    else if (var == "$AUNITS")
        out->Put<std::int16_t>(0, d.aUnits);
    else if (var == "$ANGBASE")
        out->Put<double>(0, d.angBase);
    else if (var == "$EXTMIN" && d.hasExtMin)
        out->PutPoint(0, d.extMin);
    else if (var == "$EXTMAX" && d.hasExtMax)
        out->PutPoint(0, d.extMax);
    else if (var == "$ACADVER" && !d.acadVersion.empty())
        out->PutText(0, sizeof out->bytes, d.acadVersion);
    else
        return -1;
    return 0;
}

int dwgLayerCount(DwgHandle drawing)
{
    return drawing ? static_cast<int>(drawing->dxf.layers.size()) : 0;
}

int dwgLayerGet(DwgHandle drawing, int index, DwgLayerRecord* record)
{
    if (!drawing || !record || index < 0 || static_cast<std::size_t>(index) >= drawing->dxf.layers.size())
        return -1;
    const CDxfLayer& l = drawing->dxf.layers[static_cast<std::size_t>(index)];
    *record = DwgLayerRecord{};
    // The name field has 32 bytes including the NUL, so a longer layer name is cut to 31 bytes,
    // and two names that differ only after that read the same.
    record->PutText(DwgLayerField::Name, l.name);
    record->Put<std::uint8_t>(DwgLayerField::Flags, l.flags);
    record->Put<std::int16_t>(DwgLayerField::Color, l.color);
    return 0;
}

int dwgAppidCount(DwgHandle drawing)
{
    return drawing ? static_cast<int>(drawing->dxf.appids.size()) : 0;
}

// The id is the position in the application table, and the first match wins. When nothing matches,
// *id keeps its old value.
int dwgAppidFind(DwgHandle drawing, const char* name, std::int16_t* id)
{
    if (!drawing || !name || !id)
        return -1;
    const std::vector<std::string>& apps = drawing->dxf.appids;
    std::string_view want(name);
    for (std::size_t i = 0; i < apps.size(); ++i) {
        if (EqualsAsciiNoCase(apps[i], want)) {
            *id = static_cast<std::int16_t>(i);
            return 0;
        }
    }
    return -1;
}

int dwgBlockCount(DwgHandle drawing)
{
    return drawing ? static_cast<int>(drawing->dxf.blocks.size()) : 0;
}

DwgEntity dwgEntFirst(DwgHandle drawing, int block)
{
    if (!drawing)
        return 0;
    CDxfDrawing& d = drawing->dxf;
    if (block == -1)
        drawing->sequence = &d.modelSpace;
    else if (block >= 0 && static_cast<std::size_t>(block) < d.blocks.size())
        drawing->sequence = &d.blocks[static_cast<std::size_t>(block)].sequence;
    else
        drawing->sequence = nullptr;
    // Position 0 is returned right here, so the following dwgEntNext must begin at 1. In a
    // sequence of three, this call gives position 0, two calls of dwgEntNext give 1 and 2, and the
    // third gives 0 for the end.
    drawing->next = 1;
    return EntityAt(drawing, 0);
}

DwgEntity dwgEntNext(DwgHandle drawing)
{
    if (!drawing || !drawing->sequence)
        return 0;
    DwgEntity e = EntityAt(drawing, drawing->next);
    // The position stops at the end, so further calls keep returning 0 until dwgEntFirst starts a
    // new walk.
    if (e != 0)
        ++drawing->next;
    return e;
}

int dwgEntGet(DwgHandle drawing, DwgEntity entity, DwgEntityRecord* record)
{
    // Entity numbers run from 1 to the entity count: with five entities, 5 is the last one
    // accepted.
    if (!drawing || !record || entity == 0 || entity > drawing->dxf.entities.size())
        return -1;
    const CDxfEntity& e = drawing->dxf.entities[entity - 1];
    DwgEntityRecord& r = *record;
    // Entity types reuse the same offsets (0x50 is a radius, a text height or polyline flags), so
    // the record is cleared first; otherwise values of the entity read before would show through.
    r = DwgEntityRecord{};
    r.Put<std::uint8_t>(DwgField::Type, e.type);
    r.Put<std::uint16_t>(DwgField::Layer, e.layer);
    r.Put<std::int16_t>(DwgField::Color, e.color);
    r.Put<std::uint16_t>(DwgField::Word, e.word);
    r.Put<std::uint64_t>(DwgField::Handle, e.handle);
    if (drawing->eedFilter == 1 && e.eedLength != 0) {
        r.Put<std::uint16_t>(DwgField::EedLength, e.eedLength);
        // Stored as offset plus 1, since data at offset 0 of the pool would otherwise look like
        // "none".
        r.Put<std::uint32_t>(DwgField::EedPointer, e.eedOffset + 1);
    }
    // Written for every type. Corner1 has this same offset, which is why the four-cornered types
    // below add only corners 2 to 4.
    r.PutPoint(DwgField::Point, e.p[0]);

    switch (e.type) {
    case DwgType::Line: r.PutPoint(DwgField::LineEnd, e.p[1]); break;
    case DwgType::Circle:
    case DwgType::Arc:
        r.Put<double>(DwgField::Radius, e.arc.radius);
        r.Put<double>(DwgField::ArcStart, e.arc.startAngle);
        r.Put<double>(DwgField::ArcEnd, e.arc.endAngle);
        break;
    case DwgType::Trace:
    case DwgType::Solid:
    case DwgType::Face3D:
        r.PutPoint(DwgField::Corner2, e.p[1]);
        r.PutPoint(DwgField::Corner3, e.p[2]);
        r.PutPoint(DwgField::Corner4, e.p[3]);
        break;
    case DwgType::Text:
        r.Put<double>(DwgField::TextHeight, e.text.height);
        // Text fields hold 256 bytes including the NUL, so a longer text is cut to 255 bytes.
        r.PutText(DwgField::TextValue, drawing->dxf.Text(e.value));
        r.Put<double>(DwgField::TextRotation, e.text.rotation);
        r.Put<double>(DwgField::TextWidthFactor, e.text.widthFactor);
        r.Put<std::uint8_t>(DwgField::TextHJust, e.text.hjust);
        r.Put<std::uint8_t>(DwgField::TextVJust, e.text.vjust);
        r.PutPoint(DwgField::TextAlign, e.p[1]);
        break;
    case DwgType::BlockStart:
        r.Put<std::int16_t>(DwgField::BlockFlags, static_cast<std::int16_t>(e.flags));
        // A block start has no tag or prompt of its own; the decoded entity carries the block's
        // name and its second text in those two slots.
        r.PutText(DwgField::BlockName, drawing->dxf.Text(e.tag));
        r.PutText(DwgField::BlockText, drawing->dxf.Text(e.prompt));
        break;
    case DwgType::Insert:
        r.Put<std::int32_t>(DwgField::InsertBlock, e.insert.block);
        r.Put<double>(DwgField::InsertScaleX, e.insert.scaleX);
        r.Put<double>(DwgField::InsertScaleY, e.insert.scaleY);
        r.Put<double>(DwgField::InsertScaleZ, e.insert.scaleZ);
        r.Put<double>(DwgField::InsertRotation, e.insert.rotation);
        r.Put<std::int16_t>(DwgField::InsertColumns, static_cast<std::int16_t>(e.insert.Columns()));
        r.Put<std::int16_t>(DwgField::InsertRows, static_cast<std::int16_t>(e.insert.Rows()));
        r.Put<double>(DwgField::InsertColumnSpacing, e.insert.columnSpacing);
        r.Put<double>(DwgField::InsertRowSpacing, e.insert.rowSpacing);
        r.Put<std::int16_t>(DwgField::InsertAttribs, e.insert.attribsFollow);
        break;
    case DwgType::Attribute:
        r.Put<double>(DwgField::AttribHeight, e.text.height);
        r.PutText(DwgField::AttribValue, drawing->dxf.Text(e.value));
        r.PutText(DwgField::AttribTag, drawing->dxf.Text(e.tag));
        r.Put<std::uint8_t>(DwgField::AttribFlags, static_cast<std::uint8_t>(e.flags));
        r.Put<double>(DwgField::AttribRotation, e.text.rotation);
        r.Put<std::uint8_t>(DwgField::AttribHJust, e.text.hjust);
        r.Put<std::uint8_t>(DwgField::AttribVJust, e.text.vjust);
        r.PutPoint(DwgField::AttribAlign, e.p[1]);
        break;
    case DwgType::AttributeDef:
        r.Put<double>(DwgField::AttdefHeight, e.text.height);
        r.PutText(DwgField::AttdefDefault, drawing->dxf.Text(e.value));
        r.PutText(DwgField::AttdefPrompt, drawing->dxf.Text(e.prompt));
        r.PutText(DwgField::AttdefTag, drawing->dxf.Text(e.tag));
        r.Put<std::uint8_t>(DwgField::AttdefFlags, static_cast<std::uint8_t>(e.flags));
        r.Put<double>(DwgField::AttdefRotation, e.text.rotation);
        r.Put<std::uint8_t>(DwgField::AttdefHJust, e.text.hjust);
        r.Put<std::uint8_t>(DwgField::AttdefVJust, e.text.vjust);
        r.PutPoint(DwgField::AttdefAlign, e.p[1]);
        break;
    case DwgType::Polyline:
        r.Put<std::int16_t>(DwgField::PolylineFlags, static_cast<std::int16_t>(e.flags));
        r.Put<std::int16_t>(DwgField::PolylineCountM, e.polyline.meshM);
        r.Put<std::int16_t>(DwgField::PolylineCountN, e.polyline.meshN);
        break;
    case DwgType::Vertex:
        r.Put<std::uint8_t>(DwgField::VertexFlags, static_cast<std::uint8_t>(e.flags));
        r.Put<std::int16_t>(DwgField::VertexFace1, e.vertex.faces[0]);
        r.Put<std::int16_t>(DwgField::VertexFace2, e.vertex.faces[1]);
        r.Put<std::int16_t>(DwgField::VertexFace3, e.vertex.faces[2]);
        r.Put<std::int16_t>(DwgField::VertexFace4, e.vertex.faces[3]);
        r.Put<double>(DwgField::VertexBulge, e.vertex.bulge);
        r.Put<double>(DwgField::VertexStartWidth, e.vertex.startWidth);
        r.Put<double>(DwgField::VertexEndWidth, e.vertex.endWidth);
        r.Put<std::uint16_t>(DwgField::VertexLoop, e.vertex.loop);
        break;
    case DwgType::Hatch: r.Put<std::int16_t>(DwgField::HatchFlags, static_cast<std::int16_t>(e.flags)); break;
    // Types with only the common fields, such as points, block ends and sequence ends, need
    // nothing more.
    default: break;
    }
    return 0;
}

// Frees no memory. With the reference zeroed, DwgEedData returns an empty view for this record,
// while other copies of the record still work.
void dwgEntFree(DwgEntityRecord* record)
{
    // The extended data belong to the drawing; the record only lets go of them.
    if (!record)
        return;
    record->Put(DwgField::EedLength, std::uint16_t{0});
    record->Put(DwgField::EedPointer, std::uint32_t{0});
}

std::string_view DwgEedData(DwgHandle drawing, const DwgEntityRecord& record)
{
    if (!drawing)
        return {};
    const std::vector<std::uint8_t>& pool = drawing->dxf.eedPool;
    std::uint32_t ref = record.Get<std::uint32_t>(DwgField::EedPointer);
    std::size_t length = record.Get<std::uint16_t>(DwgField::EedLength);
    // The offset is checked before it is subtracted, so the unsigned difference cannot wrap. With
    // a pool of 100 bytes and ref 91, the data start at 90 and a length of 10 just fits, while 11
    // gives an empty view.
    if (ref == 0 || ref - 1 > pool.size() || pool.size() - (ref - 1) < length)
        return {};
    return {reinterpret_cast<const char*>(pool.data()) + (ref - 1), length};
}
