// A drawing of the fuzzer's bytes, read as DXF (ASCII or binary).
#include "fuzz/fuzz_files.h"
#include "readers/autocad/autocad_source.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    CAutoCadSource source;
    source.Open(WriteFuzzFile("d.dxf", data, size));
    return 0;
}
