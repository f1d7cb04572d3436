// A table header of the fuzzer's bytes over the .map and .dat of a GDAL-written table.
#include "fuzz/fuzz_files.h"
#include "readers/mapinfo/mapinfo_source.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool copied = [] {
        CopyFixture("tests/fixtures/mapinfo/gdal/polygons.dat", "h.dat");
        CopyFixture("tests/fixtures/mapinfo/gdal/polygons.map", "h.map");
        CopyFixture("tests/fixtures/mapinfo/gdal/polygons.id", "h.id");
        return true;
    }();
    (void)copied;
    CMapInfoSource source;
    source.Open(WriteFuzzFile("h.tab", data, size));
    return 0;
}
