// The exit codes of every subcommand and its one-line refusals on stderr, each under the
// subcommand's name ("tintara render: ...").
#pragma once

#include <string_view>

namespace tintara::cli {

inline constexpr int kExitFailed = 1;  // the data, a value or the output failed
inline constexpr int kExitUsage = 2;   // bad usage

struct CommandReport {
    const char* command;  // "render"

    // "tintara COMMAND: MESSAGE"; returns kExitFailed.
    int Failed(std::string_view message) const;
    // The same line, then "Run 'tintara COMMAND --help' for the options."; returns
    // kExitUsage.
    int BadUsage(std::string_view message) const;
};

}  // namespace tintara::cli
