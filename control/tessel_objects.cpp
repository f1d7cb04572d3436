// What the automation objects (bins, layers, features, picked features) read and change
// through the control: bin values and colours with their manual-mode rules, layer flags
// with their redraw and modified rules, aliases, and the identities that tell an
// object that its record is gone.
#include "control/tessel_ctrl.h"

#include "model/data_source.h"
#include "resources/string_table.h"

namespace {

std::uint64_t NextBinSerial()
{
    static std::uint64_t next = 0;
    return ++next;
}

}  // namespace

void CTesselCtrl::SyncBinSerials(bool renewAll)
{
    const std::size_t count = thematic.Bins().size();
    if (renewAll)
        binSerials.clear();
    if (binSerials.size() > count)
        binSerials.resize(count);
    while (binSerials.size() < count)
        binSerials.push_back(NextBinSerial());
}

std::uint64_t CTesselCtrl::BinSerial(std::size_t index) const
{
    // The bins and their serials change together; a mismatch would mean a resize that
    // did not go through SyncBinSerials, and no serial is then trusted.
    if (binSerials.size() != thematic.Bins().size() || index >= binSerials.size())
        return 0;
    return binSerials[index];
}

const VARIANT& CTesselCtrl::GetBinValue(std::size_t index) const
{
    return thematic.Bins().at(index).Value;
}

OLE_COLOR CTesselCtrl::GetBinColor(std::size_t index) const
{
    return thematic.Bins().at(index).Color;
}

void CTesselCtrl::SetBinValue(std::size_t index, const VARIANT& value)
{
    if (thematic.binAlgorithm != baManualRange && thematic.binAlgorithm != baManualExactMatch)
        ThrowError(IDS_BIN_VALUE_NOT_MANUAL, LoadResString(IDS_BIN_VALUE_NOT_MANUAL));
    VARIANT copy;
    if (FAILED(VariantCopyInd(&copy, &value)))
        ThrowError(DISP_E_TYPEMISMATCH, "Type mismatch");
    CBinRecord bin = thematic.Bins().at(index);
    bin.Value = std::move(copy);
    thematic.SetBin(index, bin);
    thematic.RecomputeBins();
}

void CTesselCtrl::SetBinColor(std::size_t index, OLE_COLOR color)
{
    if (thematic.colorAlgorithm != caManual)
        ThrowError(IDS_BIN_COLOR_NOT_MANUAL, LoadResString(IDS_BIN_COLOR_NOT_MANUAL));
    CBinRecord bin = thematic.Bins().at(index);
    bin.Color = color;
    thematic.SetBin(index, bin);
    thematic.RecomputeBins();
}

void CTesselCtrl::SetLayerFlag(std::size_t layerIndex, LayerFlag flag, bool value)
{
    CMapLayer& layer = currentSource->EditLayer(layerIndex);
    BOOL& stored = flag == LayerFlag::Visible    ? layer.visible
                   : flag == LayerFlag::Shadable ? layer.shadable
                                                 : layer.pickable;
    const BOOL newValue = value ? TRUE : FALSE;
    if ((stored != FALSE) == value)
        return;
    stored = newValue;
    if (flag != LayerFlag::Pickable)
        needsRedraw = true;
    SetModifiedFlag();
}

std::string CTesselCtrl::GetFeatureAlias(const std::string& featureName) const
{
    const std::string* alias = thematic.AliasOf(featureName);
    return alias != nullptr ? *alias : featureName;
}
