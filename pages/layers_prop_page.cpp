// The layers page: three checked lists of the open data's layers, for their Visible,
// Shadable and Pickable flags.
#include <QLabel>
#include <QListWidget>

#include "control/tessel_ctrl.h"
#include "model/data_source.h"
#include "pages/prop_pages.h"

namespace {

// Sorting stays off because DoDataExchange pairs row i of each list with layer i; a reordered list
// would write flags to the wrong layers.
QListWidget* MakeCheckList(QWidget* parent, int id)
{
    auto* list = new QListWidget(parent);
    SetControlId(list, id);
    list->setSortingEnabled(false);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    return list;
}

}  // namespace

CLayersPropPage::CLayersPropPage(CTesselCtrl& control, IPagePropertyAccess& access, QWidget* parent)
    : CTintaraPropPage(control, access, QStringLiteral("Layers"), parent)
{
    const CDialogUnits& du = Units();
    visible = MakeCheckList(this, 225);
    shadable = MakeCheckList(this, 226);
    pickable = MakeCheckList(this, 221);
    AddLabel(QStringLiteral("&Visible:"), 7, 7, visible);
    du.Place(visible, 7, 18, 70, 85);
    AddLabel(QStringLiteral("&Shadable:"), 90, 7, shadable);
    du.Place(shadable, 90, 18, 70, 85);
    AddLabel(QStringLiteral("&Pickable:"), 173, 7, pickable);
    du.Place(pickable, 173, 18, 70, 85);
    // itemChanged also fires while a load sets the check marks; MarkDirty ignores it then, because
    // Load holds the loading flag.
    for (QListWidget* list : {visible, shadable, pickable})
        connect(list, &QListWidget::itemChanged, this, [this] { MarkDirty(); });
}

// Unlike the property bindings, this page queues nothing in dx.puts: the saving pass writes
// straight into the data source's layers. It never calls Fail, so Apply has nothing to refuse
// here.
void CLayersPropPage::DoDataExchange(CDataExchange& dx)
{
    CTesselCtrl& control = Control();
    CSpatialDataSource& source = control.CurrentSource();
    const std::vector<CMapLayer>& layers = source.Layers();
    if (!dx.saveAndValidate) {
        rememberedName = control.GetSpatialDataName();
        for (QListWidget* list : {visible, shadable, pickable})
            list->clear();
        for (const CMapLayer& layer : layers) {
            const QString name = FromAnsi(layer.name);
            const std::pair<QListWidget*, BOOL> rows[] = {
                {visible, layer.visible}, {shadable, layer.shadable}, {pickable, layer.pickable}};
            for (const auto& [list, on] : rows) {
                // Constructing the item with its list as parent appends it at once, so the three
                // lists get their rows in the order of the layers.
                auto* item = new QListWidgetItem(name, list);
                item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
                item->setCheckState(on ? Qt::Checked : Qt::Unchecked);
            }
        }
        return;
    }
    // The rows stand for the layers only while the same data are open.
    if (control.GetSpatialDataName() != rememberedName || visible->count() == 0)
        return;
    // The layer count may differ from the number of rows loaded, so the smaller of the two bounds
    // the loop: 5 rows over 3 layers write layers 0 to 2.
    const int rows = std::min<int>(visible->count(), static_cast<int>(layers.size()));
    for (int i = 0; i < rows; ++i) {
        CMapLayer& layer = source.EditLayer(static_cast<std::size_t>(i));
        // Each flag is copied from its check mark whether or not the user touched that row.
        layer.visible = visible->item(i)->checkState() == Qt::Checked;
        if (i < shadable->count())
            layer.shadable = shadable->item(i)->checkState() == Qt::Checked;
        if (i < pickable->count())
            layer.pickable = pickable->item(i)->checkState() == Qt::Checked;
    }
    control.SetModifiedFlag();
    control.SetNeedsRedraw();
    control.InvalidateControl();
}
