#include "hosts/cli/commands.h"

#include <cstdio>

namespace tintara::cli {

namespace {
// Weak fallbacks so that the command builds while a subcommand is not yet written.
int NotBuilt(const char* name)
{
    std::fprintf(stderr, "tintara: the '%s' command is not available in this build\n", name);
    return 2;
}
}  // namespace

__attribute__((weak)) int RunInfo(int, char**) { return NotBuilt("info"); }
__attribute__((weak)) int RunBins(int, char**) { return NotBuilt("bins"); }
__attribute__((weak)) int RunRender(int, char**) { return NotBuilt("render"); }
__attribute__((weak)) int RunScript(int, char**) { return NotBuilt("script"); }

std::span<const Command> Commands()
{
    static const Command commands[] = {
        {"info", &RunInfo},
        {"bins", &RunBins},
        {"render", &RunRender},
        {"script", &RunScript},
    };
    return commands;
}

}  // namespace tintara::cli
