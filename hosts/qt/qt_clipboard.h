// The system clipboard as the control's clipboard. A data object the control puts on it
// is offered to other programs under MIME types, each rendered from the data object
// when a reader asks for it:
//
//     CF_TEXT                 text/plain, text/tab-separated-values
//     CF_BITMAP               image/png, application/x-qt-image
//     CF_METAFILEPICT         image/svg+xml (the recording replayed into SVG)
//     the properties          application/x-tintara-properties
//
// Flush renders every format into plain data, so that the clipboard keeps them after
// the control is gone. Reading goes the other way: text on the clipboard is CF_TEXT in
// the ANSI code page, an image is CF_BITMAP.
#pragma once

#include <QMimeData>
#include <QPointer>
#include <string>

#include "platform/olectl/control_site.h"

inline constexpr char kMimeTsv[] = "text/tab-separated-values";
inline constexpr char kMimeProperties[] = "application/x-tintara-properties";

// The MIME types under which object's formats are offered, in order.
QStringList MimeTypesOf(IDataObject* object);

class CDataObjectMime : public QMimeData {
    Q_OBJECT
public:
    explicit CDataObjectMime(IDataObject* object);
    ~CDataObjectMime() override;
    IDataObject* Object() const { return object.Get(); }
    QStringList formats() const override;
    bool hasFormat(const QString& mimeType) const override;
    // Plain data holding every format, rendered now.
    QMimeData* Rendered() const;

protected:
    QVariant retrieveData(const QString& mimeType, QMetaType type) const override;

private:
    ComPtr<IDataObject> object;
    QStringList types;
};

// An IDataObject offering text as CF_TEXT (ANSI, closed by a NUL), for a drop of text.
ComPtr<IDataObject> MakeTextDataObject(const QString& text);

class CQtClipboard : public IClipboard {
public:
    bool IsFormatAvailable(UINT format) const override;
    bool GetText(std::string& text) override;
    bool SetText(std::string text) override;
    bool GetData(const FORMATETC& format, STGMEDIUM& medium) override;
    bool SetDataObject(IDataObject* object) override;
    bool IsCurrent(const IDataObject* object) const override;
    bool Flush() override;

    // The data object's MIME data while they are on the clipboard, else null.
    CDataObjectMime* Offered() const;

private:
    QPointer<CDataObjectMime> offered;
};
