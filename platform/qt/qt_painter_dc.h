// CQtPainterDC: a device context over a QPainter the host owns (a widget's paint
// event, a printer). The context sets the painter's pen, brush, font, clip and render
// hints as it draws and combines its text rotation with the painter's transform.
// TECHNOLOGY is DT_RASPRINTER on printers and PDF writers, DT_RASDISPLAY otherwise;
// LOGPIXELSX/Y is the device's logical resolution. BitBlt's raster operations and the
// inverted focus rectangle work where the paint engine has raster operations (raster
// devices); SRCCOPY works everywhere.
//
//     void Widget::paintEvent(QPaintEvent*) {
//         QPainter painter(this);
//         CQtPainterDC dc(painter, width(), height());
//         control.OnDraw(&dc, ...);
//     }
#pragma once

#include "platform/qt/qt_dc.h"

class CQtPainterDC : public CQtDC {
public:
    // painter must be active and outlive this context; width and height give the
    // device bounds (clip box, HORZRES, VERTRES).
    CQtPainterDC(QPainter& painter, int width, int height);
    ~CQtPainterDC() override;

    int GetDeviceCaps(int index) const override;

protected:
    RECT DeviceBounds() const override { return RECT{0, 0, width, height}; }

private:
    QPainter& host;
    int width;
    int height;
};
