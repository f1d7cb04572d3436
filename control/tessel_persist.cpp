// Persistence of the control: one exchange routine saves, loads and resets every
// persisted property, in a fixed order.
#include "control/tessel_ctrl.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>

#include "model/data_source.h"
#include "resources/string_table.h"

namespace {

// The most bins a stored BinCount may ask for; stored counts are otherwise taken as
// they are (only the property put validates).
constexpr std::int32_t kMaxStoredBins = 1024;
// Stored rows are padded with empty fields up to Columns, but by no more than this many
// beyond the fields the row's text holds: a saved row has all its fields, so only a
// form edited by hand lacks some, and a huge Columns must not give every short row
// thousands of empty fields (the memory stays bounded by the values stored).
constexpr std::size_t kMaxPaddedFields = 4;

std::string Indexed(const char* format, long index)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, format, index);
    return buf;
}

std::string LayerFlagName(const std::string& layer, const char* flag)
{
    return "Layer[" + layer + "]." + flag;
}

}  // namespace

void CTesselCtrl::DoPropExchange(CPropExchange* px)
{
    const bool loading = px->IsLoading();
    px->ExchangeVersion(loadedVersion, kTesselPersistVersion, true);
    COleControl::DoPropExchange(px);

    PX_String(px, "SpatialDataType", spatialDataType, loading ? LoadResString(IDS_MAPINFO) : "");
    PX_String(px, "SpatialDataName", spatialDataName, "");
    if (loading)
        LoadSpatialData();

    if (currentSource->IsOpen() && !currentSource->Layers().empty()) {
        for (std::size_t i = 0; i < currentSource->Layers().size(); ++i) {
            CMapLayer& layer = currentSource->EditLayer(i);
            bool visible = layer.visible != FALSE;
            bool shadable = layer.shadable != FALSE;
            bool pickable = layer.pickable != FALSE;
            PX_Bool(px, LayerFlagName(layer.name, "Visible"), visible, true);
            PX_Bool(px, LayerFlagName(layer.name, "Shadable"), shadable, true);
            PX_Bool(px, LayerFlagName(layer.name, "Pickable"), pickable, true);
            if (loading) {
                layer.visible = visible ? TRUE : FALSE;
                layer.shadable = shadable ? TRUE : FALSE;
                layer.pickable = pickable ? TRUE : FALSE;
            }
        }
    }

    double scale = scaleFactor;
    PX_Double(px, "ScaleFactor", scale, 1.0);
    if (loading) {
        // A stored scale of zero or below draws as 1, whatever the control showed before.
        lastUsableScale = 1.0;
        StoreScaleFactor(scale);
    }
    PX_Double(px, "ZoomAmount", zoomAmount, 2.0);
    PX_Double(px, "CenterX", panOffset.x, 0.0);
    PX_Double(px, "CenterY", panOffset.y, 0.0);

    ExchangeUserData(px);

    PX_String(px, "NameField", nameField, "");
    PX_String(px, "DataField", dataField, "");

    ExchangeBins(px);
    ExchangeAliases(px);

    PX_Bool(px, "EnableContextMenu", enableContextMenu, true);

    if (loading && px->GetVersion() < kTesselPersistVersion)
        keepAspect = false;
    if (loading) {
        surface.ResetView();
        needsRedraw = true;
        // The loaded state replaces the view that a reason still pending referred to.
        pendingChange = ceNone;
    }
    SetModifiedFlag(false);
}

