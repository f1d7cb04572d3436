// The boundary of a HATCH entity: its loops read from the entity's groups, polyline
// loops with their bulges and edge loops of lines, circular and elliptic arcs and
// splines, each flattened into a closed run of points in the hatch's object
// coordinate system.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "readers/autocad/dxf_group_reader.h"

struct CDxfHatchPoint {
    double x = 0.0, y = 0.0;
    std::uint16_t loop = 0;  // from 1, in the order of the kept loops
};

struct CDxfHatchBoundary {
    bool solid = false;      // group 70: solid fill (else a pattern)
    double elevation = 0.0;  // z of the elevation point (group 30)
    std::vector<CDxfHatchPoint> points;
    std::uint16_t loops = 0;  // loops kept
};

// Points that flattening curves may add to a drawing beyond the points its groups
// give, and the angle step of that flattening (5 degrees). Once a drawing has spent
// them, each further curve is its chord.
inline constexpr std::uint64_t kDxfMaxCurvePoints = 1000000;
inline constexpr double kDxfCurveStepRadians = 5.0 * 3.14159265358979323846 / 180.0;

// Reads the hatch groups [0, end) of one HATCH entity into boundary. The counts of
// the file (loops, edges, vertices, knots, control and fit points) only bound loops
// over groups that are really there, so a hostile count allocates nothing. A loop
// that the hatch style leaves unfilled (style 1 fills the external and outermost
// loops only, style 2 the external ones only) is dropped, unless that would leave
// none; loops of fewer than three points are dropped. A boundary that stops in the
// middle of a loop keeps the loops read before it. curveBudget is the drawing's
// remaining allowance of kDxfMaxCurvePoints; it is lowered by the points that curves
// add. Splines are taken through their fit points when they have them, else through
// their control points.
void ReadHatchBoundary(const std::vector<CDxfGroup>& groups, std::size_t end, CDxfHatchBoundary& boundary,
                       std::uint64_t& curveBudget);
