// A drawing of the fuzzer's bytes, read as DXF (ASCII or binary: the binary form starts
// with its sentinel), opened by the control and painted at 64 x 48 pixels.
#include "fuzz/fuzz_control.h"
#include "fuzz/fuzz_files.h"
#include "platform/qt/qt_memory_dc.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string path = WriteFuzzFile("d.dxf", data, size);
    FuzzControl f(64, 48);
    f.control.OnResetState();
    f.control.SetSpatialDataType("AutoCAD");
    f.control.SetSpatialDataName(path);
    CQtBitmapDC dc(64, 48);
    const RECT bounds{0, 0, 64, 48};
    f.control.OnDraw(&dc, bounds, bounds);
    return 0;
}
