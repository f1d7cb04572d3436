/*
 * Holds the fixed table that maps each subcommand name to a function or, where that is null, to a
 * separate executable.
 */
#include "hosts/cli/commands.h"

namespace tintara::cli {

std::span<const Command> Commands()
{
    // Static, so the returned span stays valid after the call.
    static const Command commands[] = {
        {"info", &RunInfo},
        {"bins", &RunBins},
        {"render", &RunRender},
        {"script", nullptr, "tintara-script"},
        {"register", &RunRegister},
        {"unregister", &RunUnregister},
        {"registry", &RunRegistry},
        {"tiles", &RunTiles},
        {"serve", nullptr, "tintara-serve"},
    };
    return commands;
}

}  // namespace tintara::cli
