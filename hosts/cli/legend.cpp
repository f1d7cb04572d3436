#include "hosts/cli/legend.h"

#include <algorithm>
#include <string_view>

#include "control/tessel_ctrl.h"
#include "model/data_source.h"
#include "model/layer.h"
#include "model/nocase.h"
#include "platform/gdi/dc.h"
#include "thematic/thematic_state.h"

namespace tintara::cli {

namespace {

std::string ValueText(const VARIANT& value)
{
    VARIANT converted;
    if (SUCCEEDED(VariantChangeType(&converted, &value, 0, VT_BSTR)))
        return converted.bstrVal;
    return {};
}

// Legend geometry, in pixels.
constexpr int kPadding = 8;
constexpr int kSwatchWidth = 24;
constexpr int kSwatchHeight = 14;
constexpr int kRowGap = 4;
constexpr int kColumnGap = 8;
constexpr int kFontHeight = -12;
constexpr int kTitleFontHeight = -13;
constexpr COLORREF kFrame = 0x00808080;
constexpr COLORREF kText = 0x00000000;
constexpr COLORREF kPanel = 0x00FFFFFF;

HFONT LegendFont(bool title)
{
    return CreateFont(title ? kTitleFontHeight : kFontHeight, 0, 0, 0, title ? FW_BOLD : FW_NORMAL, 0, 0, 0,
                      ANSI_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH,
                      "DejaVu Sans");
}

struct Entry {
    std::optional<COLORREF> fill;  // nullopt: hollow swatch
    std::string label;
    std::string count;
};

std::vector<Entry> Entries(const LegendContent& content)
{
    std::vector<Entry> entries;
    for (const BinFact& bin : content.facts.bins) {
        if (bin.empty)
            continue;
        entries.push_back({bin.drawn, BinLabel(bin), content.counts ? std::to_string(bin.features) : std::string()});
    }
    if (content.counts)
        entries.push_back({content.noDataFill, "no data", std::to_string(content.facts.featuresWithoutData)});
    return entries;
}

struct Layout {
    SIZE size{0, 0};
    int rowHeight = 0;
    int titleHeight = 0;
    int labelWidth = 0;
    int countWidth = 0;
};

Layout Measure(CDC& dc, const LegendContent& content, const std::vector<Entry>& entries)
{
    Layout layout;
    HFONT previous = dc.SelectObject(LegendFont(true));
    int titleWidth = 0;
    if (!content.title.empty()) {
        const SIZE t = dc.GetTextExtent(content.title);
        titleWidth = t.cx;
        layout.titleHeight = t.cy + kRowGap;
    }
    dc.SelectObject(LegendFont(false));
    int textHeight = 0;
    for (const Entry& e : entries) {
        const SIZE l = dc.GetTextExtent(e.label);
        const SIZE c = dc.GetTextExtent(e.count);
        layout.labelWidth = std::max(layout.labelWidth, static_cast<int>(l.cx));
        layout.countWidth = std::max(layout.countWidth, static_cast<int>(c.cx));
        textHeight = std::max(textHeight, static_cast<int>(l.cy));
    }
    if (previous)
        dc.SelectObject(previous);
    layout.rowHeight = std::max(kSwatchHeight, textHeight) + kRowGap;
    const int rowsWidth = kSwatchWidth + kColumnGap + layout.labelWidth + kColumnGap + layout.countWidth;
    layout.size.cx = 2 * kPadding + std::max(rowsWidth, titleWidth);
    layout.size.cy = 2 * kPadding + layout.titleHeight + static_cast<int>(entries.size()) * layout.rowHeight - kRowGap;
    return layout;
}

}  // namespace

BinFacts ComputeBinFacts(const CThematicState& state, const std::vector<const CMapLayer*>& layers,
                         COLORREF (*drawnColor)(const void*, std::uint32_t), const void* context)
{
    BinFacts facts;
    const bool exact = state.IsExactMode();
    std::optional<double> previous;
    std::string previousText;
    for (std::size_t i = 0; i < state.Bins().size(); ++i) {
        const CBinRecord& record = state.Bins()[i];
        BinFact bin;
        bin.index = static_cast<int>(i);
        bin.empty = record.IsEmptyBin();
        bin.exact = exact;
        bin.color = record.Color;
        bin.drawn = drawnColor ? drawnColor(context, record.Color) : (record.Color & 0x00FFFFFF);
        bin.upperText = ValueText(record.Value);
        if (!exact && !bin.empty) {
            VARIANT number;
            if (SUCCEEDED(VariantChangeType(&number, &record.Value, 0, VT_R8)))
                bin.upper = number.dblVal;
            bin.lower = previous;
            bin.lowerText = previousText;
            if (bin.upper) {
                previous = bin.upper;
                previousText = bin.upperText;
            }
        }
        facts.bins.push_back(std::move(bin));
    }

    // Rows per bin, and the bin each name is shaded with (the last row decides, as in
    // ApplyShading; an alias passes its bin on to the features that bear it). Names are
    // matched by one case-insensitive sort of every text involved: the assignments name =
    // bin in row order, then the feature names, then each row's name and its alias
    // targets as questions "is this a feature's name?". Equal texts keep their order, so
    // within a run of one name the last assignment is the one that decides.
    const std::vector<int> rowBins = state.RowBins();
    const auto& rows = state.UserData().Rows();
    std::vector<std::string_view> texts;
    std::vector<int> assignedBin;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const int b = rowBins[r];
        if (b < 0)
            continue;
        ++facts.bins[static_cast<std::size_t>(b)].rows;
        const auto [first, last] = state.NamesByAlias().equal_range(rows[r].Name());
        for (auto it = first; it != last; ++it) {
            texts.push_back(it->second);
            assignedBin.push_back(b);
        }
        if (first == last || !exact) {
            texts.push_back(rows[r].Name());
            assignedBin.push_back(b);
        }
    }
    if (layers.empty())
        return facts;

