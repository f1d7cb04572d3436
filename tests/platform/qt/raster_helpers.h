// Pixel assertions over the raster context.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/qt/qt_memory_dc.h"

inline constexpr COLORREF kWhite = RGB(255, 255, 255);
inline constexpr COLORREF kBlack = RGB(0, 0, 0);
inline constexpr COLORREF kRed = RGB(255, 0, 0);
inline constexpr COLORREF kGreen = RGB(0, 255, 0);
inline constexpr COLORREF kBlue = RGB(0, 0, 255);
inline constexpr COLORREF kYellow = RGB(255, 255, 0);

// The box of pixels that differ from background: (left, top, right, bottom) inclusive;
// left > right when there are none.
inline RECT InkBox(const CQtMemoryDC& dc, COLORREF background = kWhite)
{
    RECT box{1 << 30, 1 << 30, -(1 << 30), -(1 << 30)};
    for (int y = 0; y < dc.GetDeviceCaps(VERTRES); ++y)
        for (int x = 0; x < dc.GetDeviceCaps(HORZRES); ++x)
            if (dc.GetPixel(x, y) != background) {
                box.left = std::min(box.left, x);
                box.top = std::min(box.top, y);
                box.right = std::max(box.right, x);
                box.bottom = std::max(box.bottom, y);
            }
    return box;
}

// A row of pixels as characters: '#' for ink, '.' for background, '?' for others.
inline std::string Row(const CQtMemoryDC& dc, int y, int x0, int x1, COLORREF ink, COLORREF background)
{
    std::string s;
    for (int x = x0; x < x1; ++x) {
        const COLORREF c = dc.GetPixel(x, y);
        s += c == ink ? '#' : c == background ? '.' : '?';
    }
    return s;
}

inline std::vector<std::uint32_t> Snapshot(const CQtMemoryDC& dc)
{
    const QImage image = dc.Image();
    std::vector<std::uint32_t> pixels;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            pixels.push_back(image.pixel(x, y));
    return pixels;
}
