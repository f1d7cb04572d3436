// Polygons filled straight into the bitmap (CSpanFiller, and the raster context's
// Polygon that uses it) have exactly the pixels of QPainter's own aliased drawing of
// the same points: small and large, convex, concave and crossing, with repeated
// points, in both fill rules, clipped to bands and rectangles, with and without pens.
#include <QImage>
#include <QPainter>
#include <QPen>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "platform/qt/qt_application.h"
#include "platform/qt/span_fill.h"
#include "raster_helpers.h"

namespace {

// Both colours have the top byte 0xFF, the form in which Format_RGB32 holds an opaque pixel. The
// comparison starts with raw bytes, so a fill that wrote another top byte would miss the quick
// match there.
constexpr QRgb kPaper = 0xFFFFFFFFu;
constexpr QRgb kInk = 0xFF3366CCu;

// Random polygons over a picture of w x h: mostly inside it, some across its edges.
std::vector<std::vector<POINT>> RandomPolygons(std::mt19937& random, int w, int h, int n)
{
    std::vector<std::vector<POINT>> out;
    // Gives lo to hi inclusive and needs hi >= lo: pick(1, 4) adds 0..3 to 1. The plain remainder
    // is used because the standard fixes the output of mt19937 but not that of its distributions,
    // so a seed gives the same integers with any library.
    auto pick = [&](int lo, int hi) { return lo + static_cast<int>(random() % static_cast<unsigned>(hi - lo + 1)); };
    for (int i = 0; i < n; ++i) {
        // Six kinds in turn: 0 is tiny (1 to 4 pixels), 1 and 2 reach 30, 3 and 4 reach 200, and 5
        // takes any size up to 400 with as many as 40 points. Kind 5 can also have just two
        // points, which enclose no area.
        const int kind = i % 6;
        const int size = kind == 0 ? pick(1, 4) : kind < 3 ? pick(2, 30) : kind < 5 ? pick(20, 200) : pick(1, 400);
        const int cx = pick(-20, w + 20), cy = pick(-20, h + 20);
        const int count = kind == 5 ? pick(2, 40) : pick(3, 12);
        std::vector<POINT> p;
        for (int k = 0; k < count; ++k) {
            if (kind == 3) {
                // Around a centre (mostly convex, irregular).
                const double a = 6.283185307179586 * k / count;
                // The radius runs from 0.5 to 0.9995 of size, so the points go round in order
                // without lying on a circle.
                const double r = size * (0.5 + (random() % 1000) / 2000.0);
                p.push_back({cx + static_cast<int>(r * std::cos(a)), cy + static_cast<int>(r * std::sin(a))});
            } else {
                // Braces evaluate their elements from left to right, so x is drawn before y and
                // the sequence stays the same with any compiler.
                p.push_back({cx + pick(-size, size), cy + pick(-size, size)});
            }
            // The test on k comes first, so the first point draws no random number here. Changing
            // that would shift all later polygons of the same seed.
            if (k > 0 && random() % 8 == 0)
                p.push_back(p.back());  // a repeated point
        }
        // QPainter closes a polygon by itself, so a repeated first point adds an edge of zero
        // length that must not change the fill.
        if (random() % 3 == 0)
            p.push_back(p.front());  // closed explicitly
        out.push_back(std::move(p));
    }
    return out;
}

QImage Paper(int w, int h)
{
    // Four bytes per pixel leave no padding at the end of a row, so the width in pixels can be
    // given to Fill as the row length.
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(kPaper);
    return image;
}

// Empty means equal; otherwise it names the first differing pixel from the top left. Both images
// must have the same size. When the bytes differ, pixel() decides, which makes images with
// different formats but the same colours equal.
std::string FirstDifference(const QImage& a, const QImage& b)
{
    if (a.sizeInBytes() == b.sizeInBytes() && std::memcmp(a.constBits(), b.constBits(), a.sizeInBytes()) == 0)
        return {};
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y))
                return "pixel (" + std::to_string(x) + ", " + std::to_string(y) + ")";
    return {};
}