    const std::size_t featuresFrom = texts.size();
    std::vector<char> featureCounted;  // drawn in a bin's colour when its name has one
    for (const CMapLayer* layer : layers) {
        for (const CFeatureEntry& feature : layer->features) {
            texts.push_back(feature.name);
            featureCounted.push_back(layer->shadable && feature.object ? 1 : 0);
        }
    }
    const std::size_t questionsFrom = texts.size();
    std::vector<std::size_t> questionRow;  // the row each question belongs to
    for (std::size_t r = 0; r < rows.size(); ++r) {
        texts.push_back(rows[r].Name());
        questionRow.push_back(r);
        const auto [first, last] = state.NamesByAlias().equal_range(rows[r].Name());
        for (auto it = first; it != last; ++it) {
            texts.push_back(it->second);
            questionRow.push_back(r);
        }
    }

    const CNoCaseOrder sorted = SortNoCase(texts);
    std::vector<char> rowReachesFeature(rows.size(), 0);
    std::size_t runStart = 0;
    for (const std::size_t runEnd : sorted.runEnds) {
        int bin = -1;
        bool hasFeature = false;
        for (std::size_t k = runStart; k < runEnd; ++k) {
            const std::size_t at = sorted.order[k];
            if (at < featuresFrom)
                bin = assignedBin[at];
            else if (at < questionsFrom)
                hasFeature = true;
        }
        for (std::size_t k = runStart; k < runEnd; ++k) {
            const std::size_t at = sorted.order[k];
            if (at >= featuresFrom && at < questionsFrom) {
                if (!featureCounted[at - featuresFrom])
                    continue;
                if (bin < 0)
                    ++facts.featuresWithoutData;
                else
                    ++facts.bins[static_cast<std::size_t>(bin)].features;
            } else if (at >= questionsFrom && hasFeature) {
                rowReachesFeature[questionRow[at - questionsFrom]] = 1;
            }
        }
        runStart = runEnd;
    }
    for (std::size_t r = 0; r < rows.size(); ++r) {
        if (!rowReachesFeature[r])
            facts.unmatched.push_back(rows[r].Name());
    }
    return facts;
}

