// The web page of `tintara serve`: Leaflet from the server's own /leaflet/ files, the
// tile layer on the map's grid, the legend in a corner and a popup with the features
// under a click.
#pragma once

#include <array>
#include <string>

namespace tintara::cli {

struct PageFacts {
    std::string title;     // UTF-8
    std::string gridJson;  // GridJson: "crs" EPSG:4326, simple, or EPSG:3857 (web tiles)
    // The data's extent in the page's coordinates (degrees for EPSG:4326 and EPSG:3857,
    // data units for the simple grid): min x, min y, max x, max y.
    std::array<double, 4> bounds{};
    bool hasBounds = false;
    int minZoom = 0;
    int maxZoom = 0;
    bool hasLegend = false;
    bool canPick = false;
};

// The whole page as HTML (UTF-8).
//
// The page reads two test settings from its address: ?view=Y,X,ZOOM opens at that
// point (page coordinates) instead of the whole extent, and ?click=Y,X clicks there
// once the first tiles have loaded, as a user's click would.
std::string PageHtml(const PageFacts& facts);

}  // namespace tintara::cli
