// Our DWG library: the calls through which the drawing reader reads an AutoCAD
// drawing, and the record layouts it relies on. Behind the calls, the drawing is
// decoded from AutoCAD's interchange format, DXF (ASCII or binary); a binary DWG file
// is recognised and refused with a clear reason.
//
// A drawing holds layers, registered applications, block definitions and the entities
// of model space. Entities are read one sequence at a time (the drawing, or one block
// definition whose sequence starts with its block-start entity and ends with its
// block-end entity); a polyline or a hatch is followed by its vertices and a sequence
// end, and an insert whose attributes follow by its attributes and a sequence end.
#pragma once

#include <algorithm>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

struct DwgDrawing;
using DwgHandle = DwgDrawing*;    // null: no drawing
using DwgEntity = std::uint32_t;  // 0: no entity

// Entity type codes of the drawing database.
namespace DwgType {
inline constexpr std::uint8_t Line = 1;
inline constexpr std::uint8_t Point = 2;
inline constexpr std::uint8_t Circle = 3;
inline constexpr std::uint8_t Text = 7;
inline constexpr std::uint8_t Arc = 8;
inline constexpr std::uint8_t Trace = 9;
inline constexpr std::uint8_t Solid = 11;
inline constexpr std::uint8_t BlockStart = 12;
inline constexpr std::uint8_t BlockEnd = 13;
inline constexpr std::uint8_t Insert = 14;
inline constexpr std::uint8_t AttributeDef = 15;
inline constexpr std::uint8_t Attribute = 16;
inline constexpr std::uint8_t SequenceEnd = 17;
inline constexpr std::uint8_t Polyline = 19;
inline constexpr std::uint8_t Vertex = 20;
inline constexpr std::uint8_t Face3D = 22;          // converted as a solid
inline constexpr std::uint8_t PolyfaceVertex = 25;  // counted as a vertex
// A filled area of the later releases, delivered as a polyline is: the hatch, the
// vertices of its boundary loops (curves already flattened) and a sequence end.
inline constexpr std::uint8_t Hatch = 78;
}  // namespace DwgType

struct DwgPoint3 {
    double x = 0.0, y = 0.0, z = 0.0;
};

// A field of a fixed-size record: its offset and, in its type, what it holds. Every
// field is declared once, and records are written and read only through the
// declarations, so a write and a read of one field cannot disagree on its type.
template <class T>
struct DwgRecordField {
    std::size_t offset;
    constexpr operator std::size_t() const { return offset; }
};
// A NUL-terminated text field of `size` bytes.
struct DwgTextField {
    std::size_t offset;
    std::size_t size;
    constexpr operator std::size_t() const { return offset; }
};

// The layer record: 38 bytes.
inline constexpr std::size_t kDwgLayerRecordSize = 38;
namespace DwgLayerField {
inline constexpr std::size_t NameSize = 32;
inline constexpr DwgTextField Name{0, NameSize};             // NUL-terminated
inline constexpr DwgRecordField<std::uint8_t> Flags{32};     // 1 frozen, 2 frozen in new viewports, 4 locked
inline constexpr DwgRecordField<std::int16_t> Color{34};     // negative when the layer is off
inline constexpr DwgRecordField<std::int16_t> Linetype{36};  // reserved (0)
}  // namespace DwgLayerField

