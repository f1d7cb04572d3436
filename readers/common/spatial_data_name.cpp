/*
 * Cuts a name into paths by pairing double quotes from left to right, in one pass.
 */
#include "readers/common/spatial_data_name.h"

std::vector<std::string> SplitSpatialDataName(std::string_view name)
{
    std::vector<std::string> paths;
    std::size_t open = name.find('"');
    if (open == std::string_view::npos) {
        paths.emplace_back(name);
        return paths;
    }
    while (open != std::string_view::npos) {
        std::size_t close = name.find('"', open + 1);
        if (close == std::string_view::npos) {
            paths.emplace_back(name.substr(open + 1));
            break;
        }
        // For "a.tab" "b.tab" the first pair is at 0 and 6, so 5 characters from 1 are taken.
        paths.emplace_back(name.substr(open + 1, close - open - 1));
        open = name.find('"', close + 1);
    }
    return paths;
}
