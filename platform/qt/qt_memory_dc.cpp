/*
 * Keeps three things in step: the selected bitmap, a QImage laid over its pixels and the painter
 * working on that image. A change of bitmap goes through Attach, which ends painting, swaps the
 * bitmap and starts again. Device metrics are read from the current bitmap, so they follow the
 * selection.
 */
#include "platform/qt/qt_memory_dc.h"

#include "platform/qt/qt_application.h"

CQtMemoryDC::CQtMemoryDC()
{
    EnsureQtApplication();
    Attach(std::make_shared<CBitmap>(1, 1));
}

CQtMemoryDC::~CQtMemoryDC()
{
    // Ends painting while image still exists; members are destroyed before the base class that
    // owns the painter.
    EndPaint();
}

void CQtMemoryDC::Attach(const HBITMAP& b)
{
    // The painter must let go of image before image is replaced below.
    EndPaint();
    bitmap = b;
    SetCurrentBitmap(b);
    // The image borrows the pixel memory without copying; the reference held in bitmap keeps that
    // memory alive.
    image = QImage(reinterpret_cast<uchar*>(bitmap->Bits()), bitmap->Width(), bitmap->Height(), bitmap->BytesPerLine(),
                   QImage::Format_RGB32);
    BeginPaint(&image);
}

HBITMAP CQtMemoryDC::SelectObject(const HBITMAP& b)
{
    if (!b)
        return nullptr;
    HBITMAP old = bitmap;
    Attach(b);
    return old;
}

QImage CQtMemoryDC::Image() const
{
    return image.copy();
}

RECT CQtMemoryDC::DeviceBounds() const
{
    return RECT{0, 0, bitmap->Width(), bitmap->Height()};
}

int CQtMemoryDC::GetDeviceCaps(int index) const
{
    switch (index) {
    case TECHNOLOGY: return DT_RASDISPLAY;
    case LOGPIXELSX:
    case LOGPIXELSY: return 96;
    case HORZRES: return bitmap->Width();
    case VERTRES: return bitmap->Height();
    // 25.4 mm per 96 pixels, rounded down: 640 pixels give 169 mm.
    case HORZSIZE: return static_cast<int>(bitmap->Width() * 254L / 960L);
    case VERTSIZE: return static_cast<int>(bitmap->Height() * 254L / 960L);
    case BITSPIXEL: return 32;
    case PLANES: return 1;
    case NUMCOLORS: return -1;
    case SIZEPALETTE: return 0;
    case COLORRES: return 24;
    case RASTERCAPS: return RC_BITBLT | RC_BITMAP64 | RC_DIBTODEV | RC_STRETCHBLT;
    default: return 0;
    }
}

CQtBitmapDC::CQtBitmapDC(int width, int height)
{
    HBITMAP b = CreateBitmap(std::max(width, 1), std::max(height, 1));
    if (!b)
        b = std::make_shared<CBitmap>(1, 1);
    std::fill(b->Bits(), b->Bits() + static_cast<std::size_t>(b->Width()) * static_cast<std::size_t>(b->Height()),
              0xFFFFFFFFu);
    SelectObject(b);
}

int CQtBitmapDC::Width() const
{
    return GetDeviceCaps(HORZRES);
}
int CQtBitmapDC::Height() const
{
    return GetDeviceCaps(VERTRES);
}
