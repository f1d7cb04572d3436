/*
 * Fills a coordinate system from a map header or an Atlas block and turns projected coordinates
 * back into longitude and latitude. Both readers settle projectionCode first, because it decides
 * which parameter a stored number becomes. ToLongitudeLatitude asks HasInverse, converts the point
 * to metres, removes the false origin where the projection uses one, and hands over to the
 * Mercator, transverse Mercator, Lambert or Albers inverse. Those helpers work in radians and
 * metres on a Figure, the ellipsoid's axis and eccentricity, and signal a point they can't convert
 * by returning false.
 */
#include "model/coord_sys.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <string_view>

namespace {

// Doesn't check the range: the eight bytes from offset must lie inside b, which the readers ensure
// by testing the block's size first.
double DoubleAt(std::span<const std::uint8_t> b, std::size_t offset)
{
    // Little-endian IEEE doubles, as both file formats store them.
    std::uint64_t bits = 0;
    // Starts at the highest byte, so the result doesn't depend on the machine's byte order. Six
    // zero bytes followed by F0 3F give 0x3FF0000000000000, which is 1.0.
    for (int i = 7; i >= 0; --i)
        bits = (bits << 8) | b[offset + static_cast<std::size_t>(i)];
    double v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

// The NUL-terminated name at offset, bounded by the end of the field.
std::string_view NameAt(std::span<const std::uint8_t> b, std::size_t offset, std::size_t maxLen)
{
    // The view points into the caller's block and is valid only as long as that is. A name that
    // fills the field without a NUL is returned at full length.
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

// The codes are the projection numbers that the switches in this file test.
constexpr NamedCode kAtlasProjections[] = {
    {"AE", 9},    {"AZMED", 5}, {"HOM1XY", 7},  {"LL", 1},     {"LM", 3},
    {"LMTAN", 4}, {"MERC", 10}, {"MILLER", 11}, {"ROBIN", 12}, {"TM", 8},
};

constexpr NamedCode kAtlasUnits[] = {{"DEGREE", 12}, {"FOOT", 13}, {"GRAD", 11}, {"METER", 3}};

// The match is exact, including case. An unlisted name leaves code as it was, so the value set
// beforehand acts as the default.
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

// The size is tested once for all the reads below, the last of which ends at byte 0x1D7.
bool CCoordSys::FromMapHeader(std::span<const std::uint8_t> h)
{
    if (h.size() < kMapHeaderSize)
        return false;
    projectionCode = static_cast<std::int8_t>(h[0x16D]);
    unitCode = static_cast<std::int8_t>(h[0x16F]);
    // Low byte first: 9D 00 gives 157.
    datumCode = static_cast<std::int16_t>(h[0x16A] | (h[0x16B] << 8));
    ellipsoidCode = h[0x16E];
    xScale = DoubleAt(h, 0x170);
    yScale = DoubleAt(h, 0x178);
    xDisplacement = DoubleAt(h, 0x180);
    yDisplacement = DoubleAt(h, 0x188);
    double p[6];
    for (int i = 0; i < 6; ++i)
        p[i] = DoubleAt(h, 0x190 + 8 * static_cast<std::size_t>(i));
    // Needs projectionCode, set above, to know what the six numbers mean.
    SetProjectionParameters(p);
    for (int i = 0; i < 3; ++i)
        further[i] = DoubleAt(h, 0x1C0 + 8 * static_cast<std::size_t>(i));
    return true;
}

// The same slot means different things by projection: p[2] is a standard parallel for 3, an
// azimuth for 7 and a scale factor for 8. Parameters that a projection doesn't use are not touched
// and keep their earlier values, as they all do for a code without a case.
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
    // A block without a usable projection is still accepted; its unit and parameters are just not
    // read.
    if (projectionCode < 1)
        return true;
    LookUp(kAtlasUnits, NameAt(b, 30, 10), unitCode);
    xScale = yScale = DoubleAt(b, 112);
    originLongitude = DoubleAt(b, 72);
    originLatitude = DoubleAt(b, 80);
    falseEasting = DoubleAt(b, 88);
    falseNorthing = DoubleAt(b, 96);
    scaleFactor = DoubleAt(b, 104);
    // The general values read above are replaced or completed here, so this switch must come after
    // them. For 5, 7 and 8 the origin longitude comes from offset 40 instead of 72.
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

// ---- longitude and latitude of projected coordinates

namespace {

struct Ellipsoid {
    std::int16_t code;
    double a;   // semi-major axis, metres
    double rf;  // inverse flattening; 0 for a sphere
};

// MapInfo's ellipsoid numbers.
constexpr Ellipsoid kEllipsoids[] = {
    {0, 6378137.0, 298.257222101},   // GRS 80
    {1, 6378135.0, 298.26},          // WGS 72
    {2, 6378160.0, 298.25},          // Australian
    {3, 6378245.0, 298.3},           // Krassovsky
    {4, 6378388.0, 297.0},           // International 1924
    {5, 6378388.0, 297.0},           // Hayford
    {6, 6378249.145, 293.465},       // Clarke 1880
    {7, 6378206.4, 294.9786982},     // Clarke 1866
    {9, 6377563.396, 299.3249646},   // Airy 1930
    {10, 6377397.155, 299.1528128},  // Bessel 1841
    {12, 6370997.0, 0.0},            // Sphere
    {13, 6377340.189, 299.3249646},  // Airy 1930 modified for Ireland
    {21, 6378160.0, 298.247167427},  // GRS 67
    {24, 6378160.0, 298.25},         // South American
    {28, 6378137.0, 298.257223563},  // WGS 84
    {29, 6378137.01, 298.257223563},
    {54, 6378137.01, 298.257223563},
};

// MapInfo's datum numbers and their ellipsoids, for the datums a .mif clause names (a
// map header names the ellipsoid itself).
constexpr std::int16_t kDatumEllipsoids[][2] = {
    {28, 4},  {62, 7},  {74, 0},  {79, 9},   {103, 1}, {104, 28},
    {115, 0}, {116, 0}, {117, 0}, {150, 28}, {154, 3}, {157, 54},
};

// Metres of MapInfo's linear unit numbers; 0 when not a linear unit known here.
double MetresOfUnit(int unit)
{
    switch (unit) {
    case 0: return 1609.344;         // mile
    case 1: return 1000.0;           // kilometre
    case 2: return 0.0254;           // inch
    case 3: return 0.3048;           // foot
    case 4: return 0.9144;           // yard
    case 5: return 0.001;            // millimetre
    case 6: return 0.01;             // centimetre
    case 7: return 1.0;              // metre
    case 8: return 1200.0 / 3937.0;  // US survey foot
    case 9: return 1852.0;           // nautical mile
    default: return 0.0;
    }
}

constexpr double kRadians = std::numbers::pi / 180.0;
constexpr double kHalfPi = std::numbers::pi / 2.0;

// The ellipsoid a projection is computed on: semi-major axis, eccentricity and its square.
struct Figure {
    double a = 0.0;
    double e = 0.0;
    double e2 = 0.0;
};

// Fails for an ellipsoid that isn't in the table, so a conversion is refused rather than computed
// on an assumed shape.
bool FigureOf(const CCoordSys& cs, Figure& f)
{
    // Datum 157 stands for the web's Mercator, which projects WGS 84 coordinates as if
    // on a sphere of WGS 84's semi-major axis.
    if (cs.datumCode == 157 && cs.projectionCode == 10) {
        f = {6378137.0, 0.0, 0.0};
        return true;
    }
    for (const Ellipsoid& el : kEllipsoids) {
        if (el.code != cs.ellipsoidCode)
            continue;
        // A zero in the table marks a sphere; testing for it avoids the division and gives an
        // eccentricity of 0.
        const double flattening = el.rf > 0.0 ? 1.0 / el.rf : 0.0;
        f.a = el.a;
        // The usual relation e2 = f(2 - f): for WGS 84, f is about 0.0033528 and e2 about
        // 0.0066944.
        f.e2 = flattening * (2.0 - flattening);
        f.e = std::sqrt(f.e2);
        return true;
    }
    return false;
}

// Conformal latitude's t (Snyder 15-9) and the latitude of a t, by iteration (7-9).
double TOf(double phi, double e)
{
    const double s = e * std::sin(phi);
    return std::tan(std::numbers::pi / 4.0 - phi / 2.0) / std::pow((1.0 - s) / (1.0 + s), e / 2.0);
}

// Begins with the sphere's latitude and corrects it for the eccentricity until the change falls
// below 1e-14 radians. With e = 0 the first pass already agrees. The limit of 40 passes keeps the
// loop finite; the last estimate is then used if it is a finite number.
bool LatitudeOfT(double t, double e, double& phi)
{
    phi = kHalfPi - 2.0 * std::atan(t);
    for (int i = 0; i < 40; ++i) {
        const double s = e * std::sin(phi);
        const double next = kHalfPi - 2.0 * std::atan(t * std::pow((1.0 - s) / (1.0 + s), e / 2.0));
        if (std::fabs(next - phi) < 1e-14) {
            phi = next;
            return std::isfinite(phi);
        }
        phi = next;
    }
    return std::isfinite(phi);
}

double MOf(double phi, double e2)  // Snyder 14-15
{
    return std::cos(phi) / std::sqrt(1.0 - e2 * std::sin(phi) * std::sin(phi));
}

double QOf(double phi, double e, double e2)  // Snyder 3-12
{
    const double s = std::sin(phi);
    // The sphere's limit of the formula below, which would divide by zero at e = 0.
    if (e == 0.0)
        return 2.0 * s;
    return (1.0 - e2) * (s / (1.0 - e2 * s * s) - 1.0 / (2.0 * e) * std::log((1.0 - e * s) / (1.0 + e * s)));
}

// Meridian distance from the equator (Snyder 3-21).
double MeridianDistance(double phi, const Figure& f)
{
    const double e2 = f.e2, e4 = e2 * e2, e6 = e4 * e2;
    return f.a * ((1.0 - e2 / 4.0 - 3.0 * e4 / 64.0 - 5.0 * e6 / 256.0) * phi -
                  (3.0 * e2 / 8.0 + 3.0 * e4 / 32.0 + 45.0 * e6 / 1024.0) * std::sin(2.0 * phi) +
                  (15.0 * e4 / 256.0 + 45.0 * e6 / 1024.0) * std::sin(4.0 * phi) -
                  (35.0 * e6 / 3072.0) * std::sin(6.0 * phi));
}

// The cone constant n and the radius at the origin's latitude of the two conics.
bool InverseLambert(const CCoordSys& cs, const Figure& f, double x, double y, double& lambda, double& phi)
{
    const double p1 = cs.standardParallel1 * kRadians, p2 = cs.standardParallel2 * kRadians;
    const double p0 = cs.originLatitude * kRadians;
    const double m1 = MOf(p1, f.e2), m2 = MOf(p2, f.e2);
    const double t1 = TOf(p1, f.e), t2 = TOf(p2, f.e), t0 = TOf(p0, f.e);
    // Equal parallels would give 0 / 0, so the cone that touches at that one parallel uses its
    // sine instead.
    const double n = p1 == p2 ? std::sin(p1) : (std::log(m1) - std::log(m2)) / (std::log(t1) - std::log(t2));
    // Parallels such as 30 and -30 give n = 0: the cone has become a cylinder, and the divisions
    // by n below have no meaning.
    if (!std::isfinite(n) || n == 0.0)
        return false;
    const double bigF = m1 / (n * std::pow(t1, n));
    const double rho0 = f.a * bigF * std::pow(t0, n);
    // For a cone opening to the south, n, bigF and rho0 are negative. Carrying the sign into rho
    // and both arguments of atan2 keeps rho / bigF positive and theta near 0 around the central
    // meridian.
    const double sign = n < 0.0 ? -1.0 : 1.0;
    const double rho = sign * std::hypot(x, rho0 - y);
    const double theta = std::atan2(sign * x, sign * (rho0 - y));
    lambda = theta / n;
    // The cone's apex, where the meridians meet: the latitude is the pole on the side of n.
    if (rho == 0.0) {
        phi = sign * kHalfPi;
        return true;
    }
    const double t = std::pow(rho / (f.a * bigF), 1.0 / n);
    return LatitudeOfT(t, f.e, phi);
}

bool InverseAlbers(const CCoordSys& cs, const Figure& f, double x, double y, double& lambda, double& phi)
{
    const double p1 = cs.standardParallel1 * kRadians, p2 = cs.standardParallel2 * kRadians;
    const double p0 = cs.originLatitude * kRadians;
    const double m1 = MOf(p1, f.e2), m2 = MOf(p2, f.e2);
    const double q1 = QOf(p1, f.e, f.e2), q2 = QOf(p2, f.e, f.e2), q0 = QOf(p0, f.e, f.e2);
    // As in InverseLambert, equal parallels need their own formula because the quotient would be 0
    // / 0.
    const double n = p1 == p2 ? std::sin(p1) : (m1 * m1 - m2 * m2) / (q2 - q1);
    if (!std::isfinite(n) || n == 0.0)
        return false;
    const double c = m1 * m1 + n * q1;
    // A negative root argument gives NaN, which travels on into q and is caught by the finite test
    // there.
    const double rho0 = f.a * std::sqrt(c - n * q0) / n;
    const double sign = n < 0.0 ? -1.0 : 1.0;
    const double rho = std::hypot(x, rho0 - y);
    const double theta = std::atan2(sign * x, sign * (rho0 - y));
    lambda = theta / n;
    const double q = (c - rho * rho * n * n / (f.a * f.a)) / n;
    // q at the poles, where the iteration below does not converge.
    const double qPole = QOf(kHalfPi, f.e, f.e2);
    // Beyond the pole's q no latitude exists, so the point lies off the map. The small allowance
    // lets rounding at the pole through.
    if (!std::isfinite(q) || std::fabs(q) > qPole + 1e-12)
        return false;
    if (std::fabs(std::fabs(q) - qPole) < 1e-12) {
        phi = q < 0.0 ? -kHalfPi : kHalfPi;
        return true;
    }
    // Exact for a sphere, where q is twice the sine: q = 1 gives 30 degrees. For an ellipsoid it
    // is the starting value of the iteration.
    phi = std::asin(std::clamp(q / 2.0, -1.0, 1.0));
    // Must return before the loop, whose step divides by e.
    if (f.e == 0.0)
        return true;
    for (int i = 0; i < 40; ++i) {
        const double s = std::sin(phi);
        const double w = 1.0 - f.e2 * s * s;
        // Newton's correction for q. It divides by the cosine of the latitude, which is why the
        // poles were handled above.
        const double step =
            w * w / (2.0 * std::cos(phi)) *
            (q / (1.0 - f.e2) - s / w + 1.0 / (2.0 * f.e) * std::log((1.0 - f.e * s) / (1.0 + f.e * s)));
        phi += step;
        if (std::fabs(step) < 1e-14)
            break;
    }
    return std::isfinite(phi);
}

// Transverse Mercator by Snyder's series (8-18 to 8-25): within a few degrees of the
// central meridian, where such grids are used, it agrees with the exact inverse to far
// below a metre.
bool InverseTransverseMercator(const CCoordSys& cs, const Figure& f, double x, double y, double& lambda, double& phi)
{
    const double k0 = cs.scaleFactor;
    // Written as a negated comparison so that NaN is refused along with zero and negative factors.
    if (!(k0 > 0.0) || !std::isfinite(k0))
        return false;
    const double e2 = f.e2, e4 = e2 * e2, e6 = e4 * e2;
    // Distance along the central meridian from the equator: that of the origin's latitude plus the
    // northing with the scale taken out.
    const double m = MeridianDistance(cs.originLatitude * kRadians, f) + y / k0;
    const double mu = m / (f.a * (1.0 - e2 / 4.0 - 3.0 * e4 / 64.0 - 5.0 * e6 / 256.0));
    const double r = std::sqrt(1.0 - e2);
    const double e1 = (1.0 - r) / (1.0 + r);
    const double e1s = e1 * e1, e1c = e1s * e1, e1q = e1c * e1;
    // The footpoint latitude, that of the point on the central meridian with the same northing.
    // The rest of the method corrects it for the distance x.
    const double phi1 = mu + (3.0 * e1 / 2.0 - 27.0 * e1c / 32.0) * std::sin(2.0 * mu) +
                        (21.0 * e1s / 16.0 - 55.0 * e1q / 32.0) * std::sin(4.0 * mu) +
                        (151.0 * e1c / 96.0) * std::sin(6.0 * mu) + (1097.0 * e1q / 512.0) * std::sin(8.0 * mu);
    // At the pole the tangent and the division by c1 below break down. Within 1e-9 radians the
    // pole itself is the answer, with longitude offset 0 since any would do; farther out the
    // northing is past the pole and the point is refused.
    if (std::fabs(phi1) >= kHalfPi) {
        phi = phi1 < 0.0 ? -kHalfPi : kHalfPi;
        lambda = 0.0;
        return std::fabs(phi1) < kHalfPi + 1e-9;
    }
    const double ep2 = e2 / (1.0 - e2);
    const double s1 = std::sin(phi1), c1 = std::cos(phi1), tn = std::tan(phi1);
    const double bigC = ep2 * c1 * c1;
    const double bigT = tn * tn;
    const double w = 1.0 - e2 * s1 * s1;
    const double bigN = f.a / std::sqrt(w);
    const double bigR = f.a * (1.0 - e2) / (w * std::sqrt(w));
    const double d = x / (bigN * k0);
    const double d2 = d * d, d3 = d2 * d, d4 = d2 * d2, d5 = d4 * d, d6 = d4 * d2;
    // Latitude uses even powers of d and longitude odd ones, so points at x and -x share a
    // latitude and lie equally far either side of the central meridian. At x = 0 the results are
    // phi1 and 0.
    phi = phi1 -
          (bigN * tn / bigR) *
              (d2 / 2.0 - (5.0 + 3.0 * bigT + 10.0 * bigC - 4.0 * bigC * bigC - 9.0 * ep2) * d4 / 24.0 +
               (61.0 + 90.0 * bigT + 298.0 * bigC + 45.0 * bigT * bigT - 252.0 * ep2 - 3.0 * bigC * bigC) * d6 / 720.0);
    lambda = (d - (1.0 + 2.0 * bigT + bigC) * d3 / 6.0 +
              (5.0 - 2.0 * bigC + 28.0 * bigT - 3.0 * bigC * bigC + 8.0 * ep2 + 24.0 * bigT * bigT) * d5 / 120.0) /
             c1;
    return std::isfinite(phi) && std::isfinite(lambda);
}

}  // namespace

// The -1 for an unknown datum matches no entry of kEllipsoids, so FigureOf finds no ellipsoid for
// it.
std::int16_t CCoordSys::EllipsoidOfDatum(int datum)
{
    for (const auto& [d, e] : kDatumEllipsoids)
        if (d == datum)
            return e;
    return -1;
}

// Projection 1 already holds degrees and needs neither unit nor ellipsoid. The codes accepted here
// must match the cases in ToLongitudeLatitude: one added only here would reach its default case
// and fail.
bool CCoordSys::HasInverse() const
{
    if (projectionCode == 1)
        return true;
    Figure f;
    const bool known = projectionCode == 3 || projectionCode == 8 || projectionCode == 9 || projectionCode == 10;
    return known && MetresOfUnit(unitCode) > 0.0 && FigureOf(*this, f);
}

bool CCoordSys::ToLongitudeLatitude(double x, double y, double& longitude, double& latitude) const
{
    if (!std::isfinite(x) || !std::isfinite(y))
        return false;
    if (projectionCode == 1) {
        longitude = x;
        latitude = y;
        return true;
    }
    if (!HasInverse())
        return false;
    Figure f;
    // The result needs no test, since HasInverse has just made the same call successfully.
    FigureOf(*this, f);
    // False easting and northing are in the system's unit.
    const double metres = MetresOfUnit(unitCode);
    // The subtraction comes before the conversion because both numbers are in the system's unit.
    // In feet, 2001000 with a false easting of 2000000 gives 1000 * 0.3048 = 304.8 metres.
    double dx = (x - falseEasting) * metres;
    double dy = (y - falseNorthing) * metres;
    double lambda = 0.0, phi = 0.0;
    bool ok = false;
    switch (projectionCode) {
    case 10:
        // Mercator: origin longitude only, true scale at the equator, no false origin.
        dx = x * metres;
        dy = y * metres;
        // On the web's sphere, x = 20037508.34 metres divided by 6378137 is pi, or 180 degrees
        // from the origin. A y of 0 gives t = 1 and latitude 0.
        lambda = dx / f.a;
        ok = LatitudeOfT(std::exp(-dy / f.a), f.e, phi);
        break;
    case 8: ok = InverseTransverseMercator(*this, f, dx, dy, lambda, phi); break;
    case 3: ok = InverseLambert(*this, f, dx, dy, lambda, phi); break;
    case 9: ok = InverseAlbers(*this, f, dx, dy, lambda, phi); break;
    default: break;
    }
    // The outputs are written only after this test, so a point refused here leaves the caller's
    // variables unchanged.
    if (!ok || !std::isfinite(lambda) || !std::isfinite(phi) || std::fabs(phi) > kHalfPi + 1e-12)
        return false;
    // The helpers measure longitude from the central meridian in radians, so the origin, kept in
    // degrees, is added after conversion. The sum is not wrapped: an origin of 170 and an offset
    // of 20 give 190.
    longitude = originLongitude + lambda / kRadians;
    latitude = phi / kRadians;
    return std::isfinite(longitude) && std::isfinite(latitude);
}
