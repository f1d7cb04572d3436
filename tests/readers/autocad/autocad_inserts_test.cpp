// Placed blocks as CAD programs place them, on drawings written by ezdxf
// (make_cad_fixtures.py): turned inserts and their bounds, arrays of inserts, base
// points off the origin, nested inserts under uneven and mirrored scales. The expected
// coordinates are worked out by hand (GDAL's ogrinfo reads the same drawing to the same
// coordinates); the reader's scale is 100000 data units per drawing unit.
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

#include "model/pick_test.h"
#include "readers/autocad/autocad_source.h"
#include "tests/readers/autocad/autocad_test_util.h"

using namespace autocad_test;

namespace {

constexpr double kScale = 100000.0;

struct Segment {
    double x0, y0, x1, y1;  // drawing units
};

const CMapLayer& LayerNamed(const CAutoCadSource& src, const std::string& name)
{
    for (const CMapLayer& l : src.Layers())
        if (l.name == name)
            return l;
    throw std::runtime_error("no layer " + name);
}

// The two-point polylines of a placed object, in the order they are drawn.
void CollectLines(const CMapObject* o, std::vector<const CMapPolyline*>& out)
{
    if (const auto* g = dynamic_cast<const CMapGroup*>(o)) {
        for (const auto& c : g->children)
            CollectLines(c.get(), out);
    } else if (const auto* l = dynamic_cast<const CMapPolyline*>(o)) {
        out.push_back(l);
    }
}

// Placed points lie within 2 data units of the exact ones (each placement cuts to
// whole units).
void ExpectSegments(const CMapObject& placed, const std::vector<Segment>& expected)
{
    std::vector<const CMapPolyline*> lines;
    CollectLines(&placed, lines);
    ASSERT_EQ(expected.size(), lines.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE("segment " + std::to_string(i));
        ASSERT_EQ(2u, lines[i]->Points().size());
        const POINT a = lines[i]->Points()[0], b = lines[i]->Points()[1];
        EXPECT_NEAR(expected[i].x0 * kScale, a.x, 2.0);
        EXPECT_NEAR(expected[i].y0 * kScale, a.y, 2.0);
        EXPECT_NEAR(expected[i].x1 * kScale, b.x, 2.0);
        EXPECT_NEAR(expected[i].y1 * kScale, b.y, 2.0);
    }
}

class Inserts : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(src.Open(FixturePath("inserts-r12.dxf").string())) << src.FailureReason();
        ASSERT_EQ(kScale, src.scale);
    }
    const CMapBlockRef& Only(const std::string& layer) { return OnlyFeature<CMapBlockRef>(src, layer); }
    CAutoCadSource src;
};

TEST_F(Inserts, TurnedInsertIsBoundedByItsTurnedContent)
{
    // BAR (0, 0)-(10, 0)-(10, 2) turned a quarter at (100, 100): (100, 100)-(100, 110)
    // and (100, 110)-(98, 110).
    const CMapBlockRef& ref = Only("TURNED");
    ExpectSegments(*ref.Transformed(CMatrix3::Identity(), {}), {{100, 100, 100, 110}, {100, 110, 98, 110}});
    const RECT b = ref.GetBounds();
    EXPECT_NEAR(98 * kScale, b.left, 2.0);
    EXPECT_NEAR(100 * kScale, b.top, 2.0);
    EXPECT_NEAR(100 * kScale, b.right, 2.0);
    EXPECT_NEAR(110 * kScale, b.bottom, 2.0);
    // The source's extent covers it too (it used to end at y 102).
    EXPECT_GE(src.extent.bottom, 110 * kScale - 2);
}

