// An AtlasGIS file set packed as one input (fuzz/packed_files.h): the .agf with its
// .aif index and .lay settings. The first .agf member is opened and the values of
// every field of its layers read.
#include "fuzz/packed_files.h"
#include "fuzz/read_fields.h"
#include "readers/atlasgis/atlas_source.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::vector<PackedFile> files = UnpackFiles(data, size, "s.agf");
    const std::vector<std::string> paths = WritePackedFiles(files);
    const std::string agf = FirstWithExtension(files, paths, ".agf");
    if (agf.empty())
        return 0;
    CAtlasSource source;
    source.Open(agf);
    ReadEveryFieldValue(source);
    return 0;
}
