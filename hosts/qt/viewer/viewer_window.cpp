/*
 * Implements the viewer's command line and main window around one TintaraWidget. Menu actions,
 * dropped files and the start-up options end in the same open, save and export methods, which work
 * through the widget or the control inside it and report in the status bar. The bins dock is a
 * view of the control's thematic bins, so code that may change them calls refreshBins afterwards,
 * directly or through the widget's signals. Those signals also drive the coordinate label and the
 * text shown for picked features.
 */
#include "hosts/qt/viewer/viewer_window.h"

#include <QAction>
#include <QApplication>
#include <QDockWidget>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeySequence>
#include <QLabel>
#include <QMenuBar>
#include <QStatusBar>

#include "control/tessel_ctrl.h"
#include "hosts/qt/tintara_widget.h"
#include "model/data_source.h"
#include "pages/about_box.h"
#include "pages/bin_list.h"
#include "pages/prop_page.h"
#include "pages/prop_pages.h"
#include "pages/property_frame.h"
#include "platform/com/bstr.h"
#include "platform/qt/qt_memory_dc.h"
#include "platform/qt/qt_vector_dc.h"

// Walks the arguments once; an option consumes the argument after it. A repeated option overwrites
// its earlier value. On failure, options keeps whatever was parsed before the bad argument, so the
// caller must not go on to use it.
bool ParseViewerOptions(const QStringList& args, ViewerOptions& options, QString& error)
{
    for (int i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        QString* target = nullptr;
        if (arg == QLatin1String("--type"))
            target = &options.type;
        else if (arg == QLatin1String("--data"))
            target = &options.dataFile;
        else if (arg == QLatin1String("--properties"))
            target = &options.propertiesFile;
        if (target != nullptr) {
            // An option at the very end has no value to take. Otherwise the next argument is taken
            // as it stands, even when it begins with dashes.
            if (i + 1 >= args.size()) {
                error = QStringLiteral("%1 needs a value").arg(arg);
                return false;
            }
            *target = args[++i];
            continue;
        }
        // Only two leading dashes mark an option here, so an argument such as -map.tab passes on
        // as a file name.
        if (arg.startsWith(QLatin1String("--"))) {
            error = QStringLiteral("unknown option %1").arg(arg);
            return false;
        }
        if (!options.spatialData.isEmpty()) {
            error = QStringLiteral("more than one spatial data file: %1").arg(arg);
            return false;
        }
        options.spatialData = arg;
    }
    return true;
}

// The order matters: refreshBins reads both the map widget and the bins list, so it runs last, and
// the signals are connected only once the widgets their handlers use exist. The child widgets are
// owned by Qt's parent chain and need no delete.
ViewerWindow::ViewerWindow(QWidget* parent, CContainedControl::Creation creation) : QMainWindow(parent)
{
    setWindowTitle(QStringLiteral("Tintara Viewer"));
    setWindowIcon(TintaraIcon());
    mapWidget = new TintaraWidget(this, creation);
    setCentralWidget(mapWidget);

    auto* dock = new QDockWidget(QStringLiteral("Bins"), this);
    // Qt's saveState and restoreState recognise a dock by its object name, which therefore should
    // stay stable and unique in the window.
    dock->setObjectName(QStringLiteral("binsDock"));
    bins = new CBinListBox(dock);
    bins->setMinimumWidth(180);
    dock->setWidget(bins);
    addDockWidget(Qt::RightDockWidgetArea, dock);

    coords = new QLabel(this);
    // A permanent widget sits at the right of the status bar, where temporary messages don't cover
    // it, so the coordinates stay readable while a message is shown.
    statusBar()->addPermanentWidget(coords);
    buildMenus();

    // Each of these three signals may mean that the bins or their colours differ, and a refresh
    // rebuilds the whole list, so running it more than once for one change costs time but does no
    // harm.
    connect(mapWidget, &TintaraWidget::change, this, [this] { refreshBins(); });
    connect(mapWidget, &TintaraWidget::propertyChanged, this, [this] { refreshBins(); });
    connect(mapWidget, &TintaraWidget::modifiedChanged, this, [this] { refreshBins(); });
    connect(mapWidget, &TintaraWidget::mouseMove, this, [this] { mouseMoved(); });
    connect(mapWidget, &TintaraWidget::click, this, [this] { showPicked(); });
    connect(mapWidget, &TintaraWidget::filesDropped, this, &ViewerWindow::filesDropped);
    resize(800, 520);
    refreshBins();
}

