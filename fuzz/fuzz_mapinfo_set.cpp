// A MapInfo table set packed as one input (fuzz/packed_files.h): the .tab and its .map,
// .dat or .dbf and .id, and for views and seamless tables their member tables. The
// first .tab member is opened and the values of every field of its layers read.
#include "fuzz/packed_files.h"
#include "fuzz/read_fields.h"
#include "readers/mapinfo/mapinfo_source.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::vector<PackedFile> files = UnpackFiles(data, size, "t.tab");
    const std::vector<std::string> paths = WritePackedFiles(files);
    const std::string tab = FirstWithExtension(files, paths, ".tab");
    if (tab.empty())
        return 0;
    CMapInfoSource source;
    source.Open(tab);
    (void)source.FailureReason();
    ReadEveryFieldValue(source);
    return 0;
}
