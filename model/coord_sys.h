// The coordinate-system record of a data source. Nothing is projected on reading: the
// record decides whether two files may share a source, and turns the integer data units
// the readers deliver into the coordinates of the system (degrees, or projected units)
// and back, by its scales and displacements. For the common projections it also turns
// projected coordinates back into longitude and latitude (ToLongitudeLatitude).
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <span>

struct CCoordSys {
    std::int16_t projectionCode = -1;
    std::int16_t unitCode = -1;
    // MapInfo's datum and ellipsoid numbers (-1: not known). A map header holds both; a
    // .mif clause names the datum, and the ellipsoid is that datum's where it is known.
    std::int16_t datumCode = -1;
    std::int16_t ellipsoidCode = -1;
    // Data units per coordinate unit along each axis, and the data unit of coordinate 0
    // (MapInfo's displacement): coordinate = (unit - displacement) / scale.
    double xScale = 1.0;
    double yScale = 1.0;
    double xDisplacement = 0.0;
    double yDisplacement = 0.0;
    double originLongitude = 0.0;
    double originLatitude = 0.0;
    double standardParallel1 = 0.0;
    double standardParallel2 = 0.0;
    double falseEasting = 0.0;
    double falseNorthing = 0.0;
    double scaleFactor = 0.0;
    double azimuth = 0.0;
    // Clarke 1866; never changed from the default.
    double semiMajorAxis = 6378206.4;
    double semiMinorAxis = 6356583.8;
    double eccentricity = std::sqrt(0.006768657997291205);  // of eccentricitySquared
    double eccentricitySquared = 0.006768657997291205;
    double further[3] = {0.0, 0.0, 0.0};

    static constexpr std::size_t kMapHeaderSize = 512;
    static constexpr std::size_t kAtlasBlockSize = 248;

    // Fills the record from the 512-byte header of a MapInfo map file. Returns false and
    // leaves the record unchanged when fewer than 512 bytes are given.
    bool FromMapHeader(std::span<const std::uint8_t> header);
    // Sets the parameters of projectionCode from the six values MapInfo keeps for it, in
    // the order its files list them (origin, parallels, scale, false origin, as the
    // projection has them); values a projection does not use are ignored.
    void SetProjectionParameters(const double (&p)[6]);
    // The coordinate of a data unit along x (y), and the data unit of a coordinate. A
    // scale that is 0 or not finite counts as 1, a displacement that is not finite as 0.
    double XFromUnits(double units) const { return (units - Displacement(xDisplacement)) / Scale(xScale); }
    double YFromUnits(double units) const { return (units - Displacement(yDisplacement)) / Scale(yScale); }
    double XToUnits(double coordinate) const { return coordinate * Scale(xScale) + Displacement(xDisplacement); }
    double YToUnits(double coordinate) const { return coordinate * Scale(yScale) + Displacement(yDisplacement); }
    // The scale along x (y) as the conversions use it.
    double UsableXScale() const { return Scale(xScale); }
    double UsableYScale() const { return Scale(yScale); }

    // Longitude and latitude in degrees, on the system's own datum, of a point given in
    // the system's coordinates (XFromUnits, YFromUnits). Longitude/latitude systems give
    // the point itself; projected ones are turned back for Mercator (10), Transverse
    // Mercator (8), Lambert Conformal Conic (3) and Albers Equal-Area Conic (9) with a
    // known ellipsoid and a linear unit. False, leaving the outputs alone, for any other
    // system or a point the projection does not reach.
    bool ToLongitudeLatitude(double x, double y, double& longitude, double& latitude) const;
    // True when ToLongitudeLatitude can turn this system's coordinates back.
    bool HasInverse() const;

    // The ellipsoid of MapInfo's datum number, -1 when not known.
    static std::int16_t EllipsoidOfDatum(int datum);

    // Fills the record from the 248-byte coordinate-system block of an AtlasGIS file set.
    // Returns false and leaves the record unchanged when fewer than 248 bytes are given.
    bool FromAtlasBlock(std::span<const std::uint8_t> block);

private:
    static double Scale(double s) { return std::isfinite(s) && s != 0.0 ? s : 1.0; }
    static double Displacement(double d) { return std::isfinite(d) ? d : 0.0; }
};

// True when the projection and unit codes and the ten doubles xScale..falseNorthing
// (scales, displacements, origin, parallels, false origin) are exactly equal; scale
// factor, azimuth, ellipsoid and further values do not count.
bool SameCoordSys(const CCoordSys& a, const CCoordSys& b);