// The entity record. Callers supply kDwgEntityRecordSize bytes; the fields of the
// entity types lie at the offsets below (all little-endian, unaligned).
inline constexpr std::size_t kDwgEntityRecordSize = 912;
inline constexpr std::size_t kDwgTextFieldSize = 256;  // text fields, NUL-terminated
namespace DwgField {
// Every entity.
inline constexpr DwgRecordField<std::uint8_t> Type{0};           // byte
inline constexpr DwgRecordField<std::uint16_t> Layer{2};         // uint16 layer index
inline constexpr DwgRecordField<std::int16_t> Color{4};          // int16: 0 by block, 256 by layer
inline constexpr DwgRecordField<std::uint16_t> Word{6};          // uint16: 1 paper space, 2 invisible
inline constexpr DwgRecordField<std::uint64_t> Handle{8};        // uint64 entity handle (0: none given)
inline constexpr DwgRecordField<std::uint16_t> EedLength{0x32};  // uint16 bytes of extended data
// uint32 reference to the extended data held by the drawing (0: none); DwgEedData
// turns it into the bytes.
inline constexpr DwgRecordField<std::uint32_t> EedPointer{0x34};
inline constexpr DwgRecordField<DwgPoint3> Point{0x38};  // first point (3 doubles)
// Line.
inline constexpr DwgRecordField<DwgPoint3> LineEnd{0x50};
// Circle and arc.
inline constexpr DwgRecordField<double> Radius{0x50};
inline constexpr DwgRecordField<double> ArcStart{0x58};  // radians, counterclockwise
inline constexpr DwgRecordField<double> ArcEnd{0x60};
// Trace, solid, 3D face: four corners.
inline constexpr DwgRecordField<DwgPoint3> Corner1{0x38};
inline constexpr DwgRecordField<DwgPoint3> Corner2{0x50};
inline constexpr DwgRecordField<DwgPoint3> Corner3{0x68};
inline constexpr DwgRecordField<DwgPoint3> Corner4{0x80};
// Text.
inline constexpr DwgRecordField<double> TextHeight{0x50};
inline constexpr DwgTextField TextValue{0x58, kDwgTextFieldSize};
inline constexpr DwgRecordField<double> TextRotation{0x158};
inline constexpr DwgRecordField<double> TextWidthFactor{0x160};
inline constexpr DwgRecordField<std::uint8_t> TextHJust{0x172};  // byte
inline constexpr DwgRecordField<std::uint8_t> TextVJust{0x173};  // byte
inline constexpr DwgRecordField<DwgPoint3> TextAlign{0x174};     // alignment point
// Block start.
inline constexpr DwgRecordField<std::int16_t> BlockFlags{0x50};  // int16
inline constexpr DwgTextField BlockName{0x58, kDwgTextFieldSize};
inline constexpr DwgTextField BlockText{0x158, kDwgTextFieldSize};  // external reference path, else description
// Insert.
inline constexpr DwgRecordField<std::int32_t> InsertBlock{0x50};  // int32 block index, -1 when unusable
inline constexpr DwgRecordField<double> InsertScaleX{0x54};
inline constexpr DwgRecordField<double> InsertScaleY{0x5c};
inline constexpr DwgRecordField<double> InsertScaleZ{0x64};
inline constexpr DwgRecordField<double> InsertRotation{0x6c};
// An array of inserts (MINSERT): columns and rows (each at least 1) and their spacing,
// along the insert's turned axes and not scaled.
inline constexpr DwgRecordField<std::int16_t> InsertColumns{0x74};
inline constexpr DwgRecordField<std::int16_t> InsertRows{0x76};
inline constexpr DwgRecordField<double> InsertColumnSpacing{0x78};
inline constexpr DwgRecordField<double> InsertRowSpacing{0x80};
inline constexpr DwgRecordField<std::int16_t> InsertAttribs{0x88};  // int16: attributes follow
// Attribute.
inline constexpr DwgRecordField<double> AttribHeight{0x50};
inline constexpr DwgTextField AttribValue{0x58, kDwgTextFieldSize};
inline constexpr DwgTextField AttribTag{0x158, kDwgTextFieldSize};
inline constexpr DwgRecordField<std::uint8_t> AttribFlags{0x258};  // byte
inline constexpr DwgRecordField<double> AttribRotation{0x25c};
inline constexpr DwgRecordField<std::uint8_t> AttribHJust{0x276};  // byte
inline constexpr DwgRecordField<std::uint8_t> AttribVJust{0x277};  // byte
inline constexpr DwgRecordField<DwgPoint3> AttribAlign{0x278};
// Attribute definition.
inline constexpr DwgRecordField<double> AttdefHeight{0x50};
inline constexpr DwgTextField AttdefDefault{0x58, kDwgTextFieldSize};
inline constexpr DwgTextField AttdefPrompt{0x158, kDwgTextFieldSize};
inline constexpr DwgTextField AttdefTag{0x258, kDwgTextFieldSize};
inline constexpr DwgRecordField<std::uint8_t> AttdefFlags{0x358};  // byte
inline constexpr DwgRecordField<double> AttdefRotation{0x35c};
inline constexpr DwgRecordField<std::uint8_t> AttdefHJust{0x376};  // byte
inline constexpr DwgRecordField<std::uint8_t> AttdefVJust{0x377};  // byte
inline constexpr DwgRecordField<DwgPoint3> AttdefAlign{0x378};     // ends at 0x390 = 912
// Polyline.
inline constexpr DwgRecordField<std::int16_t> PolylineFlags{0x50};   // int16: 1 closed, 64 polyface mesh
inline constexpr DwgRecordField<std::int16_t> PolylineCountM{0x52};  // int16
inline constexpr DwgRecordField<std::int16_t> PolylineCountN{0x54};  // int16
// Vertex.
inline constexpr DwgRecordField<std::uint8_t> VertexFlags{0x50};  // byte: 128 with 64 clear = face record
inline constexpr DwgRecordField<std::int16_t> VertexFace1{0x52};  // int16 vertex numbers of a face record
inline constexpr DwgRecordField<std::int16_t> VertexFace2{0x54};
inline constexpr DwgRecordField<std::int16_t> VertexFace3{0x56};
inline constexpr DwgRecordField<std::int16_t> VertexFace4{0x58};
inline constexpr DwgRecordField<double> VertexBulge{0x62};
inline constexpr DwgRecordField<double> VertexStartWidth{0x6a};
inline constexpr DwgRecordField<double> VertexEndWidth{0x72};
// Vertex of a hatch: the boundary loop it belongs to, from 1 (a new number starts a
// new loop).
inline constexpr DwgRecordField<std::uint16_t> VertexLoop{0x7a};
// Hatch.
inline constexpr DwgRecordField<std::int16_t> HatchFlags{0x50};  // int16: 1 solid fill
}  // namespace DwgField

