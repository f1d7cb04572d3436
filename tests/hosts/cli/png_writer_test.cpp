// The command's PNG writer against Qt's own (QImage::save through libpng): the same
// bytes for pictures of flat areas, outlines, gradients and noise, at several qualities
// and sizes, on one and on several threads; pictures it leaves to Qt come out as Qt
// writes them too.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QPainter>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "hosts/cli/png_writer.h"
#include "platform/qt/qt_application.h"

namespace {

QByteArray ByQt(const QImage& image, int quality)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(image.save(&buffer, "PNG", quality));
    return bytes;
}

QByteArray ByWriter(const QImage& image, int quality)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(tintara::cli::WritePng(image, quality, buffer));
    return bytes;
}

// A map-like picture: flat polygons with outlines, a gradient band and a strip of noise.
QImage Picture(int width, int height, QImage::Format format = QImage::Format_RGB32)
{
    QImage image(width, height, format);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setPen(QPen(QColor(40, 40, 40), 1));
    for (int k = 0; k < 40; ++k) {
        p.setBrush(QColor((k * 53) % 256, (k * 97) % 256, (k * 31) % 256));
        p.drawEllipse(QPoint((k * 131) % width, (k * 71) % height), 5 + k % 30, 4 + k % 20);
    }
    QLinearGradient gradient(0, 0, width, 0);
    gradient.setColorAt(0, Qt::blue);
    gradient.setColorAt(1, Qt::yellow);
    p.fillRect(QRect(0, height / 3, width, height / 8), gradient);
    p.end();
    std::uint32_t seed = 12345;
    for (int y = height * 2 / 3; y < height * 2 / 3 + 6 && y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            seed = seed * 1103515245u + 12345u;
            image.setPixel(x, y, qRgb(static_cast<int>(seed >> 24), static_cast<int>(seed >> 16) & 255, 128));
        }
    }
    return image;
}

TEST(PngWriter, WritesTheBytesQtWrites)
{
    EnsureQtApplication();
    struct Case {
        int width, height;
    };
    for (const Case c : {Case{800, 600}, Case{1001, 333}, Case{3000, 7}, Case{37, 500}}) {
        const QImage image = Picture(c.width, c.height);
        for (const int quality : {0, 50, 90, 100}) {
            for (const char* threads : {"1", "7"}) {
                SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " quality " +
                             std::to_string(quality) + " on " + threads + " threads");
                setenv("TINTARA_THREADS", threads, 1);
                EXPECT_EQ(ByWriter(image, quality), ByQt(image, quality));
            }
        }
    }
    unsetenv("TINTARA_THREADS");

    // Flat white, and a resolution of its own.
    QImage blank(640, 480, QImage::Format_RGB32);
    blank.fill(Qt::white);
    blank.setDotsPerMeterX(2000);
    blank.setDotsPerMeterY(3000);
    EXPECT_EQ(ByWriter(blank, 50), ByQt(blank, 50));
}

TEST(PngWriter, LeavesOtherPicturesToQt)
{
    EnsureQtApplication();
    QImage small = Picture(40, 30);
    QImage alpha = Picture(300, 200, QImage::Format_ARGB32);
    QImage text = Picture(300, 200);
    text.setText("Title", "map");
    QImage shifted = Picture(300, 200);
    shifted.setOffset(QPoint(3, 4));
    for (const QImage* image : {&small, &alpha, &text, &shifted})
        EXPECT_EQ(ByWriter(*image, 50), ByQt(*image, 50));
}

}  // namespace
