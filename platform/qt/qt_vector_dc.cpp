/*
 * Writes drawings as SVG or PDF at 96 units per inch. Each constructor checks that its target is
 * writable, configures the Qt generator or writer, then begins painting through Start. If the
 * check fails, painting never begins and Finish returns false. Output is completed when painting
 * ends, in Finish or in the destructor.
 */
#include "platform/qt/qt_vector_dc.h"

#include <QFile>
#include <QPageSize>
#include <QPdfWriter>
#include <QSvgGenerator>
#include <algorithm>

#include "platform/qt/qt_application.h"

CQtVectorDC::CQtVectorDC(int width, int height) : width(std::max(width, 1)), height(std::max(height, 1))
{
    EnsureQtApplication();
}

CQtVectorDC::~CQtVectorDC()
{
    EndPaint();
}

void CQtVectorDC::Start(QPaintDevice* device)
{
    ok = BeginPaint(device);
}

bool CQtVectorDC::Finish()
{
    // Also false on a second call, since the first one ended the painting.
    if (!IsPainting())
        return false;
    EndPaint();
    return ok;
}

int CQtVectorDC::GetDeviceCaps(int index) const
{
    switch (index) {
    case TECHNOLOGY: return DT_RASPRINTER;
    case LOGPIXELSX:
    case LOGPIXELSY: return 96;
    case HORZRES: return width;
    case VERTRES: return height;
    case HORZSIZE: return static_cast<int>(width * 254L / 960L);
    case VERTSIZE: return static_cast<int>(height * 254L / 960L);
    case BITSPIXEL: return 24;
    case PLANES: return 1;
    case NUMCOLORS: return -1;
    case RASTERCAPS: return RC_BITBLT | RC_DIBTODEV | RC_STRETCHBLT;
    default: return 0;
    }
}

CQtSvgDC::CQtSvgDC(const std::string& path, int width, int height)
    : CQtVectorDC(width, height),
      generator(std::make_unique<QSvgGenerator>())
{
    // Refuse a path that cannot be written rather than let the generator fail later.
    QFile probe(QString::fromStdString(path));
    // Opening for writing creates the file, or empties one that exists, before anything is drawn.
    if (!probe.open(QIODevice::WriteOnly))
        return;
    probe.close();
    generator->setFileName(QString::fromStdString(path));
    Setup();
}

CQtSvgDC::CQtSvgDC(QIODevice* device, int width, int height)
    : CQtVectorDC(width, height),
      generator(std::make_unique<QSvgGenerator>())
{
    if (!device || !device->isWritable())
        return;
    generator->setOutputDevice(device);
    Setup();
}

void CQtSvgDC::Setup()
{
    const RECT b = DeviceBounds();
    generator->setSize(QSize(b.right, b.bottom));
    // The view box equals the size, so one SVG user unit is one device pixel.
    generator->setViewBox(QRect(0, 0, b.right, b.bottom));
    generator->setResolution(96);
    Start(generator.get());
}

CQtSvgDC::~CQtSvgDC()
{
    // The generator is destroyed before the base destructor runs, so painting has to end here.
    EndPaint();
}

CQtPdfDC::CQtPdfDC(const std::string& path, int width, int height) : CQtVectorDC(width, height)
{
    QFile probe(QString::fromStdString(path));
    if (!probe.open(QIODevice::WriteOnly))
        return;
    probe.close();
    writer = std::make_unique<QPdfWriter>(QString::fromStdString(path));
    Setup();
}

CQtPdfDC::CQtPdfDC(QIODevice* device, int width, int height) : CQtVectorDC(width, height)
{
    if (!device || !device->isWritable())
        return;
    writer = std::make_unique<QPdfWriter>(device);
    Setup();
}

void CQtPdfDC::Setup()
{
    const RECT b = DeviceBounds();
    writer->setResolution(96);
    // Without margins the drawing origin is the page corner.
    writer->setPageMargins(QMarginsF(0, 0, 0, 0));
    // One page of the device's size: 96 units per inch, 72 points per inch.
    writer->setPageSize(QPageSize(QSizeF(b.right * 72.0 / 96.0, b.bottom * 72.0 / 96.0), QPageSize::Point, QString(),
                                  QPageSize::ExactMatch));
    writer->setCreator("Tintara");
    // Comes last because page settings must be in place before painting begins to affect the first
    // page.
    Start(writer.get());
}

CQtPdfDC::~CQtPdfDC()
{
    // Painting ends while writer still exists, as in CQtSvgDC.
    EndPaint();
}
