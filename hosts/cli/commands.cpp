#include "hosts/cli/commands.h"

namespace tintara::cli {

std::span<const Command> Commands()
{
    static const Command commands[] = {
        {"info", &RunInfo},         {"bins", &RunBins},         {"render", &RunRender},
        {"script", &RunScript},     {"register", &RunRegister}, {"unregister", &RunUnregister},
        {"registry", &RunRegistry}, {"tiles", &RunTiles},       {"serve", &RunServe},
    };
    return commands;
}

}  // namespace tintara::cli
