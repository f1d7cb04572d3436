// Test-only writer of MapInfo tables (.tab text, .map blocks, .dat and .dbf records),
// for the cases that only hand-made files show: every object type in both forms,
// tool blocks, deleted objects, odd type bytes, chains across blocks, views and
// seamless tables. Real files written by GDAL are kept as fixtures beside these.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace mi_test {

using Bytes = std::vector<std::uint8_t>;

// Little-endian record building.
struct Rec {
    Bytes b;
    Rec& u8(int v)
    {
        b.push_back(static_cast<std::uint8_t>(v));
        return *this;
    }
    Rec& i16(int v)
    {
        u8(v & 0xFF);
        return u8((v >> 8) & 0xFF);
    }
    Rec& i32(std::int64_t v)
    {
        i16(static_cast<int>(v & 0xFFFF));
        return i16(static_cast<int>((v >> 16) & 0xFFFF));
    }
    Rec& f64(double v);
    Rec& rgb(int r, int g, int bl) { return u8(r).u8(g).u8(bl); }
    Rec& pad(std::size_t n)
    {
        b.insert(b.end(), n, 0);
        return *this;
    }
    Rec& raw(const Bytes& o)
    {
        b.insert(b.end(), o.begin(), o.end());
        return *this;
    }
    // Pads to `size` bytes (the object's record length).
    Rec& to(std::size_t size)
    {
        if (b.size() < size)
            b.resize(size, 0);
        return *this;
    }
};

struct Pt {
    std::int32_t x, y;
};
struct Sec {
    std::vector<Pt> pts;
};

// Record lengths by object type as GDAL writes them (high bit set on many).
extern const std::array<std::uint8_t, 72> kGdalLengthTable;
// The length of type t (high bit cleared).
int RecordLength(int t);

// One object: its record (coordinate offset patched by the writer at
// `coordOffsetAt`, when not -1) and the bytes it keeps in the coordinate blocks.
struct Obj {
    Bytes record;
    Bytes coords;
    int coordOffsetAt = -1;
    std::int32_t coordOffsetBias = 0;  // added to the patched offset (hostile cases)
};

struct PenDef {
    int width = 1, pattern = 2;
    int r = 0, g = 0, b = 0;
};
struct BrushDef {
    int pattern = 2, transparency = 0;
    int fr = 0, fg = 0, fb = 0, br = 255, bg = 255, bb = 255;
};
struct SymbolDef {
    int number = 34, size = 12;
    int r = 0, g = 0, b = 0;
};

struct DataBlock {
    std::int32_t cx = 0, cy = 0;
    std::vector<Obj> objects;
    int usedOverride = -1;  // the used-bytes field as written, -1 = true size
};

class MapWriter {
public:
    std::int8_t projection = 0;  // 1 = longitude/latitude
    std::uint8_t quadrant = 1;
    std::int16_t blockSize = 512;
    std::array<std::int32_t, 4> bounds{0, 0, 1000, 1000};
    std::array<std::int32_t, 4> counts{0, 0, 0, 0};  // -1 entries: computed (all in the first)
    std::int16_t version = 300;                      // the map file's version (0x104)
    double xScale = 1.0, yScale = 1.0;
    double xDisplacement = 0.0, yDisplacement = 0.0;
    std::array<double, 6> params{0, 0, 0, 0, 0, 0};
    std::int8_t unitCode = 7;
    std::int32_t maxCoordSize = 0;  // 0x14C; -1 = computed
    std::vector<PenDef> pens;
    std::vector<BrushDef> brushes;
    std::vector<SymbolDef> symbols;
    std::vector<std::string> fonts;
    std::array<std::uint8_t, 72> lengths = kGdalLengthTable;
    bool zeroBlockAfterHeader = true;  // GDAL's empty block at 512
    bool indexBlockAfterData = true;   // an index block between data and coordinate blocks
    std::vector<DataBlock> blocks;
    std::vector<Bytes> extraBlocksBeforeData;  // raw 512-byte blocks placed before the first data block

    DataBlock& Block(std::int32_t cx = 0, std::int32_t cy = 0);
    // Appends an object to the last data block (made when there is none).
    void Add(Obj o);
    Bytes Build() const;
};

// Object records. Row numbers are 1-based; `deleted` sets bit 0x40000000.
Obj Symbol(std::int32_t row, std::int32_t x, std::int32_t y, int symbol);
Obj SymbolC(std::int32_t row, int dx, int dy, int symbol);
Obj Line(std::int32_t row, Pt a, Pt b, int pen);
Obj LineC(std::int32_t row, Pt a, Pt b, int pen);  // offsets from the block centre
// Multipoints: the points (compressed: offsets from the origin cx, cy) and one symbol;
// version 800 gives the longer record of that version (types 68, 67).
Obj MultiPoint(std::int32_t row, const std::vector<Pt>& pts, int symbol, int version = 650);
Obj MultiPointC(std::int32_t row, std::int32_t cx, std::int32_t cy, const std::vector<Pt>& offsets, int symbol,
                int version = 650);
