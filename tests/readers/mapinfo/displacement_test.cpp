// The coordinate system's scales and displacement: the integers a map file stores are
// data units, and coordinate = (unit - displacement) / scale along each axis.
#include <gtest/gtest.h>

#include "tests/readers/mapinfo/mapinfo_fixtures.h"

using namespace mi_test;

namespace {

const CMapObject* Named(const CMapLayer& layer, const std::string& name)
{
    for (const CFeatureEntry& e : layer.features) {
        if (e.name == name)
            return e.object.get();
    }
    return nullptr;
}

// The vertices of a region in the coordinates of the source's system.
std::vector<std::pair<double, double>> Degrees(const CSpatialDataSource& source, const CMapRegion& region)
{
    std::vector<std::pair<double, double>> out;
    for (const POINT& p : region.Points())
        out.emplace_back(source.coordSys.XFromUnits(p.x), source.coordSys.YFromUnits(p.y));
    return out;
}

}  // namespace

// Written by GDAL 3.6 with the bounds -10, 40, 30, 60 (displaced.tab): 5e7 units per
// degree across, 1e8 up, displacements -5e8 and -5e9; and the same features with the
// default bounds (undisplaced.tab: 1e6 units per degree, no displacement). ogrinfo
// lists both as POLYGON ((2.25 48.5,3.75 48.5,3.75 49.75,2.25 49.75,2.25 48.5)),
// POLYGON ((4.5 47.25,6.5 47.25,5.5 49.5,4.5 47.25)) and POINT (-1.5 44.0).
TEST(MapFileDisplacement, GdalTablesWithAndWithoutDisplacementGiveTheSameDegrees)
{
    CMapInfoSource displaced, plain;
    ASSERT_TRUE(displaced.Open(Quoted(GdalDir() / "displaced.tab")));
    ASSERT_TRUE(plain.Open(Quoted(GdalDir() / "undisplaced.tab")));
    const CCoordSys& d = displaced.coordSys;
    EXPECT_EQ(d.projectionCode, 1);
    EXPECT_EQ(d.xScale, 5e7);
    EXPECT_EQ(d.yScale, 1e8);
    EXPECT_EQ(d.xDisplacement, -5e8);
    EXPECT_EQ(d.yDisplacement, -5e9);
    EXPECT_EQ(plain.coordSys.xDisplacement, 0.0);
    EXPECT_FALSE(SameCoordSys(d, plain.coordSys));

    // 2.25 degrees east is 2.25 * 5e7 - 5e8 units, 48.5 north 48.5 * 1e8 - 5e9.
    const auto* west = dynamic_cast<const CMapRegion*>(Named(displaced.Layers().at(0), "West"));
    ASSERT_NE(west, nullptr);
    ASSERT_EQ(west->Points().size(), 5u);
    EXPECT_EQ(west->Points()[0].x, -387500000);
    EXPECT_EQ(west->Points()[0].y, -150000000);
    EXPECT_EQ(west->Points()[2].x, -312500000);  // 3.75
    EXPECT_EQ(west->Points()[2].y, -25000000);   // 49.75
    const std::vector<std::pair<double, double>> ogr{
        {2.25, 48.5}, {3.75, 48.5}, {3.75, 49.75}, {2.25, 49.75}, {2.25, 48.5}};
    EXPECT_EQ(Degrees(displaced, *west), ogr);
    const auto* plainWest = dynamic_cast<const CMapRegion*>(Named(plain.Layers().at(0), "West"));
    ASSERT_NE(plainWest, nullptr);
    EXPECT_EQ(Degrees(plain, *plainWest), ogr);

    const auto* east = dynamic_cast<const CMapRegion*>(Named(displaced.Layers().at(0), "East"));
    ASSERT_NE(east, nullptr);
    EXPECT_EQ(Degrees(displaced, *east),
              (std::vector<std::pair<double, double>>{{4.5, 47.25}, {6.5, 47.25}, {5.5, 49.5}, {4.5, 47.25}}));
    const auto* spot = dynamic_cast<const CMapSymbolText*>(Named(displaced.Layers().at(0), "Spot"));
    ASSERT_NE(spot, nullptr);
    EXPECT_EQ(d.XFromUnits(spot->x), -1.5);
    EXPECT_EQ(d.YFromUnits(spot->y), 44.0);
    // The extent, in units, is the header's: -1.5..6.5 by 44..49.75 degrees.
    EXPECT_EQ(d.XFromUnits(displaced.extent.left), -1.5);
    EXPECT_EQ(d.YFromUnits(displaced.extent.top), 44.0);
    EXPECT_EQ(d.XFromUnits(displaced.extent.right), 6.5);
    EXPECT_EQ(d.YFromUnits(displaced.extent.bottom), 49.75);
}

// A quadrant that stores an axis negated: the reader negates the stored integer, and the
// displacement applies to the value negated, as for any other: the stored x 500 at
// quadrant 3 with scale 10 and displacement 100 is -(500 + 100) / 10 = -60, the stored
// y 700 with scale 4 and displacement -20 is -(700 - 20) / 4 = -170.
TEST(MapFileDisplacement, NegatedAxesKeepTheDisplacement)
{
    MapWriter w;
    w.counts = {-1, 0, 0, 0};
    w.quadrant = 3;
    w.projection = 1;
    w.xScale = 10;
    w.yScale = 4;
    w.xDisplacement = 100;
    w.yDisplacement = -20;
    w.Block();
    w.Add(Symbol(1, 500, 700, 0));
    CMapFile file;
    ASSERT_TRUE(file.ReadHeader(w.Build()));
    CFeatureEntry entry;
    std::int32_t row = 0;
    ASSERT_TRUE(file.ReadNextObject(entry, row));
    auto* point = dynamic_cast<const CMapSymbolText*>(entry.object.get());
    ASSERT_NE(point, nullptr);
    EXPECT_EQ(point->x, -500);
    EXPECT_EQ(point->y, -700);
    EXPECT_EQ(file.CoordSys().XFromUnits(point->x), -60.0);
    EXPECT_EQ(file.CoordSys().YFromUnits(point->y), -170.0);
}
