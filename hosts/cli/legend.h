// The legend of a shaded map and the facts behind it: for each bin its range or text,
// the rows and features that fall into it and its colour, and the features without
// data. The bin of a row is the thematic engine's own (CThematicState::RowBins), so
// legend, JSON and map always agree.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "hosts/cli/legend_options.h"
#include "platform/gdi/gdi_types.h"

class CDC;
class CMapLayer;
class CTesselCtrl;
class CThematicState;

namespace tintara::cli {

struct BinFact {
    int index = 0;
    bool empty = false;           // the bin's Value is "{Empty}"
    bool exact = false;           // an exact-match bin: upperText is its value
    std::optional<double> lower;  // range bins: the previous bin's bound (none for the first)
    std::optional<double> upper;  // range bins: the bin's exclusive upper bound
    std::string lowerText;        // the bounds formatted as the bins' text (ANSI)
    std::string upperText;
    std::int64_t rows = 0;      // rows of the user data in the bin
    std::int64_t features = 0;  // features drawn in its colour
    std::uint32_t color = 0;    // the bin's Color as stored (OLE_COLOR)
    COLORREF drawn = 0;         // the colour the map draws it in
};

struct BinFacts {
    std::vector<BinFact> bins;
    std::int64_t featuresWithoutData = 0;
    // Rows whose name reaches no feature of the layers (ANSI, in table order).
    std::vector<std::string> unmatched;
};

// The facts of the bins of `state` over `layers` (features counted in shadable layers;
// no layers: features and unmatched stay empty). drawnColor translates a bin Color as
// drawing does (null: the low 24 bits).
BinFacts ComputeBinFacts(const CThematicState& state, const std::vector<const CMapLayer*>& layers,
                         COLORREF (*drawnColor)(const void* context, std::uint32_t color) = nullptr,
                         const void* context = nullptr);

// The facts of the control's bins over its open data, the colours translated as the
// control draws them.
BinFacts ControlBinFacts(const CTesselCtrl& control);

// How features without data are filled: the style of the first shadable layer.
std::optional<COLORREF> NoDataFill(const CTesselCtrl& control);

// The range or value text of a bin as the legend shows it (ANSI): "10 \x96 20", "< 10",
// or the exact value.
std::string BinLabel(const BinFact& bin);

struct LegendContent {
    std::string title;  // ANSI; empty: no title line
    BinFacts facts;
    // The fill of features without data; nullopt: not filled.
    std::optional<COLORREF> noDataFill;
    // False when only the bins are known (tiles read back from a file): no feature
    // counts and no "no data" row.
    bool counts = true;
};

// The width of the legend as DrawLegend draws it on dc, in pixels.
SIZE MeasureLegend(CDC& dc, const LegendContent& content);

// Draws the legend on dc: at `position` inside mapArea, or (OutsideRight) at the top
// left of stripArea. Swatches are filled rectangles and texts TextOut, so vector
// contexts hold them as vectors and text.
void DrawLegend(CDC& dc, const LegendContent& content, LegendPosition position, const RECT& mapArea,
                const RECT& stripArea);

}  // namespace tintara::cli
