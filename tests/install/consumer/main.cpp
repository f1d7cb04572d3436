// Opens a MapInfo table and classifies two rows of user data through the installed
// headers and libraries, and prints what it found on one line.
#include <cstdio>
#include <utility>

#include "readers/mapinfo/mapinfo_source.h"
#include "thematic/thematic_state.h"
#include "thematic/user_data_text.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: consumer TABLE\n");
        return 2;
    }
    CMapInfoSource source;
    if (!source.Open(argv[1])) {
        std::fprintf(stderr, "consumer: %s\n", source.FailureReason().c_str());
        return 1;
    }
    std::size_t features = 0;
    for (const CMapLayer& layer : source.Layers())
        features += layer.features.size();

    CThematicState state;
    CUserDataTable table;
    ReadUserDataText("France\t67\nSpain\tmany\n", table);
    state.SetUserData(std::move(table));
    state.RecomputeBins();
    std::printf("layers %zu features %zu bins %zu dataFieldType %d\n", source.Layers().size(), features,
                state.Bins().size(), state.DataFieldType());
    return 0;
}
