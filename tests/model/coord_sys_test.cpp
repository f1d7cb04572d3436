/*
 * Tests a coordinate system record filled from a 512-byte map header or a 248-byte AtlasGIS block,
 * and then what is computed from it: comparison, conversion between data units and coordinates,
 * and the way back from projected points to longitude and latitude. The byte builders give the
 * projection parameters distinct values, so an expected number tells which slot of the input a
 * field was read from. The inverse tests skip the bytes and set the fields directly, so a failure
 * there points at the calculation and not at the reading.
 */
#include "model/coord_sys.h"

#include <cstring>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Stores the double lowest byte first on a machine of either byte order, because the shifts work
// on the integer value and not on its memory. For 1.0, whose bits are 0x3FF0000000000000, the last
// two bytes become 0xF0 and 0x3F. The buffer must already reach offset + 8, since nothing here
// checks or grows it.
void PutDouble(std::vector<std::uint8_t>& b, std::size_t offset, double v)
{
    std::uint64_t bits;
    std::memcpy(&bits, &v, 8);
    for (int i = 0; i < 8; ++i)
        b[offset + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(bits >> (8 * i));
}

// Copies the characters without their terminating zero. The zero-filled buffer supplies it,
// provided the name is shorter than its field and the field has not been written before.
void PutName(std::vector<std::uint8_t>& b, std::size_t offset, const char* name)
{
    std::memcpy(b.data() + offset, name, std::strlen(name));
}

// A map header with the given projection code, scales 2 and 3, the six parameters
// 10..15 and the further values 20..22.
std::vector<std::uint8_t> MapHeader(std::int8_t projection, std::int8_t unit = 7)
{
    std::vector<std::uint8_t> h(512, 0);
    // The cast keeps the bit pattern, so a code of -1 is stored as 0xFF and the reader has to
    // extend the sign to get it back.
    h[0x16D] = static_cast<std::uint8_t>(projection);
    h[0x16E] = 33;  // ellipsoid: not read
    h[0x16F] = static_cast<std::uint8_t>(unit);
    PutDouble(h, 0x170, 2.0);
    PutDouble(h, 0x178, 3.0);
    // Both displacements hold 99, so the header tests cannot tell one from the other; the
    // comparison test changes each separately.
    PutDouble(h, 0x180, 99.0);
    PutDouble(h, 0x188, 99.0);
    for (int i = 0; i < 6; ++i)
        PutDouble(h, 0x190 + 8 * static_cast<std::size_t>(i), 10.0 + i);
    // The six parameters fill 0x190 to 0x1BF, so these three doubles follow them without a gap.
    for (int i = 0; i < 3; ++i)
        PutDouble(h, 0x1C0 + 8 * static_cast<std::size_t>(i), 20.0 + i);
    return h;
}

// The parameters a record holds, in a fixed order, for comparison with tables.
struct Params {
    double lon, lat, sp1, sp2, fe, fn, scale, azimuth;
    // The comparison is exact, with no tolerance. That suits values copied out of a buffer;
    // computed results need EXPECT_NEAR instead.
    bool operator==(const Params&) const = default;
};

// The order must follow the members of Params and the braces in the tables. All eight are doubles,
// so two swapped entries would still compile.
Params ParamsOf(const CCoordSys& c)
{
    return {c.originLongitude, c.originLatitude, c.standardParallel1, c.standardParallel2,
            c.falseEasting,    c.falseNorthing,  c.scaleFactor,       c.azimuth};
}

// GoogleTest uses this operator to print both sides when an EXPECT_EQ on Params fails; without it
// the message would show raw bytes.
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
    // Parameter i holds 10 + i, so each expected number names its slot. For code 7, azimuth 12 is
    // the third parameter, scale factor 13 the fourth, and the false origin 14 and 15 the last
    // two. Code 8 has the scale factor third and the false origin right after it. A 0 means that
    // the code does not fill that field, and codes such as 25 and -3 fill none while the call
    // still succeeds.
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
    // The bytes are 0xFF and 0xFE here; read as unsigned they would give 255 and 254.
    ASSERT_TRUE(cs.FromMapHeader(MapHeader(-1, -2)));
    EXPECT_EQ(cs.projectionCode, -1);
    EXPECT_EQ(cs.unitCode, -2);

    CCoordSys untouched;
    const std::vector<std::uint8_t> h = MapHeader(8);
    // One byte less than 512 is refused as a whole, and the record must keep its defaults,
    // projection -1 and scale 1, with nothing half read.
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
    // The base record comes from a header with code 3, and each row changes one field to a value
    // it does not already have. Adding 1e-12 to the scale of 2 must count as a difference, so the
    // comparison allows no tolerance. The last four rows list fields that are left out of it.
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
        // Swapping the arguments checks that the answer does not depend on which record comes
        // first.
        EXPECT_EQ(SameCoordSys(changed, a), c.same) << c.name;
    }
}

