// The render command's option parser: the input is its arguments, separated by NUL
// bytes (at most 64 of them).
#include <string>
#include <vector>

#include "hosts/cli/render_options.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::vector<std::string> args{"render"};
    std::string current;
    for (std::size_t i = 0; i < size && args.size() < 64; ++i) {
        if (data[i] == 0) {
            args.push_back(current);
            current.clear();
        } else {
            current.push_back(static_cast<char>(data[i]));
        }
    }
    if (args.size() < 64)
        args.push_back(current);
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    tintara::cli::RenderOptions options;
    std::string error;
    tintara::cli::ParseRenderOptions(static_cast<int>(args.size()), argv.data(), options, error);
    (void)tintara::cli::RenderUsage();
    return 0;
}
