/*
 * Gives a script access to the headless site's clipboard, turning its formats into strings, a PNG
 * file or an SVG file. The two save methods fetch their data through Read, which asks for a format
 * in one kind of medium and raises the script error itself when that fails. Other failures are
 * raised through the engine as well, after which the method simply returns. The object keeps only
 * references to the engine and the site, so both must outlive it.
 */
#include "hosts/cli/script_clipboard.h"

#include <QImage>
#include <QSaveFile>

#include "hosts/cli/script_engine.h"
#include "platform/com/bstr.h"
#include "platform/gdi/metafile_dc.h"
#include "platform/olectl/headless_site.h"
#include "platform/qt/qt_vector_dc.h"

namespace tintara::cli {

namespace {

// Pixels at 96 dots per inch of a length in HIMETRIC units (0.01 mm), at least 1.
int HimetricToPixels(int himetric)
{
    // An inch is 2540 units, and adding half of that rounds to the nearest pixel: 1000 units give
    // 97270 / 2540 = 38. The product is taken in long long because a large extent times 96 would
    // overflow an int. The result is held between 1 and 16384.
    const long long pixels = (static_cast<long long>(himetric) * 96 + 1270) / 2540;
    return pixels < 1 ? 1 : pixels > 16384 ? 16384 : static_cast<int>(pixels);
}

}  // namespace

CScriptClipboard::CScriptClipboard(CScriptEngine& engine, CHeadlessSite& site) : engine(engine), site(site) {}

bool CScriptClipboard::Read(CLIPFORMAT format, DWORD tymed, STGMEDIUM& medium, const char* member)
{
    FORMATETC f;
    f.cfFormat = format;
    f.tymed = tymed;
    // The medium that came back is checked as well, since callers go straight to the member that
    // belongs to the tymed they asked for.
    if (site.clipboard.GetData(f, medium) && (medium.tymed & tymed) != 0)
        return true;
    engine.ThrowError(E_FAIL, std::string("host.clipboard.") + member + ": the clipboard holds no " +
                                  GetClipboardFormatName(format));
    return false;
}

QJSValue CScriptClipboard::formats()
{
    const std::vector<CLIPFORMAT> offered = site.clipboard.Formats();
    QJSValue list = engine.Js().newArray(quint32(offered.size()));
    for (std::size_t i = 0; i < offered.size(); ++i)
        list.setProperty(quint32(i), QString::fromStdString(GetClipboardFormatName(offered[i])));
    return list;
}

QJSValue CScriptClipboard::text()
{
    std::string bytes;
    // No text gives null, which a script can tell from an empty string.
    if (!site.clipboard.GetText(bytes))
        return QJSValue(QJSValue::NullValue);
    return QJSValue(QString::fromStdString(AnsiToUtf8(bytes)));
}

void CScriptClipboard::setText(const QString& s)
{
    if (!site.clipboard.SetText(Utf8ToAnsi(s.toStdString())))
        engine.ThrowError(E_FAIL, "host.clipboard.setText: the clipboard cannot be opened");
}

void CScriptClipboard::saveImage(const QString& path)
{
    STGMEDIUM medium;
    // Read has already thrown into the script, so there is nothing to add here.
    if (!Read(CF_BITMAP, TYMED_GDI, medium, "saveImage"))
        return;
    // The handle is a general GDI object; its type must be confirmed before the static_cast below.
    if (!medium.hBitmap || medium.hBitmap->Type() != GdiObjectType::Bitmap) {
        engine.ThrowError(E_FAIL, "host.clipboard.saveImage: the clipboard's CF_BITMAP is not a bitmap");
        return;
    }
    const auto& bitmap = static_cast<const CBitmap&>(*medium.hBitmap);
    // QImage does not copy these pixels, so medium must keep the bitmap alive until the image has
    // been saved.
    const QImage image(reinterpret_cast<const uchar*>(bitmap.Bits()), bitmap.Width(), bitmap.Height(),
                       bitmap.BytesPerLine(), QImage::Format_RGB32);
    // QSaveFile replaces the target only on commit, so a failed save leaves an existing file as it
    // was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || !image.save(&file, "PNG") || !file.commit())
        engine.ThrowError(E_FAIL, "host.clipboard.saveImage: cannot write " + path.toStdString());
}

void CScriptClipboard::saveMetafile(const QString& path)
{
    STGMEDIUM medium;
    if (!Read(CF_METAFILEPICT, TYMED_MFPICT, medium, "saveMetafile"))
        return;
    const METAFILEPICT& picture = medium.hMetaFilePict;
    if (!picture.hMF) {
        engine.ThrowError(E_FAIL, "host.clipboard.saveMetafile: the metafile picture is empty");
        return;
    }
    // The picture's extents are in HIMETRIC and set the size of the SVG in pixels.
    CQtSvgDC svg(path.toStdString(), HimetricToPixels(picture.xExt), HimetricToPixels(picture.yExt));
    if (!svg.IsOk()) {
        engine.ThrowError(E_FAIL, "host.clipboard.saveMetafile: cannot write " + path.toStdString());
        return;
    }
    picture.hMF->Play(svg);
    // Output can still fail after a good start, so the result of finishing the file is checked
    // too.
    if (!svg.Finish())
        engine.ThrowError(E_FAIL, "host.clipboard.saveMetafile: cannot write " + path.toStdString());
}

void CScriptClipboard::clear()
{
    site.clipboard.Empty();
}

}  // namespace tintara::cli
