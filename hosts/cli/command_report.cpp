/*
 * Formats refusals for stderr and returns the matching exit code, so a caller can report and
 * return in one statement.
 */
#include "hosts/cli/command_report.h"

#include <cstdio>

namespace tintara::cli {

int CommandReport::Failed(std::string_view message) const
{
    // The precision bounds the read, since a string_view need not be null-terminated.
    std::fprintf(stderr, "tintara %s: %.*s\n", command, static_cast<int>(message.size()), message.data());
    return kExitFailed;
}

int CommandReport::BadUsage(std::string_view message) const
{
    std::fprintf(stderr, "tintara %s: %.*s\nRun 'tintara %s --help' for the options.\n", command,
                 static_cast<int>(message.size()), message.data(), command);
    return kExitUsage;
}

}  // namespace tintara::cli
