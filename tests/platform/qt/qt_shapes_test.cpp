// GDI's pixel semantics on the raster context: edges, fills, hatches, pens,
// background mode, arcs, rounded corners, copies and the focus rectangle.
#include <set>

#include "platform/qt/qt_application.h"
#include "raster_helpers.h"

namespace {

TEST(QtRasterDC, DeviceCaps)
{
    // A new bitmap context starts out white, at 96 dots per inch, with the clip box equal to the
    // whole surface.
    CQtBitmapDC dc(64, 32);
    EXPECT_EQ(dc.GetDeviceCaps(TECHNOLOGY), DT_RASDISPLAY);
    EXPECT_EQ(dc.GetDeviceCaps(LOGPIXELSY), 96);
    EXPECT_EQ(dc.GetDeviceCaps(LOGPIXELSX), 96);
    EXPECT_NE(dc.GetDeviceCaps(RASTERCAPS) & RC_BITBLT, 0);
    EXPECT_EQ(dc.GetDeviceCaps(HORZRES), 64);
    EXPECT_EQ(dc.GetDeviceCaps(VERTRES), 32);
    EXPECT_EQ(dc.GetPixel(0, 0), kWhite);
    // Valid columns run from 0 to 63, so 64 is the first one outside and gives CLR_INVALID instead
    // of a colour.
    EXPECT_EQ(dc.GetPixel(64, 0), CLR_INVALID);
    RECT clip{};
    EXPECT_EQ(dc.GetClipBox(&clip), SIMPLEREGION);
    EXPECT_EQ(clip, (RECT{0, 0, 64, 32}));
}

TEST(QtRasterDC, RectangleExcludesRightAndBottomEdges)
{
    CQtBitmapDC dc(12, 12);
    dc.SelectObject(CreateSolidBrush(kRed));
    // The box covers columns 2 to 6 and rows 2 to 5. The Row checks read a half-open range of
    // columns, so 0 to 9 gives nine characters.
    dc.Rectangle(2, 2, 7, 6);  // black pen: the default
    EXPECT_EQ(Row(dc, 1, 0, 9, kBlack, kWhite), ".........");
    EXPECT_EQ(Row(dc, 2, 0, 9, kBlack, kWhite), "..#####..");
    EXPECT_EQ(Row(dc, 3, 2, 7, kBlack, kRed), "#...#");  // '.' here is the red interior
    EXPECT_EQ(dc.GetPixel(1, 3), kWhite);
    EXPECT_EQ(dc.GetPixel(7, 3), kWhite);
    EXPECT_EQ(Row(dc, 5, 0, 9, kBlack, kWhite), "..#####..");
    EXPECT_EQ(Row(dc, 6, 0, 9, kBlack, kWhite), ".........");

    // Without a pen the filled area is one pixel narrower and lower.
    CQtBitmapDC bare(12, 12);
    bare.SelectStockObject(NULL_PEN);
    bare.SelectObject(CreateSolidBrush(kRed));
    bare.Rectangle(2, 2, 7, 6);
    // InkBox gives the first and last inked pixels, both inclusive. Without the pen the fill ends
    // at column 5 and row 4, one short of where the outlined box ends.
    EXPECT_EQ(InkBox(bare), (RECT{2, 2, 5, 4}));
}

TEST(QtRasterDC, OnePixelBoxes)
{
    CQtBitmapDC dc(10, 10);
    // A box from 3 to 4 holds the single pixel 3, because the far edges are left out.
    dc.Rectangle(3, 3, 4, 4);
    EXPECT_EQ(InkBox(dc), (RECT{3, 3, 3, 3}));
    CQtBitmapDC empty(10, 10);
    empty.Rectangle(3, 3, 3, 8);
    empty.Ellipse(3, 3, 8, 3);
    // With no ink at all InkBox returns its left beyond its right. The rectangle has no width and
    // the ellipse no height, so neither may leave a mark.
    EXPECT_GT(InkBox(empty).left, InkBox(empty).right);
}

TEST(QtRasterDC, EllipseStaysInsideItsBox)
{
    CQtBitmapDC dc(40, 40);
    dc.SelectObject(CreateSolidBrush(kRed));
    dc.Ellipse(5, 5, 25, 15);
    // The box 5 to 25 by 5 to 15 allows columns up to 24 and rows up to 14; the outline has to
    // touch all four sides without crossing them.
    EXPECT_EQ(InkBox(dc), (RECT{5, 5, 24, 14}));
    EXPECT_EQ(dc.GetPixel(15, 10), kRed);
    EXPECT_EQ(dc.GetPixel(5, 5), kWhite);
}

TEST(QtRasterDC, LinesLeaveOutTheirLastPixel)
{
    CQtBitmapDC dc(20, 20);
    dc.MoveTo(2, 3);
    EXPECT_TRUE(dc.LineTo(8, 3));
    // The line from 2 to 8 inks columns 2 to 7. The current position still moves to 8, so a
    // following LineTo would start with the pixel left out here.
    EXPECT_EQ(Row(dc, 3, 0, 10, kBlack, kWhite), "..######..");
    EXPECT_EQ(dc.GetCurrentPosition(), (POINT{8, 3}));

    CQtBitmapDC poly(20, 20);
    const POINT pts[] = {{2, 2}, {10, 2}, {10, 8}};
    poly.Polyline(pts, 3);
    EXPECT_EQ(Row(poly, 2, 0, 12, kBlack, kWhite), "..#########.");  // the corner is drawn
    // Only the end of the whole polyline is left out: row 7 is inked and row 8, the last point, is
    // not.
    EXPECT_EQ(poly.GetPixel(10, 7), kBlack);
    EXPECT_EQ(poly.GetPixel(10, 8), kWhite);
}

TEST(QtRasterDC, NoAntialiasingUnlessAsked)
{
    // Draws curved and slanted edges, where smoothing would show, and counts the distinct colours.
    // Black and white alone give 2; blended edge pixels raise the number.
    auto colours = [](bool smooth) {
        CQtBitmapDC dc(60, 60);
        dc.SetAntialiasing(smooth);
        dc.SelectObject(CreateSolidBrush(kBlack));
        dc.Ellipse(3, 7, 50, 41);
        dc.MoveTo(0, 0);
        dc.LineTo(59, 23);
        std::set<COLORREF> seen;
        for (int y = 0; y < 60; ++y)
            for (int x = 0; x < 60; ++x)
                seen.insert(dc.GetPixel(x, y));
        return seen.size();
    };
    EXPECT_EQ(colours(false), 2u);
    EXPECT_GT(colours(true), 2u);
}

TEST(QtRasterDC, PolygonFillModes)
{
    // A five-pointed star drawn in one stroke: its centre is enclosed twice.
    const POINT star[] = {{50, 5}, {79, 95}, {2, 39}, {98, 39}, {21, 95}};
    struct Case {
        int mode;
        COLORREF centre;
    };
    // The outline winds twice around the centre. ALTERNATE sees an even number of crossings and
    // leaves it white, while WINDING sees a count other than zero and fills it. The tip at (50,
    // 20) is enclosed once and is red in both modes.
    for (const Case c : {Case{ALTERNATE, kWhite}, Case{WINDING, kRed}}) {
        CQtBitmapDC dc(100, 100);
        dc.SelectStockObject(NULL_PEN);
        dc.SelectObject(CreateSolidBrush(kRed));
        dc.SetPolyFillMode(c.mode);
        dc.Polygon(star, 5);
        EXPECT_EQ(dc.GetPixel(50, 55), c.centre) << c.mode;
        EXPECT_EQ(dc.GetPixel(50, 20), kRed) << c.mode;  // a point of the star
    }
}

TEST(QtRasterDC, PolyPolygonWithHole)
{
    CQtBitmapDC dc(30, 30);
    dc.SelectStockObject(NULL_PEN);
    dc.SelectObject(CreateSolidBrush(kBlue));
    // One array holds both outlines, and the counts split it into an outer square of four points
    // and an inner one of four. Both run in the same direction, so the hole depends on the default
    // alternate fill mode; winding would fill it.
    const POINT pts[] = {{0, 0}, {20, 0}, {20, 20}, {0, 20}, {5, 5}, {15, 5}, {15, 15}, {5, 15}};
    const int counts[] = {4, 4};
    EXPECT_TRUE(dc.PolyPolygon(pts, counts, 2));
    EXPECT_EQ(dc.GetPixel(2, 2), kBlue);
    EXPECT_EQ(dc.GetPixel(10, 10), kWhite);
    EXPECT_EQ(dc.GetPixel(17, 17), kBlue);
    EXPECT_EQ(dc.GetPixel(0, 0), kBlue);  // top-left edges are inside
    EXPECT_EQ(dc.GetPixel(19, 19), kBlue);
    EXPECT_EQ(dc.GetPixel(20, 10), kWhite);  // right and bottom edges are outside
    EXPECT_EQ(dc.GetPixel(10, 20), kWhite);
}

// The 8 x 8 patterns, '#' ink, '.' gap, aligned to the device origin.
struct HatchCase {
    // The row strings are read from the top left of the 8 by 8 tile, one character for each pixel.
    int style;
    const char* rows[8];
};
const HatchCase kHatches[] = {
    {HS_HORIZONTAL, {"........", "........", "........", "########", "........", "........", "........", "........"}},
    {HS_VERTICAL, {"....#...", "....#...", "....#...", "....#...", "....#...", "....#...", "....#...", "....#..."}},
    {HS_FDIAGONAL, {"#.......", ".#......", "..#.....", "...#....", "....#...", ".....#..", "......#.", ".......#"}},
    {HS_BDIAGONAL, {".......#", "......#.", ".....#..", "....#...", "...#....", "..#.....", ".#......", "#......."}},
    {HS_CROSS, {"....#...", "....#...", "....#...", "########", "....#...", "....#...", "....#...", "....#..."}},
    {HS_DIAGCROSS, {"#......#", ".#....#.", "..#..#..", "...##...", "...##...", "..#..#..", ".#....#.", "#......#"}},
};

TEST(QtRasterDC, HatchPatternsWithTransparentAndOpaqueBackground)
{
    for (const HatchCase& h : kHatches) {
        for (const int mode : {TRANSPARENT, OPAQUE}) {
            CQtBitmapDC dc(24, 24);
            // The green base differs from the yellow background colour, so a gap shows whether it
            // was painted or left alone.
            dc.FillSolidRect(RECT{0, 0, 24, 24}, kGreen);
            dc.SetBkMode(mode);
            dc.SetBkColor(kYellow);
            dc.SelectStockObject(NULL_PEN);
            dc.SelectObject(CreateHatchBrush(h.style, kBlue));
            // The null pen makes the filled area one pixel smaller each way, so 25 is needed to
            // cover all 24 columns and rows.
            dc.Rectangle(0, 0, 25, 25);
            const COLORREF gap = mode == OPAQUE ? kYellow : kGreen;
            // Two tiles away from the origin: the pattern repeats with the device grid.
            for (int y = 0; y < 8; ++y) {
                EXPECT_EQ(Row(dc, y, 0, 8, kBlue, gap), h.rows[y]) << "style " << h.style << " mode " << mode;
                // The offsets 8 and 16 are whole multiples of the tile size, so the same row of
                // the pattern must appear there.
                EXPECT_EQ(Row(dc, y + 16, 8, 16, kBlue, gap), h.rows[y]) << "style " << h.style << " mode " << mode;
            }
        }
    }
}

TEST(QtRasterDC, HatchedFillRectFollowsTheBackgroundMode)
{
    CQtBitmapDC dc(16, 16);
    dc.SetBkMode(OPAQUE);
    dc.SetBkColor(kYellow);
    // The brush is passed in and not selected, yet its gaps still take the background mode and
    // colour of the context.
    dc.FillRect(RECT{0, 0, 8, 8}, CreateHatchBrush(HS_HORIZONTAL, kRed));
    EXPECT_EQ(dc.GetPixel(0, 3), kRed);
    EXPECT_EQ(dc.GetPixel(0, 0), kYellow);
    EXPECT_EQ(dc.GetPixel(8, 0), kWhite);  // right edge excluded
}

// A pen with its background mode and the row of pixels it has to leave on the white bitmap.
struct PenCase {
    const char* name;
    int style;
    int width;
    int bkMode;
    const char* row;  // pixels x = 0..29 of the line at y = 10; '#' ink, '.' white, 'o' background colour
};

TEST(QtRasterDC, PenStylesWidthsAndBackgroundMode)
{
    // The strings show the run lengths: a dash is 18 on and 6 off, a dot 3 and 3, dash dot 9, 6,
    // 3, 6, and dash dot dot 9, 3, 3, 3, 3, 3. Apart from the dot, each pattern repeats after 24
    // pixels, which is why the last 6 are ink again. A styled pen wider than one pixel draws
    // solid.
    const PenCase cases[] = {
        {"solid", PS_SOLID, 1, TRANSPARENT, "##############################"},
        {"dash transparent", PS_DASH, 1, TRANSPARENT, "##################......######"},
        {"dash opaque", PS_DASH, 1, OPAQUE, "##################oooooo######"},
        {"dot", PS_DOT, 1, TRANSPARENT, "###...###...###...###...###..."},
        {"dot opaque", PS_DOT, 1, OPAQUE, "###ooo###ooo###ooo###ooo###ooo"},
        {"dash dot", PS_DASHDOT, 1, TRANSPARENT, "#########......###......######"},
        {"dash dot dot", PS_DASHDOTDOT, 1, TRANSPARENT, "#########...###...###...######"},
        {"null", PS_NULL, 1, OPAQUE, ".............................."},
        {"wide dash is solid", PS_DASH, 3, OPAQUE, "##############################"},
    };
    for (const PenCase& c : cases) {
        CQtBitmapDC dc(40, 20);
        dc.SetBkMode(c.bkMode);
        dc.SetBkColor(kYellow);
        dc.SelectObject(CreatePen(c.style, c.width, kBlue));
        dc.MoveTo(0, 10);
        // The line runs on to 40, so its left-out last pixel is well clear of the 30 that are
        // sampled.
        dc.LineTo(40, 10);
        std::string row;
        for (int x = 0; x < 30; ++x) {
            const COLORREF p = dc.GetPixel(x, 10);
            // Any colour other than ink, paper and background becomes a question mark, so a
            // blended pixel fails the comparison instead of passing as a gap.
            row += p == kBlue ? '#' : p == kWhite ? '.' : p == kYellow ? 'o' : '?';
        }
        EXPECT_EQ(row, c.row) << c.name;
    }
}

TEST(QtRasterDC, WidePenCoversItsWidth)
{
    CQtBitmapDC dc(40, 20);
    dc.SelectObject(CreatePen(PS_SOLID, 5, kBlue));
    dc.MoveTo(10, 10);
    dc.LineTo(30, 10);
    std::string column;
    // The column starts at y = 5, so the three leading dots are rows 5 to 7 and the ink is rows 8
    // to 12, two on either side of the line at 10.
    for (int y = 5; y <= 15; ++y)
        column += dc.GetPixel(20, y) == kBlue ? '#' : '.';
    EXPECT_EQ(column, "...#####...");
    // The round cap reaches about half the width beyond the start: column 8 is inked, column 6 is
    // not.
    EXPECT_EQ(dc.GetPixel(6, 10), kWhite);
    EXPECT_EQ(dc.GetPixel(8, 10), kBlue);  // round end
}

TEST(QtRasterDC, OpaqueDashedOutlineOfAFilledShape)
{
    CQtBitmapDC dc(60, 60);
    dc.SetBkMode(OPAQUE);
    dc.SetBkColor(kYellow);
    dc.SelectObject(CreatePen(PS_DASH, 1, kBlue));
    dc.SelectObject(CreateSolidBrush(kRed));
    // The top edge starts with an 18-pixel dash, so x = 5 is ink and x = 20 lies in the gap from
    // 18 to 23. The gap must show the background colour, but the background may not spread into
    // the red interior.
    dc.Rectangle(0, 0, 50, 50);
    EXPECT_EQ(dc.GetPixel(5, 0), kBlue);
    EXPECT_EQ(dc.GetPixel(20, 0), kYellow);  // a gap of the top edge
    EXPECT_EQ(dc.GetPixel(25, 25), kRed);    // the fill stays
}

// Two points that give the directions of the start and end radials, and which of the four
// quadrants the arc must pass through.
struct ArcCase {
    const char* name;
    POINT start;
    POINT end;
    bool upperRight, upperLeft, lowerLeft, lowerRight;
};

TEST(QtRasterDC, ArcRunsCounterclockwiseFromStartToEnd)
{
    // Circle of radius 20 around (20, 20); the probes lie on it at 45-degree points.
    const ArcCase cases[] = {
        {"east to north", {40, 20}, {20, 0}, true, false, false, false},
        {"north to east", {20, 0}, {40, 20}, false, true, true, true},
        {"west to east", {0, 20}, {40, 20}, false, false, true, true},
        {"far radials", {100, 20}, {20, -100}, true, false, false, false},
        {"same radial is whole", {40, 20}, {60, 20}, true, true, true, true},
    };
    for (const ArcCase& c : cases) {
        CQtBitmapDC dc(50, 50);
        // The box excludes 41, so the circle spans 0 to 40 with its centre at 20. Only the
        // direction of the radials matters: (100, 20) is east just like (40, 20). With y growing
        // downwards, (20, 0) is north. Start and end on the same radial give the whole circle.
        dc.Arc(0, 0, 41, 41, c.start.x, c.start.y, c.end.x, c.end.y);
        // Accepts ink within one pixel of the probe, because the exact pixel of a curve depends on
        // rounding.
        auto inkNear = [&](int x, int y) {
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    if (dc.GetPixel(x + dx, y + dy) == kBlack)
                        return true;
            return false;
        };
        // The probes come from 20 plus or minus 20 times cos 45, which is about 14, so they lie
        // near 6 and 34.
        EXPECT_EQ(inkNear(34, 6), c.upperRight) << c.name;
        EXPECT_EQ(inkNear(6, 6), c.upperLeft) << c.name;
        EXPECT_EQ(inkNear(6, 34), c.lowerLeft) << c.name;
        EXPECT_EQ(inkNear(34, 34), c.lowerRight) << c.name;
    }
}

TEST(QtRasterDC, ArcOfAnEllipseEndsOnTheRadial)
{
    // Ellipse with half axes 40 and 20 around (40, 20), from east counterclockwise to the
    // radial at 135 degrees, which meets the ellipse near (22, 2).
    CQtBitmapDC dc(100, 50);
    // The end point (0, -20) is 40 left of and 40 above the centre, hence 135 degrees. Scaling
    // that direction onto the ellipse gives an offset of about 17.9 each way, the point (22, 2).
    // Using 135 degrees as the ellipse parameter would run on to (12, 6).
    dc.Arc(0, 0, 81, 41, 80, 20, 0, -20);
    auto inkNear = [&](int x, int y) {
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (dc.GetPixel(x + dx, y + dy) == kBlack)
                    return true;
        return false;
    };
    EXPECT_TRUE(inkNear(60, 3));    // on the way
    EXPECT_TRUE(inkNear(25, 2));    // just before the end radial
    EXPECT_FALSE(inkNear(12, 6));   // past it (where the parameter 135 degrees lies)
    EXPECT_FALSE(inkNear(40, 39));  // the lower half
}

// Width and height are those of the full corner ellipse, so its radii are half of them; ink tells
// whether the probed pixel belongs to the shape.
struct CornerCase {
    int width, height;
    POINT probe;
    bool ink;
};

TEST(QtRasterDC, RoundRectCorners)
{
    const CornerCase cases[] = {
        {0, 0, {0, 0}, true},      {20, 20, {0, 0}, false},   {20, 20, {20, 0}, true}, {20, 20, {1, 1}, false},
        {40, 4, {3, 0}, false},    {40, 4, {0, 3}, true},     {4, 40, {0, 3}, false},  {4, 40, {3, 0}, true},
        {200, 200, {20, 0}, true}, {200, 200, {3, 3}, false},
    };
    for (const CornerCase& c : cases) {
        CQtBitmapDC dc(50, 50);
        dc.SelectObject(CreateSolidBrush(kBlack));
        // Fill and outline are both black, so a probe sees only the shape. At 40 by 4 the radii
        // are 20 and 2: (3, 0) is still cut away, while (0, 3) is already on the straight side. At
        // 200 by 200 the corners are limited to the box and form a circle, which touches the top
        // at (20, 0) and leaves (3, 3) outside.
        dc.RoundRect(0, 0, 41, 41, c.width, c.height);
        EXPECT_EQ(dc.GetPixel(c.probe.x, c.probe.y) == kBlack, c.ink)
            << c.width << "x" << c.height << " at " << c.probe.x << "," << c.probe.y;
    }
}

TEST(QtRasterDC, BitBltFromAMemoryContext)
{
    CQtBitmapDC screen(30, 30);
    std::unique_ptr<CDC> memory = screen.CreateCompatibleDC();
    HBITMAP bitmap = memory->CreateCompatibleBitmap(10, 10);
    ASSERT_TRUE(bitmap);
    // SelectObject hands back the bitmap that was selected before, and a new memory context
    // already has one, so the result is not null.
    HBITMAP old = memory->SelectObject(bitmap);
    EXPECT_TRUE(old);
    memory->FillSolidRect(RECT{0, 0, 10, 10}, kRed);
    // The blue corner of 2 by 2 marks the origin of the source, which makes a shifted copy easy to
    // recognise.
    memory->FillSolidRect(RECT{0, 0, 2, 2}, kBlue);

    EXPECT_TRUE(screen.BitBlt(5, 5, 10, 10, memory.get(), 0, 0, SRCCOPY));
    EXPECT_EQ(screen.GetPixel(4, 4), kWhite);
    EXPECT_EQ(screen.GetPixel(5, 5), kBlue);
    EXPECT_EQ(screen.GetPixel(14, 14), kRed);
    EXPECT_EQ(screen.GetPixel(15, 15), kWhite);

    // A source offset, and a copy reaching past the source bitmap.
    EXPECT_TRUE(screen.BitBlt(20, 0, 10, 10, memory.get(), 1, 1, SRCCOPY));
    // The copy starts at source pixel (1, 1), the last blue one, so (20, 0) is blue and (21, 1)
    // red. Only 9 by 9 pixels remain in the source, so column 29 gets nothing.
    EXPECT_EQ(screen.GetPixel(20, 0), kBlue);
    EXPECT_EQ(screen.GetPixel(21, 1), kRed);
    EXPECT_EQ(screen.GetPixel(29, 9), kWhite);  // beyond the source: untouched

    // SRCINVERT twice restores.
    const auto before = Snapshot(screen);
    // The request is larger than the source; only the 10 by 10 overlap may be inverted, and the
    // second pass has to undo exactly the same pixels.
    screen.BitBlt(0, 0, 30, 30, memory.get(), 0, 0, SRCINVERT);
    EXPECT_EQ(screen.GetPixel(3, 3), RGB(0, 255, 255));  // white xor red
    screen.BitBlt(0, 0, 30, 30, memory.get(), 0, 0, SRCINVERT);
    EXPECT_EQ(Snapshot(screen), before);

    // BLACKNESS does not read a source and accepts null. A copy without a source and an unknown
    // raster operation are both refused.
    EXPECT_TRUE(screen.BitBlt(0, 0, 3, 3, nullptr, 0, 0, BLACKNESS));
    EXPECT_EQ(screen.GetPixel(2, 2), kBlack);
    EXPECT_FALSE(screen.BitBlt(0, 0, 3, 3, nullptr, 0, 0, SRCCOPY));
    EXPECT_FALSE(screen.BitBlt(0, 0, 3, 3, memory.get(), 0, 0, 0x12345678));
}

TEST(QtRasterDC, FocusRectInvertsDotsAndTwiceRestores)
{
    CQtBitmapDC dc(20, 20);
    dc.FillSolidRect(RECT{0, 0, 20, 20}, kRed);
    // Two colours under the rectangle show that the dots invert what lies beneath them and do not
    // use a fixed colour.
    dc.FillSolidRect(RECT{0, 0, 10, 20}, kBlue);
    const auto before = Snapshot(dc);
    const RECT r{2, 2, 14, 10};
    dc.DrawFocusRect(r);
    EXPECT_EQ(dc.GetPixel(2, 2), RGB(255, 255, 0));   // blue inverted
    EXPECT_EQ(dc.GetPixel(3, 2), kBlue);              // every other pixel
    EXPECT_EQ(dc.GetPixel(12, 2), RGB(0, 255, 255));  // red inverted
    // The inverted probes all have an even sum of x and y, such as 2 + 4 here and 13 + 9 at the
    // corner, so the dots keep one grid around the corners.
    EXPECT_EQ(dc.GetPixel(2, 4), RGB(255, 255, 0));   // the left edge
    EXPECT_EQ(dc.GetPixel(13, 9), RGB(0, 255, 255));  // the bottom right corner
    EXPECT_EQ(dc.GetPixel(6, 6), kBlue);              // the inside is untouched
    EXPECT_EQ(dc.GetPixel(14, 2), kRed);              // right edge excluded
    EXPECT_NE(Snapshot(dc), before);
    dc.DrawFocusRect(r);
    EXPECT_EQ(Snapshot(dc), before);
}

TEST(QtRasterDC, ClippingAndSavedStates)
{
    CQtBitmapDC dc(20, 20);
    const int level = dc.SaveDC();
    // The clip leaves columns and rows 5 to 9, so the much larger red rectangle may only mark
    // those.
    EXPECT_EQ(dc.IntersectClipRect(5, 5, 10, 10), SIMPLEREGION);
    dc.SelectObject(CreateSolidBrush(kRed));
    dc.SelectStockObject(NULL_PEN);
    dc.Rectangle(0, 0, 21, 21);
    EXPECT_EQ(InkBox(dc), (RECT{5, 5, 9, 9}));
    EXPECT_TRUE(dc.RestoreDC(level));
    // Restoring brings back the default white brush along with the clip, although both were
    // changed after SaveDC.
    EXPECT_EQ(dc.GetCurrentBrush(), GetStockBrush(WHITE_BRUSH));
    dc.FillSolidRect(RECT{0, 0, 2, 2}, kBlue);  // no clip any more
    EXPECT_EQ(dc.GetPixel(0, 0), kBlue);
    // This area lies entirely outside the 20 by 20 surface, so nothing is left to draw on, and the
    // green fill below must not reach the blue pixel.
    EXPECT_EQ(dc.IntersectClipRect(30, 30, 40, 40), NULLREGION);
    dc.FillSolidRect(RECT{0, 0, 20, 20}, kGreen);
    EXPECT_EQ(dc.GetPixel(1, 1), kBlue);
    // The one saved state was used up by the restore above, so level 5 does not exist.
    EXPECT_FALSE(dc.RestoreDC(5));
}

TEST(QtRasterDC, PaletteRelativeAndIndexedColours)
{
    CQtBitmapDC dc(10, 10);
    // PALETTERGB marks the colour in its top byte; the pixel must hold the plain RGB without that
    // mark.
    dc.FillSolidRect(RECT{0, 0, 5, 5}, PALETTERGB(10, 20, 30));
    EXPECT_EQ(dc.GetPixel(0, 0), RGB(10, 20, 30));
    LOGPALETTE log;
    log.palPalEntry = {{1, 2, 3, 0}, {200, 100, 50, 0}};
    dc.SelectPalette(CreatePalette(log), FALSE);
    EXPECT_EQ(dc.RealizePalette(), 0u);
    // Index 1 is the second entry of the selected palette, 200, 100, 50.
    dc.FillSolidRect(RECT{5, 5, 10, 10}, PALETTEINDEX(1));
    EXPECT_EQ(dc.GetPixel(7, 7), RGB(200, 100, 50));
}

TEST(QtRasterDC, HostileArgumentsAreRefusedOrClipped)
{
    CQtBitmapDC dc(20, 20);
    // The differences between these coordinates reach 4,000,000,000, more than a signed 32-bit
    // integer holds, so clipping and sizes have to be computed in a wider type.
    const POINT far[] = {{-2000000000, -2000000000}, {2000000000, 5}, {5, 2000000000}};
    const int badCounts[] = {2, -1};
    const int tooMany[] = {2, 1 << 30};
    EXPECT_FALSE(dc.Polyline(nullptr, 3));
    EXPECT_FALSE(dc.Polyline(far, 1));
    // Missing arrays, a polyline of one point and negative counts return false. In badCounts only
    // the second count is wrong, which is still enough to refuse the call.
    EXPECT_FALSE(dc.Polygon(far, -4));
    EXPECT_FALSE(dc.PolyPolygon(far, badCounts, 2));
    EXPECT_FALSE(dc.PolyPolyline(far, nullptr, 2));
    EXPECT_FALSE(dc.PolyPolygon(nullptr, tooMany, 2));
    // An enormous pen width and an undefined hatch style can still be selected; the drawing calls
    // that follow must cope with both and succeed.
    dc.SelectObject(CreatePen(PS_SOLID, 1000000, kBlue));
    dc.SelectObject(CreateHatchBrush(99, kRed));
    EXPECT_TRUE(dc.Polygon(far, 3));
    EXPECT_TRUE(dc.Polyline(far, 3));
    EXPECT_TRUE(dc.Ellipse(-2000000000, -2000000000, 2000000000, 2000000000));
    EXPECT_TRUE(dc.Arc(-2000000000, 0, 2000000000, 10, 0, 0, 0, 0));
    EXPECT_TRUE(dc.RoundRect(0, 0, 10, 10, -2000000000, 2000000000));
    // A radius beyond the signed range is refused, whereas the huge sweep of the next call is
    // accepted and has to finish in bounded work.
    EXPECT_FALSE(dc.AngleArc(5, 5, 0xFFFFFFFFu, 0, 90));
    EXPECT_TRUE(dc.AngleArc(5, 5, 3, 0, 1e30f));
    EXPECT_TRUE(dc.Rectangle(10, 10, 0, 0));  // reversed corners are normalised
    dc.DrawFocusRect(RECT{-100, -100, 1000, 1000});
    // Source and destination are the same context and the areas overlap, with both partly or
    // wholly outside the surface; the copy is clipped and still reports success.
    EXPECT_TRUE(dc.BitBlt(-100, -100, 1000000, 1000000, &dc, 50, 50, SRCCOPY));
    // Left edge plus width is 4,000,000,000 here, so a 32-bit sum would wrap to a negative number.
    EXPECT_TRUE(dc.BitBlt(2000000000, 5, 2000000000, 5, &dc, -2000000000, 0, SRCINVERT));
    dc.FillRect(RECT{-2000000000, -2000000000, 2000000000, 2000000000}, CreateSolidBrush(kRed));
    // After all the calls above, an oversized fill still reaches the corner, so the context has
    // stayed usable.
    EXPECT_EQ(dc.GetPixel(0, 0), kRed);
    const RECT wide{-2000000000, 0, 2000000000, 5};
    EXPECT_TRUE(dc.ExtTextOut(0, 0, ETO_OPAQUE | ETO_CLIPPED, &wide, "x"));
    EXPECT_EQ(dc.IntersectClipRect(-2000000000, -2000000000, 2000000000, 2000000000), SIMPLEREGION);
    EXPECT_TRUE(dc.Rectangle(-2000000000, -2000000000, 2000000000, 2000000000));
    EXPECT_FALSE(dc.BitBlt(0, 0, -5, 5, &dc, 0, 0, SRCCOPY));
    // 2^20 by 2^20 is 2^40 pixels, too many to allocate.
    CQtBitmapDC huge(1 << 20, 1 << 20);  // refused size: a single pixel
    EXPECT_EQ(huge.Width(), 1);
}

}  // namespace

