// The viewer's main window: the map widget, the menus, the status bar with the data
// coordinates under the mouse, and a dock with the bins.
#pragma once

#include <QMainWindow>
#include <QStringList>

#include "module/contained_control.h"

class QLabel;
class CBinListBox;
class TintaraWidget;

struct ViewerOptions {
    QString spatialData;
    QString type;
    QString dataFile;
    QString propertiesFile;
};

// Parses the command line (without the program name). False, with error set, for an
// unknown option or a missing value.
bool ParseViewerOptions(const QStringList& args, ViewerOptions& options, QString& error);

class ViewerWindow : public QMainWindow {
    Q_OBJECT
public:
    // The map's control is created through the registry when the control module is
    // registered (else the linked-in one), unless creation says otherwise.
    explicit ViewerWindow(QWidget* parent = nullptr,
                          CContainedControl::Creation creation = CContainedControl::Creation::ByName);

    TintaraWidget* map() const { return mapWidget; }
    CBinListBox* binList() const { return bins; }
    QLabel* coordinates() const { return coords; }

    // Each returns false and shows the reason in the status bar when it fails.
    bool openSpatialData(const QString& path, const QString& type = QString());
    bool openDataFile(const QString& path);
    bool openDocument(const QString& path);
    bool saveDocument(const QString& path);
    // PNG, SVG or PDF by the file's extension.
    bool exportMap(const QString& path);
    // Opens what options name; false when one of them failed.
    bool apply(const ViewerOptions& options);

    void zoomIn();
    void zoomOut();
    void resetView();
    // Rebuilds the bins dock from the control's bins.
    void refreshBins();
    // Opens the property frame modally.
    void showProperties();

    // The picked features as the status bar shows them after a click.
    QString pickedText() const;

    // The file dialog filters of "Open spatial data", and the type each one opens.
    static QStringList openFilters();
    static QString typeOfFilter(int index);

private:
    void buildMenus();
    void showMessage(const QString& text);
    void openSpatialDataDialog();
    void openDocumentDialog();
    void saveDocumentDialog();
    void exportDialog();
    void filesDropped(const QStringList& files);
    void mouseMoved();
    void showPicked();

    TintaraWidget* mapWidget;
    CBinListBox* bins;
    QLabel* coords;
};