std::string Describe(const std::vector<POINT>& p)
{
    std::string s;
    for (const POINT& q : p)
        s += "(" + std::to_string(q.x) + "," + std::to_string(q.y) + ")";
    return s;
}

TEST(SpanFill, SameRowsAsThePainterInBothRulesAndClips)
{
    EnsureQtApplication();
    constexpr int w = 173, h = 131;
    std::mt19937 random(17);
    const std::vector<std::vector<POINT>> polygons = RandomPolygons(random, w, h, 2000);
    // No clip, bands of the whole width (as banded drawing clips), and rectangles.
    const std::vector<RECT> clips = {{0, 0, w, h},   {0, 0, w, 17},      {0, 40, w, 41},
                                     {0, 57, w, 99}, {30, 20, 150, 110}, {0, 0, 1, 1}};
    // One filler serves all 6 x 2 x 2000 = 24000 calls, so anything it wrongly kept from one
    // polygon would show up in the next.
    CSpanFiller filler;
    // A decline is allowed, so a filler that declined everything would pass each comparison. The
    // count at the end prevents that: more than 24000 / 4 = 6000 calls must really fill.
    int filled = 0, tried = 0;
    for (const RECT& clip : clips) {
        for (const bool winding : {false, true}) {
            for (const std::vector<POINT>& p : polygons) {
                QImage ours = Paper(w, h);
                ++tried;
                const bool done = filler.Fill(reinterpret_cast<std::uint32_t*>(ours.bits()), w, clip, p.data(),
                                              static_cast<int>(p.size()), winding, kInk);
                if (!done) {
                    // Declined: nothing drawn.
                    EXPECT_EQ(FirstDifference(ours, Paper(w, h)), "") << Describe(p);
                    continue;
                }
                ++filled;
                QImage theirs = Paper(w, h);
                QPainter painter(&theirs);
                // RECT excludes its right and bottom edges while QRect takes a width and height:
                // rows 57 to 99 become 42 rows, 57 through 98.
                painter.setClipRect(QRect(clip.left, clip.top, clip.right - clip.left, clip.bottom - clip.top));
                painter.setPen(Qt::NoPen);
                painter.setBrush(QColor::fromRgb(kInk));
                std::vector<QPoint> q;
                for (const POINT& pt : p)
                    q.emplace_back(pt.x, pt.y);
                painter.drawPolygon(q.data(), static_cast<int>(q.size()), winding ? Qt::WindingFill : Qt::OddEvenFill);
                painter.end();
                // Stops the whole test at the first mismatch, and the message holds the points,
                // rule and clip needed to repeat it.
                ASSERT_EQ(FirstDifference(ours, theirs), "")
                    << Describe(p) << (winding ? " winding" : " alternate") << " clip " << clip.left << "," << clip.top
                    << "," << clip.right << "," << clip.bottom;
            }
        }
    }
    // Most polygons lie inside the clip's columns and are filled here, not declined.
    EXPECT_GT(filled, tried / 4);
}

