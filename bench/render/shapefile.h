// A minimal reader of polygon shapefiles (.shp), for the render benchmarks only: it gives
// the rings of every record so that the direct QPainter baseline draws exactly the
// polygons that the control and the reference renderer draw from their own files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct ShapeRings {
    // Rings of all records, one after another: ringStarts[i]..ringStarts[i + 1] indexes
    // xy (two doubles per point); recordStarts[j]..recordStarts[j + 1] indexes ringStarts.
    std::vector<double> xy;
    std::vector<uint32_t> ringStarts{0};
    std::vector<uint32_t> recordStarts{0};
    double minX = 0, minY = 0, maxX = 0, maxY = 0;

    size_t RecordCount() const { return recordStarts.size() - 1; }
    size_t RingCount() const { return ringStarts.size() - 1; }
};

// Reads the polygon (type 5) records of `path`. Returns false, with `error` set, when the
// file cannot be read or is not a polygon shapefile; records that run past the end of the
// file end the reading.
bool ReadShapeRings(const std::string& path, ShapeRings& out, std::string& error);
