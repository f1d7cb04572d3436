// Drawing: the cached bitmap, the background, the layers, shading, the metafile path.
#include <gtest/gtest.h>

#include <set>

#include "control_fixtures.h"

namespace {

// Matches the extent of the two squares, so at scale 1 one map unit is one pixel and B starts at x
// = 100.
const RECT kBounds{0, 0, 200, 100};

// A control with a map of two adjoining squares but no rows, so the squares are drawn unshaded
// until a test pastes data.
struct TwoSquares : ControlInSite {
    TwoSquares() { OpenSynthetic(control, {{"A", {0, 0, 100, 100}}, {"B", {100, 0, 200, 100}}}); }
    // Paints once into a new recording context; the records stay in dc.
    std::size_t PaintAreas(RECT bounds = kBounds)
    {
        // Sized by the right and bottom edges and not by width and height, so bounds that start at
        // (10, 10) still fit. A new context for each paint keeps the counts from adding up.
        dc = std::make_unique<CMetaFileDC>(SIZE{bounds.right, bounds.bottom});
        control.OnDraw(dc.get(), bounds);
        // Includes areas drawn into the cached bitmap that the paint then copies, so 0 means the
        // cached picture was reused.
        return CountAreas(dc->Records());
    }
    std::unique_ptr<CMetaFileDC> dc;
};

// The RGB of every brush selected before an area was drawn, however deep.
void CollectAreaBrushes(const GdiRecordList& records, std::set<COLORREF>& out, COLORREF& current)
{
    for (const GdiRecord& r : records) {
        // Tracks the brush in force as the records go by. The mask drops the high byte, where a
        // COLORREF keeps its palette flags, and leaves the plain colour.
        if (r.op == GdiOp::SelectBrush && r.Brush())
            current = r.Brush()->Color() & 0x00FFFFFFu;
        // A brush counts only once an area is drawn with it; one that is merely selected is left
        // out.
        if (r.op == GdiOp::Polygon || r.op == GdiOp::PolyPolygon)
            out.insert(current);
        // A blit carries the drawing made on its source surface. The current brush is passed by
        // reference, so it carries on through the nested records.
        if (r.sourceRecords)
            CollectAreaBrushes(*r.sourceRecords, out, current);
    }
}

std::set<COLORREF> AreaBrushes(const GdiRecordList& records)
{
    std::set<COLORREF> out;
    // No masked colour can have this value, so an area drawn before a brush was selected would
    // stand out in the set.
    COLORREF current = 0xFFFFFFFF;
    CollectAreaBrushes(records, out, current);
    return out;
}

TEST(TesselDrawTest, SecondPaintWithNothingStaleDrawsNothing)
{
    TwoSquares t;
    // The first paint has no picture yet, so both squares are drawn; it also fills the cache for
    // the second.
    EXPECT_EQ(t.PaintAreas(), 2u);
    EXPECT_FALSE(t.control.NeedsRedraw());
    EXPECT_EQ(t.PaintAreas(), 0u);
    EXPECT_EQ(CountDeep(t.dc->Records(), GdiOp::FillRect), 0u);
    EXPECT_EQ(t.dc->Count(GdiOp::BitBlt), 1u);
    const auto blits = t.dc->RecordsOf(GdiOp::BitBlt);
    EXPECT_EQ(blits[0]->args[0], 0);
    EXPECT_EQ(blits[0]->args[2], 200);
    EXPECT_EQ(blits[0]->args[3], 100);
    EXPECT_EQ(static_cast<DWORD>(blits[0]->args[6]), SRCCOPY);
}

TEST(TesselDrawTest, WhatMakesThePictureStale)
{
    struct Case {
        const char* what;
        std::function<void(TwoSquares&)> act;
        RECT bounds;
        bool redraws;
    };
    // Size matters but position does not: 200 x 100 at (10, 10) reuses the picture, 201 x 100 does
    // not. Flushing is harmless here because there are no rows to remove.
    const Case cases[] = {
        {"nothing", [](TwoSquares&) {}, kBounds, false},
        {"one pixel wider", [](TwoSquares&) {}, RECT{0, 0, 201, 100}, true},
        {"same size elsewhere", [](TwoSquares&) {}, RECT{10, 10, 210, 110}, false},
        {"refresh", [](TwoSquares& t) { t.control.Refresh(); }, kBounds, false},
        {"scale", [](TwoSquares& t) { t.control.SetScaleFactor(2); }, kBounds, true},
        {"centre",
         [](TwoSquares& t) {
             t.control.SetCenter({1, 1});
         },
         kBounds, true},
        {"keep aspect", [](TwoSquares& t) { t.control.SetKeepAspect(true); }, kBounds, true},
        {"back colour", [](TwoSquares& t) { t.control.SetBackColor(0xFF); }, kBounds, true},
        {"bin count", [](TwoSquares& t) { t.control.SetBinCount(2); }, kBounds, true},
        {"zoom amount", [](TwoSquares& t) { t.control.SetZoomAmount(5); }, kBounds, false},
        {"context menu", [](TwoSquares& t) { t.control.SetEnableContextMenu(false); }, kBounds, false},
        {"flush nothing", [](TwoSquares& t) { t.control.FlushUserData(); }, kBounds, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TwoSquares t;
        // Fills the cache first, so areas in the second paint can be put down to the act or the
        // new bounds.
        t.PaintAreas();
        c.act(t);
        EXPECT_EQ(t.PaintAreas(c.bounds) != 0, c.redraws);
    }
}

TEST(TesselDrawTest, WithoutDataOnlyTheBackground)
{
    ControlInSite t;
    t.control.SetBackColor(0x00336699);
    // Has no effect on an empty picture, but leaves a Change pending for the paint to fire.
    t.control.SetScaleFactor(3.0);
    CMetaFileDC dc(SIZE{200, 100});
    t.site.ClearRecords();
    t.control.OnDraw(&dc, kBounds);
    EXPECT_EQ(CountAreas(dc.Records()), 0u);
    ASSERT_EQ(dc.Count(GdiOp::BitBlt), 1u);
    const GdiRecord* blit = dc.RecordsOf(GdiOp::BitBlt)[0];
    ASSERT_TRUE(blit->sourceRecords);
    std::vector<const GdiRecord*> fills;
    // The background is painted into the cached bitmap, so its fill is found among the blit's
    // source records and not in dc itself.
    for (const GdiRecord& r : *blit->sourceRecords)
        if (r.op == GdiOp::FillRect)
            fills.push_back(&r);
    ASSERT_EQ(fills.size(), 1u);
    EXPECT_EQ(fills[0]->args, (std::vector<int>{0, 0, 200, 100}));
    EXPECT_EQ(fills[0]->Brush()->Color() & 0xFFFFFF, 0x00336699u);
    // The Change of the scale put is fired all the same.
    ASSERT_EQ(t.site.EventsOf(eventidChange).size(), 1u);
    EXPECT_EQ(t.site.EventsOf(eventidChange)[0]->args[0].iVal, ceScale);
}

TEST(TesselDrawTest, LayersFlagsAndShading)
{
    struct Case {
        const char* what;
        BOOL visible, shadable;
        bool shaded;  // the bin colour reaches a brush
        std::size_t areas;
    };
    const Case cases[] = {
        {"visible and shadable", TRUE, TRUE, true, 2},
        {"not shadable", TRUE, FALSE, false, 2},
        {"hidden", FALSE, TRUE, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TwoSquares t;
        // One bin gives both squares the same colour, so a single lookup tells whether shading was
        // applied.
        t.control.SetBinCount(1);
        t.site.clipboard.SetText("a\t10\nB\t20\n");  // names meet features without regard to case
        ASSERT_TRUE(t.control.Paste());
        t.control.CurrentSource().EditLayer(0).visible = c.visible;
        t.control.CurrentSource().EditLayer(0).shadable = c.shadable;
        // The expected colour takes the same route through the control's palette as a drawn one,
        // since the stored bin colour may differ from what reaches the brush.
        const COLORREF bin = t.control.TranslateColor(t.control.Thematic().Bins()[0].Color, t.control.Palette().get());
        EXPECT_EQ(t.PaintAreas(), c.areas);
        const std::set<COLORREF> brushes = AreaBrushes(t.dc->Records());
        // A layer that is not shadable still draws its two areas, only without the bin colour; a
        // hidden one draws none.
        EXPECT_EQ(brushes.count(bin & 0xFFFFFF) != 0, c.shaded);
    }
}

TEST(TesselDrawTest, ClipSkipsFeaturesWhollyOutside)
{
    struct Case {
        RECT clip;
        std::size_t areas;
    };
    const Case cases[] = {
        {{0, 0, 50, 100}, 1},     // only A
        {{0, 0, 100, 100}, 2},    // B touches the clip at x = 100
        {{150, 0, 200, 100}, 1},  // only B
        {{0, 0, 200, 100}, 2},
    };
    for (const Case& c : cases) {
        TwoSquares t;
        CMetaFileDC dc(SIZE{200, 100});
        // The bounds, and with them the scale, stay the same in each case, so the clip alone
        // decides what is skipped. The test is inclusive: a shared edge is enough to draw.
        t.control.DrawMap(&dc, kBounds, c.clip);
        EXPECT_EQ(CountAreas(dc.Records()), c.areas) << c.clip.left << ".." << c.clip.right;
    }
}

TEST(TesselDrawTest, MetafileDrawsStraightIntoTheContext)
{
    TwoSquares t;
    t.control.SetScaleFactor(2.0);
    t.site.ClearRecords();
    CMetaFileDC dc(SIZE{200, 100});
    t.control.OnDrawMetafile(&dc, kBounds);
    // The cached bitmap is bypassed, so the metafile holds real shapes that can be scaled and not
    // a picture of them.
    EXPECT_EQ(dc.Count(GdiOp::BitBlt), 0u);
    EXPECT_GT(dc.Count(GdiOp::Polygon) + dc.Count(GdiOp::PolyPolygon), 0u);
    EXPECT_TRUE(t.site.EventsOf(eventidChange).empty());
    EXPECT_EQ(t.control.PendingChange(), ceScale);  // kept for the next paint
    // Shown once and taken down again: a depth other than 0 would leave the wait cursor up after
    // drawing.
    EXPECT_EQ(t.site.waitCursorShown, 1);
    EXPECT_EQ(t.site.waitCursorDepth, 0);
}

TEST(TesselDrawTest, KeepAspectDrawsInsideTheLetterbox)
{
    TwoSquares t;  // data 200 x 100 in a 300 x 300 control: R = (0, 75, 300, 225)
    t.control.SetKeepAspect(true);
    CMetaFileDC dc(SIZE{300, 300});
    t.control.OnDrawMetafile(&dc, RECT{0, 0, 300, 300});
    // Start values beyond any real coordinate; if no points were recorded, the last two checks
    // would fail.
    int minY = 1 << 30, maxY = -(1 << 30);
    for (const GdiRecord& r : dc.Records())
        for (const POINT& p : r.points) {
            minY = std::min(minY, p.y);
            maxY = std::max(maxY, p.y);
        }
    // One pixel of slack for rounding around 75 and 225. The lower pair of checks shows that the
    // map fills this band and is not merely somewhere inside it.
    EXPECT_GE(minY, 74);
    EXPECT_LE(maxY, 226);
    EXPECT_LT(minY, 80);
    EXPECT_GT(maxY, 220);
}

TEST(TesselDrawTest, PaintRealisesThePaletteAndRestoresTheContext)
{
    TwoSquares t;
    CMetaFileDC dc(SIZE{200, 100});
    t.control.OnDraw(&dc, kBounds);
    const auto palettes = dc.RecordsOf(GdiOp::SelectPalette);
    ASSERT_FALSE(palettes.empty());
    EXPECT_EQ(palettes[0]->Palette(), t.control.Palette().get());
    EXPECT_GE(dc.Count(GdiOp::RealizePalette), 1u);
    EXPECT_FALSE(dc.GetClipRect().has_value());  // the clip of the paint is undone
}

TEST(TesselDrawTest, PaletteMessages)
{
    CTesselCtrl control;
    CMetaFileDC dc;
    EXPECT_FALSE(control.OnQueryNewPalette(nullptr));
    control.OnQueryNewPalette(&dc);  // a true-colour device maps no entries
    // The control's palette is selected for the message and the former one put back, which is why
    // each handled message below adds two selections.
    EXPECT_EQ(dc.GetCurrentPalette(), GetStockPalette());
    control.OnPaletteChanged(&dc, true);
    EXPECT_EQ(dc.Count(GdiOp::SelectPalette), 2u);  // nothing for its own change
    control.OnPaletteChanged(&dc, false);
    EXPECT_EQ(dc.Count(GdiOp::SelectPalette), 4u);
}

}  // namespace