TEST(SpanFill, DeclinesWhatItDoesNotDraw)
{
    CSpanFiller filler;
    std::vector<std::uint32_t> pixels(40 * 30, kPaper);
    const RECT clip{0, 0, 40, 30};
    const POINT across[] = {{-3, 5}, {20, 2}, {10, 20}};       // left of the clip's columns
    const POINT right[] = {{5, 5}, {40, 2}, {10, 20}};         // at the clip's right edge
    const POINT box[] = {{5, 5}, {15, 5}, {15, 12}, {5, 12}};  // an axis-aligned box
    const POINT far[] = {{5, 5}, {20, 2}, {10, 20000}};        // beyond the coordinate limit
    // std::pair turns each array into a pointer, so arrays of three and four points can share one
    // list.
    for (const auto& [points, count] :
         {std::pair{across, 3}, std::pair{right, 3}, std::pair{box, 4}, std::pair{far, 3}})
        EXPECT_FALSE(filler.Fill(pixels.data(), 40, clip, points, count, false, kInk));
    const POINT inside[] = {{5, 5}, {20, 2}, {10, 20}};
    EXPECT_FALSE(filler.Fill(pixels.data(), 40, RECT{0, 10, 40, 10}, inside, 3, false, kInk));  // empty clip
    // All five refused calls used this one buffer, so a single count shows that none of them wrote
    // a pixel. It has to come before the accepted call, which puts ink into it.
    EXPECT_EQ(std::count(pixels.begin(), pixels.end(), kPaper), static_cast<long>(pixels.size()));
    EXPECT_TRUE(filler.Fill(pixels.data(), 40, clip, inside, 3, false, kInk));
}

// The raster context's polygons (filled here, outlined by the painter) against the
// painter drawing fill and outline itself with the pens the context makes.
TEST(SpanFill, ContextPolygonsMatchThePainter)
{
    EnsureQtApplication();
    constexpr int w = 150, h = 110;
    std::mt19937 random(23);
    const std::vector<std::vector<POINT>> polygons = RandomPolygons(random, w, h, 400);
    const COLORREF fills[] = {RGB(237, 0, 0), RGB(0, 128, 64), RGB(20, 40, 250)};
    // Width 0 stands for no pen at all in this test, not for Qt's cosmetic one-pixel pen.
    for (const int penWidth : {0, 1, 3}) {
        for (const int mode : {ALTERNATE, WINDING}) {
            for (const bool banded : {false, true}) {
                CQtBitmapDC dc(w, h);
                if (banded)
                    dc.IntersectClipRect(0, 33, w, 71);
                dc.SetPolyFillMode(mode);
                if (penWidth == 0)
                    dc.SelectStockObject(NULL_PEN);
                else
                    dc.SelectObject(CreatePen(PS_SOLID, penWidth, RGB(10, 10, 10)));
                QImage theirs = Paper(w, h);
                QPainter painter(&theirs);
                // The band is rows 33 through 70, given above as 33 to 71 and here as a height of
                // 38.
                if (banded)
                    painter.setClipRect(QRect(0, 33, w, 38));
                QPen pen(QColor(10, 10, 10));
                pen.setWidth(penWidth);
                pen.setCapStyle(penWidth > 1 ? Qt::RoundCap : Qt::FlatCap);
                pen.setJoinStyle(penWidth > 1 ? Qt::RoundJoin : Qt::MiterJoin);
                painter.setPen(penWidth == 0 ? QPen(Qt::NoPen) : pen);
                // All 400 polygons go over each other on both sides, and the two pictures are
                // compared once per combination of pen, rule and band, 12 times in all.
                for (std::size_t i = 0; i < polygons.size(); ++i) {
                    // Neighbouring polygons differ in colour, so where they overlap a wrong
                    // drawing order shows.
                    const COLORREF fill = fills[i % 3];
                    dc.SelectObject(CreateSolidBrush(fill));
                    const std::vector<POINT>& p = polygons[i];
                    dc.Polygon(p.data(), static_cast<int>(p.size()));
                    painter.setBrush(QColor(GetRValue(fill), GetGValue(fill), GetBValue(fill)));
                    std::vector<QPoint> q;
                    for (const POINT& pt : p)
                        q.emplace_back(pt.x, pt.y);
                    painter.drawPolygon(q.data(), static_cast<int>(q.size()),
                                        mode == WINDING ? Qt::WindingFill : Qt::OddEvenFill);
                }
                painter.end();
                EXPECT_EQ(FirstDifference(dc.Image(), theirs), "")
                    << "pen " << penWidth << " mode " << mode << (banded ? " banded" : "");
            }
        }
    }
}

}  // namespace