// The actions are owned by their menus. The lambdas read mapWidget when triggered, not when the
// menu is built.
void ViewerWindow::buildMenus()
{
    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    file->addAction(QStringLiteral("&Open spatial data…"), QKeySequence::Open, this,
                    &ViewerWindow::openSpatialDataDialog);
    file->addAction(QStringLiteral("Open &document…"), this, &ViewerWindow::openDocumentDialog);
    file->addAction(QStringLiteral("&Save document…"), QKeySequence::Save, this, &ViewerWindow::saveDocumentDialog);
    file->addAction(QStringLiteral("&Export map…"), this, &ViewerWindow::exportDialog);
    file->addSeparator();
    file->addAction(QStringLiteral("&Quit"), QKeySequence(Qt::CTRL | Qt::Key_Q), this, &QWidget::close);

    QMenu* edit = menuBar()->addMenu(QStringLiteral("&Edit"));
    edit->addAction(QStringLiteral("&Copy map"), QKeySequence(Qt::CTRL | Qt::Key_C), this, [this] {
        mapWidget->copyMap();
        showMessage(QStringLiteral("Map copied"));
    });
    edit->addAction(QStringLiteral("&Paste data"), QKeySequence(Qt::CTRL | Qt::Key_V), this, [this] {
        if (!mapWidget->pasteData())
            showMessage(QStringLiteral("The clipboard holds no text"));
        refreshBins();
    });

    QMenu* view = menuBar()->addMenu(QStringLiteral("&View"));
    QAction* in = view->addAction(QStringLiteral("Zoom &In"), this, &ViewerWindow::zoomIn);
    // Two shortcuts, because on many keyboards plus is the shifted equals key: Ctrl with that key
    // then zooms in with or without Shift.
    in->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Plus), QKeySequence(Qt::CTRL | Qt::Key_Equal)});
    view->addAction(QStringLiteral("Zoom &Out"), QKeySequence(Qt::CTRL | Qt::Key_Minus), this, &ViewerWindow::zoomOut);
    view->addAction(QStringLiteral("&Reset view"), QKeySequence(Qt::CTRL | Qt::Key_0), this, &ViewerWindow::resetView);

    QMenu* map = menuBar()->addMenu(QStringLiteral("&Map"));
    map->addAction(QStringLiteral("&Properties…"), this, &ViewerWindow::showProperties);

    QMenu* help = menuBar()->addMenu(QStringLiteral("&Help"));
    help->addAction(QStringLiteral("&About"), this, [this] { ShowAboutBox(this); });
}

// For outcomes of an action: the text goes away after 8000 ms. showPicked bypasses this method so
// that its text has no time limit.
void ViewerWindow::showMessage(const QString& text)
{
    statusBar()->showMessage(text, 8000);
}

QStringList ViewerWindow::openFilters()
{
    QStringList filters = SpatialDataFilters();
    filters << QStringLiteral("DXF drawings (*.dxf)");
    return filters;
}

// Entry i of types belongs to entry i of openFilters, which is the list from SpatialDataFilters
// with DXF added last; the two must be changed together. An index outside 0 to 3, such as the -1
// of a failed search, gives an empty type.
QString ViewerWindow::typeOfFilter(int index)
{
    static const char* const types[] = {"MapInfo", "AtlasGIS", "AutoCAD", "AutoCAD"};
    return index >= 0 && index < 4 ? QString::fromLatin1(types[index]) : QString();
}

// The window title follows the file only after a successful open, so after a failure it still
// names the previous one.
bool ViewerWindow::openSpatialData(const QString& path, const QString& type)
{
    if (!mapWidget->openSpatialData(path, type)) {
        showMessage(QStringLiteral("Could not open %1").arg(path));
        return false;
    }
    setWindowTitle(QStringLiteral("%1 - Tintara Viewer").arg(QFileInfo(path).fileName()));
    showMessage(QStringLiteral("Opened %1").arg(path));
    refreshBins();
    return true;
}

bool ViewerWindow::openDataFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        showMessage(QStringLiteral("Could not read %1").arg(path));
        return false;
    }
    // Data files hold text in the ANSI code page, as the clipboard text does.
    const std::string bytes = file.readAll().toStdString();
    // The file's text takes the widget's path for dropped text, converted from ANSI to UTF-8 and
    // then to a QString. The bins are refreshed whatever dropText returns.
    const bool ok = mapWidget->dropText(QString::fromStdString(AnsiToUtf8(bytes)));
    refreshBins();
    return ok;
}

