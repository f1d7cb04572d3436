// Text on the raster context: alignment flags, escapement, character versus cell
// height, colours and the opaque text cell.
#include <climits>

#include "raster_helpers.h"

namespace {

// A zero width leaves the proportions to the face. A negative height asks for character height and
// a positive one for cell height. Escapement is in tenths of a degree, so 900 turns the text by 90
// degrees.
HFONT Font(int height, int escapement = 0, const char* face = "DejaVu Sans")
{
    return CreateFont(height, 0, escapement, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, OUT_TT_PRECIS, CLIP_DEFAULT_PRECIS,
                      PROOF_QUALITY, VARIABLE_PITCH | FF_SWISS, face);
}

struct AlignCase {
    const char* name;
    UINT align;
    // Where the ink lies relative to the reference point (100, 60): each side's sign
    // of (ink edge - reference): -1 before it, +1 after it, 0 not checked.
    int left, right, top, bottom;
};

TEST(QtText, AlignmentFlagsPlaceTheReferencePoint)
{
    const AlignCase cases[] = {
        {"baseline left", TA_BASELINE | TA_LEFT, +1, +1, -1, -1},
        {"baseline right", TA_BASELINE | TA_RIGHT, -1, -1, -1, -1},
        {"baseline centre", TA_BASELINE | TA_CENTER, -1, +1, -1, -1},
        {"top left", TA_TOP | TA_LEFT, +1, +1, +1, +1},
        {"top right", TA_TOP | TA_RIGHT, -1, -1, +1, +1},
        {"bottom left", TA_BOTTOM | TA_LEFT, +1, +1, -1, -1},
        {"bottom centre", TA_BOTTOM | TA_CENTER, -1, +1, -1, -1},
    };
    for (const AlignCase& c : cases) {
        // A fresh context per case keeps the ink of earlier cases out of the measured box.
        CQtBitmapDC dc(200, 120);
        dc.SelectObject(Font(-24));
        dc.SetBkMode(TRANSPARENT);
        dc.SetTextAlign(c.align);
        ASSERT_TRUE(dc.TextOut(100, 60, "HHH")) << c.name;
        const RECT ink = InkBox(dc);
        // An empty ink box has its left edge beyond its right, so this stops the test before the
        // sides of a blank picture are compared.
        ASSERT_LE(ink.left, ink.right) << c.name << ": nothing drawn";
        // An edge exactly on the reference counts as after it: 99 gives -1, 100 gives +1. For the
        // baseline cases the lowest row of "H" must therefore be 59 or less, just above the
        // baseline at 60.
        auto side = [](int edge) { return edge < 100 ? -1 : +1; };
        auto vside = [](int edge) { return edge < 60 ? -1 : +1; };
        EXPECT_EQ(side(ink.left), c.left) << c.name;
        EXPECT_EQ(side(ink.right), c.right) << c.name;
        EXPECT_EQ(vside(ink.top), c.top) << c.name;
        EXPECT_EQ(vside(ink.bottom), c.bottom) << c.name;
    }
}

TEST(QtText, BottomAlignmentLeavesRoomForDescenders)
{
    // "H" sits on the baseline; with TA_BOTTOM the baseline lies above the point by
    // the descent, with TA_BASELINE on it.
    CQtBitmapDC base(100, 100), bottom(100, 100);
    // Both contexts get the same font, so a difference in the ink can come only from the alignment
    // set below.
    for (CQtBitmapDC* dc : {&base, &bottom}) {
        dc->SelectObject(Font(-30));
        dc->SetBkMode(TRANSPARENT);
    }
    base.SetTextAlign(TA_BASELINE);
    bottom.SetTextAlign(TA_BOTTOM);
    base.TextOut(10, 80, "H");
    bottom.TextOut(10, 80, "H");
    // With the baseline at y = 80 the last inked row should be about 79; the range 78 to 80 allows
    // a pixel of rounding either way. The bottom-aligned "H" must end above that whole range, so
    // the descent has to show clearly.
    EXPECT_GE(InkBox(base).bottom, 78);
    EXPECT_LE(InkBox(base).bottom, 80);
    EXPECT_LT(InkBox(bottom).bottom, 78);
}

TEST(QtText, CentreAlignmentIsSymmetric)
{
    CQtBitmapDC dc(200, 80);
    dc.SelectObject(Font(-20));
    dc.SetTextAlign(TA_CENTER | TA_BASELINE);
    dc.SetBkMode(TRANSPARENT);
    dc.TextOut(100, 50, "HHHH");
    const RECT ink = InkBox(dc);
    // Dividing by 2.0 keeps the half pixel: edges 70 and 131 give 100.5. The tolerance covers side
    // bearings and rounding.
    EXPECT_NEAR((ink.left + ink.right) / 2.0, 100.0, 2.5);
}

// Exactly one of runX and runY is non-zero in the table below; it selects both the axis and the
// direction that are checked.
struct EscapementCase {
    int tenths;
    // Ink relative to the anchor (100, 100): the text runs toward this side.
    int runX, runY;
};

TEST(QtText, EscapementRotatesCounterclockwiseAboutTheAnchor)
{
    const EscapementCase cases[] = {
        {0, +1, 0},
        {900, 0, -1},   // upward
        {1800, -1, 0},  // right to left, upside down
        {2700, 0, +1},  // downward
    };
    for (const EscapementCase& c : cases) {
        CQtBitmapDC dc(200, 200);
        dc.SelectObject(Font(-20, c.tenths));
        dc.SetBkMode(TRANSPARENT);
        dc.SetTextAlign(TA_BASELINE | TA_LEFT);
        dc.TextOut(100, 100, "HHHHHH");
        const RECT ink = InkBox(dc);
        ASSERT_LE(ink.left, ink.right) << c.tenths;
        // The edges are inclusive, so both figures are one less than the pixel count, which does
        // not affect comparing them. Six letters make the ink clearly longer along the run than
        // across it.
        const int width = ink.right - ink.left, height = ink.bottom - ink.top;
        if (c.runX != 0) {
            EXPECT_GT(width, height) << c.tenths;
            if (c.runX > 0) {
                // One pixel of slack on the anchor side: text running right from x = 100 may start
                // at 99, but no further left.
                EXPECT_GE(ink.left, 99) << c.tenths;
            } else {
                EXPECT_LE(ink.right, 101) << c.tenths;
            }
        } else {
            // A quarter turn must swap the long side to the vertical; unrotated text would fail
            // here even if it touched the anchor.
            EXPECT_GT(height, width) << c.tenths;
            if (c.runY < 0) {
                EXPECT_LE(ink.bottom, 101) << c.tenths;
            } else {
                EXPECT_GE(ink.top, 99) << c.tenths;
            }
        }
        // The baseline passes through the anchor: the glyphs stand on its left side
        // (as seen along the text), so the anchor is at an edge of the ink box.
        if (c.tenths == 900) {
            EXPECT_NEAR(ink.right, 100, 2) << "glyphs stand left of an upward baseline";
        }
        if (c.tenths == 2700) {
            EXPECT_NEAR(ink.left, 100, 2) << "glyphs stand right of a downward baseline";
        }
    }
}

TEST(QtText, NegativeHeightIsCharacterHeightPositiveIsCell)
{
    CQtBitmapDC dc(300, 200);
    // The same letter is measured twice on one context, and only the sign of the height changes
    // between the two selections.
    dc.SelectObject(Font(40));
    const SIZE cell = dc.GetTextExtent("H");
    dc.SelectObject(Font(-40));
    const SIZE character = dc.GetTextExtent("H");
    EXPECT_NEAR(cell.cy, 40, 1);
    // With -40 the internal leading comes on top of the 40 units, so the full cell measured here
    // is taller than the one requested with +40.
    EXPECT_GT(character.cy, cell.cy);

    // Measures the drawn letter rather than the reported extent, so the sign rule is checked in
    // the rendering too. The + 1 turns inclusive edges into a row count: rows 12 to 40 are 29
    // rows.
    auto capHeight = [](int height) {
        CQtBitmapDC d(200, 200);
        d.SelectObject(Font(height));
        d.SetBkMode(TRANSPARENT);
        d.TextOut(10, 10, "H");
        const RECT ink = InkBox(d);
        return ink.bottom - ink.top + 1;
    };
    EXPECT_GT(capHeight(-40), capHeight(40));
    // Guards against both sizes collapsing: the capital must fill more than half of a 40-unit
    // cell.
    EXPECT_GT(capHeight(40), 20);
}

TEST(QtText, ColourAndOpaqueCell)
{
    CQtBitmapDC dc(200, 60);
    dc.SelectObject(Font(-20));
    dc.SetTextColor(kRed);
    dc.SetBkColor(kYellow);
    dc.SetBkMode(OPAQUE);
    dc.TextOut(10, 10, "Hi");
    EXPECT_EQ(dc.GetPixel(11, 12), kYellow);  // inside the cell, between strokes
    bool red = false;
    // One pixel of the exact text colour is enough, so blended pixels at the stroke edges do not
    // matter.
    for (int y = 10; y < 40; ++y)
        for (int x = 10; x < 40; ++x)
            red |= dc.GetPixel(x, y) == kRed;
    EXPECT_TRUE(red);
    EXPECT_EQ(dc.GetPixel(5, 5), kWhite);

    // The same drawing with a background colour set but the mode transparent: the pixel that was
    // yellow above must keep the white of the surface.
    CQtBitmapDC clear(200, 60);
    clear.SelectObject(Font(-20));
    clear.SetBkMode(TRANSPARENT);
    clear.SetBkColor(kYellow);
    clear.TextOut(10, 10, "Hi");
    EXPECT_EQ(clear.GetPixel(11, 12), kWhite);
}

TEST(QtText, ExtTextOutOpaqueAndClipped)
{
    CQtBitmapDC dc(200, 60);
    dc.SelectObject(Font(-30));
    dc.SetBkMode(TRANSPARENT);
    dc.SetBkColor(kYellow);
    // Right and bottom are exclusive, so the last column covered is 29 and the last row is 49.
    const RECT r{10, 10, 30, 50};
    // ETO_OPAQUE fills the rectangle with the background colour even though the background mode is
    // TRANSPARENT. Six letters at this size run well past x = 30, so the clipping really is
    // exercised.
    dc.ExtTextOut(10, 10, ETO_OPAQUE | ETO_CLIPPED, &r, "HHHHHH");
    EXPECT_EQ(dc.GetPixel(10, 49), kYellow);
    EXPECT_EQ(InkBox(dc).right, 29);  // nothing beyond the rectangle
}

TEST(QtText, UpdateCurrentPositionAdvances)
{
    CQtBitmapDC dc(200, 60);
    dc.SelectObject(Font(-20));
    dc.SetTextAlign(TA_UPDATECP | TA_BASELINE);
    dc.MoveTo(10, 40);
    // With TA_UPDATECP the text starts at the current position and the coordinates passed here are
    // ignored; (0, 0) would otherwise put the ink far from (10, 40).
    dc.TextOut(0, 0, "HH");
    const SIZE extent = dc.GetTextExtent("HH");
    // The position moves along the baseline by the width of the text, so x grows by the extent and
    // y stays.
    EXPECT_NEAR(dc.GetCurrentPosition().x, 10 + extent.cx, 1);
    EXPECT_EQ(dc.GetCurrentPosition().y, 40);
}

TEST(QtText, AnsiBytesAndMissingFacesDrawSomething)
{
    CQtBitmapDC dc(200, 60);
    dc.SelectObject(Font(-20, 0, "MapInfo Symbols"));  // not installed: a substitute face
    dc.SetBkMode(TRANSPARENT);
    // Single bytes above 0x7F, not valid UTF-8. The hex escape ends at "r", which is no hex digit,
    // so the byte is 0xFC.
    EXPECT_TRUE(dc.TextOut(10, 10, "Z\xFCrich \x80"));
    EXPECT_LE(InkBox(dc).left, InkBox(dc).right);
    // The explicit length keeps the leading NUL; taken as a C string this text would be empty.
    EXPECT_TRUE(dc.TextOut(10, 10, std::string_view("\0\x01\x7F", 3)));
    // INT_MIN has no positive counterpart in int, so a height made positive by plain negation
    // would overflow. The escapement below is extreme as well.
    for (const int height : {2000000000, INT_MIN, INT_MAX, -1, 1}) {
        dc.SelectObject(Font(height, INT_MIN));
        EXPECT_TRUE(dc.TextOut(0, 0, "x")) << height;
        // A wrapped size calculation would show up as a negative height.
        EXPECT_GE(dc.GetTextExtent("x").cy, 0) << height;
    }
}

}  // namespace
