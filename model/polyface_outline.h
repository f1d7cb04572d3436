// The outline of a polyface mesh: the edges that only one face uses, chained into parts.
#pragma once

#include <cstdint>
#include <vector>

#include "model/transform.h"

// A face of a polyface mesh: four vertex numbers (from 1). A fourth number 0 makes a
// face of three vertices; a negative number starts an invisible edge (the edge from that
// vertex to the next is not drawn). Numbers outside the vertices name nothing.
struct CPolyfaceFace {
    std::int32_t n[4] = {0, 0, 0, 0};
};

// The outline of the faces over the vertices: each part a run of vertex numbers (from
// 1). Vertices with equal x and y count as one (the earliest). An edge that two faces
// share (in either direction) cancels; of more than two, pairs cancel in the order of
// the faces. The remaining edges are chained: from each unused edge in face order, the
// part follows the first unused edge that starts where it ends.
std::vector<std::vector<std::int32_t>> PolyfaceOutline(const std::vector<CPointD>& vertices,
                                                       const std::vector<CPolyfaceFace>& faces);
