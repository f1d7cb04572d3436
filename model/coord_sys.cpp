#include "model/coord_sys.h"

#include <cstring>
#include <string_view>

namespace {

double DoubleAt(std::span<const std::uint8_t> b, std::size_t offset)
{
    // Little-endian IEEE doubles, as both file formats store them.
    std::uint64_t bits = 0;
    for (int i = 7; i >= 0; --i)
        bits = (bits << 8) | b[offset + static_cast<std::size_t>(i)];
    double v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

// The NUL-terminated name at offset, bounded by the end of the field.
std::string_view NameAt(std::span<const std::uint8_t> b, std::size_t offset, std::size_t maxLen)
{
    const char* p = reinterpret_cast<const char*>(b.data() + offset);
    std::size_t n = 0;
    while (n < maxLen && offset + n < b.size() && p[n] != '\0')
        ++n;
    return {p, n};
}

struct NamedCode {
    std::string_view name;
    std::int16_t code;
};

constexpr NamedCode kAtlasProjections[] = {
    {"AE", 9},    {"AZMED", 5}, {"HOM1XY", 7},  {"LL", 1},     {"LM", 3},
    {"LMTAN", 4}, {"MERC", 10}, {"MILLER", 11}, {"ROBIN", 12}, {"TM", 8},
};

constexpr NamedCode kAtlasUnits[] = {{"DEGREE", 12}, {"FOOT", 13}, {"GRAD", 11}, {"METER", 3}};

template <std::size_t N>
void LookUp(const NamedCode (&table)[N], std::string_view name, std::int16_t& code)
{
    for (const NamedCode& e : table) {
        if (e.name == name) {
            code = e.code;
            return;
        }
    }
}

}  // namespace

bool CCoordSys::FromMapHeader(std::span<const std::uint8_t> h)
{
    if (h.size() < kMapHeaderSize)
        return false;
    projectionCode = static_cast<std::int8_t>(h[0x16D]);
    unitCode = static_cast<std::int8_t>(h[0x16F]);
    xScale = DoubleAt(h, 0x170);
    yScale = DoubleAt(h, 0x178);
    xDisplacement = DoubleAt(h, 0x180);
    yDisplacement = DoubleAt(h, 0x188);
    double p[6];
    for (int i = 0; i < 6; ++i)
        p[i] = DoubleAt(h, 0x190 + 8 * static_cast<std::size_t>(i));
    SetProjectionParameters(p);
    for (int i = 0; i < 3; ++i)
        further[i] = DoubleAt(h, 0x1C0 + 8 * static_cast<std::size_t>(i));
    return true;
}

void CCoordSys::SetProjectionParameters(const double (&p)[6])
{
    switch (projectionCode) {
    case 2:
        originLongitude = p[0];
        originLatitude = p[1];
        break;
    case 3:
    case 6:
    case 9:
    case 19:
        originLongitude = p[0];
        originLatitude = p[1];
        standardParallel1 = p[2];
        standardParallel2 = p[3];
        falseEasting = p[4];
        falseNorthing = p[5];
        break;
    case 4:
    case 5:
        originLongitude = p[0];
        originLatitude = p[1];
        azimuth = p[2];
        break;
    case 7:
        originLongitude = p[0];
        originLatitude = p[1];
        azimuth = p[2];
        scaleFactor = p[3];
        falseEasting = p[4];
        falseNorthing = p[5];
        break;
    case 8:
    case 20:
    case 21:
    case 22:
    case 23:
    case 24:
        originLongitude = p[0];
        originLatitude = p[1];
        scaleFactor = p[2];
        falseEasting = p[3];
        falseNorthing = p[4];
        break;
    case 10:
    case 11:
    case 12:
    case 13:
    case 14:
    case 15:
    case 16:
    case 17: originLongitude = p[0]; break;
    case 18:
        originLongitude = p[0];
        originLatitude = p[1];
        falseEasting = p[2];
        falseNorthing = p[3];
        break;
    default: break;
    }
}

bool CCoordSys::FromAtlasBlock(std::span<const std::uint8_t> b)
{
    if (b.size() < kAtlasBlockSize)
        return false;
    LookUp(kAtlasProjections, NameAt(b, 20, 10), projectionCode);
    if (projectionCode < 1)
        return true;
    LookUp(kAtlasUnits, NameAt(b, 30, 10), unitCode);
    xScale = yScale = DoubleAt(b, 112);
    originLongitude = DoubleAt(b, 72);
    originLatitude = DoubleAt(b, 80);
    falseEasting = DoubleAt(b, 88);
    falseNorthing = DoubleAt(b, 96);
    scaleFactor = DoubleAt(b, 104);
    switch (projectionCode) {
    case 3:
    case 9:
        standardParallel1 = DoubleAt(b, 40);
        standardParallel2 = DoubleAt(b, 48);
        break;
    case 5:
    case 7:
        originLongitude = DoubleAt(b, 40);
        originLatitude = DoubleAt(b, 48);
        azimuth = DoubleAt(b, 56);
        break;
    case 8: originLongitude = DoubleAt(b, 40); break;
    default: break;
    }
    return true;
}

bool SameCoordSys(const CCoordSys& a, const CCoordSys& b)
{
    return a.projectionCode == b.projectionCode && a.unitCode == b.unitCode && a.xScale == b.xScale &&
           a.yScale == b.yScale && a.xDisplacement == b.xDisplacement && a.yDisplacement == b.yDisplacement &&
           a.originLongitude == b.originLongitude && a.originLatitude == b.originLatitude &&
           a.standardParallel1 == b.standardParallel1 && a.standardParallel2 == b.standardParallel2 &&
           a.falseEasting == b.falseEasting && a.falseNorthing == b.falseNorthing;
}
