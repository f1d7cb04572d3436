/*
 * Carries the control's data objects to the system clipboard and reads the clipboard back as
 * control formats. SetDataObject wraps an object in a CDataObjectMime, which renders a MIME type
 * from it when a reader asks. As long as that wrapper is what the clipboard holds, Offered returns
 * it and queries go straight to the object; otherwise text and images found there are converted.
 * Flush replaces the wrapper with a rendered copy. The methods share the weak pointer offered,
 * which has to be cleared or set whenever this class changes the clipboard.
 */
#include "hosts/qt/qt_clipboard.h"

#include <QBuffer>
#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QTemporaryDir>
#include <cstring>

#include "platform/com/bstr.h"
#include "platform/gdi/metafile_dc.h"
#include "platform/qt/qt_vector_dc.h"

namespace {

// Asks without rendering anything, so listing the formats stays cheap. A null object offers
// nothing.
bool Offers(IDataObject* object, CLIPFORMAT cf, DWORD tymed)
{
    FORMATETC format;
    format.cfFormat = cf;
    format.tymed = tymed;
    return object != nullptr && object->QueryGetData(format) == S_OK;
}

// On success the medium is filled and the caller has to release it; on failure, or with a null
// object, there is nothing to release.
bool Render(IDataObject* object, CLIPFORMAT cf, DWORD tymed, STGMEDIUM& medium)
{
    FORMATETC format;
    format.cfFormat = cf;
    format.tymed = tymed;
    return object != nullptr && SUCCEEDED(object->GetData(format, medium));
}

// Global memory text up to its NUL, from the ANSI code page.
QString TextOf(IDataObject* object)
{
    STGMEDIUM medium;
    if (!Render(object, CF_TEXT, TYMED_HGLOBAL, medium))
        return QString();
    std::string bytes = medium.hGlobal;
    ReleaseStgMedium(medium);
    // The global memory holds the closing NUL and may hold more after it; without the cut those
    // bytes would become characters of the string.
    if (const std::size_t nul = bytes.find('\0'); nul != std::string::npos)
        bytes.resize(nul);
    return QString::fromStdString(AnsiToUtf8(bytes));
}

QImage ImageOf(IDataObject* object)
{
    STGMEDIUM medium;
    if (!Render(object, CF_BITMAP, TYMED_GDI, medium))
        return QImage();
    QImage image;
    // This QImage constructor only refers to the bitmap's pixels. The copy gives the image its
    // own, so that it outlives the release of the medium below. A handle that is not a CBitmap
    // leaves the image null.
    if (const auto* bitmap = dynamic_cast<const CBitmap*>(medium.hBitmap.get()))
        image = QImage(reinterpret_cast<const uchar*>(bitmap->Bits()), bitmap->Width(), bitmap->Height(),
                       bitmap->BytesPerLine(), QImage::Format_RGB32)
                    .copy();
    ReleaseStgMedium(medium);
    return image;
}

QByteArray PngOf(const QImage& image)
{
    QByteArray bytes;
    if (image.isNull())
        return bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Replays the recorded metafile into an SVG file in a temporary directory and reads that file
// back. The result is empty when there is no recording or the file cannot be made.
QByteArray SvgOf(IDataObject* object)
{
    STGMEDIUM medium;
    if (!Render(object, CF_METAFILEPICT, TYMED_MFPICT, medium))
        return QByteArray();
    const std::shared_ptr<const CMetaFileDC> recording = medium.hMetaFilePict.hMF;
    QByteArray svg;
    QTemporaryDir dir;
    // An inch has 2540 HIMETRIC units, so an extent of 5080 becomes 5080 * 96 / 2540 = 192 pixels.
    // An extent of 20 comes out as 0, which is why the device below takes at least 1.
    if (recording && dir.isValid()) {
        // The picture's extent is in HIMETRIC; it is drawn at 96 pixels per inch.
        const SIZE size{static_cast<LONG>(medium.hMetaFilePict.xExt * 96 / 2540),
                        static_cast<LONG>(medium.hMetaFilePict.yExt * 96 / 2540)};
        const QString path = dir.filePath(QStringLiteral("map.svg"));
        {
            // The device is destroyed at the end of this scope, before the file is opened for
            // reading.
            CQtSvgDC dc(path.toStdString(), std::max<int>(size.cx, 1), std::max<int>(size.cy, 1));
            if (dc.IsOk()) {
                recording->Play(dc);
                dc.Finish();
            }
        }
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            svg = file.readAll();
    }
    ReleaseStgMedium(medium);
    return svg;
}

QByteArray PropertiesOf(IDataObject* object)
{
    STGMEDIUM medium;
    if (!Render(object, PersistPropsetFormat(), TYMED_HGLOBAL, medium))
        return QByteArray();
    QByteArray bytes = QByteArray::fromStdString(medium.hGlobal);
    ReleaseStgMedium(medium);
    return bytes;
}

}  // namespace

// A format that maps to two MIME types adds both, since either can be made from the same
// rendering. The checks use the same medium types as the functions that render.
QStringList MimeTypesOf(IDataObject* object)
{
    QStringList types;
    if (Offers(object, CF_TEXT, TYMED_HGLOBAL))
        types << QStringLiteral("text/plain") << QString::fromLatin1(kMimeTsv);
    if (Offers(object, CF_BITMAP, TYMED_GDI))
        types << QStringLiteral("image/png") << QStringLiteral("application/x-qt-image");
    if (Offers(object, CF_METAFILEPICT, TYMED_MFPICT))
        types << QStringLiteral("image/svg+xml");
    if (Offers(object, PersistPropsetFormat(), TYMED_HGLOBAL))
        types << QString::fromLatin1(kMimeProperties);
    return types;
}

// The list of types is taken once, here; formats and hasFormat answer from it without asking the
// object again.
CDataObjectMime::CDataObjectMime(IDataObject* object) : object(object), types(MimeTypesOf(object)) {}

CDataObjectMime::~CDataObjectMime() = default;

QStringList CDataObjectMime::formats() const
{
    return types;
}

bool CDataObjectMime::hasFormat(const QString& mimeType) const
{
    return types.contains(mimeType);
}

// Nothing is cached: each request renders anew from the object. Text and images come as bytes or
// as their Qt type, depending on what the reader asked for. A type not handled here gives an
// invalid QVariant.
QVariant CDataObjectMime::retrieveData(const QString& mimeType, QMetaType type) const
{
    IDataObject* o = object.Get();
    if (mimeType == QLatin1String("text/plain")) {
        const QString text = TextOf(o);
        if (type.id() == QMetaType::QByteArray)
            return text.toUtf8();
        return text;
    }
    if (mimeType == QLatin1String(kMimeTsv))
        return TextOf(o).toUtf8();
    if (mimeType == QLatin1String("image/png"))
        return PngOf(ImageOf(o));
    if (mimeType == QLatin1String("application/x-qt-image")) {
        if (type.id() == QMetaType::QByteArray)
            return PngOf(ImageOf(o));
        return ImageOf(o);
    }
    if (mimeType == QLatin1String("image/svg+xml"))
        return SvgOf(o);
    if (mimeType == QLatin1String(kMimeProperties))
        return PropertiesOf(o);
    return QVariant();
}

// Text and image are rendered once and stored under two types each. The result holds no reference
// to the data object, and the caller owns it until it passes it on.
QMimeData* CDataObjectMime::Rendered() const
{
    auto* plain = new QMimeData;
    IDataObject* o = object.Get();
    if (types.contains(QStringLiteral("text/plain"))) {
        const QString text = TextOf(o);
        plain->setText(text);
        plain->setData(QString::fromLatin1(kMimeTsv), text.toUtf8());
    }
    if (types.contains(QStringLiteral("image/png"))) {
        const QImage image = ImageOf(o);
        plain->setImageData(image);
        plain->setData(QStringLiteral("image/png"), PngOf(image));
    }
    if (types.contains(QStringLiteral("image/svg+xml")))
        plain->setData(QStringLiteral("image/svg+xml"), SvgOf(o));
    if (types.contains(QString::fromLatin1(kMimeProperties)))
        plain->setData(QString::fromLatin1(kMimeProperties), PropertiesOf(o));
    return plain;
}

ComPtr<IDataObject> MakeTextDataObject(const QString& text)
{
    auto source = MakeCom<COleDataSource>();
    std::string bytes = Utf8ToAnsi(text.toStdString());
    // The NUL has to be part of the data, because a std::string does not count its own terminator
    // in its size.
    bytes.push_back('\0');
    source->CacheGlobalData(CF_TEXT, std::move(bytes));
    return ComPtr<IDataObject>(source.Get());
}

// --- CQtClipboard ------------------------------------------------------------------------

CDataObjectMime* CQtClipboard::Offered() const
{
    // Two checks are needed: the pointer is null once the wrapper has been deleted, and the
    // comparison catches a wrapper that still exists after other data have taken its place.
    if (offered.isNull())
        return nullptr;
    return QGuiApplication::clipboard()->mimeData() == offered.data() ? offered.data() : nullptr;
}

bool CQtClipboard::IsFormatAvailable(UINT format) const
{
    if (CDataObjectMime* own = Offered()) {
        FORMATETC f;
        f.cfFormat = format;
        // The query has to name the medium the format travels in: a bitmap or palette as a GDI
        // object, a metafile as a picture, the rest as global memory.
        f.tymed = format == CF_BITMAP || format == CF_PALETTE ? TYMED_GDI
                  : format == CF_METAFILEPICT                 ? TYMED_MFPICT
                                                              : TYMED_HGLOBAL;
        return own->Object()->QueryGetData(f) == S_OK;
    }
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    if (data == nullptr)
        return false;
    if (format == CF_TEXT)
        return data->hasText();
    if (format == CF_BITMAP)
        return data->hasImage();
    return false;
}

// The text comes back in the ANSI code page without a closing NUL, unlike the CF_TEXT data of
// GetData.
bool CQtClipboard::GetText(std::string& text)
{
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    if (data == nullptr || !data->hasText())
        return false;
    text = Utf8ToAnsi(data->text().toStdString());
    return true;
}

bool CQtClipboard::SetText(std::string text)
{
    // The new contents are plain text, so no data object may count as offered any longer.
    offered.clear();
    QGuiApplication::clipboard()->setText(QString::fromStdString(AnsiToUtf8(text)));
    return true;
}

// Own data are fetched from the object itself, in whatever format it supports. For contents set by
// others just CF_TEXT and CF_BITMAP can be made, and the requested medium has to match.
bool CQtClipboard::GetData(const FORMATETC& format, STGMEDIUM& medium)
{
    if (CDataObjectMime* own = Offered())
        return SUCCEEDED(own->Object()->GetData(format, medium));
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    if (data == nullptr)
        return false;
    if (format.cfFormat == CF_TEXT && (format.tymed & TYMED_HGLOBAL) && data->hasText()) {
        medium.tymed = TYMED_HGLOBAL;
        medium.hGlobal = Utf8ToAnsi(data->text().toStdString());
        medium.hGlobal.push_back('\0');
        return true;
    }
    if (format.cfFormat == CF_BITMAP && (format.tymed & TYMED_GDI) && data->hasImage()) {
        // Format_RGB32 has 4 bytes per pixel, the layout ImageOf also assumes for a CBitmap, so
        // rows can be copied whole.
        const QImage image = qvariant_cast<QImage>(data->imageData()).convertToFormat(QImage::Format_RGB32);
        if (image.isNull())
            return false;
        auto bitmap = std::make_shared<CBitmap>(image.width(), image.height());
        // The row offset counts pixels while the length counts bytes: with a width of 100, row 2
        // starts 200 pixels in.
        for (int y = 0; y < image.height(); ++y)
            std::memcpy(bitmap->Bits() + static_cast<std::size_t>(y) * static_cast<std::size_t>(bitmap->Width()),
                        image.constScanLine(y), static_cast<std::size_t>(bitmap->BytesPerLine()));
        medium.tymed = TYMED_GDI;
        medium.hBitmap = bitmap;
        return true;
    }
    return false;
}

bool CQtClipboard::SetDataObject(IDataObject* object)
{
    offered.clear();
    if (object == nullptr) {
        QGuiApplication::clipboard()->clear();
        return true;
    }
    // The clipboard takes ownership of the wrapper; offered just watches it and is set after the
    // handover.
    auto* mime = new CDataObjectMime(object);
    QGuiApplication::clipboard()->setMimeData(mime);
    offered = mime;
    return true;
}

bool CQtClipboard::IsCurrent(const IDataObject* object) const
{
    const CDataObjectMime* own = Offered();
    // Compares identity, not contents: an equal object that was not the one put on the clipboard
    // is not current.
    return own != nullptr && object != nullptr && own->Object() == object;
}

bool CQtClipboard::Flush()
{
    CDataObjectMime* own = Offered();
    if (own == nullptr)
        return true;
    // Rendering has to come before setMimeData, which may delete the wrapper and with it the hold
    // on the data object.
    QMimeData* plain = own->Rendered();
    offered.clear();
    QGuiApplication::clipboard()->setMimeData(plain);
    return true;
}
