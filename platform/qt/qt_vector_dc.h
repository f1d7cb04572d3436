// Vector device contexts: CQtSvgDC writes an SVG file, CQtPdfDC a one-page PDF, each
// width x height device units at 96 units per inch. The file is complete after Finish
// (or destruction). Both report TECHNOLOGY = DT_RASPRINTER and LOGPIXELSX/Y = 96; BitBlt
// takes SRCCOPY (the copied pixels become an image), BLACKNESS and WHITENESS, and
// DrawFocusRect draws a dotted rectangle (a file cannot be inverted). SVG has neither
// texture brushes nor (in this Qt) clipping: hatches become areas cut from the shape,
// and clip rectangles are left to the picture's view box.
//
//     CQtPdfDC dc("map.pdf", 800, 600);
//     if (!dc.IsOk()) ...;
//     ... draw ...
//     dc.Finish();
//
// Given a device instead of a path, they write to it and leave it open: the caller
// closes it and checks it for write errors (the generators do not report them).
#pragma once

#include <memory>
#include <string>

#include "platform/qt/qt_dc.h"

class QIODevice;
class QSvgGenerator;
class QPdfWriter;

class CQtVectorDC : public CQtDC {
public:
    ~CQtVectorDC() override;

    // False when the file could not be opened for writing.
    bool IsOk() const { return ok; }
    // Ends the painting and closes the file; true when it was written. Later drawing
    // does nothing.
    bool Finish();

    int GetDeviceCaps(int index) const override;

protected:
    CQtVectorDC(int width, int height);
    RECT DeviceBounds() const override { return RECT{0, 0, width, height}; }
    void Start(QPaintDevice* device);

private:
    int width;
    int height;
    bool ok = false;
};

class CQtSvgDC : public CQtVectorDC {
public:
    // path in UTF-8.
    CQtSvgDC(const std::string& path, int width, int height);
    // Writes to an open device that the caller owns, closes and checks for errors.
    CQtSvgDC(QIODevice* device, int width, int height);
    ~CQtSvgDC() override;

private:
    void Setup();
    std::unique_ptr<QSvgGenerator> generator;
};

class CQtPdfDC : public CQtVectorDC {
public:
    // path in UTF-8.
    CQtPdfDC(const std::string& path, int width, int height);
    // Writes to an open device that the caller owns, closes and checks for errors.
    CQtPdfDC(QIODevice* device, int width, int height);
    ~CQtPdfDC() override;

private:
    void Setup();
    std::unique_ptr<QPdfWriter> writer;
};