std::string BinLabel(const BinFact& bin)
{
    if (bin.exact || !bin.upper)
        return bin.upperText;
    if (!bin.lower)
        return "< " + bin.upperText;
    return bin.lowerText + " \x96 " + bin.upperText;
}

SIZE MeasureLegend(CDC& dc, const LegendContent& content)
{
    return Measure(dc, content, Entries(content)).size;
}

void DrawLegend(CDC& dc, const LegendContent& content, LegendPosition position, const RECT& mapArea,
                const RECT& stripArea)
{
    const std::vector<Entry> entries = Entries(content);
    const Layout layout = Measure(dc, content, entries);
    const int w = layout.size.cx;
    const int h = layout.size.cy;
    constexpr int kMargin = 10;
    int left = mapArea.left + kMargin;
    int top = mapArea.top + kMargin;
    switch (position) {
    case LegendPosition::TopLeft: break;
    case LegendPosition::TopRight: left = mapArea.right - kMargin - w; break;
    case LegendPosition::BottomLeft: top = mapArea.bottom - kMargin - h; break;
    case LegendPosition::BottomRight:
        left = mapArea.right - kMargin - w;
        top = mapArea.bottom - kMargin - h;
        break;
    case LegendPosition::OutsideRight:
        left = stripArea.left + kMargin;
        top = stripArea.top + kMargin;
        break;
    }

    const int saved = dc.SaveDC();
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(kText);
    dc.SetTextAlign(TA_LEFT | TA_TOP);
    HPEN framePen = CreatePen(PS_SOLID, 1, kFrame);
    dc.SelectObject(framePen);
    dc.SelectObject(CreateSolidBrush(kPanel));
    dc.Rectangle(left, top, left + w, top + h);

    int y = top + kPadding;
    if (!content.title.empty()) {
        dc.SelectObject(LegendFont(true));
        dc.TextOut(left + kPadding, y, content.title);
        y += layout.titleHeight;
    }
    dc.SelectObject(LegendFont(false));
    const int labelX = left + kPadding + kSwatchWidth + kColumnGap;
    const int countRight = left + w - kPadding;
    for (const Entry& e : entries) {
        const int swatchTop = y + (layout.rowHeight - kRowGap - kSwatchHeight) / 2;
        if (e.fill)
            dc.SelectObject(CreateSolidBrush(*e.fill));
        else
            dc.SelectObject(GetStockBrush(NULL_BRUSH));
        dc.Rectangle(left + kPadding, swatchTop, left + kPadding + kSwatchWidth, swatchTop + kSwatchHeight);
        dc.SetTextAlign(TA_LEFT | TA_TOP);
        dc.TextOut(labelX, y, e.label);
        dc.SetTextAlign(TA_RIGHT | TA_TOP);
        dc.TextOut(countRight, y, e.count);
        y += layout.rowHeight;
    }
    dc.RestoreDC(saved);
}

BinFacts ControlBinFacts(const CTesselCtrl& control)
{
    std::vector<const CMapLayer*> layers;
    for (const CMapLayer& layer : control.CurrentSource().Layers())
        layers.push_back(&layer);
    // The colours as the map draws them: translated by the control, the thematic site.
    auto translate = [](const void* site, std::uint32_t color) {
        return static_cast<IThematicSite*>(const_cast<void*>(site))->TranslateBinColor(color);
    };
    IThematicSite* thematicSite = control.Thematic().Site();
    return ComputeBinFacts(control.Thematic(), layers, thematicSite ? +translate : nullptr, thematicSite);
}

std::optional<COLORREF> NoDataFill(const CTesselCtrl& control)
{
    for (const CMapLayer& layer : control.CurrentSource().Layers()) {
        if (!layer.shadable)
            continue;
        CAttrValue fill;
        // A drawing's colour 7 is the picture's foreground on its background.
        if (layer.style.Get(AttrKey::FillColor, fill) && fill.AsLong() == kForegroundColor)
            return ForegroundOn(control.TranslateColor(control.GetBackColor()));
        if (layer.style.Get(AttrKey::FillColor, fill) && fill.AsLong() >= 0)
            return static_cast<COLORREF>(fill.AsLong());
        return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace tintara::cli