// Hands the file's bytes to the control without converting them. The string view points into the
// local byte array, which outlives the call.
bool ViewerWindow::openDocument(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        showMessage(QStringLiteral("Could not read %1").arg(path));
        return false;
    }
    const QByteArray text = file.readAll();
    try {
        mapWidget->control().LoadPropertiesText(
            std::string_view(text.constData(), static_cast<std::size_t>(text.size())));
    } catch (const CDispatchException& e) {
        // Only the control's dispatch exceptions become a message; others pass to the caller. The
        // arg call with two strings fills both places at once, so a path that itself contains %2
        // is not expanded again.
        showMessage(QStringLiteral("Could not load %1: %2").arg(path, QString::fromStdString(e.Description())));
        return false;
    }
    refreshBins();
    return true;
}

bool ViewerWindow::saveDocument(const QString& path)
{
    QFile file(path);
    // The text is made before the file is opened for truncation, so an exception while making it
    // leaves an existing file as it was.
    const std::string text = mapWidget->control().SavePropertiesText();
    // A short write counts as a failure, just as a failed open does. The open must stand first,
    // since write needs an open file.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(text.data(), static_cast<qint64>(text.size())) != static_cast<qint64>(text.size())) {
        showMessage(QStringLiteral("Could not write %1").arg(path));
        return false;
    }
    showMessage(QStringLiteral("Saved %1").arg(path));
    return true;
}

// The suffix alone picks the format, without regard to case: plan.v2.PNG gives png. A name with
// another suffix, or with none, draws nothing and ends in the failure message.
bool ViewerWindow::exportMap(const QString& path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    CTesselCtrl& control = mapWidget->control();
    // Runs before the size is read below, because that size becomes the size of the exported
    // picture.
    mapWidget->syncControlSize();
    int w = 0;
    int h = 0;
    control.GetControlSize(&w, &h);
    // At least one unit each way, so that a control with no extent yet still gives the device
    // contexts a usable size.
    w = std::max(w, 1);
    h = std::max(h, 1);
    const RECT r{0, 0, w, h};
    bool ok = false;
    if (suffix == QLatin1String("png")) {
        CQtBitmapDC dc(w, h);
        control.DrawMap(&dc, r, r);
        ok = dc.Image().save(path, "PNG");
    } else if (suffix == QLatin1String("svg") || suffix == QLatin1String("pdf")) {
        std::unique_ptr<CQtVectorDC> dc;
        if (suffix == QLatin1String("svg"))
            dc = std::make_unique<CQtSvgDC>(path.toStdString(), w, h);
        else
            dc = std::make_unique<CQtPdfDC>(path.toStdString(), w, h);
        // Drawing starts only on a context that opened properly, and the export counts as done
        // only when Finish reports success. Leaving Finish out would leave ok false.
        if (dc->IsOk()) {
            control.OnDrawMetafile(dc.get(), r);
            ok = dc->Finish();
        }
    }
    showMessage(ok ? QStringLiteral("Exported %1").arg(path) : QStringLiteral("Could not export %1").arg(path));
    return ok;
}

// Loads in a fixed order, document, spatial data, then data file, so that each step acts on the
// state left by the one before. The open call stands left of && on purpose: written the other way
// round, an earlier failure would skip the later files.
bool ViewerWindow::apply(const ViewerOptions& options)
{
    bool ok = true;
    if (!options.propertiesFile.isEmpty())
        ok = openDocument(options.propertiesFile) && ok;
    if (!options.spatialData.isEmpty())
        ok = openSpatialData(options.spatialData, options.type) && ok;
    if (!options.dataFile.isEmpty())
        ok = openDataFile(options.dataFile) && ok;
    return ok;
}

// Multiplies by the control's zoom amount, and zoomOut divides by the same amount, so the pair
// cancel out: with an amount of 2, a scale of 1 goes to 2 and back to 1.
void ViewerWindow::zoomIn()
{
    CTesselCtrl& c = mapWidget->control();
    c.SetScaleFactor(c.GetScaleFactor() * c.GetZoomAmount());
}

void ViewerWindow::zoomOut()
{
    CTesselCtrl& c = mapWidget->control();
    c.SetScaleFactor(c.GetScaleFactor() / c.GetZoomAmount());
}