namespace {

TEST(QtRasterDC, CachedPensAndBrushesFollowEveryChange)
{
    CQtBitmapDC dc(40, 10);
    HPEN red = CreatePen(PS_SOLID, 1, kRed), blue = CreatePen(PS_DOT, 1, kBlue);
    // Draws a short vertical line at column x over rows 5 to 8, as row 9 is left out. The dotted
    // pen inks rows 5 to 7, so row 8 is the gap that shows the background treatment.
    auto line = [&](int x) {
        dc.MoveTo(x, 5);
        dc.LineTo(x, 9);
    };
    dc.SelectObject(red);
    line(0);
    dc.SelectObject(blue);
    dc.SelectObject(red);  // back to the pen drawn with last
    line(1);
    dc.SelectObject(blue);
    line(2);
    dc.SetBkMode(OPAQUE);
    dc.SetBkColor(kYellow);
    // The pen is unchanged since column 2; only mode and background colour differ, and the gap
    // must follow them even though no new pen is selected.
    line(3);
    dc.SetBkColor(kGreen);
    line(4);
    EXPECT_EQ(dc.GetPixel(0, 5), kRed);
    EXPECT_EQ(dc.GetPixel(1, 5), kRed);
    EXPECT_EQ(dc.GetPixel(2, 5), kBlue);
    EXPECT_EQ(dc.GetPixel(2, 8), kWhite);   // a transparent gap of the dots
    EXPECT_EQ(dc.GetPixel(3, 8), kYellow);  // opaque gap
    EXPECT_EQ(dc.GetPixel(4, 8), kGreen);   // in the new background colour

    // A palette index resolves through the palette selected when drawing.
    LOGPALETTE one, two;
    one.palPalEntry = {{255, 0, 0, 0}};
    two.palPalEntry = {{0, 0, 255, 0}};
    // The brush holds an index, not a colour. It stays selected while the palettes are exchanged,
    // so the first rectangle is red and the second blue; a colour resolved once and kept would
    // make both red.
    dc.SelectObject(CreateSolidBrush(PALETTEINDEX(0)));
    dc.SelectStockObject(NULL_PEN);
    dc.SelectPalette(CreatePalette(one), FALSE);
    dc.Rectangle(10, 0, 16, 4);
    dc.SelectPalette(CreatePalette(two), FALSE);
    dc.Rectangle(20, 0, 26, 4);
    EXPECT_EQ(dc.GetPixel(11, 1), kRed);
    EXPECT_EQ(dc.GetPixel(21, 1), kBlue);

    // A hatch's gaps follow the background of the moment it is drawn.
    dc.SelectObject(CreateHatchBrush(HS_HORIZONTAL, kBlack));
    // The opaque mode set for the lines is still in force, so row 1 of the first box is yellow. In
    // the transparent box the red laid down just before shows through, with the hatch ink on row
    // 3.
    dc.SetBkColor(kYellow);
    dc.Rectangle(30, 0, 36, 9);
    dc.SetBkMode(TRANSPARENT);
    dc.FillSolidRect(RECT{36, 0, 40, 9}, kRed);
    dc.Rectangle(36, 0, 40, 9);
    EXPECT_EQ(dc.GetPixel(31, 1), kYellow);
    EXPECT_EQ(dc.GetPixel(37, 1), kRed);
    EXPECT_EQ(dc.GetPixel(37, 3), kBlack);
}

}  // namespace

namespace {

TEST(QtRasterDC, InsideFramePenStaysInTheBox)
{
    // The ink bounds are inclusive pixel positions, as InkBox returns them.
    struct Case {
        int style;
        RECT ink;
    };
    // The box covers 10 to 29. A solid pen 5 wide is centred on the edge and reaches 2 pixels
    // outwards, giving 8 to 31, while PS_INSIDEFRAME moves the outline inwards so that the ink
    // stays within 10 to 29.
    for (const Case c : {Case{PS_INSIDEFRAME, RECT{10, 10, 29, 29}}, Case{PS_SOLID, RECT{8, 8, 31, 31}}}) {
        CQtBitmapDC dc(40, 40);
        dc.SelectObject(CreatePen(c.style, 5, kBlue));
        // With no fill the bounds come from the pen alone, and the centre has to stay white.
        dc.SelectStockObject(NULL_BRUSH);
        dc.Rectangle(10, 10, 30, 30);
        EXPECT_EQ(InkBox(dc), c.ink) << c.style;
        EXPECT_EQ(dc.GetPixel(20, 20), kWhite) << c.style;
    }
}

}  // namespace