// Data units to coordinates and back: (units - displacement) / scale, per axis; a scale
// of 0 or one not finite counts as 1, a displacement not finite as 0.
TEST(CoordSysConversions, ScaleAndDisplacementPerAxis)
{
    CCoordSys c;
    ASSERT_TRUE(c.FromMapHeader(MapHeader(1)));  // scales 2 and 3, displacements 99
    // (103 - 99) / 2 = 2 on x, and (105 - 99) / 3 = 2 on y. The way back multiplies first: -33 * 3
    // + 99 = 0.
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
    // Scale 0 counts as 1 and the NaN displacement as 0, so x stays 7. On y the infinite scale
    // counts as 1 but the displacement of 5 still applies, giving 2.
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
    // Ten doubles, at 40, 48 and so on up to 112; the bytes after 119 stay zero.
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
    // Each expected number is the byte offset it was read from. TM takes its origin from 40 and
    // 80, while LM takes it from 72 and 80 and uses 40 and 48 for the parallels. An unknown unit
    // such as MILES gives -1 but the parameters are still read. An unknown projection, including
    // lower-case tm, leaves parameters, unit and scale at their defaults even when the unit is
    // known, and the call still returns true.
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
    // The full 248 bytes are required, although the last double that AtlasBlock writes ends well
    // before that.
    EXPECT_FALSE(untouched.FromAtlasBlock(std::span(tm).first(247)));
    EXPECT_EQ(untouched.projectionCode, -1);
}