// The parts of a collection (an empty list: no such part) and their styles.
struct CollectionParts {
    std::vector<Sec> region;
    std::vector<Sec> polyline;
    std::vector<Pt> points;
    int regionPen = 0, regionBrush = 0, polylinePen = 0, symbol = 0;
};
// Collections of version 650 (56; 55 compressed) or 800 (71; 70). Their region and
// polyline parts hold sections in the layout of version 450 (800). Compressed: every
// coordinate an offset from (cx, cy).
Obj Collection(std::int32_t row, const CollectionParts& parts, int version = 650);
Obj CollectionC(std::int32_t row, std::int32_t cx, std::int32_t cy, const CollectionParts& parts, int version = 650);
Obj Polyline(std::int32_t row, const std::vector<Pt>& pts, int pen);
// Compressed: points as offsets from (cx, cy).
Obj PolylineC(std::int32_t row, std::int32_t cx, std::int32_t cy, const std::vector<Pt>& offsets, int pen);
Obj Region(std::int32_t row, const std::vector<Sec>& sections, int pen, int brush);
Obj MultiPolyline(std::int32_t row, const std::vector<Sec>& sections, int pen);
// Compressed sectioned objects. sizeAsExpanded: the size field holds the expanded size
// (24 per header, 8 per vertex) instead of the bytes stored, as GDAL writes it.
Obj RegionC(std::int32_t row, std::int32_t cx, std::int32_t cy, const std::vector<Sec>& offsets, int pen, int brush,
            bool sizeAsExpanded = false);
Obj MultiPolylineC(std::int32_t row, std::int32_t cx, std::int32_t cy, const std::vector<Sec>& offsets, int pen,
                   bool sizeAsExpanded = false);
// Regions and multi-part polylines of version 450 (47, 46 compressed; 50, 49) or 800
// (62, 61; 65, 64): their section headers hold wider counts.
Obj RegionV(int version, std::int32_t row, const std::vector<Sec>& sections, int pen, int brush);
Obj RegionVC(int version, std::int32_t row, std::int32_t cx, std::int32_t cy, const std::vector<Sec>& offsets, int pen,
             int brush);
Obj MultiPolylineV(int version, std::int32_t row, const std::vector<Sec>& sections, int pen);
Obj MultiPolylineVC(int version, std::int32_t row, std::int32_t cx, std::int32_t cy, const std::vector<Sec>& offsets,
                    int pen);
Obj Arc(std::int32_t row, int start, int end, std::array<std::int32_t, 4> ellipse, int pen);
Obj ArcC(std::int32_t row, int start, int end, std::array<int, 4> ellipse, int pen);
Obj Text(std::int32_t row, const std::string& text, int angle, std::int32_t height, int font,
         std::array<std::int32_t, 4> mbr, std::array<int, 3> rgb = {0, 0, 0});
Obj TextC(std::int32_t row, const std::string& text, int angle, int height, int font, std::array<int, 4> mbr);
Obj Rect(std::int32_t row, std::array<std::int32_t, 4> mbr, int pen, int brush);
Obj RectC(std::int32_t row, std::array<int, 4> mbr, int pen, int brush);
Obj RoundRect(std::int32_t row, std::int32_t cw, std::int32_t ch, std::array<std::int32_t, 4> mbr, int pen, int brush);
Obj RoundRectC(std::int32_t row, int cw, int ch, std::array<int, 4> mbr, int pen, int brush);
Obj Ellipse(std::int32_t row, std::array<std::int32_t, 4> mbr, int pen, int brush);
Obj EllipseC(std::int32_t row, std::array<int, 4> mbr, int pen, int brush);
Obj FontSymbol(std::int32_t row, int code, int size, std::int32_t x, std::int32_t y, int font, int angle = 0);
Obj FontSymbolC(std::int32_t row, int code, int size, int dx, int dy, int font);
// Custom (bitmap) symbols: style flags, the point, the symbol and the font number.
Obj CustomSymbol(std::int32_t row, std::int32_t x, std::int32_t y, int symbol = 0, int font = 0);
Obj CustomSymbolC(std::int32_t row, int dx, int dy, int symbol = 0, int font = 0);
Obj Deleted(Obj o);

// Attribute files.
struct Field {
    std::string name;
    char type = 'C';  // 'C' character, 'N' numeric (dBase), 'M' memo
    int width = 10;
};
// A record: the deletion flag byte then the field bytes, as given.
struct Row {
    bool deleted = false;
    std::vector<Bytes> values;  // one per field, padded or cut to its width
};
Bytes Dat(const std::vector<Field>& fields, const std::vector<Row>& rows, bool eofMarker = true);
// Value helpers for the binary .dat form and the text forms.
Bytes Chars(const std::string& s);
Bytes I32(std::int32_t v);
Bytes I16(std::int16_t v);
Bytes F64(double v);

// Writes name.tab (the text given), and name.map / name.dat or .dbf when not empty.
void WriteTable(const std::filesystem::path& dir, const std::string& name, const std::string& tab, const Bytes& map,
                const Bytes& attr, const std::string& attrExtension = ".dat");
void WriteFile(const std::filesystem::path& path, const Bytes& bytes);
void WriteFile(const std::filesystem::path& path, const std::string& text);

}  // namespace mi_test
