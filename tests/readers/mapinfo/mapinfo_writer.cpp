/*
 * Builds the bytes of small MapInfo tables in memory for tests and writes them to disk. Each
 * object function assembles one record field by field, pads it to its type's length and returns it
 * with the coordinate bytes it needs. MapWriter collects these objects into data blocks, and Build
 * lays out the whole file, then patches each record's coordinate offset, which is unknown until
 * the blocks are placed. Attribute records are built separately by Dat, and WriteTable puts the
 * parts side by side under one base name.
 */
#include "tests/readers/mapinfo/mapinfo_writer.h"

#include <cstring>
#include <fstream>
#include <stdexcept>

namespace mi_test {

// Entry t - 1 belongs to type t. Done pads records by this table, while Build stores the
// MapWriter's own copy in the header, so a test that changes that copy alters what the header
// claims but not the records.
const std::array<std::uint8_t, 72> kGdalLengthTable = {
    0x0a, 0x0e, 0x15, 0x0e, 0x16, 0x1b, 0xa2, 0xa6, 0xab, 0x1a, 0x2a, 0x2f, 0xa5, 0xa9, 0xb5, 0xa7, 0xb5, 0xd9,
    0x0f, 0x17, 0x23, 0x13, 0x1f, 0x2b, 0x0f, 0x17, 0x23, 0x4f, 0x57, 0x63, 0x9c, 0xa4, 0xa9, 0xa0, 0xa8, 0xad,
    0xa4, 0xa8, 0xad, 0x16, 0x1a, 0x39, 0x0d, 0x11, 0x37, 0xa5, 0xa9, 0xb5, 0xa4, 0xa8, 0xad, 0xb2, 0xb6, 0xdc,
    0xbd, 0xbd, 0xf4, 0x2b, 0x2f, 0x55, 0xc8, 0xcc, 0xd8, 0xc7, 0xcb, 0xd0, 0xd3, 0xd7, 0xfd, 0xc2, 0xc2, 0xf9,
};

int RecordLength(int t)
{
    // Type 8 gives 0xa6 & 0x7F = 38. A type outside 1 to 72 makes at() throw std::out_of_range;
    // type 0 becomes a huge index after the cast and is caught too.
    return kGdalLengthTable.at(static_cast<std::size_t>(t - 1)) & 0x7F;
}

Rec& Rec::f64(double v)
{
    // The bits are copied into an integer and shifted out lowest byte first, so the result is
    // little-endian on any host: 1.0 ends in the bytes F0 3F.
    std::uint64_t bits;
    std::memcpy(&bits, &v, 8);
    for (int i = 0; i < 8; ++i)
        u8(static_cast<int>((bits >> (8 * i)) & 0xFF));
    return *this;
}

namespace {

// Every record opens with the type byte and the int32 row, five bytes together. That is why the
// callers with coordinates pass 5 to Done: the offset field comes right after.
Rec Head(int type, std::int32_t row)
{
    Rec r;
    r.u8(type).i32(row);
    return r;
}

// Finishes a record by padding with zeros to the length of its type. Padding never shortens, so a
// caller that writes too many fields gets a record longer than the table says. The record is moved
// out of r, which must not be used afterwards. With coordOffsetAt left at -1, Build patches
// nothing.
Obj Done(Rec& r, int type, Bytes coords = {}, int coordOffsetAt = -1)
{
    r.to(static_cast<std::size_t>(RecordLength(type)));
    return Obj{std::move(r.b), std::move(coords), coordOffsetAt, 0};
}

// Writes four values as int32 when wide, else as int16, which keeps just the low 16 bits.
// Returning r lets callers chain the pen and brush bytes after it.
template <typename T>
Rec& Mbr(Rec& r, const std::array<T, 4>& m, bool wide)
{
    for (T v : m) {
        if (wide)
            r.i32(v);
        else
            r.i16(static_cast<int>(v));
    }
    return r;
}

// Returns min x, min y, max x, max y over all the sections. Values are int64 so that they pass to
// Rec::i32 unchanged.
std::array<std::int64_t, 4> BoundsOf(const std::vector<Sec>& sections)
{
    std::array<std::int64_t, 4> m{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
    for (const Sec& s : sections) {
        for (Pt p : s.pts) {
            m[0] = std::min<std::int64_t>(m[0], p.x);
            m[1] = std::min<std::int64_t>(m[1], p.y);
            m[2] = std::max<std::int64_t>(m[2], p.x);
            m[3] = std::max<std::int64_t>(m[3], p.y);
        }
    }
    // With no vertex at all the starting extremes are still in place, min above max, and the
    // bounds become zeros instead.
    if (m[0] > m[2])
        m = {0, 0, 0, 0};
    return m;
}

// Section headers and vertices in the layout of `version` (300, 450 or 800): a vertex
// count (int16, int32 from 450), a hole count (int16, int32 from 800), the bounds, the
// offset of the first vertex. Compressed headers hold int16 bounds. The vertex offsets
// count every header as 24 bytes (28 from 450) and every vertex as 8, in either form.
Bytes SectionData(const std::vector<Sec>& sections, bool compressed, int version = 300)
{
    Rec r;
    // The offsets stored in the headers use this nominal size, not the bytes written. At version
    // 450 a header takes 4 + 2 + 16 + 4 = 26 bytes, yet counts as 28.
    const std::int64_t counted = version >= 450 ? 28 : 24;
    std::int64_t at = counted * static_cast<std::int64_t>(sections.size());
    for (const Sec& s : sections) {
        auto m = BoundsOf({s});
        if (version >= 450)
            r.i32(static_cast<std::int64_t>(s.pts.size()));
        else
            r.i16(static_cast<int>(s.pts.size()));
        if (version >= 800)
            r.i32(0);
        else
            r.i16(0);
        for (std::int64_t v : m) {
            if (compressed)
                r.i16(static_cast<int>(v));
            else
                r.i32(v);
        }
        // The running offset starts past all the headers. Two sections of 3 and 4 vertices at
        // version 300 get 2 * 24 = 48, then 48 + 3 * 8 = 72, and the compressed form stores the
        // same two numbers.
        r.i32(at);
        at += 8 * static_cast<std::int64_t>(s.pts.size());
    }
    // The vertices follow in a second pass, because all headers must come before the first vertex.
    for (const Sec& s : sections) {
        for (Pt p : s.pts) {
            if (compressed)
                r.i16(p.x).i16(p.y);
            else
                r.i32(p.x).i32(p.y);
        }
    }
    return r.b;
}

std::size_t VertexCount(const std::vector<Sec>& sections)
{
    std::size_t n = 0;
    for (const Sec& s : sections)
        n += s.pts.size();
    return n;
}

// The section count of a region or multi-part polyline record: int16, or (version 800)
// int32 and 33 bytes of unknown use.
void SectionCount(Rec& r, std::size_t n, int version)
{
    if (version >= 800)
        r.i32(static_cast<std::int64_t>(n)).pad(33);
    else
        r.i16(static_cast<int>(n));
}

// The uncompressed type of a region (or multi-part polyline) of each version.
int SectionedType(bool region, int version)
{
    // The compressed type is one lower in each case, which SectionedC relies on.
    if (version >= 800)
        return region ? 62 : 65;
    if (version >= 450)
        return region ? 47 : 50;
    return region ? 14 : 38;
}

Obj Sectioned(bool region, std::int32_t row, const std::vector<Sec>& sections, int pen, int brush, int version = 300)
{
    const int type = SectionedType(region, version);
    Bytes coords = SectionData(sections, false, version);
    Rec r = Head(type, row);
    // The zero is a placeholder for the coordinate offset at byte 5, which Build overwrites. The
    // size beside it counts the headers and vertices together.
    r.i32(0).i32(static_cast<std::int64_t>(coords.size()));
    SectionCount(r, sections.size(), version);
    r.pad(8);
    Mbr(r, BoundsOf(sections), true);
    r.u8(pen);
    if (region)
        r.u8(brush);
    return Done(r, type, std::move(coords), 5);
}

Obj SectionedC(bool region, std::int32_t row, std::int32_t cx, std::int32_t cy, const std::vector<Sec>& sections,
               int pen, int brush, bool sizeAsExpanded, int version = 300)
{
    const int type = SectionedType(region, version) - 1;
    Bytes coords = SectionData(sections, true, version);
    const std::size_t counted = version >= 450 ? 28 : 24;
    // One section of 4 vertices at version 300 stores 16 + 16 = 32 bytes, but its expanded size is
    // 24 + 32 = 56. A test picks which of the two the record claims; the stored coordinates are
    // the same.
    std::size_t size = sizeAsExpanded ? counted * sections.size() + 8 * VertexCount(sections) : coords.size();
    Rec r = Head(type, row);
    r.i32(0).i32(static_cast<std::int64_t>(size));
    SectionCount(r, sections.size(), version);
    // The compressed record carries its own origin here, so the bounds after it are offsets like
    // the vertices.
    r.pad(4).i32(cx).i32(cy);
    Mbr(r, BoundsOf(sections), false);
    r.u8(pen);
    if (region)
        r.u8(brush);
    return Done(r, type, std::move(coords), 5);
}

// Overwrites bytes in place, low byte first, and never grows the buffer: at + 1 must already be
// inside b. Put32 has the same rule for four bytes.
void Put16(Bytes& b, std::size_t at, int v)
{
    b[at] = static_cast<std::uint8_t>(v & 0xFF);
    b[at + 1] = static_cast<std::uint8_t>((v >> 8) & 0xFF);
}

void Put32(Bytes& b, std::size_t at, std::int64_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>((v >> (8 * i)) & 0xFF);
}

}  // namespace

Obj Symbol(std::int32_t row, std::int32_t x, std::int32_t y, int symbol)
{
    // The fields come to 1 + 4 + 4 + 4 + 1 = 14 bytes, the table's length for type 2, so Done adds
    // nothing. The int16 form below takes 10.
    Rec r = Head(2, row);
    r.i32(x).i32(y).u8(symbol);
    return Done(r, 2);
}
Obj SymbolC(std::int32_t row, int dx, int dy, int symbol)
{
    Rec r = Head(1, row);
    r.i16(dx).i16(dy).u8(symbol);
    return Done(r, 1);
}
Obj Line(std::int32_t row, Pt a, Pt b, int pen)
{
    Rec r = Head(5, row);
    r.i32(a.x).i32(a.y).i32(b.x).i32(b.y).u8(pen);
    return Done(r, 5);
}
Obj LineC(std::int32_t row, Pt a, Pt b, int pen)
{
    // The points must fit int16, since larger values lose their high bits. The record has no
    // origin of its own, so the offsets are relative to the centre of the data block it is added
    // to.
    Rec r = Head(4, row);
    r.i16(a.x).i16(a.y).i16(b.x).i16(b.y).u8(pen);
    return Done(r, 4);
}
Obj MultiPoint(std::int32_t row, const std::vector<Pt>& pts, int symbol, int version)
{
    const int type = version >= 800 ? 68 : 53;
    Rec c;
    for (Pt p : pts)
        c.i32(p.x).i32(p.y);
    Rec r = Head(type, row);
    // The second field is the number of points, unlike Polyline, which stores a byte count there.
    // The longer padding makes the 87 bytes of type 68, against 54 for type 53.
    r.i32(0).i32(static_cast<std::int64_t>(pts.size())).pad(version >= 800 ? 48 : 15).u8(symbol).u8(0);
    r.i32(pts.empty() ? 0 : pts[0].x).i32(pts.empty() ? 0 : pts[0].y);  // the label point
    Mbr(r, BoundsOf({Sec{pts}}), true);
    return Done(r, type, std::move(c.b), 5);
}
Obj MultiPointC(std::int32_t row, std::int32_t cx, std::int32_t cy, const std::vector<Pt>& offsets, int symbol,
                int version)
{
    const int type = version >= 800 ? 67 : 52;
    Rec c;
    for (Pt p : offsets)
        c.i16(p.x).i16(p.y);
    Rec r = Head(type, row);
    r.i32(0).i32(static_cast<std::int64_t>(offsets.size())).pad(version >= 800 ? 48 : 15).u8(symbol).u8(0);
    // The label point is written as zeros here, not as the first vertex, and the origin follows
    // it.
    r.i16(0).i16(0).i32(cx).i32(cy);
    Mbr(r, BoundsOf({Sec{offsets}}), false);
    return Done(r, type, std::move(c.b), 5);
}

namespace {

// A collection's record and coordinates; compressed coordinates are offsets from
// (cx, cy).
Obj MakeCollection(std::int32_t row, bool compressed, std::int32_t cx, std::int32_t cy, const CollectionParts& parts,
                   int version)
{
    const bool v800 = version >= 800;
    // Sections inside a collection have two layouts: every version below 800 uses that of 450,
    // even when the caller passes 650.
    const int partVersion = v800 ? 800 : 450;
    Rec c;
    auto point = [&](std::int64_t x, std::int64_t y) {
        if (compressed)
            c.i16(static_cast<int>(x)).i16(static_cast<int>(y));
        else
            c.i32(x).i32(y);
    };
    // Each part: (version 800, sections) a copy of the section count, the label point
    // (its first vertex here) and the bounds, then its sections or points.
    auto header = [&](const std::vector<Sec>& sections, bool withCount) {
        if (withCount)
            c.i32(static_cast<std::int64_t>(sections.size()));
        // Reads the first section without a check, so the callers below call this only for lists
        // that are not empty.
        const Pt first = sections.front().pts.empty() ? Pt{0, 0} : sections.front().pts.front();
        point(first.x, first.y);
        const auto m = BoundsOf(sections);
        point(m[0], m[1]);
        point(m[2], m[3]);
    };
    std::size_t regionSize = 0, lineSize = 0;
    if (!parts.region.empty()) {
        header(parts.region, v800);
        const Bytes data = SectionData(parts.region, compressed, partVersion);
        // The two extra bytes per section bring a 26-byte header of version 450 up to its nominal
        // 28. A plain region of one section with 4 vertices gives 26 + 32 + 2 = 60. The label
        // point and bounds written by header are left out of the size.
        regionSize = data.size() + 2 * parts.region.size();  // as MapInfo counts it
        c.raw(data);
    }
    if (!parts.polyline.empty()) {
        header(parts.polyline, v800);
        const Bytes data = SectionData(parts.polyline, compressed, partVersion);
        lineSize = data.size() + 2 * parts.polyline.size();
        c.raw(data);
    }
    // Points come last and have no section headers. Their number is kept in the record, so no
    // count goes in front of them.
    if (!parts.points.empty()) {
        header({Sec{parts.points}}, false);
        for (Pt p : parts.points)
            point(p.x, p.y);
    }
    // Gathers all three parts only for the record's overall bounds. An empty part adds no vertex
    // and so does not affect them.
    std::vector<Sec> all = parts.region;
    all.insert(all.end(), parts.polyline.begin(), parts.polyline.end());
    all.push_back(Sec{parts.points});
    const int type = (v800 ? 71 : 56) - (compressed ? 1 : 0);
    Rec r = Head(type, row);
    // Unlike the other coordinate records, the field after the offset holds the number of points,
    // and the region and polyline sizes follow. An absent part leaves its size and section count
    // at zero.
    r.i32(0).i32(static_cast<std::int64_t>(parts.points.size()));
    r.i32(static_cast<std::int64_t>(regionSize)).i32(static_cast<std::int64_t>(lineSize));
    if (v800)
        r.i32(static_cast<std::int64_t>(parts.region.size()))
            .i32(static_cast<std::int64_t>(parts.polyline.size()))
            .u8(4);
    else
        r.i16(static_cast<int>(parts.region.size())).i16(static_cast<int>(parts.polyline.size()));
    r.pad(15).u8(parts.symbol).u8(0).u8(parts.regionPen).u8(parts.polylinePen).u8(parts.regionBrush);
    if (compressed)
        r.i32(cx).i32(cy);
    Mbr(r, BoundsOf(all), !compressed);
    return Done(r, type, std::move(c.b), 5);
}

}  // namespace

Obj Collection(std::int32_t row, const CollectionParts& parts, int version)
{
    // The origin is unused in the uncompressed form, which writes absolute coordinates and no
    // origin field.
    return MakeCollection(row, false, 0, 0, parts, version);
}
Obj CollectionC(std::int32_t row, std::int32_t cx, std::int32_t cy, const CollectionParts& parts, int version)
{
    return MakeCollection(row, true, cx, cy, parts, version);
}
Obj Polyline(std::int32_t row, const std::vector<Pt>& pts, int pen)
{
    Rec c;
    for (Pt p : pts)
        c.i32(p.x).i32(p.y);
    Rec r = Head(8, row);
    // The second field is the byte size of the vertices, 8 for each: three points give 24. A
    // single polyline has no section headers, so the offset leads straight to the first vertex.
    r.i32(0).i32(static_cast<std::int64_t>(c.b.size())).pad(8);
    Mbr(r, BoundsOf({Sec{pts}}), true);
    r.u8(pen);
    return Done(r, 8, std::move(c.b), 5);
}
Obj PolylineC(std::int32_t row, std::int32_t cx, std::int32_t cy, const std::vector<Pt>& offsets, int pen)
{
    Rec c;
    for (Pt p : offsets)
        c.i16(p.x).i16(p.y);
    Rec r = Head(7, row);
    // Here the byte size counts 4 per vertex, as stored. The origin applies to the vertices and to
    // the int16 bounds alike.
    r.i32(0).i32(static_cast<std::int64_t>(c.b.size())).pad(4).i32(cx).i32(cy);
    Mbr(r, BoundsOf({Sec{offsets}}), false);
    r.u8(pen);
    return Done(r, 7, std::move(c.b), 5);
}
Obj Region(std::int32_t row, const std::vector<Sec>& sections, int pen, int brush)
{
    return Sectioned(true, row, sections, pen, brush);
}
Obj MultiPolyline(std::int32_t row, const std::vector<Sec>& sections, int pen)
{
    return Sectioned(false, row, sections, pen, 0);
}
Obj RegionC(std::int32_t row, std::int32_t cx, std::int32_t cy, const std::vector<Sec>& offsets, int pen, int brush,
            bool sizeAsExpanded)
{
    // Without a version argument the layout of version 300 applies, so this makes type 13, or 37
    // for the polyline form.
    return SectionedC(true, row, cx, cy, offsets, pen, brush, sizeAsExpanded);
}
Obj MultiPolylineC(std::int32_t row, std::int32_t cx, std::int32_t cy, const std::vector<Sec>& offsets, int pen,
                   bool sizeAsExpanded)
{
    return SectionedC(false, row, cx, cy, offsets, pen, 0, sizeAsExpanded);
}
Obj RegionV(int version, std::int32_t row, const std::vector<Sec>& sections, int pen, int brush)
{
    return Sectioned(true, row, sections, pen, brush, version);
}
Obj RegionVC(int version, std::int32_t row, std::int32_t cx, std::int32_t cy, const std::vector<Sec>& offsets, int pen,
             int brush)
{
    // The versioned forms always state the stored size; the expanded size can be chosen only for
    // version 300.
    return SectionedC(true, row, cx, cy, offsets, pen, brush, false, version);
}
Obj MultiPolylineV(int version, std::int32_t row, const std::vector<Sec>& sections, int pen)
{
    return Sectioned(false, row, sections, pen, 0, version);
}
Obj MultiPolylineVC(int version, std::int32_t row, std::int32_t cx, std::int32_t cy, const std::vector<Sec>& offsets,
                    int pen)
{
    return SectionedC(false, row, cx, cy, offsets, pen, 0, false, version);
}
Obj Arc(std::int32_t row, int start, int end, std::array<std::int32_t, 4> ellipse, int pen)
{
    Rec r = Head(11, row);
    r.i16(start).i16(end);
    // The same rectangle is written twice, once for the ellipse the arc is cut from and once as
    // the record's bounds, so the bounds cover the whole ellipse and not just the arc.
    Mbr(r, ellipse, true);
    Mbr(r, ellipse, true);
    r.u8(pen);
    return Done(r, 11);
}
Obj ArcC(std::int32_t row, int start, int end, std::array<int, 4> ellipse, int pen)
{
    Rec r = Head(10, row);
    r.i16(start).i16(end);
    Mbr(r, ellipse, false);
    Mbr(r, ellipse, false);
    r.u8(pen);
    return Done(r, 10);
}
Obj Text(std::int32_t row, const std::string& text, int angle, std::int32_t height, int font,
         std::array<std::int32_t, 4> mbr, std::array<int, 3> rgb)
{
    Rec r = Head(17, row);
    // The text itself goes to the coordinate blocks, and the record keeps its length in bytes as
    // an int16. The fields total 52 bytes, and Done adds one zero byte to reach the 53 of type 17.
    r.i32(0).i16(static_cast<int>(text.size())).i16(0).i16(angle).i16(0).rgb(rgb[0], rgb[1], rgb[2]).rgb(255, 255, 255);
    r.i32(0).i32(0).i32(height).u8(font);
    Mbr(r, mbr, true);
    return Done(r, 17, Bytes(text.begin(), text.end()), 5);
}
Obj TextC(std::int32_t row, const std::string& text, int angle, int height, int font, std::array<int, 4> mbr)
{
    Rec r = Head(16, row);
    r.i32(0).i16(static_cast<int>(text.size())).i16(0).i16(angle).i16(0).rgb(0, 0, 0).rgb(255, 255, 255);
    r.i16(0).i16(0).i16(height).u8(font);
    Mbr(r, mbr, false);
    return Done(r, 16, Bytes(text.begin(), text.end()), 5);
}
Obj Rect(std::int32_t row, std::array<std::int32_t, 4> mbr, int pen, int brush)
{
    Rec r = Head(20, row);
    Mbr(r, mbr, true).u8(pen).u8(brush);
    return Done(r, 20);
}
Obj RectC(std::int32_t row, std::array<int, 4> mbr, int pen, int brush)
{
    Rec r = Head(19, row);
    Mbr(r, mbr, false).u8(pen).u8(brush);
    return Done(r, 19);
}
Obj RoundRect(std::int32_t row, std::int32_t cw, std::int32_t ch, std::array<std::int32_t, 4> mbr, int pen, int brush)
{
    Rec r = Head(23, row);
    r.i32(cw).i32(ch);
    Mbr(r, mbr, true).u8(pen).u8(brush);
    return Done(r, 23);
}
Obj RoundRectC(std::int32_t row, int cw, int ch, std::array<int, 4> mbr, int pen, int brush)
{
    Rec r = Head(22, row);
    r.i16(cw).i16(ch);
    Mbr(r, mbr, false).u8(pen).u8(brush);
    return Done(r, 22);
}
Obj Ellipse(std::int32_t row, std::array<std::int32_t, 4> mbr, int pen, int brush)
{
    Rec r = Head(26, row);
    Mbr(r, mbr, true).u8(pen).u8(brush);
    return Done(r, 26);
}
Obj EllipseC(std::int32_t row, std::array<int, 4> mbr, int pen, int brush)
{
    Rec r = Head(25, row);
    Mbr(r, mbr, false).u8(pen).u8(brush);
    return Done(r, 25);
}
Obj FontSymbol(std::int32_t row, int code, int size, std::int32_t x, std::int32_t y, int font, int angle)
{
    Rec r = Head(41, row);
    r.u8(code).u8(size).pad(2).rgb(0, 0, 255).pad(3).i16(angle).i32(x).i32(y).u8(font);
    return Done(r, 41);
}
Obj FontSymbolC(std::int32_t row, int code, int size, int dx, int dy, int font)
{
    Rec r = Head(40, row);
    r.u8(code).u8(size).pad(2).rgb(0, 0, 255).pad(3).i16(0).i16(dx).i16(dy).u8(font);
    return Done(r, 40);
}
Obj CustomSymbol(std::int32_t row, std::int32_t x, std::int32_t y, int symbol, int font)
{
    Rec r = Head(44, row);
    r.u8(0).u8(2).i32(x).i32(y).u8(symbol).u8(font);
    return Done(r, 44);
}
Obj CustomSymbolC(std::int32_t row, int dx, int dy, int symbol, int font)
{
    Rec r = Head(43, row);
    r.u8(0).u8(2).i16(dx).i16(dy).u8(symbol).u8(font);
    return Done(r, 43);
}
Obj Deleted(Obj o)
{
    // Bytes 1 to 4 hold the row, low byte first, so 0x40 in byte 4 sets bit 0x40000000 and leaves
    // the row number readable below it. The object was passed by value, so the caller's copy keeps
    // its row.
    o.record[4] |= 0x40;
    return o;
}

DataBlock& MapWriter::Block(std::int32_t cx, std::int32_t cy)
{
    // The returned reference points into the vector, and adding another block may move the
    // elements. Finish with one block before making the next.
    blocks.push_back(DataBlock{cx, cy, {}, -1});
    return blocks.back();
}

void MapWriter::Add(Obj o)
{
    // The block made here is centred on (0, 0), so compressed points added to it are in effect
    // absolute.
    if (blocks.empty())
        Block();
    blocks.back().objects.push_back(std::move(o));
}

Bytes MapWriter::Build() const
{
    // Blocks of the header's size when it is one a reader takes, else of 512 bytes.
    const std::size_t kBlock = blockSize >= 512 && blockSize % 512 == 0 ? static_cast<std::size_t>(blockSize) : 512;
    // Each coordinate block spends 8 bytes on its header, which leaves 504 of 512.
    const std::size_t kCoordRoom = kBlock - 8;
    // Layout: header, optional empty block, extra blocks, then per data block the data
    // block, an index block and its coordinate blocks; tool blocks last.
    std::size_t pos = kBlock;
    if (zeroBlockAfterHeader)
        pos += kBlock;
    std::size_t extraStart = pos;
    pos += kBlock * extraBlocksBeforeData.size();
    struct Placed {
        std::size_t data;
        std::vector<std::size_t> coordBlocks;
        Bytes coords;
    };
    // This first pass only assigns positions. With the default settings, one data block with 600
    // coordinate bytes goes to 1024, its index block to 1536, its coordinate blocks to 2048 and
    // 2560, and the tools start at 3072.
    std::vector<Placed> placed;
    for (const DataBlock& db : blocks) {
        Placed p;
        p.data = pos;
        pos += kBlock;
        if (indexBlockAfterData)
            pos += kBlock;
        for (const Obj& o : db.objects)
            p.coords.insert(p.coords.end(), o.coords.begin(), o.coords.end());
        // Rounds up: 600 bytes need (600 + 503) / 504 = 2 blocks, and a data block without
        // coordinates gets none.
        std::size_t n = (p.coords.size() + kCoordRoom - 1) / kCoordRoom;
        for (std::size_t i = 0; i < n; ++i) {
            p.coordBlocks.push_back(pos);
            pos += kBlock;
        }
        placed.push_back(std::move(p));
    }
    // Tool definitions, packed into blocks of at most 504 bytes.
    std::vector<Bytes> defs;
    for (const PenDef& d : pens) {
        Rec r;
        r.u8(1).pad(4).u8(d.width).u8(d.pattern).u8(0).rgb(d.r, d.g, d.b);
        defs.push_back(r.b);
    }
    for (const BrushDef& d : brushes) {
        Rec r;
        r.u8(2).pad(4).u8(d.pattern).u8(d.transparency).rgb(d.fr, d.fg, d.fb).rgb(d.br, d.bg, d.bb);
        defs.push_back(r.b);
    }
    for (const std::string& f : fonts) {
        Rec r;
        r.u8(3).pad(4);
        // The name field is always 32 bytes. A longer name is cut, and one of exactly 32 has no
        // zero after it.
        Bytes name(32, 0);
        std::memcpy(name.data(), f.data(), std::min<std::size_t>(f.size(), 32));
        r.raw(name);
        defs.push_back(r.b);
    }
    for (const SymbolDef& d : symbols) {
        Rec r;
        r.u8(4).pad(4).i16(d.number).i16(d.size).u8(0).rgb(d.r, d.g, d.b);
        defs.push_back(r.b);
    }
    std::vector<Bytes> toolBlocks;
    for (const Bytes& d : defs) {
        // A definition is never split over two blocks. At 11 bytes each, 45 pens fill 495 of the
        // 504 bytes, and the 46th opens a new block. The 8 zeros that start each block hold its
        // header's place.
        if (toolBlocks.empty() || toolBlocks.back().size() + d.size() > 8 + kCoordRoom)
            toolBlocks.push_back(Bytes(8, 0));
        toolBlocks.back().insert(toolBlocks.back().end(), d.begin(), d.end());
    }
    std::size_t toolStart = pos;
    pos += kBlock * toolBlocks.size();

    // The size is final here and the buffer starts as zeros, so the pointer h stays valid and
    // unwritten fields read as zero.
    Bytes file(pos, 0);
    std::uint8_t* h = file.data();
    // Starting at byte 1 makes byte t of the file hold the length of type t.
    std::memcpy(h + 1, lengths.data(), lengths.size());
    Put32(file, 0x100, 42424242);
    Put16(file, 0x104, version);
    Put16(file, 0x106, blockSize);
    for (int i = 0; i < 4; ++i)
        Put32(file, 0x110 + 4 * static_cast<std::size_t>(i), bounds[static_cast<std::size_t>(i)]);
    Put32(file, 0x138, toolBlocks.empty() ? 0 : static_cast<std::int64_t>(toolStart));
    std::array<std::int32_t, 4> c = counts;
    // Only the first entry is tested. When it is negative all four are replaced, with every
    // object, deleted ones included, counted in the first.
    if (c[0] < 0) {
        std::int32_t total = 0;
        for (const DataBlock& db : blocks)
            total += static_cast<std::int32_t>(db.objects.size());
        c = {total, 0, 0, 0};
    }
    for (int i = 0; i < 4; ++i)
        Put32(file, 0x13C + 4 * static_cast<std::size_t>(i), c[static_cast<std::size_t>(i)]);
    std::int64_t maxCoords = maxCoordSize;
    // The computed value is the largest coordinate size of a single object, not the sum.
    if (maxCoords < 0) {
        maxCoords = 0;
        for (const DataBlock& db : blocks)
            for (const Obj& o : db.objects)
                maxCoords = std::max<std::int64_t>(maxCoords, static_cast<std::int64_t>(o.coords.size()));
    }
    Put32(file, 0x14C, maxCoords);
    h[0x161] = quadrant;
    h[0x163] = static_cast<std::uint8_t>(lengths.size());
    // These counts take one byte each, so 255 definitions of a kind is the most the header can
    // state.
    h[0x164] = static_cast<std::uint8_t>(pens.size());
    h[0x165] = static_cast<std::uint8_t>(brushes.size());
    h[0x166] = static_cast<std::uint8_t>(symbols.size());
    h[0x167] = static_cast<std::uint8_t>(fonts.size());
    h[0x16D] = static_cast<std::uint8_t>(projection);
    h[0x16F] = static_cast<std::uint8_t>(unitCode);
    Rec scales;
    scales.f64(xScale).f64(yScale).f64(xDisplacement).f64(yDisplacement);
    std::memcpy(h + 0x170, scales.b.data(), 32);
    Rec ps;
    for (double p : params)
        ps.f64(p);
    std::memcpy(h + 0x190, ps.b.data(), ps.b.size());

    for (std::size_t i = 0; i < extraBlocksBeforeData.size(); ++i) {
        const Bytes& b = extraBlocksBeforeData[i];
        // Longer blocks are cut to the block size and shorter ones keep zeros at the end.
        std::memcpy(file.data() + extraStart + kBlock * i, b.data(), std::min(b.size(), kBlock));
    }
    for (std::size_t bi = 0; bi < blocks.size(); ++bi) {
        const DataBlock& db = blocks[bi];
        const Placed& p = placed[bi];
        // File offset of byte k of this block's coordinate stream.
        auto coordAt = [&](std::size_t k) -> std::int64_t {
            if (p.coordBlocks.empty())
                return 0;
            std::size_t j = k / kCoordRoom;
            // An object without coordinates at the end of a full stream has k just past the last
            // block. With 504 bytes stored and k = 504, j drops from 1 to 0 and the result is the
            // end of that block.
            if (j >= p.coordBlocks.size())
                j = p.coordBlocks.size() - 1;
            return static_cast<std::int64_t>(p.coordBlocks[j] + 8 + (k - j * kCoordRoom));
        };
        std::size_t at = p.data + 20;
        std::size_t k = 0;
        for (const Obj& o : db.objects) {
            // Records start after the 20-byte block header, which leaves 492 bytes of 512. So 35
            // plain symbols of 14 bytes fit and the 36th throws; objects do not spill into a new
            // block by themselves.
            if (at + o.record.size() > p.data + kBlock)
                throw std::runtime_error("data block overflow");
            std::memcpy(file.data() + at, o.record.data(), o.record.size());
            // The offset is patched in the file and not in the object, so Build stays const and
            // can be run again. It is absolute within the file, and coordinates that cross a block
            // end go on in the next block of the chain.
            if (o.coordOffsetAt >= 0)
                Put32(file, at + static_cast<std::size_t>(o.coordOffsetAt), coordAt(k) + o.coordOffsetBias);
            at += o.record.size();
            // k must advance in the order in which the first pass joined the coordinates, or the
            // offsets would point into another object's bytes.
            k += o.coords.size();
        }
        std::size_t used = at - p.data - 20;
        Put16(file, p.data, 2);
        Put16(file, p.data + 2, db.usedOverride >= 0 ? db.usedOverride : static_cast<int>(used));
        Put32(file, p.data + 4, db.cx);
        Put32(file, p.data + 8, db.cy);
        // The header names the first and the last block of the coordinate chain, the same one when
        // there is a single block, and zeros when there is none.
        Put32(file, p.data + 12, p.coordBlocks.empty() ? 0 : static_cast<std::int64_t>(p.coordBlocks.front()));
        Put32(file, p.data + 16, p.coordBlocks.empty() ? 0 : static_cast<std::int64_t>(p.coordBlocks.back()));
        if (indexBlockAfterData) {
            Put16(file, p.data + kBlock, 1);
            Put16(file, p.data + kBlock + 2, 1);
        }
        for (std::size_t j = 0; j < p.coordBlocks.size(); ++j) {
            std::size_t cb = p.coordBlocks[j];
            std::size_t from = j * kCoordRoom;
            std::size_t n = std::min(kCoordRoom, p.coords.size() - from);
            Put16(file, cb, 3);
            Put16(file, cb + 2, static_cast<int>(n));
            // Links to the next block, with 0 ending the chain. For 600 bytes the first block
            // holds 504 and the second 96.
            Put32(file, cb + 4, j + 1 < p.coordBlocks.size() ? static_cast<std::int64_t>(p.coordBlocks[j + 1]) : 0);
            std::memcpy(file.data() + cb + 8, p.coords.data() + from, n);
        }
    }
    for (std::size_t i = 0; i < toolBlocks.size(); ++i) {
        std::size_t tb = toolStart + kBlock * i;
        const Bytes& t = toolBlocks[i];
        // The copy must come before the header fields, since it brings the 8 reserved zeros with
        // it and would wipe them.
        std::memcpy(file.data() + tb, t.data(), t.size());
        Put16(file, tb, 5);
        Put16(file, tb + 2, static_cast<int>(t.size() - 8));
        Put32(file, tb + 4, i + 1 < toolBlocks.size() ? static_cast<std::int64_t>(tb + kBlock) : 0);
    }
    return file;
}

Bytes Chars(const std::string& s)
{
    return Bytes(s.begin(), s.end());
}
Bytes I32(std::int32_t v)
{
    Rec r;
    r.i32(v);
    return r.b;
}
Bytes I16(std::int16_t v)
{
    Rec r;
    r.i16(v);
    return r.b;
}
Bytes F64(double v)
{
    Rec r;
    r.f64(v);
    return r.b;
}

Bytes Dat(const std::vector<Field>& fields, const std::vector<Row>& rows, bool eofMarker)
{
    // Starts at 1 for the deletion flag byte that precedes the fields of each record.
    int recordLength = 1;
    for (const Field& f : fields)
        recordLength += f.width;
    Rec r;
    r.u8(3).u8(120).u8(1).u8(1).i32(static_cast<std::int64_t>(rows.size()));
    // The header length covers 32 bytes, 32 per field and the 0x0D that ends the list, so two
    // fields give 97. The padding completes the first 32 bytes.
    r.i16(static_cast<int>(32 + 32 * fields.size() + 1)).i16(recordLength).pad(20);
    for (const Field& f : fields) {
        Bytes name(11, 0);
        // At most 10 characters are copied, so the 11-byte name always ends in a zero.
        std::memcpy(name.data(), f.name.data(), std::min<std::size_t>(f.name.size(), 10));
        r.raw(name).u8(f.type).pad(4).u8(f.width).pad(15);
    }
    r.u8(0x0D);
    for (const Row& row : rows) {
        r.u8(row.deleted ? '*' : ' ');
        for (std::size_t i = 0; i < fields.size(); ++i) {
            // A row may have fewer values than there are fields; the missing ones are written
            // blank, and surplus values are ignored.
            Bytes v = i < row.values.size() ? row.values[i] : Bytes();
            // Cuts or pads to the exact width, because the records are found by their fixed
            // length. Character fields fill with zero bytes, the others with spaces, so a binary
            // value should be as long as its field, such as 4 for I32.
            v.resize(static_cast<std::size_t>(fields[i].width), fields[i].type == 'C' ? 0 : ' ');
            r.raw(v);
        }
    }
    if (eofMarker)
        r.u8(0x1A);
    return r.b;
}

void WriteFile(const std::filesystem::path& path, const Bytes& bytes)
{
    // Binary mode keeps line ends and block bytes as given on every platform, and an existing file
    // is replaced.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void WriteFile(const std::filesystem::path& path, const std::string& text)
{
    WriteFile(path, Chars(text));
}

void WriteTable(const std::filesystem::path& dir, const std::string& name, const std::string& tab, const Bytes& map,
                const Bytes& attr, const std::string& attrExtension)
{
    std::filesystem::create_directories(dir);
    WriteFile(dir / (name + ".tab"), tab);
    // An empty map or attr writes nothing and leaves a file already there in place, which lets a
    // test make a table that lacks one of them.
    if (!map.empty())
        WriteFile(dir / (name + ".map"), map);
    if (!attr.empty())
        WriteFile(dir / (name + attrExtension), attr);
}

}  // namespace mi_test
