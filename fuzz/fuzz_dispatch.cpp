// A host driving the control through automation: the input is a sequence of Invoke
// calls on the control and the objects it hands out, with bound data, pasted and dropped
// text, the mouse and painting in between (fuzz/dispatch_script.h gives the encoding).
#include "fuzz/dispatch_script.h"
#include "fuzz/fuzz_control.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzControl qt(1, 1);  // the offscreen Qt application
    // TINTARA_DISPATCH_TRACE=1 lists the calls of an input on stderr (to read a finding).
    static std::FILE* const trace = std::getenv("TINTARA_DISPATCH_TRACE") ? stderr : nullptr;
    RunDispatchScript(data, size, TINTARA_SOURCE_DIR, trace);
    return 0;
}