void ViewerWindow::resetView()
{
    mapWidget->control().RestoreDefaultView();
}

// The list gets a pointer to the control's own records, not a copy made here, and rows that are
// indexes into them. When the records change, the list must be filled again, which is why so many
// paths lead here. The palette and records are set before the first row is added.
void ViewerWindow::refreshBins()
{
    const CTesselCtrl& control = mapWidget->control();
    const std::vector<CBinRecord>& records = control.Thematic().Bins();
    bins->SetPalette(control.Palette());
    bins->SetBins(&records);
    bins->Reset();
    for (int i = 0; i < static_cast<int>(records.size()); ++i)
        bins->AddBin(i);
}

// The frame works on the live control, and the bins are rebuilt once it returns.
void ViewerWindow::showProperties()
{
    ShowPropertyFrame(mapWidget->control(), this);
    refreshBins();
}

void ViewerWindow::openSpatialDataDialog()
{
    QFileDialog dialog(this, QStringLiteral("Open spatial data"));
    dialog.setFileMode(QFileDialog::ExistingFile);
    const QStringList filters = openFilters();
    dialog.setNameFilters(filters);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    // The chosen filter decides the type, not the file's name. Its position is looked up in the
    // same list the dialog was given; when it isn't found, the type is empty.
    openSpatialData(dialog.selectedFiles().front(),
                    typeOfFilter(static_cast<int>(filters.indexOf(dialog.selectedNameFilter()))));
}

void ViewerWindow::openDocumentDialog()
{
    const QString path =
        QFileDialog::getOpenFileName(this, QStringLiteral("Open document"), QString(),
                                     QStringLiteral("Tintara documents (*.tintara *.txt);;All files (*)"));
    // An empty path means the dialog was cancelled; the save and export dialogs follow the same
    // rule.
    if (!path.isEmpty())
        openDocument(path);
}

void ViewerWindow::saveDocumentDialog()
{
    const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Save document"), QString(),
                                                      QStringLiteral("Tintara documents (*.tintara)"));
    if (!path.isEmpty())
        saveDocument(path);
}

void ViewerWindow::exportDialog()
{
    const QString path =
        QFileDialog::getSaveFileName(this, QStringLiteral("Export map"), QString(),
                                     QStringLiteral("PNG images (*.png);;SVG drawings (*.svg);;PDF documents (*.pdf)"));
    if (!path.isEmpty())
        exportMap(path);
}

// Takes the files in order. One whose name yields a spatial type is opened as a map, and anything
// else is read as a data file, so the order of a mixed drop affects what the data meets.
void ViewerWindow::filesDropped(const QStringList& files)
{
    for (const QString& file : files) {
        if (!TintaraWidget::typeForFile(file).isEmpty())
            openSpatialData(file);
        else
            openDataFile(file);
    }
}

void ViewerWindow::mouseMoved()
{
    const CTesselCtrl& control = mapWidget->control();
    // Fixed notation without decimals: 1234567.8 shows as 1234568 and never turns into an
    // exponent.
    coords->setText(
        QStringLiteral("X: %1  Y: %2")
            .arg(QString::number(control.GetCurDataX(), 'f', 0), QString::number(control.GetCurDataY(), 'f', 0)));
}

QString ViewerWindow::pickedText() const
{
    // "layer: name (alias)" for each picked feature.
    const CTesselCtrl& control = mapWidget->control();
    QStringList parts;
    for (const CPickedFeature& picked : control.PickedFeatures()) {
        // A pick without a feature has no name to show and is left out.
        if (picked.feature == nullptr)
            continue;
        QString part = QStringLiteral("%1: %2").arg(QString::fromStdString(AnsiToUtf8(picked.layerName)),
                                                    QString::fromStdString(AnsiToUtf8(picked.feature->name)));
        // AliasOf gives null when the name has no alias. With one, layer Roads, name A1 and alias
        // Main give "Roads: A1 (Main)"; without it, "Roads: A1".
        if (const std::string* alias = control.Thematic().AliasOf(picked.feature->name.Str()))
            part += QStringLiteral(" (%1)").arg(QString::fromStdString(AnsiToUtf8(*alias)));
        parts << part;
    }
    return parts.join(QStringLiteral("; "));
}

// A click that picks nothing leaves the current message alone. The text has no timeout and stays
// until another message replaces it.
void ViewerWindow::showPicked()
{
    const QString text = pickedText();
    if (!text.isEmpty())
        statusBar()->showMessage(text);
}
