// The spatial data page ("Map Control"): the data's name and type, the scale factor,
// the zoom amount and the aspect ratio.
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QToolButton>

#include "control/tessel_ctrl.h"
#include "pages/prop_pages.h"
#include "resources/string_table.h"

// Turns the filter resource into Qt name filters, keeping their order, which Browse relies on. For
// example, "Maps (*.tab)|*.tab;*.mif||" becomes the single entry "Maps (*.tab *.mif)".
QStringList SpatialDataFilters()
{
    // The open filter is "description|pattern|...||"; Qt takes the patterns from the
    // parentheses of a description.
    const QStringList parts = QString::fromLatin1(LoadResString(IDS_OPEN_FILTER)).split(QLatin1Char('|'));
    QStringList filters;
    // Each step takes a description and its patterns. The bound drops a description without
    // patterns, and the empty part left by the closing "||" ends the list.
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        if (parts[i].isEmpty())
            break;
        QString description = parts[i];
        QString patterns = parts[i + 1];
        // Qt expects spaces between the patterns of a filter, where the resource has semicolons.
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        // Drawings are read from their interchange format.
        if (patterns == QLatin1String("*.dwg"))
            patterns += QLatin1String(" *.dxf");
        const int open = description.indexOf(QLatin1Char('('));
        // The description's own pattern list is cut off, since the full one is appended below; the
        // space before the parenthesis stays.
        if (open >= 0)
            description.truncate(open);
        filters << QStringLiteral("%1(%2)").arg(description, patterns);
    }
    return filters;
}

// Undoes the form Browse gives to several files: from "a.tab" "b.tab", each in quotes, it returns
// a.tab. Text without quotes comes back whole, and a missing closing quote takes everything after
// the first one.
QString FirstQuotedName(const QString& text)
{
    const int first = text.indexOf(QLatin1Char('"'));
    if (first < 0)
        return text;
    const int second = text.indexOf(QLatin1Char('"'), first + 1);
    return second < 0 ? text.mid(first + 1) : text.mid(first + 1, second - first - 1);
}

FileDialogRunner DefaultFileDialogRunner()
{
    return [](QWidget* parent, const QString& initialName, const QStringList& filters,
              int filterIndex) -> std::optional<CFileChoice> {
        QFileDialog dialog(parent);
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::ExistingFiles);
        dialog.setOption(QFileDialog::ReadOnly, true);
        dialog.setNameFilters(filters);
        // filterIndex counts from 1, so 2 selects filters[1]. An index outside the list leaves the
        // dialog's own default.
        if (filterIndex >= 1 && filterIndex <= filters.size())
            dialog.selectNameFilter(filters[filterIndex - 1]);
        if (!initialName.isEmpty())
            dialog.selectFile(initialName);
        if (dialog.exec() != QDialog::Accepted)
            return std::nullopt;
        CFileChoice choice;
        choice.files = dialog.selectedFiles();
        // The result counts from 1 as well; a filter that is not found gives -1 + 1 = 0, which
        // Browse ignores.
        choice.filterIndex = static_cast<int>(filters.indexOf(dialog.selectedNameFilter())) + 1;
        return choice;
    };
}

CViewerPropPage::CViewerPropPage(CTesselCtrl& control, IPagePropertyAccess& access, QWidget* parent)
    : CTintaraPropPage(control, access, QStringLiteral("Map Control"), parent),
      fileDialog(DefaultFileDialogRunner())
{
    const CDialogUnits& du = Units();
    name = new QLineEdit(this);
    SetControlId(name, 201);
    browse = new QToolButton(this);
    browse->setText(QStringLiteral("..."));
    SetControlId(browse, 203);
    type = new QComboBox(this);
    SetControlId(type, 226);
    // Browse uses the position in this box as the filter number and back again, so the entries
    // must stand in the same order as the filters of the resource.
    type->addItems({"MapInfo", "AtlasGIS", "AutoCAD"});
    scale = new QLineEdit(this);
    SetControlId(scale, 202);
    zoom = new QLineEdit(this);
    SetControlId(zoom, 205);
    keepAspect = new QCheckBox(QStringLiteral("Keep Aspect Ratio"), this);
    SetControlId(keepAspect, 228);

    AddLabel(QStringLiteral("Spatial Data &Name:"), 7, 7, name);
    du.Place(name, 70, 7, 159, 12);
    du.Place(browse, 229, 7, 14, 12);
    AddLabel(QStringLiteral("Spatial Data &Type:"), 7, 23, type);
    du.Place(type, 70, 23, 97, 12);
    AddLabel(QStringLiteral("&Scale Factor:"), 7, 39, scale);
    du.Place(scale, 70, 39, 30, 12);
    AddLabel(QStringLiteral("&Zoom Amount:"), 7, 55, zoom);
    du.Place(zoom, 70, 55, 30, 12);
    du.Place(keepAspect, 111, 46, 0, 10);
    setTabOrder(name, browse);
    setTabOrder(browse, type);
    setTabOrder(type, scale);
    setTabOrder(scale, zoom);
    setTabOrder(zoom, keepAspect);

    Watch(name);
    Watch(type);
    Watch(scale);
    Watch(zoom);
    Watch(keepAspect);
    connect(browse, &QToolButton::clicked, this, &CViewerPropPage::Browse);
}

void CViewerPropPage::Browse()
{
    const QStringList filters = SpatialDataFilters();
    const std::optional<CFileChoice> choice =
        fileDialog(this, FirstQuotedName(name->text()), filters, type->currentIndex() + 1);
    // A cancelled dialog changes neither the name nor the type.
    if (!choice || choice->files.isEmpty())
        return;
    QString text;
    if (choice->files.size() == 1) {
        text = choice->files.front();
    } else {
        // Each of several names is quoted and followed by a space, so names that contain spaces
        // stay apart. A single file is stored without quotes.
        for (const QString& file : choice->files)
            text += QStringLiteral("\"%1\" ").arg(file);
    }
    const int index = choice->filterIndex - 1;
    if (index >= 0 && index < type->count())
        type->setCurrentIndex(index);
    // Qt sends no change signal when the chosen type is the one already set, so the status of the
    // box is set explicitly.
    SetControlStatus(type, true);
    name->setText(text);
}

void CViewerPropPage::DoDataExchange(CDataExchange& dx)
{
    // The name is written before the type: a change of both opens the data with the old
    // type first, then again with the new one.
    DdpText(dx, name, "SpatialDataName");
    // The lower limit lies just above zero, which keeps a scale factor of 0 out of range.
    DdpDouble(dx, scale, "ScaleFactor", 1e-7, 10000.0, QStringLiteral("Scale Factor"));
    DdpDouble(dx, zoom, "ZoomAmount", 1.0, 1000.0, QStringLiteral("Zoom Amount"));
    // The type is exchanged by its text, not its position, so rewording an entry of the box
    // changes the value the control is given.
    DdpCBString(dx, type, "SpatialDataType");
    DdpCheck(dx, keepAspect, "KeepAspect");
}
