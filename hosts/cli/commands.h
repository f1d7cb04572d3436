// The subcommands of the tintara command. Each lives in its own file and registers
// itself in Commands() (commands.cpp).
#pragma once

#include <span>

namespace tintara::cli {

// argv[0] is the subcommand's name. Returns the process exit code:
// 0 success, 1 failure to open or read, 2 bad usage.
using CommandFn = int (*)(int argc, char** argv);

struct Command {
    const char* name;
    CommandFn run;
};

int RunInfo(int argc, char** argv);
int RunBins(int argc, char** argv);
int RunRender(int argc, char** argv);
int RunScript(int argc, char** argv);
int RunRegister(int argc, char** argv);
int RunUnregister(int argc, char** argv);
int RunRegistry(int argc, char** argv);
int RunTiles(int argc, char** argv);
int RunServe(int argc, char** argv);

std::span<const Command> Commands();

}  // namespace tintara::cli
