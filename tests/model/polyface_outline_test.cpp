// The outline of polyface meshes on meshes small enough to follow by hand.
#include <gtest/gtest.h>

#include "model/polyface_outline.h"

namespace {

using Parts = std::vector<std::vector<std::int32_t>>;

TEST(PolyfaceOutline, OuterEdgesChainedIntoParts)
{
    struct Case {
        const char* what;
        std::vector<CPointD> vertices;
        std::vector<CPolyfaceFace> faces;
        Parts parts;
    };
    const Case cases[] = {
        // Squares 1 2 3 4 and 2 5 6 3 share the side 2-3, which cancels; from 1-2 the
        // chain runs 2-5, 5-6, 6-3, 3-4, 4-1.
        {"two squares sharing a side",
         {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {2, 0}, {2, 1}},
         {{{1, 2, 3, 4}}, {{2, 5, 6, 3}}},
         {{1, 2, 5, 6, 3, 4, 1}}},
        // A fourth number 0: the third vertex closes back to the first.
        {"a triangle", {{0, 0}, {2, 0}, {1, 2}}, {{{1, 2, 3, 0}}}, {{1, 2, 3, 1}}},
        // -3 starts an invisible edge (3 to 4): the outline breaks there into 1 2 3 and 4 1.
        {"an invisible edge", {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, {{{1, 2, -3, 4}}}, {{1, 2, 3}, {4, 1}}},
        // Vertex 4 lies on vertex 2: the triangles 1 2 3 and 4 5 3 share the edge 2-3.
        {"vertices at one place are one",
         {{0, 0}, {1, 0}, {1, 1}, {1, 0}, {2, 0}},
         {{{1, 2, 3, 0}}, {{4, 5, 3, 0}}},
         {{1, 2, 5, 3, 1}}},
        // 7 names no vertex: only the edge 2-1 is left.
        {"numbers beyond the vertices", {{0, 0}, {1, 0}, {1, 1}}, {{{1, 7, 2, 0}}}, {{2, 1}}},
        {"no faces", {{0, 0}}, {}, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.parts, PolyfaceOutline(c.vertices, c.faces)) << c.what;
}

}  // namespace
