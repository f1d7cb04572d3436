// The peer of `tintara info --summary` in bench/run-all.sh: GDAL's read loop through its
// C++ API over one vector file. It opens the file, fetches every feature of every layer
// (GDAL decodes its attributes and geometry on fetching it), walks the geometry's rings and parts, and prints the
// counts as "features N vertices V" (the vertex count also serves the bytes-per-vertex
// figure of the benchmark).
//
// usage: gdal_read_loop FILE
#include <cstdio>
#include <memory>

#include <gdal_priv.h>
#include <ogrsf_frmts.h>

namespace {

long long CountVertices(const OGRGeometry* geometry)
{
    if (geometry == nullptr)
        return 0;
    switch (wkbFlatten(geometry->getGeometryType())) {
    case wkbPoint: return 1;
    case wkbLineString: return geometry->toLineString()->getNumPoints();
    case wkbPolygon: {
        const OGRPolygon* polygon = geometry->toPolygon();
        long long n = 0;
        for (const OGRLinearRing* ring : *polygon)
            n += ring->getNumPoints();
        return n;
    }
    default:
        if (OGR_GT_IsSubClassOf(geometry->getGeometryType(), wkbGeometryCollection)) {
            long long n = 0;
            for (const OGRGeometry* part : *geometry->toGeometryCollection())
                n += CountVertices(part);
            return n;
        }
        return 0;
    }
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: gdal_read_loop FILE\n");
        return 2;
    }
    GDALAllRegister();
    std::unique_ptr<GDALDataset> dataset(
        GDALDataset::Open(argv[1], GDAL_OF_VECTOR | GDAL_OF_READONLY, nullptr, nullptr, nullptr));
    if (!dataset) {
        std::fprintf(stderr, "gdal_read_loop: cannot open %s\n", argv[1]);
        return 1;
    }
    long long features = 0;
    long long vertices = 0;
    for (OGRLayer* layer : dataset->GetLayers()) {
        layer->ResetReading();
        for (const auto& feature : *layer) {
            ++features;
            vertices += CountVertices(feature->GetGeometryRef());
        }
    }
    std::printf("features %lld vertices %lld\n", features, vertices);
    return 0;
}
