// The tintara command: dispatches to one subcommand per file (info, bins, render).
#include "hosts/cli/commands.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <string_view>

namespace {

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
        // Memory running out (a hostile file asking for more than the machine has) ends
        // the command with a message and the failure code, never with an abort.
        try {
            return c.run(argc - 1, argv + 1);
        } catch (const std::bad_alloc&) {
            std::fprintf(stderr, "tintara %s: out of memory\n", c.name);
            return 1;
        }
    }
    std::fprintf(stderr, "tintara: unknown command '%s'\n", argv[1]);
    PrintUsage(stderr);
    return 2;
}
