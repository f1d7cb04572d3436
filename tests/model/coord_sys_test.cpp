#include "model/coord_sys.h"

#include <cstring>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

namespace {

void PutDouble(std::vector<std::uint8_t>& b, std::size_t offset, double v)
{
    std::uint64_t bits;
    std::memcpy(&bits, &v, 8);
    for (int i = 0; i < 8; ++i)
        b[offset + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(bits >> (8 * i));
}

void PutName(std::vector<std::uint8_t>& b, std::size_t offset, const char* name)
{
    std::memcpy(b.data() + offset, name, std::strlen(name));
}

// A map header with the given projection code, scales 2 and 3, the six parameters
// 10..15 and the further values 20..22.
std::vector<std::uint8_t> MapHeader(std::int8_t projection, std::int8_t unit = 7)
{
    std::vector<std::uint8_t> h(512, 0);
    h[0x16D] = static_cast<std::uint8_t>(projection);
    h[0x16E] = 33;  // ellipsoid: not read
    h[0x16F] = static_cast<std::uint8_t>(unit);
    PutDouble(h, 0x170, 2.0);
    PutDouble(h, 0x178, 3.0);
    PutDouble(h, 0x180, 99.0);
    PutDouble(h, 0x188, 99.0);
    for (int i = 0; i < 6; ++i)
        PutDouble(h, 0x190 + 8 * static_cast<std::size_t>(i), 10.0 + i);
    for (int i = 0; i < 3; ++i)
        PutDouble(h, 0x1C0 + 8 * static_cast<std::size_t>(i), 20.0 + i);
    return h;
}

// The parameters a record holds, in a fixed order, for comparison with tables.
struct Params {
    double lon, lat, sp1, sp2, fe, fn, scale, azimuth;
    bool operator==(const Params&) const = default;
};

Params ParamsOf(const CCoordSys& c)
{
    return {c.originLongitude, c.originLatitude, c.standardParallel1, c.standardParallel2,
            c.falseEasting,    c.falseNorthing,  c.scaleFactor,       c.azimuth};
}

std::ostream& operator<<(std::ostream& os, const Params& p)
{
    return os << p.lon << " " << p.lat << " " << p.sp1 << " " << p.sp2 << " " << p.fe << " " << p.fn << " " << p.scale
              << " " << p.azimuth;
}

TEST(CoordSysFromMapHeader, ParametersByProjectionCode)
{
    struct Case {
        std::int8_t code;
        Params expected;
    };
    const Case cases[] = {
        {0, {0, 0, 0, 0, 0, 0, 0, 0}},       {1, {0, 0, 0, 0, 0, 0, 0, 0}},        {2, {10, 11, 0, 0, 0, 0, 0, 0}},
        {3, {10, 11, 12, 13, 14, 15, 0, 0}}, {19, {10, 11, 12, 13, 14, 15, 0, 0}}, {4, {10, 11, 0, 0, 0, 0, 0, 12}},
        {7, {10, 11, 0, 0, 14, 15, 13, 12}}, {8, {10, 11, 0, 0, 13, 14, 12, 0}},   {24, {10, 11, 0, 0, 13, 14, 12, 0}},
        {10, {10, 0, 0, 0, 0, 0, 0, 0}},     {17, {10, 0, 0, 0, 0, 0, 0, 0}},      {18, {10, 11, 0, 0, 12, 13, 0, 0}},
        {25, {0, 0, 0, 0, 0, 0, 0, 0}},      {-3, {0, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        CCoordSys cs;
        ASSERT_TRUE(cs.FromMapHeader(MapHeader(c.code)));
        EXPECT_EQ(cs.projectionCode, c.code);
        EXPECT_EQ(ParamsOf(cs), c.expected) << "code " << int{c.code};
        EXPECT_EQ(cs.unitCode, 7);
        EXPECT_EQ(cs.xScale, 2.0);
        EXPECT_EQ(cs.yScale, 3.0);
        EXPECT_EQ(cs.xDisplacement, 99.0);
        EXPECT_EQ(cs.yDisplacement, 99.0);
        EXPECT_EQ(cs.further[2], 22.0);
        EXPECT_EQ(cs.semiMajorAxis, 6378206.4) << "the ellipsoid keeps its default";
    }
}

TEST(CoordSysFromMapHeader, CodesAreSignedBytesAndShortHeadersAreRefused)
{
    CCoordSys cs;
    ASSERT_TRUE(cs.FromMapHeader(MapHeader(-1, -2)));
    EXPECT_EQ(cs.projectionCode, -1);
    EXPECT_EQ(cs.unitCode, -2);

    CCoordSys untouched;
    const std::vector<std::uint8_t> h = MapHeader(8);
    EXPECT_FALSE(untouched.FromMapHeader(std::span(h).first(511)));
    EXPECT_EQ(untouched.projectionCode, -1);
    EXPECT_EQ(untouched.xScale, 1.0);
}

TEST(SameCoordSys, ComparesCodesAndTheTenDoubles)
{
    CCoordSys a, b;
    ASSERT_TRUE(a.FromMapHeader(MapHeader(3)));
    std::vector<std::uint8_t> ellipsoid = MapHeader(3);
    ellipsoid[0x16E] = 1;
    ASSERT_TRUE(b.FromMapHeader(ellipsoid));
    EXPECT_TRUE(SameCoordSys(a, b)) << "the ellipsoid byte does not count";

    struct Case {
        const char* name;
        void (*change)(CCoordSys&);
        bool same;
    };
    const Case cases[] = {
        {"projection", [](CCoordSys& c) { c.projectionCode = 9; }, false},
        {"unit", [](CCoordSys& c) { c.unitCode = 1; }, false},
        {"x scale", [](CCoordSys& c) { c.xScale += 1e-12; }, false},
        {"y scale", [](CCoordSys& c) { c.yScale = 0; }, false},
        {"x displacement", [](CCoordSys& c) { c.xDisplacement = 98; }, false},
        {"y displacement", [](CCoordSys& c) { c.yDisplacement = -1e-9; }, false},
        {"origin longitude", [](CCoordSys& c) { c.originLongitude = 1; }, false},
        {"origin latitude", [](CCoordSys& c) { c.originLatitude = 1; }, false},
        {"parallel 1", [](CCoordSys& c) { c.standardParallel1 = 1; }, false},
        {"parallel 2", [](CCoordSys& c) { c.standardParallel2 = 1; }, false},
        {"false easting", [](CCoordSys& c) { c.falseEasting = 1; }, false},
        {"false northing", [](CCoordSys& c) { c.falseNorthing = 1; }, false},
        {"scale factor", [](CCoordSys& c) { c.scaleFactor = 5; }, true},
        {"azimuth", [](CCoordSys& c) { c.azimuth = 5; }, true},
        {"ellipsoid", [](CCoordSys& c) { c.semiMajorAxis = 5; }, true},
        {"further values", [](CCoordSys& c) { c.further[0] = 5; }, true},
    };
    for (const Case& c : cases) {
        CCoordSys changed = a;
        c.change(changed);
        EXPECT_EQ(SameCoordSys(a, changed), c.same) << c.name;
        EXPECT_EQ(SameCoordSys(changed, a), c.same) << c.name;
    }
}

// Data units to coordinates and back: (units - displacement) / scale, per axis; a scale
// of 0 or one not finite counts as 1, a displacement not finite as 0.
TEST(CoordSysConversions, ScaleAndDisplacementPerAxis)
{
    CCoordSys c;
    ASSERT_TRUE(c.FromMapHeader(MapHeader(1)));  // scales 2 and 3, displacements 99
    EXPECT_EQ(c.XFromUnits(103.0), 2.0);
    EXPECT_EQ(c.YFromUnits(105.0), 2.0);
    EXPECT_EQ(c.XFromUnits(-1.0), -50.0);
    EXPECT_EQ(c.XToUnits(2.0), 103.0);
    EXPECT_EQ(c.YToUnits(-33.0), 0.0);
    CCoordSys odd;
    odd.xScale = 0.0;
    odd.yScale = std::numeric_limits<double>::infinity();
    odd.xDisplacement = std::numeric_limits<double>::quiet_NaN();
    odd.yDisplacement = 5.0;
    EXPECT_EQ(odd.XFromUnits(7.0), 7.0);
    EXPECT_EQ(odd.YFromUnits(7.0), 2.0);
    EXPECT_EQ(odd.UsableXScale(), 1.0);
    EXPECT_EQ(CCoordSys{}.XFromUnits(42.0), 42.0) << "the defaults leave units as they are";
}

// An AtlasGIS block naming the projection and unit, with the double at offset o
// holding o itself.
std::vector<std::uint8_t> AtlasBlock(const char* projection, const char* unit)
{
    std::vector<std::uint8_t> b(248, 0);
    PutName(b, 20, projection);
    PutName(b, 30, unit);
    for (std::size_t o = 40; o <= 112; o += 8)
        PutDouble(b, o, static_cast<double>(o));
    return b;
}

TEST(CoordSysFromAtlasBlock, NamesAndParameters)
{
    struct Case {
        const char* projection;
        const char* unit;
        std::int16_t code, unitCode;
        Params expected;
        double scale;
    };
    const Case cases[] = {
        {"TM", "METER", 8, 3, {40, 80, 0, 0, 88, 96, 104, 0}, 112},
        {"LM", "FOOT", 3, 13, {72, 80, 40, 48, 88, 96, 104, 0}, 112},
        {"AE", "DEGREE", 9, 12, {72, 80, 40, 48, 88, 96, 104, 0}, 112},
        {"AZMED", "GRAD", 5, 11, {40, 48, 0, 0, 88, 96, 104, 56}, 112},
        {"HOM1XY", "METER", 7, 3, {40, 48, 0, 0, 88, 96, 104, 56}, 112},
        {"LL", "DEGREE", 1, 12, {72, 80, 0, 0, 88, 96, 104, 0}, 112},
        {"MERC", "MILES", 10, -1, {72, 80, 0, 0, 88, 96, 104, 0}, 112},
        {"LMTAN", "METER", 4, 3, {72, 80, 0, 0, 88, 96, 104, 0}, 112},
        {"MILLER", "METER", 11, 3, {72, 80, 0, 0, 88, 96, 104, 0}, 112},
        {"ROBIN", "METER", 12, 3, {72, 80, 0, 0, 88, 96, 104, 0}, 112},
        {"tm", "METER", -1, -1, {0, 0, 0, 0, 0, 0, 0, 0}, 1},
        {"UTM", "METER", -1, -1, {0, 0, 0, 0, 0, 0, 0, 0}, 1},
        {"", "", -1, -1, {0, 0, 0, 0, 0, 0, 0, 0}, 1},
    };
    for (const Case& c : cases) {
        CCoordSys cs;
        ASSERT_TRUE(cs.FromAtlasBlock(AtlasBlock(c.projection, c.unit)));
        EXPECT_EQ(cs.projectionCode, c.code) << c.projection;
        EXPECT_EQ(cs.unitCode, c.unitCode) << c.projection;
        EXPECT_EQ(ParamsOf(cs), c.expected) << c.projection;
        EXPECT_EQ(cs.xScale, c.scale) << c.projection;
        EXPECT_EQ(cs.yScale, c.scale) << c.projection;
    }
}

TEST(CoordSysFromAtlasBlock, UnterminatedNamesAndShortBlocks)
{
    // A name filling its field up to the next one is cut at the field's end.
    std::vector<std::uint8_t> b = AtlasBlock("", "");
    std::memset(b.data() + 20, 'M', 10);
    CCoordSys cs;
    ASSERT_TRUE(cs.FromAtlasBlock(b));
    EXPECT_EQ(cs.projectionCode, -1);

    CCoordSys untouched;
    const std::vector<std::uint8_t> tm = AtlasBlock("TM", "METER");
    EXPECT_FALSE(untouched.FromAtlasBlock(std::span(tm).first(247)));
    EXPECT_EQ(untouched.projectionCode, -1);
}

}  // namespace
