// The subcommands of the tintara command. Each lives in its own file. The front end
// (main.cpp) runs most of them in its own process; script and serve, which need Qt
// libraries the others do not (Qml; the HTTP server and network), are executables of
// their own (main_script.cpp, main_serve.cpp) that the front end runs in its place, so
// that a render does not load those libraries at start.
#pragma once

#include <cstdio>
#include <new>
#include <span>

namespace tintara::cli {

// argv[0] is the subcommand's name. Returns the process exit code:
// 0 success, 1 failure to open or read, 2 bad usage.
using CommandFn = int (*)(int argc, char** argv);

struct Command {
    const char* name;
    CommandFn run;  // run in the front end's process; null for a command of its own executable
    // The executable that runs the command when run is null ("tintara-script"), in the
    // commands' folder beside the front end.
    const char* executable = nullptr;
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

// The commands the front end knows.
std::span<const Command> Commands();

// Runs a command. Memory running out (a hostile file asking for more than the machine
// has) ends the command with a message and the failure code, never with an abort.
inline int RunGuarded(const char* name, CommandFn run, int argc, char** argv)
{
    try {
        return run(argc, argv);
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "tintara %s: out of memory\n", name);
        return 1;
    }
}

}  // namespace tintara::cli
