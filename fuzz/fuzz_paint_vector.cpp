// Painting to SVG and PDF: a packed input (fuzz/packed_files.h) of a drawing (d.dxf)
// and a property bag in text form (p.txt) that sets the view, the styles and the
// thematic settings. The drawing is opened whatever the bag names, and the control is
// painted as vector output to both writers, in memory.
#include <QBuffer>

#include "fuzz/fuzz_control.h"
#include "fuzz/packed_files.h"
#include "platform/qt/qt_vector_dc.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::vector<PackedFile> files = UnpackFiles(data, size, "p.txt");
    const std::vector<std::string> paths = WritePackedFiles(files);
    const std::string dxf = FirstWithExtension(files, paths, ".dxf");
    const std::string bag = FirstWithExtension(files, paths, ".txt");
    FuzzControl f(160, 120);
    f.control.OnResetState();
    for (const PackedFile& file : files) {
        if (!bag.empty() && file.name.size() >= 4 && file.name.substr(file.name.size() - 4) == ".txt") {
            f.control.LoadPropertiesText(file.bytes);
            break;
        }
    }
    f.control.SetSpatialDataType("AutoCAD");
    f.control.SetSpatialDataName(dxf.empty() ? std::string("none.dxf") : dxf);
    const RECT bounds{0, 0, 160, 120};
    for (int pdf = 0; pdf < 2; ++pdf) {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        if (pdf) {
            CQtPdfDC dc(&buffer, 160, 120);
            f.control.OnDrawMetafile(&dc, bounds);
            dc.Finish();
        } else {
            CQtSvgDC dc(&buffer, 160, 120);
            f.control.OnDrawMetafile(&dc, bounds);
            dc.Finish();
        }
    }
    return 0;
}
