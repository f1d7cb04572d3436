/*
 * Lends the host's painter to the CQtDC drawing code and hands it back with its state restored.
 * The constructor saves the state before attaching, and the destructor detaches before restoring,
 * so the two calls stay paired. Resolution and physical size come from the painter's device, with
 * fixed fallbacks when it has none.
 */
#include "platform/qt/qt_painter_dc.h"

#include <QPagedPaintDevice>
#include <QPaintDevice>
#include <QPainter>
#include <algorithm>

CQtPainterDC::CQtPainterDC(QPainter& painter, int width, int height)
    : host(painter),
      width(std::max(width, 0)),
      height(std::max(height, 0))
{
    host.save();
    AttachPainter(&host);
}

CQtPainterDC::~CQtPainterDC()
{
    // Read before EndPaint detaches the painter; restore is skipped if painting was no longer
    // active.
    const bool active = IsPainting();
    EndPaint();
    if (active)
        host.restore();  // the host's own pen, brush, clip and hints
}

int CQtPainterDC::GetDeviceCaps(int index) const
{
    const QPaintDevice* device = host.device();
    switch (index) {
    case TECHNOLOGY:
        // Printers and PDF writers are paged devices.
        return dynamic_cast<const QPagedPaintDevice*>(device) != nullptr ? DT_RASPRINTER : DT_RASDISPLAY;
    case LOGPIXELSX: return device ? device->logicalDpiX() : 96;
    case LOGPIXELSY: return device ? device->logicalDpiY() : 96;
    case HORZRES: return width;
    case VERTRES: return height;
    case HORZSIZE: return device ? device->widthMM() : 0;
    case VERTSIZE: return device ? device->heightMM() : 0;
    case BITSPIXEL: return device ? std::max(device->depth(), 1) : 32;
    case PLANES: return 1;
    case NUMCOLORS: return -1;
    case RASTERCAPS: return RC_BITBLT | RC_DIBTODEV | RC_STRETCHBLT;
    default: return 0;
    }
}
