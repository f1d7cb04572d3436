// The recording context: each call kept with its arguments, the device it reports,
// replay onto another context, and the state every context shares.
#include <gtest/gtest.h>

#include <climits>

#include "platform/gdi/metafile_dc.h"

namespace {

TEST(MetaFileDC, ReportsTheMetafileDevice)
{
    const CMetaFileDC dc(SIZE{640, 480}, 120);
    EXPECT_EQ(dc.GetDeviceCaps(TECHNOLOGY), DT_METAFILE);
    EXPECT_EQ(dc.GetDeviceCaps(LOGPIXELSY), 120);
    EXPECT_EQ(dc.GetDeviceCaps(HORZRES), 640);
    EXPECT_EQ(dc.GetDeviceCaps(VERTRES), 480);
    EXPECT_NE(dc.GetDeviceCaps(RASTERCAPS) & RC_BITBLT, 0);
    RECT clip{};
    dc.GetClipBox(&clip);
    // With no clip region set, the clip box is the whole surface given to the constructor.
    EXPECT_EQ(clip, (RECT{0, 0, 640, 480}));
}

TEST(MetaFileDC, KeepsEveryCallWithItsArguments)
{
    CMetaFileDC dc;
    HPEN pen = CreatePen(PS_DASH, 3, RGB(1, 2, 3));
    HBRUSH hatch = CreateHatchBrush(HS_CROSS, RGB(4, 5, 6));
    dc.SelectStockObject(NULL_BRUSH);
    dc.SelectObject(pen);
    dc.SelectObject(hatch);
    dc.SetBkMode(OPAQUE);
    dc.SetBkColor(PALETTERGB(7, 8, 9));
    dc.SetTextAlign(TA_BASELINE | TA_CENTER);
    const POINT pts[] = {{1, 2}, {3, 4}, {5, 6}, {7, 8}, {9, 10}};
    // The counts split the five points into runs of two and three. Their sum must not exceed the
    // array, because the calls below receive no separate point total.
    const int counts[] = {2, 3};
    dc.Polyline(pts, 3);
    dc.PolyPolyline(pts, counts, 2);
    dc.PolyPolygon(pts, counts, 2);
    dc.Arc(0, 0, 10, 10, 10, 5, 5, 0);
    dc.RoundRect(1, 2, 30, 40, 5, 6);
    dc.MoveTo(3, 3);
    dc.AngleArc(10, 10, 5, 45.0f, 90.0f);
    dc.TextOut(4, 5, "Name");

    const GdiRecordList& r = dc.Records();
    // One record per call in call order, state changes included. The fixed indices below depend on
    // this, so a call inserted above shifts each later one.
    ASSERT_EQ(r.size(), 14u);
    EXPECT_EQ(r[0].op, GdiOp::SelectStockObject);
    // A stock selection is recorded by its number, whereas the pen and brush selections below
    // carry the object itself.
    EXPECT_EQ(r[0].args, std::vector<int>{NULL_BRUSH});
    ASSERT_NE(r[1].Pen(), nullptr);
    EXPECT_EQ(r[1].Pen()->Style(), PS_DASH);
    EXPECT_EQ(r[1].Pen()->Width(), 3);
    EXPECT_EQ(r[1].Pen()->Color(), RGB(1, 2, 3));
    ASSERT_NE(r[2].Brush(), nullptr);
    EXPECT_EQ(r[2].Brush()->Style(), BS_HATCHED);
    EXPECT_EQ(r[2].Brush()->Hatch(), HS_CROSS);
    EXPECT_EQ(r[3].args, std::vector<int>{OPAQUE});
    // Arguments are stored as int, so a colour has to be cast back to its unsigned type before
    // comparing.
    EXPECT_EQ(static_cast<COLORREF>(r[4].args[0]), PALETTERGB(7, 8, 9));
    EXPECT_EQ(r[5].args, std::vector<int>{static_cast<int>(TA_BASELINE | TA_CENTER)});
    EXPECT_EQ(r[6].points.size(), 3u);
    EXPECT_EQ(r[7].op, GdiOp::PolyPolyline);
    EXPECT_EQ(r[7].counts, (std::vector<int>{2, 3}));
    EXPECT_EQ(r[7].points.size(), 5u);
    EXPECT_EQ(r[8].op, GdiOp::PolyPolygon);
    EXPECT_EQ(r[9].args, (std::vector<int>{0, 0, 10, 10, 10, 5, 5, 0}));
    EXPECT_EQ(r[10].args, (std::vector<int>{1, 2, 30, 40, 5, 6}));
    EXPECT_EQ(r[12].op, GdiOp::AngleArc);
    // Angles are kept apart from the integer arguments, as doubles. 45 and 90 are exact in float,
    // so the widened values compare equal.
    EXPECT_EQ(r[12].reals, (std::vector<double>{45.0, 90.0}));
    EXPECT_EQ(r[13].text, "Name");
    EXPECT_EQ(r[13].args, (std::vector<int>{4, 5}));

    EXPECT_EQ(dc.Count(GdiOp::Polyline), 1u);
    EXPECT_EQ(dc.RecordsOf(GdiOp::TextOut).size(), 1u);
    EXPECT_STREQ(GdiOpName(GdiOp::PolyPolyline), "PolyPolyline");
    // The state follows the calls.
    EXPECT_EQ(dc.GetCurrentPen(), pen);
    EXPECT_EQ(dc.GetBkMode(), OPAQUE);
    // From centre 10,10 with radius 5, the end is about 10 - 3.54 = 6.46 on both axes, giving 6,6.
    // The earlier MoveTo position 3,3 is replaced.
    EXPECT_EQ(dc.GetCurrentPosition(), (POINT{6, 6}));  // the arc's end, at 135 degrees
}

TEST(MetaFileDC, RefusesUnusableArguments)
{
    CMetaFileDC dc;
    const POINT pts[] = {{1, 2}, {3, 4}};
    const int negative[] = {2, -1};
    const int tooMany[] = {2, 5};
    // One point makes no line, so at least two are needed.
    EXPECT_FALSE(dc.Polyline(pts, 1));
    EXPECT_FALSE(dc.Polyline(nullptr, 2));
    EXPECT_FALSE(dc.Polygon(pts, -3));
    EXPECT_FALSE(dc.PolyPolyline(pts, negative, 2));
    EXPECT_FALSE(dc.PolyPolygon(pts, nullptr, 1));
    // SRCCOPY reads from a source and fails without one. BLACKNESS fills the target without
    // reading, so a null source is accepted there.
    EXPECT_FALSE(dc.BitBlt(0, 0, 1, 1, nullptr, 0, 0, SRCCOPY));
    EXPECT_TRUE(dc.BitBlt(0, 0, 1, 1, nullptr, 0, 0, BLACKNESS));
    EXPECT_EQ(dc.SelectObject(HPEN{}), nullptr);
    EXPECT_EQ(dc.SelectStockObject(99), nullptr);
    // Refused calls leave no trace in the list; the single record is the BLACKNESS blit.
    EXPECT_EQ(dc.Records().size(), 1u);
    (void)tooMany;

    // Text measured without a reference context: an estimate from the font height.
    dc.SelectObject(CreateFont(INT_MIN, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, ""));
    // Negating INT_MIN overflows an int, so the height must be limited to the largest int. The
    // width derived from it has to stay at that limit too instead of wrapping.
    const SIZE huge = dc.GetTextExtent("abc");
    EXPECT_EQ(huge.cy, INT32_MAX);
    EXPECT_EQ(huge.cx, INT32_MAX);
    dc.SelectObject(CreateFont(-20, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, ""));
    // A height of -20 counts as 20, and each character is estimated at half of it: 3 * 10 = 30.
    EXPECT_EQ(dc.GetTextExtent("abc"), (SIZE{30, 20}));
}

TEST(MetaFileDC, ReplayReproducesTheRecords)
{
    CMetaFileDC source;
    source.SelectObject(CreateSolidBrush(RGB(9, 9, 9)));
    source.SetPolyFillMode(WINDING);
    const POINT pts[] = {{0, 0}, {4, 0}, {4, 4}};
    source.Polygon(pts, 3);
    // The clip set between SaveDC and RestoreDC must be gone after replay, which the final check
    // on the copy's clip rectangle confirms.
    source.SaveDC();
    source.IntersectClipRect(1, 1, 5, 5);
    source.Ellipse(0, 0, 3, 3);
    source.RestoreDC(-1);
    source.FillRect(RECT{1, 1, 2, 2}, CreateSolidBrush(RGB(1, 1, 1)));
    source.ExtTextOut(1, 2, ETO_OPAQUE, nullptr, "x");
    std::unique_ptr<CDC> memory = source.CreateCompatibleDC();
    // A memory context records its own calls, beginning with this bitmap selection. The blit below
    // carries those records along.
    memory->SelectObject(memory->CreateCompatibleBitmap(2, 2));
    memory->Rectangle(0, 0, 2, 2);
    source.BitBlt(5, 5, 2, 2, memory.get(), 0, 0, SRCCOPY);

    CMetaFileDC copy;
    source.Play(copy);
    // Equal sizes are asserted first because the loop uses one index for both lists.
    ASSERT_EQ(copy.Records().size(), source.Records().size());
    for (std::size_t i = 0; i < copy.Records().size(); ++i) {
        const GdiRecord& a = source.Records()[i];
        const GdiRecord& b = copy.Records()[i];
        EXPECT_EQ(a.op, b.op) << i;
        EXPECT_EQ(a.args, b.args) << GdiOpName(a.op);
        EXPECT_EQ(a.points, b.points) << GdiOpName(a.op);
        EXPECT_EQ(a.text, b.text) << GdiOpName(a.op);
    }
    const GdiRecord& blt = copy.Records().back();
    // The blit was the last call, so it is the last record. These assertions must stop the test
    // before the pointer is followed or front and back are read from an empty list.
    ASSERT_TRUE(blt.sourceRecords);
    ASSERT_FALSE(blt.sourceRecords->empty());
    EXPECT_EQ(blt.sourceRecords->back().op, GdiOp::Rectangle);
    EXPECT_EQ(blt.sourceRecords->front().op, GdiOp::SelectBitmap);
    EXPECT_EQ(blt.sourceSize, (SIZE{2, 2}));
    // Replay issues real calls on the target, so its drawing state changes along with its records.
    EXPECT_EQ(copy.GetPolyFillMode(), WINDING);
    EXPECT_FALSE(copy.GetClipRect().has_value());
}

TEST(DeviceContext, SavedStatesAndClipping)
{
    CMetaFileDC dc(SIZE{100, 50});
    EXPECT_EQ(dc.GetCurrentPen(), GetStockPen(BLACK_PEN));
    EXPECT_EQ(dc.GetCurrentBrush(), GetStockBrush(WHITE_BRUSH));
    EXPECT_EQ(dc.GetBkMode(), OPAQUE);
    EXPECT_EQ(dc.GetBkColor(), RGB(255, 255, 255));
    EXPECT_EQ(dc.SetBkMode(7), 0);  // not a mode: refused
    EXPECT_EQ(dc.GetBkMode(), OPAQUE);

    // SaveDC returns the new depth of the stack, and that number can later be passed to RestoreDC.
    EXPECT_EQ(dc.SaveDC(), 1);
    dc.SetTextColor(RGB(1, 1, 1));
    EXPECT_EQ(dc.IntersectClipRect(10, 10, 200, 20), SIMPLEREGION);
    EXPECT_EQ(dc.SaveDC(), 2);
    // The current clip covers y 10 to 20 and this rectangle y 0 to 5, so nothing remains. An empty
    // clip is still a clip, different from having none.
    EXPECT_EQ(dc.IntersectClipRect(150, 0, 160, 5), NULLREGION);
    RECT box{};
    EXPECT_EQ(dc.GetClipBox(&box), NULLREGION);
    // -1 undoes the latest save and brings back the clip that was active at depth 2.
    EXPECT_TRUE(dc.RestoreDC(-1));
    EXPECT_EQ(dc.GetClipBox(&box), SIMPLEREGION);
    // The clip was set up to x = 200, but the reported box is also limited by the surface width of
    // 100.
    EXPECT_EQ(box, (RECT{10, 10, 100, 20}));
    // A positive number names a saved level. Level 1 was saved before the colour and clip changes,
    // so both are undone.
    EXPECT_TRUE(dc.RestoreDC(1));
    EXPECT_EQ(dc.GetTextColor(), RGB(0, 0, 0));
    EXPECT_FALSE(dc.GetClipRect().has_value());
    // Restoring a level also removes it, so the same number fails the second time. 0 names no
    // level.
    EXPECT_FALSE(dc.RestoreDC(1));
    EXPECT_FALSE(dc.RestoreDC(0));
}

}  // namespace

namespace {

TEST(MetaFileDC, ReplaySkipsInconsistentRecords)
{
    // Records made by hand: part counts beyond the points, missing arguments, objects
    // of the wrong kind.
    GdiRecordList list(5);
    list[0].op = GdiOp::PolyPolygon;
    list[0].points = {{0, 0}, {1, 1}};
    // The parts ask for 2 + 5 = 7 points while only two are present; replaying this would read
    // past the array.
    list[0].counts = {2, 5};
    list[1].op = GdiOp::PolyPolyline;
    list[1].counts = {-1};
    list[2].op = GdiOp::Arc;  // no arguments
    list[3].op = GdiOp::FillRect;
    // Filling needs a brush, so a record holding a pen is skipped.
    list[3].object = GetStockPen(BLACK_PEN);
    list[4].op = GdiOp::BitBlt;  // neither records nor pixels
    CMetaFileDC target;
    CMetaFileDC::Play(list, target);
    // Only the arc is passed on: its empty argument list does not stop replay, while the other
    // four records are dropped without ending the loop.
    ASSERT_EQ(target.Records().size(), 1u);
    EXPECT_EQ(target.Records()[0].op, GdiOp::Arc);
}

}  // namespace
