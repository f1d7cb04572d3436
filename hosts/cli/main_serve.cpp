// tintara-serve: `tintara serve` in an executable of its own, which the tintara command runs
// with the command's arguments (argv[0] is the command's name, as the front end gives it).
#include "hosts/cli/commands.h"

int main(int argc, char** argv)
{
    return tintara::cli::RunGuarded("serve", &tintara::cli::RunServe, argc, argv);
}
