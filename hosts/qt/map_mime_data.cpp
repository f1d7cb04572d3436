/*
 * Renders the map of a live widget into the formats a clipboard reader can ask for: text, PNG, SVG
 * and the stored properties. CMapMimeData picks the renderer by MIME type at the moment of the
 * request, so a reader gets the control's present state. Rendered runs them all at once and
 * returns data that no longer depend on the widget.
 */
#include "hosts/qt/map_mime_data.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include "control/tessel_ctrl.h"
#include "hosts/qt/tintara_widget.h"
#include "platform/com/bstr.h"
#include "platform/qt/qt_memory_dc.h"
#include "platform/qt/qt_vector_dc.h"
#include "thematic/user_data_text.h"

namespace {

// Brings the control to the widget's size first, so the result does not depend on a resize already
// having been handled. The lower bound of 1 keeps the picture from being empty: a control 0 wide
// and 40 high gives 0, 0, 1, 40.
RECT ControlRect(TintaraWidget& widget)
{
    widget.syncControlSize();
    int w = 0;
    int h = 0;
    widget.control().GetControlSize(&w, &h);
    return RECT{0, 0, std::max(w, 1), std::max(h, 1)};
}

}  // namespace

QImage RenderMapImage(TintaraWidget& widget)
{
    // A fresh drawing at the control's size: the same view, shading and background as
    // the screen, without the on-screen picture.
    const RECT r = ControlRect(widget);
    CQtBitmapDC dc(r.right, r.bottom);
    widget.control().DrawMap(&dc, r, r);
    return dc.Image();
}

QByteArray RenderMapPng(TintaraWidget& widget)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    RenderMapImage(widget).save(&buffer, "PNG");
    return bytes;
}

// The SVG device writes to a path, so the drawing goes through a file in a temporary directory
// that is removed on return. A failure at any step gives an empty array.
QByteArray RenderMapSvg(TintaraWidget& widget)
{
    const RECT r = ControlRect(widget);
    QTemporaryDir dir;
    if (!dir.isValid()) return QByteArray();
    const QString path = dir.filePath(QStringLiteral("map.svg"));
    {
        // The inner scope closes the device before the file is read back.
        CQtSvgDC dc(path.toStdString(), r.right, r.bottom);
        if (!dc.IsOk()) return QByteArray();
        widget.control().OnDrawMetafile(&dc, r);
        if (!dc.Finish()) return QByteArray();
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return QByteArray();
    return file.readAll();
}

QString RenderDataText(TintaraWidget& widget)
{
    return QString::fromStdString(AnsiToUtf8(WriteUserDataText(widget.control().Thematic().UserData())));
}

QByteArray RenderProperties(TintaraWidget& widget)
{
    // Saving clears the modified flag; a copy leaves it as it was.
    CTesselCtrl& control = widget.control();
    const bool modified = control.IsModified();
    const std::string text = control.SavePropertiesText();
    if (modified) control.SetModifiedFlag(true);
    return QByteArray::fromStdString(text);
}

// The source is held by a QPointer, which turns null when the widget is destroyed; formats,
// retrieveData and Rendered test it before they touch the control.
CMapMimeData::CMapMimeData(TintaraWidget* source) : source(source) {}

QStringList CMapMimeData::formats() const
{
    if (source.isNull()) return QMimeData::formats();
    return TintaraWidget::clipboardFormats();
}

// Asks formats(), so the two cannot disagree about what is offered.
bool CMapMimeData::hasFormat(const QString& mimeType) const { return formats().contains(mimeType); }

QVariant CMapMimeData::retrieveData(const QString& mimeType, QMetaType type) const
{
    if (source.isNull()) return QMimeData::retrieveData(mimeType, type);
    TintaraWidget& widget = *source;
    if (mimeType == QLatin1String("text/plain")) {
        const QString text = RenderDataText(widget);
        // Qt may ask for the same type as bytes or as a string; bytes have to be UTF-8.
        if (type.id() == QMetaType::QByteArray) return text.toUtf8();
        return text;
    }
    if (mimeType == QLatin1String(kMimeTsv)) return RenderDataText(widget).toUtf8();
    if (mimeType == QLatin1String("image/png")) return RenderMapPng(widget);
    if (mimeType == QLatin1String("application/x-qt-image")) {
        const QImage image = RenderMapImage(widget);
        if (type.id() == QMetaType::QByteArray) return RenderMapPng(widget);
        return image;
    }
    if (mimeType == QLatin1String("image/svg+xml")) return RenderMapSvg(widget);
    if (mimeType == QLatin1String(kMimeProperties)) return RenderProperties(widget);
    return QVariant();
}

// The caller owns the result until it hands it on. With the widget gone it is empty.
QMimeData* CMapMimeData::Rendered() const
{
    auto* plain = new QMimeData;
    if (source.isNull()) return plain;
    TintaraWidget& widget = *source;
    plain->setText(RenderDataText(widget));
    plain->setData(QString::fromLatin1(kMimeTsv), RenderDataText(widget).toUtf8());
    plain->setData(QStringLiteral("image/png"), RenderMapPng(widget));
    plain->setImageData(RenderMapImage(widget));
    plain->setData(QStringLiteral("image/svg+xml"), RenderMapSvg(widget));
    plain->setData(QString::fromLatin1(kMimeProperties), RenderProperties(widget));
    return plain;
}
