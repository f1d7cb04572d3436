// A stored property bag (the text form, or the binary stream that starts "TNPB") loaded
// into a control and saved again: the saved text loaded into a new control must save as
// the same text, and its binary stream must load and give that text back. Spatial data
// that the bag names are opened like any other name.
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "fuzz/fuzz_control.h"

namespace {

void Check(bool ok, const char* what, const std::string& a, const std::string& b)
{
    if (ok)
        return;
    std::fprintf(stderr, "property bag: %s\n--- first\n%s\n--- second\n%s\n", what, a.c_str(), b.c_str());
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view in(reinterpret_cast<const char*>(data), size);
    std::string first;
    {
        FuzzControl f(32, 32);
        if (in.substr(0, 4) == "TNPB") {
            if (!f.control.LoadPropertiesStream(data, size))
                return 0;
        } else {
            f.control.LoadPropertiesText(in);
        }
        first = f.control.SavePropertiesText();
    }
    std::string second;
    std::vector<std::uint8_t> stream;
    {
        FuzzControl f(32, 32);
        f.control.LoadPropertiesText(first);
        second = f.control.SavePropertiesText();
        stream = f.control.SavePropertiesStream();
    }
    Check(first == second, "text load and save is not a fixed point", first, second);
    {
        FuzzControl f(32, 32);
        Check(f.control.LoadPropertiesStream(stream.data(), stream.size()), "its own stream does not load", second, "");
        const std::string third = f.control.SavePropertiesText();
        Check(third == second, "the stream does not give the text back", second, third);
    }
    return 0;
}
