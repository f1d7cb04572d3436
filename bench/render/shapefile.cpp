/*
 * Loads a whole polygon shapefile into memory and flattens it into one coordinate array with two
 * index tables over it. The header is checked first and supplies the extent; the records are then
 * walked by their own length fields, and each valid ring appends its points, then its end
 * position. Integers occur in both byte orders, so each field must go through the matching
 * decoder.
 */
#include "bench/render/shapefile.h"

#include <cstring>
#include <fstream>
#include <iterator>

namespace {

uint32_t BigEndian32(const unsigned char* p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

int32_t Little32(const unsigned char* p)
{
    uint32_t v = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    return int32_t(v);
}

double LittleDouble(const unsigned char* p)
{
    double d;
    std::memcpy(&d, p, sizeof d);  // the benchmarks run on little-endian machines
    return d;
}

}  // namespace

bool ReadShapeRings(const std::string& path, ShapeRings& out, std::string& error)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot open " + path;
        return false;
    }
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.size() < 100 || BigEndian32(bytes.data()) != 9994 || Little32(&bytes[32]) != 5) {
        error = path + " is not a polygon shapefile";
        return false;
    }
    out = ShapeRings{};
    out.minX = LittleDouble(&bytes[36]);
    out.minY = LittleDouble(&bytes[44]);
    out.maxX = LittleDouble(&bytes[52]);
    out.maxY = LittleDouble(&bytes[60]);
    size_t pos = 100;
    // pos never exceeds the file size, so this unsigned subtraction cannot wrap.
    while (bytes.size() - pos >= 8) {
        // The length field counts 16-bit words: 64 means 128 bytes, which holds one ring of five
        // points (44 + 4 + 80).
        size_t length = size_t(BigEndian32(&bytes[pos + 4])) * 2;
        size_t content = pos + 8;
        if (length > bytes.size() - content)
            break;
        // Moved on before the checks below, so that a skipped record still leads to the next one.
        pos = content + length;
        if (length < 44 || Little32(&bytes[content]) != 5)
            continue;
        int32_t parts = Little32(&bytes[content + 36]);
        int32_t points = Little32(&bytes[content + 40]);
        if (parts < 0 || points < 0 || 44 + size_t(parts) * 4 + size_t(points) * 16 > length)
            continue;
        const unsigned char* partIndex = &bytes[content + 44];
        const unsigned char* xy = partIndex + size_t(parts) * 4;
        for (int32_t p = 0; p < parts; ++p) {
            int32_t first = Little32(partIndex + 4 * size_t(p));
            int32_t last = p + 1 < parts ? Little32(partIndex + 4 * size_t(p + 1)) : points;
            if (first < 0 || last > points || first >= last)
                continue;
            for (int32_t k = first; k < last; ++k) {
                out.xy.push_back(LittleDouble(xy + 16 * size_t(k)));
                out.xy.push_back(LittleDouble(xy + 16 * size_t(k) + 8));
            }
            out.ringStarts.push_back(uint32_t(out.xy.size() / 2));
        }
        // Written even if no ring was kept, which gives an empty record; records skipped above get
        // no entry.
        out.recordStarts.push_back(uint32_t(out.RingCount()));
    }
    return true;
}
