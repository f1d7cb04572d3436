// The tintara command: dispatches to one subcommand per file (info, bins, render, ...),
// run here or, for script and serve, by an executable of its own.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

#include "hosts/cli/commands.h"

namespace {

// Runs a command's own executable in this process's place, with the command's
// arguments. It is looked for only in the commands' folder, whose path from this
// executable's folder is fixed when the command is built (libexec/tintara beside bin),
// never in a place that the environment or the command line name. Returns only when
// it cannot be run.
int RunExecutable(const tintara::cli::Command& command, char** argv)
{
    std::error_code ec;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) {
        std::fprintf(stderr, "tintara %s: cannot find the tintara command's own folder: %s\n", command.name,
                     ec.message().c_str());
        return 1;
    }
    const std::string path =
        (self.parent_path() / TINTARA_COMMANDS_FROM_BIN / command.executable).lexically_normal().string();
    ::execv(path.c_str(), argv);
    std::fprintf(stderr, "tintara %s: cannot run %s: %s\n", command.name, path.c_str(), std::strerror(errno));
    return 1;
}

void PrintUsage(std::FILE* out)
{
    std::fputs("usage: tintara <command> [options]\n"
               "\n"
               "commands:\n"
               "  info     open spatial data (MapInfo tables, AtlasGIS file sets, AutoCAD\n"
               "           drawings) and print what was read as JSON\n"
               "  bins     classify a TSV file of user data and print the bins as JSON\n"
               "  render   paint a map, shaded by the user data of a TSV file, to PNG, SVG\n"
               "           or PDF, e.g. tintara render samples/world.tab --data\n"
               "           samples/world-pop.tsv --color-algorithm reds -o world.png\n"
               "  register, unregister\n"
               "           register the control module (libtintara-control.so) so that\n"
               "           hosts create the control by name, or remove it again\n"
               "  registry list the registered classes and component categories\n"
               "  tiles    draw the map's tile pyramid into an MBTiles file or a Z/X/Y.png\n"
               "           directory, e.g. tintara tiles samples/world.tab --data\n"
               "           samples/world-pop.tsv --zoom 0-4 -o world.mbtiles\n"
               "  serve    serve the map over HTTP: a Leaflet page, tiles drawn on demand, the\n"
               "           legend and the features under a click, e.g. tintara serve\n"
               "           samples/world.tab --data samples/world-pop.tsv\n"
               "\n"
               "Run 'tintara <command> --help' for the options of a command,\n"
               "'tintara --version' for the version, 'man tintara' for the manual.\n",
               out);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        PrintUsage(stderr);
        return 2;
    }
    std::string_view command = argv[1];
    if (command == "--version" || command == "-V") {
        std::printf("tintara %s (commit %s)\n", TINTARA_FILE_VERSION, TINTARA_COMMIT);
        return 0;
    }
    if (command == "--help" || command == "-h" || command == "help") {
        PrintUsage(stdout);
        return 0;
    }
    for (const tintara::cli::Command& c : tintara::cli::Commands()) {
        if (command != c.name)
            continue;
        if (c.run == nullptr)
            return RunExecutable(c, argv + 1);
        return tintara::cli::RunGuarded(c.name, c.run, argc - 1, argv + 1);
    }
    std::fprintf(stderr, "tintara: unknown command '%s'\n", argv[1]);
    PrintUsage(stderr);
    return 2;
}
