// The alias page: a layer list, the sorted list of that layer's features, and the alias
// of the selected feature.
#include <QComboBox>
#include <QLineEdit>
#include <algorithm>

#include "control/tessel_ctrl.h"
#include "model/data_source.h"
#include "pages/prop_pages.h"

namespace {

constexpr int kIndexRole = Qt::UserRole + 1;  // the layer's or the feature's index

}  // namespace

// Only builds and connects the controls; the lists stay empty until DoDataExchange runs in its
// loading direction.
CAliasPropPage::CAliasPropPage(CTesselCtrl& control, IPagePropertyAccess& access, QWidget* parent)
    : CTintaraPropPage(control, access, QStringLiteral("Feature Alias"), parent)
{
    const CDialogUnits& du = Units();
    layer = new QComboBox(this);
    SetControlId(layer, 223);
    feature = new QComboBox(this);
    SetControlId(feature, 224);
    alias = new QLineEdit(this);
    SetControlId(alias, 225);
    AddLabel(QStringLiteral("&Layer:"), 7, 7, layer);
    du.Place(layer, 7, 18, 120, 12);
    AddLabel(QStringLiteral("&Feature:"), 7, 36, feature);
    du.Place(feature, 7, 47, 120, 12);
    AddLabel(QStringLiteral("Alia&s:"), 7, 65, alias);
    du.Place(alias, 7, 76, 120, 12);
    Watch(alias);
    // clear, addItem and setCurrentIndex on a combo box can emit this signal too. The filling flag
    // keeps the handlers from running against half-filled lists.
    connect(layer, &QComboBox::currentIndexChanged, this, [this] {
        if (filling)
            return;
        FillFeatures();
    });
    connect(feature, &QComboBox::currentIndexChanged, this, [this] {
        if (filling)
            return;
        ShowAlias();
    });
}

// Rebuilds the feature list for the selected layer. It ends in ShowAlias even when there is no
// layer or no feature, so the edit box never keeps the text of an earlier selection.
void CAliasPropPage::FillFeatures()
{
    filling = true;
    feature->clear();
    const std::vector<CMapLayer>& layers = Control().CurrentSource().Layers();
    // The row's stored index is used, with -1 for no selection. It is checked against the current
    // layers because they may have changed since the list was filled.
    const int li = layer->currentIndex() < 0 ? -1 : layer->itemData(layer->currentIndex(), kIndexRole).toInt();
    if (li >= 0 && li < static_cast<int>(layers.size())) {
        const std::vector<CFeatureEntry>& features = layers[static_cast<std::size_t>(li)].features;
        // Sorted as a sorted list sorts: alphabetically without regard to case.
        std::vector<int> order(features.size());
        // Indices are sorted instead of the entries, so each row can still name its feature's
        // place in the layer. For features b, A, c the order becomes 1, 0, 2, and the first row
        // shows A and stores 1.
        for (std::size_t i = 0; i < order.size(); ++i)
            order[i] = static_cast<int>(i);
        std::vector<QString> names(features.size());
        for (std::size_t i = 0; i < features.size(); ++i)
            names[i] = FromAnsi(features[i].name.Str());
        // The sort is stable, so names that differ only in case keep their order in the layer.
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
            return QString::compare(names[static_cast<std::size_t>(a)], names[static_cast<std::size_t>(b)],
                                    Qt::CaseInsensitive) < 0;
        });
        for (int i : order) {
            feature->addItem(names[static_cast<std::size_t>(i)]);
            feature->setItemData(feature->count() - 1, i, kIndexRole);
        }
        if (feature->count() > 0)
            feature->setCurrentIndex(0);
    }
    // The handlers were silent during the fill, so the alias is brought up to date once here.
    filling = false;
    ShowAlias();
}

// Finds the selected feature again from the two stored indices. With no valid selection, or a
// feature without an alias, the text stays empty.
void CAliasPropPage::ShowAlias()
{
    // A changed alias that was not applied is dropped with the selection it belonged to.
    QString text;
    const CFeatureEntry* entry = nullptr;
    const std::vector<CMapLayer>& layers = Control().CurrentSource().Layers();
    const int li = layer->currentIndex() < 0 ? -1 : layer->itemData(layer->currentIndex(), kIndexRole).toInt();
    const int fi = feature->currentIndex() < 0 ? -1 : feature->itemData(feature->currentIndex(), kIndexRole).toInt();
    if (li >= 0 && li < static_cast<int>(layers.size()) && fi >= 0 &&
        fi < static_cast<int>(layers[static_cast<std::size_t>(li)].features.size()))
        entry = &layers[static_cast<std::size_t>(li)].features[static_cast<std::size_t>(fi)];
    // Aliases are looked up by feature name alone, so features of the same name in different
    // layers show the same alias.
    if (entry != nullptr)
        if (const std::string* a = Control().Thematic().AliasOf(entry->name.Str()))
            text = FromAnsi(*a);
    // Text set by the page is not a user's edit: signals are held back while it changes, and the
    // control is then marked unchanged.
    alias->blockSignals(true);
    alias->setText(text);
    alias->blockSignals(false);
    SetControlStatus(alias, false);
}

// Loads the lists from the control, or writes the one alias being shown back to it. The write goes
// straight to the control and not through dx.puts.
void CAliasPropPage::DoDataExchange(CDataExchange& dx)
{
    CTesselCtrl& control = Control();
    const std::vector<CMapLayer>& layers = control.CurrentSource().Layers();
    if (!dx.saveAndValidate) {
        // The rows hold positions in this data set. If the control has another one by the time of
        // the save, those positions could name other features, so the save then does nothing.
        rememberedName = control.GetSpatialDataName();
        filling = true;
        layer->clear();
        feature->clear();
        alias->clear();
        for (std::size_t i = 0; i < layers.size(); ++i) {
            layer->addItem(FromAnsi(layers[i].name));
            layer->setItemData(layer->count() - 1, static_cast<int>(i), kIndexRole);
        }
        if (layer->count() > 0)
            layer->setCurrentIndex(0);
        filling = false;
        FillFeatures();
        return;
    }
    if (control.GetSpatialDataName() != rememberedName || feature->count() == 0 || feature->currentIndex() < 0)
        return;
    const int li = layer->itemData(layer->currentIndex(), kIndexRole).toInt();
    const int fi = feature->itemData(feature->currentIndex(), kIndexRole).toInt();
    if (li < 0 || li >= static_cast<int>(layers.size()))
        return;
    const std::vector<CFeatureEntry>& features = layers[static_cast<std::size_t>(li)].features;
    if (fi < 0 || fi >= static_cast<int>(features.size()))
        return;
    // The name is copied, so it stays valid whatever SetFeatureAlias does to the layers.
    const std::string name = features[static_cast<std::size_t>(fi)].name.Str();
    const std::string text = ToAnsi(alias->text());
    // The old alias's entry goes; an empty text removes the alias, any other sets it.
    // As with Feature.Alias, the shading follows at the next change of the data.
    const bool had = control.Thematic().AliasOf(name) != nullptr;
    // A feature that had no alias and gets an empty text is left alone, so the control is not
    // marked modified for nothing.
    if (had || !text.empty()) {
        control.SetFeatureAlias(name, text);
        control.SetModifiedFlag();
    }
}