// Projected points turned back into longitude and latitude, against PROJ: each x, y is
// what cs2cs 9.1 gives for the longitude and latitude beside it, e.g.
//   echo "12 45" | cs2cs -f %.6f +proj=longlat +ellps=WGS84 +to +proj=utm +zone=33 +ellps=WGS84
// (EPSG:4326 to EPSG:3857 for the web's Mercator). PROJ's false origins are metres and
// MapInfo's are in the system's unit, hence 1968500 US feet for 600000 m.
TEST(CoordSysInverse, GivesTheLongitudeAndLatitudeThatProjProjected)
{
    struct System {
        const char* name;
        std::int16_t projection, datum, ellipsoid, unit;
        double lon0, lat0, sp1, sp2, scale, fe, fn;
    };
    // The scale factor is 0, just as a map header with code 10 leaves it, and the inverse must
    // work regardless. Only the UTM row sets one.
    const System web{"EPSG:3857", 10, 157, 54, 7, 0, 0, 0, 0, 0, 0, 0};
    const System merc{"merc lon_0=-60 WGS84", 10, 104, 28, 7, -60, 0, 0, 0, 0, 0, 0};
    const System utm{"utm zone 33 WGS84", 8, 104, 28, 7, 15, 0, 0, 0, 0.9996, 500000, 0};
    const System lambert93{"lcc 49 44 46.5 3 GRS80", 3, 115, 0, 7, 3, 46.5, 49, 44, 0, 700000, 6600000};
    const System albers{"aea 29.5 45.5 23 -96 clrk66 us-ft", 9, 62, 7, 8, -96, 23, 29.5, 45.5, 0, 0, 0};
    const System feet{"lcc Pennsylvania South us-ft",
                      3,
                      74,
                      0,
                      8,
                      -77.75,
                      39.33333333333334,
                      40.96666666666667,
                      39.93333333333333,
                      0,
                      1968500,
                      0};
    // With both parallels south of the equator the cone opens the other way and its constant is
    // negative, which the signs in the inverse must follow.
    const System south{"lcc -30 -10 -20 25 GRS80", 3, 74, 0, 7, 25, -20, -30, -10, 0, 1000000, 2000000};
    // With equal parallels the usual two-parallel formula for the cone constant becomes 0 / 0, so
    // this row exercises the case of a single parallel.
    const System tangent{"lcc one parallel 45 intl", 3, 28, 4, 7, 10, 45, 45, 45, 0, 0, 0};
    const System albersKm{"aea -18 -36 0 132 GRS80 km", 9, 116, 0, 1, 132, 0, -18, -36, 0, 0, 0};
    struct Case {
        const System* system;
        double x, y, lon, lat;
    };
    const Case cases[] = {
        {&web, -7792364.355529, -7361866.113051, -70, -55},
        {&web, -3896182.177765, 1345708.408409, -35, 12},
        {&web, 0, 0, 0, 0},
        {&web, 13358338.895193, 8399737.889818, 120, 60},
        {&web, 19926188.851996, -15538711.096309, 179, -80},
        {&merc, -1113194.907933, -7326837.715046, -70, -55},
        {&merc, 2782987.269832, 1336830.206626, -35, 12},
        {&merc, 10018754.171395, 11028513.630920, 30, 70},
        {&utm, 500000, 0, 15, 0},
        {&utm, 263553.973899, 4987329.504699, 12, 45},
        {&utm, 639422.088460, 6654046.023776, 17.5, 60},
        {&utm, 307084.894821, -3320469.286498, 13, -30},
        {&utm, 614473.714746, 7768690.108775, 18, 70},
        {&lambert93, 700000, 6600000, 3, 46.5},
        {&lambert93, 145709.788950, 6837422.082614, -4.5, 48.4},
        {&lambert93, 1114835.916821, 6113076.849868, 8, 42},
        {&lambert93, 1016411.521468, 7109483.030468, 7.5, 51},
        {&albers, 0, 0, -96, 23},
        {&albers, -6812895.284628, 10125433.282174, -124, 48},
        {&albers, 8608228.786879, 1900541.855492, -70, 25},
        {&albers, 4114113.336890, 8370924.929304, -80, 45},
        {&feet, 1342847.770754, 432973.387480, -80, 40.5},
        {&feet, 2738816.259274, 254852.228146, -75, 40},
        {&south, 1000000, 2000000, 25, -20},
        {&south, -395034.159556, 281061.357488, 10, -35},
        {&south, 2692512.898150, 3577017.606242, 40, -5},
        {&tangent, 0, 0, 10, 45},
        {&tangent, -717981.962021, 601003.410661, 0, 50},
        {&tangent, 882442.846027, -724825.505055, 20, 38},
        {&albersKm, -1543.004510, -3924.932490, 115, -35},
        {&albersKm, 2022.717961, -1190.954534, 150, -10},
    };
    for (const Case& c : cases) {
        const System& s = *c.system;
        // The scales and displacements keep their defaults, which leave units unchanged, so the
        // points go into the projection as they stand.
        CCoordSys cs;
        cs.projectionCode = s.projection;
        cs.datumCode = s.datum;
        cs.ellipsoidCode = s.ellipsoid;
        cs.unitCode = s.unit;
        cs.originLongitude = s.lon0;
        cs.originLatitude = s.lat0;
        cs.standardParallel1 = s.sp1;
        cs.standardParallel2 = s.sp2;
        cs.scaleFactor = s.scale;
        cs.falseEasting = s.fe;
        cs.falseNorthing = s.fn;
        ASSERT_TRUE(cs.HasInverse()) << s.name;
        // 1000 is neither a longitude nor a latitude, so an output that was not written fails the
        // checks below.
        double lon = 1000, lat = 1000;
        ASSERT_TRUE(cs.ToLongitudeLatitude(c.x, c.y, lon, lat)) << s.name << " " << c.x << " " << c.y;
        // 1e-8 degrees is about a millimetre; cs2cs printed the metres to a micrometre.
        EXPECT_NEAR(lon, c.lon, 1e-8) << s.name << " at " << c.lon << " " << c.lat;
        EXPECT_NEAR(lat, c.lat, 1e-8) << s.name << " at " << c.lon << " " << c.lat;
    }
}

