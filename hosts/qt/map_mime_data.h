// The map's data on the clipboard: formats rendered when a reader asks for them, from
// the control as it is at that moment.
#pragma once

#include <QMimeData>
#include <QPointer>

class TintaraWidget;

inline constexpr char kMimeTsv[] = "text/tab-separated-values";
inline constexpr char kMimeProperties[] = "application/x-tintara-properties";

class CMapMimeData : public QMimeData {
    Q_OBJECT
public:
    explicit CMapMimeData(TintaraWidget* source);
    QStringList formats() const override;
    bool hasFormat(const QString& mimeType) const override;
    // Plain data holding every format rendered now.
    QMimeData* Rendered() const;

protected:
    QVariant retrieveData(const QString& mimeType, QMetaType type) const override;

private:
    QPointer<TintaraWidget> source;
};

// The formats of the map's data, rendered from widget's control.
QByteArray RenderMapPng(TintaraWidget& widget);
QImage RenderMapImage(TintaraWidget& widget);
QByteArray RenderMapSvg(TintaraWidget& widget);
QString RenderDataText(TintaraWidget& widget);
QByteArray RenderProperties(TintaraWidget& widget);