// Bounded access to the bytes of a fixed-size record: a value that would lie outside
// them reads as zero and is not written.
template <std::size_t N>
struct DwgBytes {
    alignas(8) unsigned char bytes[N] = {};

protected:
    template <class T>
    T Load(std::size_t offset) const
    {
        T v{};
        if (offset <= N && N - offset >= sizeof(T))
            std::memcpy(&v, bytes + offset, sizeof(T));
        return v;
    }
    template <class T>
    void Store(std::size_t offset, T v)
    {
        if (offset <= N && N - offset >= sizeof(T))
            std::memcpy(bytes + offset, &v, sizeof(T));
    }
    DwgPoint3 LoadPoint(std::size_t offset) const
    {
        return {Load<double>(offset), Load<double>(offset + 8), Load<double>(offset + 16)};
    }
    void StorePoint(std::size_t offset, const DwgPoint3& p)
    {
        Store(offset, p.x);
        Store(offset + 8, p.y);
        Store(offset + 16, p.z);
    }
    // A NUL-terminated text of at most size - 1 bytes.
    std::string LoadText(std::size_t offset, std::size_t size) const
    {
        if (offset >= N)
            return {};
        std::size_t limit = std::min(size, N - offset);
        const char* p = reinterpret_cast<const char*>(bytes + offset);
        std::size_t len = 0;
        while (len < limit && p[len] != '\0')
            ++len;
        return std::string(p, len);
    }
    void StoreText(std::size_t offset, std::size_t size, std::string_view text)
    {
        if (offset >= N || size == 0)
            return;
        std::size_t limit = std::min(size, N - offset);
        std::size_t len = std::min(text.size(), limit - 1);
        std::memcpy(bytes + offset, text.data(), len);
        bytes[offset + len] = 0;
    }
};

// A record read and written through its declared fields only. Put takes a value of
// exactly the field's type.
template <std::size_t N>
struct DwgRecord : DwgBytes<N> {
    template <class T>
    T Get(DwgRecordField<T> f) const
    {
        return this->template Load<T>(f.offset);
    }
    template <class T, class V>
    requires std::same_as<T, V>
    void Put(DwgRecordField<T> f, V v) { this->Store(f.offset, v); }
    DwgPoint3 GetPoint(DwgRecordField<DwgPoint3> f) const { return this->LoadPoint(f.offset); }
    void PutPoint(DwgRecordField<DwgPoint3> f, const DwgPoint3& p) { this->StorePoint(f.offset, p); }
    std::string GetText(DwgTextField f) const { return this->LoadText(f.offset, f.size); }
    void PutText(DwgTextField f, std::string_view text) { this->StoreText(f.offset, f.size, text); }
};

// Header variable values: a 16-bit integer, a double, three doubles (a point) or a
// NUL-terminated string at the start of the buffer, as the variable's name says.
struct DwgHeaderBuffer : DwgBytes<264> {
    template <class T>
    T Get(std::size_t offset) const
    {
        return Load<T>(offset);
    }
    template <class T>
    void Put(std::size_t offset, T v)
    {
        Store(offset, v);
    }
    DwgPoint3 GetPoint(std::size_t offset) const { return LoadPoint(offset); }
    void PutPoint(std::size_t offset, const DwgPoint3& p) { StorePoint(offset, p); }
    std::string GetText(std::size_t offset, std::size_t size) const { return LoadText(offset, size); }
    void PutText(std::size_t offset, std::size_t size, std::string_view text) { StoreText(offset, size, text); }
};

