// Raster device contexts over bitmaps.
//
// CQtMemoryDC: a memory context (CreateCompatibleDC of any Qt context). It draws into
// the CBitmap selected into it (SelectObject), starting with a 1 x 1 black one, and is
// the usual source of BitBlt.
//
// CQtBitmapDC: the raster display context that hosts create: a memory context with its
// own bitmap of the given size, white at the start. Image() hands out the picture.
//
//     EnsureQtApplication();
//     CQtBitmapDC dc(640, 480);
//     ... draw ...
//     dc.Image().save("map.png");
//
// Both report TECHNOLOGY = DT_RASDISPLAY, LOGPIXELSX/Y = 96, 32 bits per pixel and
// RASTERCAPS with RC_BITBLT.
#pragma once

#include <QImage>

#include "platform/qt/qt_dc.h"

class CQtMemoryDC : public CQtDC {
public:
    CQtMemoryDC();
    ~CQtMemoryDC() override;

    // Draws into bitmap from now on; returns the bitmap selected before.
    HBITMAP SelectObject(const HBITMAP& bitmap) override;
    using CQtDC::SelectObject;

    int GetDeviceCaps(int index) const override;
    CBitmap* Pixels() override { return bitmap.get(); }

    // A copy of the current bitmap's pixels (Format_RGB32).
    QImage Image() const;
    // The current bitmap's pixels without a copy; valid until another bitmap is
    // selected or the context is destroyed, and changing as the context draws.
    const QImage& View() const { return image; }
    // The colour of a pixel, CLR_INVALID outside the bitmap.
    COLORREF GetPixel(int x, int y) const { return bitmap->GetPixel(x, y); }

protected:
    RECT DeviceBounds() const override;

private:
    void Attach(const HBITMAP& bitmap);

    HBITMAP bitmap;  // never null
    QImage image;    // wraps bitmap's pixels while painting
};

class CQtBitmapDC : public CQtMemoryDC {
public:
    // Sizes below 1 become 1; a size whose pixel count exceeds CBitmap::kMaxPixels is
    // reduced to a 1 x 1 bitmap (check Width()/Height()).
    CQtBitmapDC(int width, int height);

    int Width() const;
    int Height() const;
};
