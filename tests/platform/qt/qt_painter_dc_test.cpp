// The context over a host's painter: GDI semantics on the host's device, raster
// operations through the painter, and the host's painter state left as it was.
#include <QPainter>
#include <set>

#include "platform/qt/qt_painter_dc.h"
#include "raster_helpers.h"

namespace {

// Masks off the alpha byte. A QRgb holds red in its high colour byte, the reverse of a COLORREF,
// so red reads as 0xFF0000 in these tests.
QRgb At(const QImage& image, int x, int y)
{
    return image.pixel(x, y) & 0xFFFFFFu;
}

TEST(QtPainterDC, DrawsOnTheHostDeviceAndRestoresThePainter)
{
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    // An unusual pen and an explicit clip, which the context has to put back when it is destroyed
    // at the end of the inner scope.
    painter.setPen(QPen(Qt::green, 7));
    painter.setClipRect(QRect(0, 0, 40, 30));
    {
        CQtPainterDC dc(painter, 40, 30);
        EXPECT_EQ(dc.GetDeviceCaps(TECHNOLOGY), DT_RASDISPLAY);
        EXPECT_EQ(dc.GetDeviceCaps(HORZRES), 40);
        EXPECT_GT(dc.GetDeviceCaps(LOGPIXELSY), 0);
        dc.SetBkMode(OPAQUE);
        dc.SetBkColor(kYellow);
        dc.SelectStockObject(NULL_PEN);
        dc.SelectObject(CreateHatchBrush(HS_HORIZONTAL, kBlue));
        dc.Rectangle(0, 0, 9, 9);
        // Row 3 carries the ink of the horizontal hatch; row 0 is a gap, filled with yellow
        // because the background mode is opaque.
        EXPECT_EQ(At(image, 0, 3), 0x0000FFu);
        EXPECT_EQ(At(image, 0, 0), 0xFFFF00u);

        // A deep copy, so later drawing on the image cannot change the picture it is compared
        // with.
        const QImage before = image.copy();
        dc.DrawFocusRect(RECT{10, 10, 30, 20});
        EXPECT_EQ(At(image, 10, 10), 0x000000u);  // white inverted
        EXPECT_EQ(At(image, 11, 10), 0xFFFFFFu);
        dc.DrawFocusRect(RECT{10, 10, 30, 20});
        EXPECT_EQ(image, before);

        CQtBitmapDC source(4, 4);
        source.FillSolidRect(RECT{0, 0, 4, 4}, kRed);
        EXPECT_TRUE(dc.BitBlt(30, 0, 4, 4, &source, 0, 0, SRCINVERT));
        // White xor red leaves green and blue, 0x00FFFF; the second copy with the same source
        // brings white back.
        EXPECT_EQ(At(image, 31, 1), 0x00FFFFu);
        EXPECT_TRUE(dc.BitBlt(30, 0, 4, 4, &source, 0, 0, SRCINVERT));
        EXPECT_EQ(At(image, 31, 1), 0xFFFFFFu);
    }
    EXPECT_EQ(painter.pen().color(), QColor(Qt::green));
    EXPECT_EQ(painter.pen().width(), 7);
    EXPECT_EQ(painter.clipBoundingRect(), QRectF(0, 0, 40, 30));
}

TEST(QtBitmapDC, ViewSharesThePixels)
{
    CQtBitmapDC dc(8, 8);
    // View refers to the live pixels and follows the blue fill below, whereas the QImage taken
    // from Image keeps the red of the moment it was made.
    const QImage& view = dc.View();
    dc.FillSolidRect(RECT{0, 0, 2, 2}, kRed);
    EXPECT_EQ(view.pixel(1, 1) & 0xFFFFFFu, 0xFF0000u);
    const QImage copy = dc.Image();
    dc.FillSolidRect(RECT{0, 0, 2, 2}, kBlue);
    EXPECT_EQ(copy.pixel(1, 1) & 0xFFFFFFu, 0xFF0000u);
    EXPECT_EQ(view.pixel(1, 1) & 0xFFFFFFu, 0x0000FFu);
}

TEST(QtText, AliasedUnlessAsked)
{
    // Counts the distinct colours on the bitmap. Exactly 2 means ink and paper alone; smoothed
    // edges add shades between them. Either the font's quality or the context's setting is enough
    // to turn smoothing on.
    auto colours = [](BYTE quality, bool smooth) {
        CQtBitmapDC dc(120, 40);
        dc.SetAntialiasing(smooth);
        dc.SelectObject(CreateFont(-24, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, quality, 0, "DejaVu Sans"));
        dc.SetBkMode(TRANSPARENT);
        dc.TextOut(5, 5, "Round");
        std::set<COLORREF> seen;
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 120; ++x)
                seen.insert(dc.GetPixel(x, y));
        return seen.size();
    };
    EXPECT_EQ(colours(PROOF_QUALITY, false), 2u);
    EXPECT_EQ(colours(NONANTIALIASED_QUALITY, false), 2u);
    EXPECT_GT(colours(ANTIALIASED_QUALITY, false), 2u);
    EXPECT_GT(colours(PROOF_QUALITY, true), 2u);
}

}  // namespace