TEST(CoordSysInverse, OnlyKnownProjectionsEllipsoidsAndUnits)
{
    CCoordSys lonLat;
    lonLat.projectionCode = 1;
    double lon = 0, lat = 0;
    // Code 1 is already longitude and latitude, so the numbers must come back exactly, with no
    // rounding from a calculation.
    ASSERT_TRUE(lonLat.ToLongitudeLatitude(-3.5, 40.25, lon, lat));
    EXPECT_EQ(lon, -3.5);
    EXPECT_EQ(lat, 40.25);

    struct Case {
        const char* name;
        std::int16_t projection, ellipsoid, unit;
    };
    // The first two rows pair an unsupported projection with an ellipsoid and unit that work
    // elsewhere. The last three use projections that have an inverse, 10 and 8, and spoil just the
    // ellipsoid or the unit.
    const Case refused[] = {
        {"Robinson", 12, 28, 7},
        {"non-earth", 0, 28, 7},
        {"no record", -1, -1, -1},
        {"unknown ellipsoid", 10, 33, 7},
        {"no ellipsoid (AtlasGIS)", 8, -1, 7},
        {"degrees as a projected unit", 10, 28, 13},
    };
    for (const Case& c : refused) {
        CCoordSys cs;
        cs.projectionCode = c.projection;
        cs.ellipsoidCode = c.ellipsoid;
        cs.unitCode = c.unit;
        // Keeps the row with projection 8 from being refused for a scale factor of 0, which would
        // hide the ellipsoid check.
        cs.scaleFactor = 1;
        EXPECT_FALSE(cs.HasInverse()) << c.name;
        lon = lat = 7;
        EXPECT_FALSE(cs.ToLongitudeLatitude(1000, 1000, lon, lat)) << c.name;
        EXPECT_EQ(lon, 7) << c.name;
    }

    // Beyond what a projection reaches: no point.
    CCoordSys tm;
    tm.projectionCode = 8;
    tm.ellipsoidCode = 28;
    tm.unitCode = 7;
    tm.scaleFactor = 0.9996;
    // 1e301 is still a finite double, so this tests a point far out of reach and not an infinite
    // input.
    EXPECT_FALSE(tm.ToLongitudeLatitude(1e300 * 10, 0, lon, lat));
    EXPECT_FALSE(tm.ToLongitudeLatitude(0, std::numeric_limits<double>::quiet_NaN(), lon, lat));
    CCoordSys noScale = tm;
    // The transverse Mercator inverse divides by the scale factor, so 0 yields no point, unlike
    // the projections above that ignore it.
    noScale.scaleFactor = 0;
    EXPECT_FALSE(noScale.ToLongitudeLatitude(500000, 0, lon, lat));
}

// The map header holds the datum (0x16A, 16 bits) and the ellipsoid (0x16E); GDAL's
// tables: EPSG:3857 as datum 157 on ellipsoid 54, UTM on WGS 84 (104, 28).
TEST(CoordSysFromMapHeader, DatumAndEllipsoid)
{
    std::vector<std::uint8_t> h = MapHeader(10);
    // 157 has its top bit set, so a low byte read as signed would turn the datum into -99.
    h[0x16A] = 157;
    h[0x16B] = 0;
    h[0x16E] = 54;
    CCoordSys cs;
    ASSERT_TRUE(cs.FromMapHeader(h));
    EXPECT_EQ(cs.datumCode, 157);
    EXPECT_EQ(cs.ellipsoidCode, 54);
    // The low byte comes first: 15 + 39 * 256 = 9999. This also shows that the second byte is read
    // and that a second call replaces the earlier datum.
    h[0x16A] = 0x0F;
    h[0x16B] = 0x27;  // 9999
    ASSERT_TRUE(cs.FromMapHeader(h));
    EXPECT_EQ(cs.datumCode, 9999);
    // The datums GDAL writes for EPSG:4326, 4269, 4267, 4258, 4230, 4277 and their
    // ellipsoids in the map header.
    EXPECT_EQ(CCoordSys::EllipsoidOfDatum(104), 28);
    EXPECT_EQ(CCoordSys::EllipsoidOfDatum(74), 0);
    EXPECT_EQ(CCoordSys::EllipsoidOfDatum(62), 7);
    EXPECT_EQ(CCoordSys::EllipsoidOfDatum(115), 0);
    EXPECT_EQ(CCoordSys::EllipsoidOfDatum(28), 4);
    EXPECT_EQ(CCoordSys::EllipsoidOfDatum(79), 9);
    // A datum that is not known gives -1, the ellipsoid code with which the inverse is refused in
    // the test above.
    EXPECT_EQ(CCoordSys::EllipsoidOfDatum(5000), -1);
}

}  // namespace
