// The geographic file of an AtlasGIS file set, replaced by the fuzzer's bytes.
#include "fuzz/fuzz_files.h"
#include "readers/atlasgis/atlas_source.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool copied = [] {
        CopyFixture("tests/fixtures/atlasgis/states.aif", "s.aif");
        CopyFixture("tests/fixtures/atlasgis/states.lay", "s.lay");
        return true;
    }();
    (void)copied;
    CAtlasSource source;
    source.Open(WriteFuzzFile("s.agf", data, size));
    return 0;
}
