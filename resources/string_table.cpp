#include "resources/string_table.h"

#include <algorithm>
#include <iterator>

namespace {

struct StringEntry {
    unsigned id;
    const char* text;
};

// Sorted by id.
constexpr StringEntry kStrings[] = {
    {IDS_TYPE_NAME, "Orvel Tintara Control"},
    {IDS_DEFAULT_FACE, "Courier New"},
    {IDS_HELP_FILE, "Tintrix.hlp"},
    {IDS_OPEN_FILTER, "MapInfo Type (*.tab)|*.tab|AtlasGIS Type (*.agf)|*.agf|AutoCAD Type (*.dwg)|*.dwg||"},
    {IDS_BIN_ALGORITHM_RANGE, "Value must be between 0 and 5!"},
    {IDS_COLOR_ALGORITHM_RANGE, "Value must be between 0 and 7!"},
    {IDS_BIN_COUNT_RANGE, "Value must be between 1 and 16!"},
    {IDS_ZOOM_AMOUNT_RANGE, "Number must be greater than or equal to 1.0!"},
    {IDS_BIN_VALUE_NOT_MANUAL, "Can only set value when BinAlgorithm is baManual"},
    {IDS_BIN_COLOR_NOT_MANUAL, "Can only set color when ColorAlgorithm is caManual"},
    {IDS_MAPINFO, "MapInfo"},
    {IDS_AUTOCAD, "AutoCAD"},
    {IDS_EMPTY_BIN, "{Empty}"},
    {IDS_COLOR_HEADER, "Color"},
    {IDS_VALUE_HEADER, "Value"},
    {IDS_ZERO_DIGIT, "0"},
    {IDS_ATLASGIS, "AtlasGIS"},
    {ID_MAP_RECENTER, "This will recenter the map here"},
    {ID_MAP_RESET_UNUSED, "This will reset the map"},
    {ID_MAP_RESET, "This will restore center and scale factor to defaults"},
    {ID_MAP_ZOOM_IN, "This will zoom the map in"},
    {ID_MAP_ZOOM_OUT, "This will zoom the map out"},
    {ID_MAP_COPY, "Copy entire map to clipboard"},
    {ID_MAP_COPY_THEMATIC_UNUSED, "Copy themaitc information from clipboard"},
};

}  // namespace

const char* LoadResString(unsigned id)
{
    auto it = std::lower_bound(std::begin(kStrings), std::end(kStrings), id,
                               [](const StringEntry& e, unsigned key) { return e.id < key; });
    if (it == std::end(kStrings) || it->id != id)
        return "";
    return it->text;
}
