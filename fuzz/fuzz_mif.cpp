// A MapInfo interchange file packed as one input (fuzz/packed_files.h): the .mif text
// and the .mid rows beside it, opened through the MapInfo source by the .mif's name,
// and the values of every field of its layer read from the .mid again.
#include "fuzz/packed_files.h"
#include "fuzz/read_fields.h"
#include "readers/mapinfo/mapinfo_source.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::vector<PackedFile> files = UnpackFiles(data, size, "t.mif");
    const std::vector<std::string> paths = WritePackedFiles(files);
    const std::string mif = FirstWithExtension(files, paths, ".mif");
    if (mif.empty())
        return 0;
    CMapInfoSource source;
    source.Open(mif);
    (void)source.FailureReason();
    (void)source.Warnings();
    ReadEveryFieldValue(source);
    return 0;
}