TEST_F(Inserts, ArrayPlacesEveryCellTurnedWithTheInsert)
{
    // DASH (0, 0)-(1, 0) at (200, 100) turned 30 degrees, 3 columns 10 apart and 2 rows
    // 20 apart: cell (c, r) starts at (200 + 8.6603 c - 10 r, 100 + 5 c + 17.3205 r) and
    // runs (0.8660, 0.5) from there. Rows come first, as CAD programs draw them.
    const double c30 = std::sqrt(3.0) / 2, s30 = 0.5;
    std::vector<Segment> cells;
    for (int r = 0; r < 2; ++r) {
        for (int c = 0; c < 3; ++c) {
            const double x = 200 + 10 * c * c30 - 20 * r * s30, y = 100 + 10 * c * s30 + 20 * r * c30;
            cells.push_back({x, y, x + c30, y + s30});
        }
    }
    const CMapBlockRef& ref = Only("ARRAY");
    ExpectSegments(*ref.Transformed(CMatrix3::Identity(), {}), cells);
    // Bounds: x from cell (0, 1) at 190 to the end of cell (2, 0) at 218.19; y from 100
    // to the end of cell (2, 1) at 127.82.
    const RECT b = ref.GetBounds();
    EXPECT_NEAR(190 * kScale, b.left, 2.0);
    EXPECT_NEAR(100 * kScale, b.top, 2.0);
    EXPECT_NEAR(218.186533 * kScale, b.right, 2.0);
    EXPECT_NEAR(127.820508 * kScale, b.bottom, 2.0);
}

TEST_F(Inserts, BasePointOffTheOriginIsTheInsertionPoint)
{
    // OFFSET's base (5, 5) lands on (300, 300); its line (5, 5)-(15, 5) scaled twice:
    // (300, 300)-(320, 300).
    ExpectSegments(*Only("BASE").Transformed(CMatrix3::Identity(), {}), {{300, 300, 320, 300}});
}

TEST_F(Inserts, NestedInsertsUnderMirroredAndUnevenScales)
{
    // OUTER places ELL turned a quarter at (10, 0): ELL's (x, y) is OUTER's (10 - y, x).
    // Mirrored (-1, 2) at (400, 100): (390 + y, 100 + 2 x), so ELL's lines (0, 0)-(2, 0)
    // and (0, 0)-(0, 1) become (390, 100)-(390, 104) and (390, 100)-(391, 100).
    ExpectSegments(*Only("MIRRORED").Transformed(CMatrix3::Identity(), {}),
                   {{390, 100, 390, 104}, {390, 100, 391, 100}});
    // Scaled (3, 1) at (500, 100): (530 - 3 y, 100 + x): (530, 100)-(530, 102) and
    // (530, 100)-(527, 100).
    ExpectSegments(*Only("UNEVEN").Transformed(CMatrix3::Identity(), {}), {{530, 100, 530, 102}, {530, 100, 527, 100}});
    // OUTERBASE (base (1, 1)) places OFFSET (base (5, 5)) turned a quarter at (1, 1):
    // OFFSET's line (5, 5)-(15, 5) is OUTERBASE's (1, 1)-(1, 11), (0, 0)-(0, 10) from its
    // base; mirrored in y at (600, 100): (600, 100)-(600, 90).
    ExpectSegments(*Only("MIRRORBASE").Transformed(CMatrix3::Identity(), {}), {{600, 100, 600, 90}});
}

TEST_F(Inserts, NestedBoundsHoldTheirPlacedContent)
{
    for (const char* layer : {"TURNED", "ARRAY", "BASE", "MIRRORED", "UNEVEN", "MIRRORBASE"}) {
        SCOPED_TRACE(layer);
        const CMapBlockRef& ref = Only(layer);
        std::vector<const CMapPolyline*> lines;
        const auto placed = ref.Transformed(CMatrix3::Identity(), {});
        CollectLines(placed.get(), lines);
        const RECT b = ref.GetBounds();
        for (const CMapPolyline* l : lines) {
            for (const POINT& p : l->Points()) {
                EXPECT_GE(p.x, b.left);
                EXPECT_LE(p.x, b.right);
                EXPECT_GE(p.y, b.top);
                EXPECT_LE(p.y, b.bottom);
            }
        }
    }
}

}  // namespace