using DwgLayerRecord = DwgRecord<kDwgLayerRecordSize>;
using DwgEntityRecord = DwgRecord<kDwgEntityRecordSize>;

// Extended-data item codes: each item is a code byte followed by its value.
namespace DwgEed {
inline constexpr std::uint8_t String = 0;                       // length byte, then bytes
inline constexpr std::uint8_t AppId = 1;                        // int16 registered-application id
inline constexpr std::uint8_t Control = 2;                      // one byte: 0 '{', 1 '}'
inline constexpr std::uint8_t Layer = 3;                        // int16 layer index (-1 unknown layer)
inline constexpr std::uint8_t Chunk = 4;                        // length byte, then bytes
inline constexpr std::uint8_t Handle = 5;                       // 8 bytes
inline constexpr std::uint8_t PointFirst = 10, PointLast = 13;  // 3 doubles
inline constexpr std::uint8_t RealFirst = 40, RealLast = 42;    // double
inline constexpr std::uint8_t Int16 = 70;
inline constexpr std::uint8_t Int32 = 71;
}  // namespace DwgEed

// The extended data attached to a record by dwgEntGet (empty when none or when the
// record does not come from this drawing). The bytes belong to the drawing and stay
// valid until dwgFree.
std::string_view DwgEedData(DwgHandle drawing, const DwgEntityRecord& record);

// Something the library could not read of a drawing it still opened: why, and where
// (a line of an ASCII drawing, a byte offset of a binary one; 0 when not known).
struct DwgWarning {
    std::string reason;
    std::size_t where = 0;
    bool byteOffset = false;
};

// --- The calls -------------------------------------------------------------------

void dwgInit();
void dwgTerm();

// Opens the drawing at path. Returns null on failure; when reason is given it then
// receives one line that says why (missing file, a DWG drawing, not a DXF drawing,
// a corrupt or truncated one).
DwgHandle dwgLoad(const char* path, int flags, std::string* reason = nullptr);
// Decodes a drawing held in memory; otherwise as dwgLoad.
DwgHandle dwgLoadMemory(std::string_view data, std::string* reason = nullptr);
void dwgFree(DwgHandle drawing);
// What could not be read of an opened drawing, in file order: at most 100, with the
// number of further ones in leftOut when given. Empty for a null drawing.
const std::vector<DwgWarning>& dwgWarnings(DwgHandle drawing, std::size_t* leftOut = nullptr);

// Accepted for the calls' sake: every layer's entities are delivered.
void dwgSetLayerFilter(DwgHandle drawing, int filter);
// 1: extended data are delivered with the entities; 0 (the default): not.
void dwgSetEEDFilter(DwgHandle drawing, int filter);

// The drawing's extents: the header's $EXTMIN and $EXTMAX, grown to any model-space
// entity outside them, or the extents of the model-space entities when the header
// leaves them unset. Returns 0 on success.
int dwgGetExtents(DwgHandle drawing, int space, double min[3], double max[3]);

// "$ANGDIR", "$AUNITS" (int16), "$ANGBASE" (double, radians), "$EXTMIN", "$EXTMAX"
// (3 doubles), "$ACADVER" (string). Returns 0 when the drawing knows the variable;
// otherwise the buffer is left unchanged.
int dwgGetHeaderVar(DwgHandle drawing, const char* name, DwgHeaderBuffer* out);

int dwgLayerCount(DwgHandle drawing);
// Fills record with layer index; returns 0 on success.
int dwgLayerGet(DwgHandle drawing, int index, DwgLayerRecord* record);

int dwgAppidCount(DwgHandle drawing);
// Finds a registered application by name (without regard to case); 0 when found.
int dwgAppidFind(DwgHandle drawing, const char* name, std::int16_t* id);

int dwgBlockCount(DwgHandle drawing);

// Starts the sequence of the drawing (-1) or of block definition index; returns its
// first entity, 0 when there is none.
DwgEntity dwgEntFirst(DwgHandle drawing, int block);
// The next entity of the current sequence, 0 at its end.
DwgEntity dwgEntNext(DwgHandle drawing);
// Fills record with entity; returns 0 on success.
int dwgEntGet(DwgHandle drawing, DwgEntity entity, DwgEntityRecord* record);
// Releases what the record references (its extended data).
void dwgEntFree(DwgEntityRecord* record);
