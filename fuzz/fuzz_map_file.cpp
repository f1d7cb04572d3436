// The .map file of a GDAL-written polygon table, replaced by the fuzzer's bytes.
#include "fuzz/fuzz_files.h"
#include "readers/mapinfo/mapinfo_source.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const std::string tab = [] {
        CopyFixture("tests/fixtures/mapinfo/gdal/polygons.dat", "t.dat");
        CopyFixture("tests/fixtures/mapinfo/gdal/polygons.id", "t.id");
        return CopyFixture("tests/fixtures/mapinfo/gdal/polygons.tab", "t.tab");
    }();
    WriteFuzzFile("t.map", data, size);
    CMapInfoSource source;
    source.Open(tab);
    return 0;
}