namespace {

TEST(InsertArrays, AnArrayBeyondTheExpansionLimitIsDeliveredWithoutItsBlock)
{
    // 30000 x 30000 cells of a block of one point: 900 million placements, far beyond
    // what one insert may stand for; a 2 x 2 array of it is placed.
    const std::string dxf =
        "0\nSECTION\n2\nBLOCKS\n0\nBLOCK\n2\nP\n10\n0\n20\n0\n0\nPOINT\n10\n0\n20\n0\n0\nENDBLK\n0\nENDSEC\n"
        "0\nSECTION\n2\nENTITIES\n"
        "0\nINSERT\n8\nHUGE\n2\nP\n10\n0\n20\n0\n70\n30000\n71\n30000\n44\n1\n45\n1\n"
        "0\nINSERT\n8\nSMALL\n2\nP\n10\n0\n20\n0\n70\n2\n71\n2\n44\n1\n45\n1\n0\nENDSEC\n0\nEOF\n";
    CAutoCadSource src;
    ASSERT_TRUE(src.Open(WriteTemp("huge-array.dxf", dxf))) << src.FailureReason();
    const auto& huge = dynamic_cast<const CMapBlockRef&>(*LayerNamed(src, "HUGE").features.at(0).object);
    EXPECT_EQ(nullptr, huge.GetBlock());
    const auto& small = dynamic_cast<const CMapBlockRef&>(*LayerNamed(src, "SMALL").features.at(0).object);
    ASSERT_NE(nullptr, small.GetBlock());
    EXPECT_EQ(2, small.columns);
    EXPECT_EQ(2, small.rows);
    const auto placed = small.Transformed(CMatrix3::Identity(), {});
    EXPECT_EQ(4u, dynamic_cast<const CMapGroup&>(*placed).children.size());
}

}  // namespace

namespace {

TEST(InsertArrays, WhatADrawingPlacesIsBoundedByItsSize)
{
    // C holds 10 points; B, A, D and E each 10 inserts of the one before. A block stands
    // for its own entities (with its start and end) and those its inserts place: C 12,
    // B 12 + 10 x 12 = 132, A 1332, D 13332, E 133332. A hundred inserts of E would
    // place 13.3 million entities from a few kilobytes; the drawing may place 1000 per
    // byte, so only the first (1000 x size) / 133332 keep their block.
    std::string dxf = "0\nSECTION\n2\nBLOCKS\n0\nBLOCK\n2\nC\n10\n0\n20\n0\n";
    for (int i = 0; i < 10; ++i)
        dxf += "0\nPOINT\n10\n" + std::to_string(i) + "\n20\n0\n";
    dxf += "0\nENDBLK\n";
    const char* chain[][2] = {{"B", "C"}, {"A", "B"}, {"D", "A"}, {"E", "D"}};
    for (const auto& [name, inner] : chain) {
        dxf += std::string("0\nBLOCK\n2\n") + name + "\n10\n0\n20\n0\n";
        for (int i = 0; i < 10; ++i)
            dxf += std::string("0\nINSERT\n2\n") + inner + "\n10\n" + std::to_string(i) + "\n20\n0\n";
        dxf += "0\nENDBLK\n";
    }
    dxf += "0\nENDSEC\n0\nSECTION\n2\nENTITIES\n";
    for (int i = 0; i < 100; ++i)
        dxf += "0\nINSERT\n8\nL\n2\nE\n10\n" + std::to_string(i * 100) + "\n20\n0\n";
    dxf += "0\nENDSEC\n0\nEOF\n";
    const std::size_t budget = 1000 * dxf.size();
    const std::size_t expectPlaced = budget / 133332;
    ASSERT_LT(expectPlaced, 100u);

    CAutoCadSource src;
    ASSERT_TRUE(src.Open(WriteTemp("nested.dxf", dxf))) << src.FailureReason();
    const CMapLayer& l = LayerNamed(src, "L");
    ASSERT_EQ(100u, l.features.size());
    std::size_t placed = 0;
    for (const CFeatureEntry& f : l.features)
        if (static_cast<const CMapBlockRef&>(*f.object).GetBlock())
            ++placed;
    EXPECT_EQ(expectPlaced, placed);
    ASSERT_EQ(1u, Said(src).size());
    EXPECT_EQ(std::to_string(100 - expectPlaced) +
                  " inserts placed without their blocks: the drawing would place more than " + std::to_string(budget) +
                  " entities",
              Said(src)[0]);
}

}  // namespace