void CTesselCtrl::ExchangeUserData(CPropExchange* px)
{
    const std::vector<CUserDataRow>& rows = thematic.UserData().Rows();
    std::int32_t rowCount = static_cast<std::int32_t>(std::min<std::size_t>(rows.size(), INT32_MAX));
    std::int32_t columns = rows.empty() ? 0 : static_cast<std::int32_t>(rows[0].FieldCount());
    PX_Long(px, "Rows", rowCount, 0);
    PX_Long(px, "Columns", columns, 0);

    if (!px->IsLoading()) {
        for (std::int32_t i = 0; i < rowCount; ++i) {
            const CUserDataRow& row = rows[static_cast<std::size_t>(i)];
            std::string text = row.Field(0);
            for (std::int32_t k = 1; k < columns; ++k) {
                text += '\t';
                text += row.Field(static_cast<std::size_t>(k));
            }
            // A row of one empty field would be stored as empty text, which loading takes
            // as the end of the rows: every later row would be lost. A lone TAB reads back
            // as that one empty field.
            if (text.empty() && row.FieldCount() > 0)
                text.push_back('\t');
            PX_String(px, Indexed("Data[%li]", i), text, "");
        }
        return;
    }

    // Every stored row has its own value, so the stored values bound the row count.
    const std::size_t wanted = rowCount > 0 ? static_cast<std::size_t>(rowCount) : 0;
    CUserDataTable table;
    std::vector<CUserDataRow>& loaded = table.Rows();
    loaded.resize(std::min(wanted, px->StoredCount()));
    for (std::size_t i = 0; i < loaded.size(); ++i) {
        std::string text;
        PX_String(px, Indexed("Data[%li]", static_cast<long>(i)), text, "");
        if (text.empty())
            break;
        const std::size_t present = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\t')) + 1;
        const std::size_t fields =
            std::min(columns > 0 ? static_cast<std::size_t>(columns) : 0, present + kMaxPaddedFields);
        std::vector<std::string>& out = loaded[i].Fields();
        out.assign(fields, std::string());
        std::string_view rest = text;
        for (std::size_t k = 0; k < fields; ++k) {
            const std::size_t tab = rest.find('\t');
            if (tab == std::string_view::npos) {
                out[k] = std::string(rest);
                break;
            }
            out[k] = std::string(rest.substr(0, tab));
            rest.remove_prefix(tab + 1);
        }
    }
    thematic.SetUserData(std::move(table));
}

void CTesselCtrl::ExchangeBins(CPropExchange* px)
{
    const bool loading = px->IsLoading();
    std::int32_t binCount = GetBinCount();
    PX_Long(px, "BinCount", binCount, kDefaultBinCount);
    PX_Short(px, "BinAlgorithm", thematic.binAlgorithm, baDefault);
    PX_Short(px, "ColorAlgorithm", thematic.colorAlgorithm, caCyans);
    PX_Bool(px, "ReverseColorOrder", thematic.reverseColorOrder, false);
    if (loading) {
        thematic.ResizeBins(std::clamp<std::int32_t>(binCount, 0, kMaxStoredBins));
        SyncBinSerials(true);
    }

    const bool values = thematic.binAlgorithm == baManualRange || thematic.binAlgorithm == baManualExactMatch;
    const bool colors = thematic.colorAlgorithm == caManual;
    if (values || colors) {
        for (std::size_t i = 0; i < thematic.Bins().size(); ++i) {
            CBinRecord bin = thematic.Bins()[i];
            if (values) {
                std::string text;
                if (!loading) {
                    VARIANT asText;
                    if (SUCCEEDED(VariantChangeType(&asText, &bin.Value, 0, VT_BSTR)))
                        text = asText.bstrVal;
                }
                PX_String(px, Indexed("Bins[%li].Value", static_cast<long>(i)), text,
                          loading ? LoadResString(IDS_EMPTY_BIN) : "");
                if (loading)
                    bin.Value = VARIANT(text);
            }
            if (colors)
                PX_Color(px, Indexed("Bins[%li].Color", static_cast<long>(i)), bin.Color, 0);
            if (loading)
                thematic.SetBin(i, bin);
        }
    }
    if (loading)
        thematic.RecomputeBins();
}

void CTesselCtrl::ExchangeAliases(CPropExchange* px)
{
    std::int32_t count = static_cast<std::int32_t>(std::min<std::size_t>(thematic.AliasByName().size(), INT32_MAX));
    PX_Long(px, "Aliases", count, 0);
    if (!px->IsLoading()) {
        long i = 0;
        for (const auto& [name, alias] : thematic.AliasByName()) {
            std::string text = name + '\t' + alias;
            PX_String(px, Indexed("Alias[%li]", i++), text, "");
        }
        return;
    }
    thematic.ClearAliases();
    thematic.DiscardShading();
    for (std::int32_t i = 0; i < count; ++i) {
        std::string text;
        PX_String(px, Indexed("Alias[%li]", i), text, "");
        if (text.empty())
            break;
        const std::size_t tab = text.find('\t');
        if (tab == std::string::npos)
            continue;
        thematic.LoadAlias(text.substr(0, tab), text.substr(tab + 1));
    }
}
