/*
 * Counts the rows and features of each shading bin and draws the bins as a legend panel.
 * ComputeBinFacts copies the bins from the thematic state, then counts either by the style map,
 * when the state offers its shading facts, or by one sort of all names; both ways fill the same
 * BinFacts. ControlBinFacts calls it with the control's layers and colour translation. Drawing
 * takes the facts from a LegendContent, which Entries turns into rows. MeasureLegend and
 * DrawLegend share Entries and Measure, so a measured size fits the panel drawn from the same
 * content and device context.
 */
#include "hosts/cli/legend.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <string_view>
#include <unordered_map>

#include "control/tessel_ctrl.h"
#include "model/data_source.h"
#include "model/layer.h"
#include "model/nocase.h"
#include "model/parallel.h"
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
// Negative heights ask GDI for the height of the characters instead of that of the line cell,
// which is somewhat larger.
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

// Bins keep their order and empty ones get no row. With counts on, a last row for the features
// without data is added even when their number is 0; with counts off, the count texts are empty
// and that row is missing.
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

// Pixel sizes shared by measuring and drawing. rowHeight and titleHeight include the gap below
// them, and titleHeight stays 0 when there is no title.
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
    // Texts are measured in the fonts they are drawn in, the title in bold and the rows in normal
    // weight. This first call returns the font the caller had selected, which is put back at the
    // end.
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
    // A row is as high as the taller of swatch and text: text of 15 pixels gives 15 + 4 = 19, text
    // of 10 gives 14 + 4 = 18.
    layout.rowHeight = std::max(kSwatchHeight, textHeight) + kRowGap;
    const int rowsWidth = kSwatchWidth + kColumnGap + layout.labelWidth + kColumnGap + layout.countWidth;
    layout.size.cx = 2 * kPadding + std::max(rowsWidth, titleWidth);
    // The gap below the last row is taken off again. Three rows of 19 without a title give 16 + 0
    // + 57 - 4 = 69.
    layout.size.cy = 2 * kPadding + layout.titleHeight + static_cast<int>(entries.size()) * layout.rowHeight - kRowGap;
    return layout;
}

// Features per bin and the rows that reach no feature, from what ApplyShading worked out:
// a feature's name is looked up in the style map, whose entry holds the bin its name is
// shaded with; a row reaches a feature when its name or one of its alias targets is the
// name of one. Texts not in the style map (names of rows without a bin, for instance)
// are matched against the feature names that are not in it either.
void CountByStyleMap(const CThematicState& state, const CShadingFacts& shaded,
                     const std::vector<const CMapLayer*>& layers, BinFacts& facts)
{
    const CStyleMap& map = state.StyleMap();
    // Also the limit that tells hits from misses: an index at or above it means that the text is
    // not in the map.
    const std::size_t entries = map.Size();
    constexpr std::size_t kChunk = 65536;
    const unsigned threads = WorkerCount();
    // Atomic because features in different chunks may share a name and then mark the same entry at
    // once. Relaxed order is enough, as the marks are read after the loop over the layers.
    std::vector<std::atomic<std::uint8_t>> entryHasFeature(entries);
    std::vector<std::int64_t> perBin(facts.bins.size() + 1, 0);  // the last: without data
    std::mutex merge;
    for (const CMapLayer* layer : layers) {
        const std::vector<CFeatureEntry>& features = layer->features;
        // Rounds up: 65536 features make one chunk, 65537 make two and none make zero. A single
        // chunk asks for one thread.
        const std::size_t chunks = (features.size() + kChunk - 1) / kChunk;
        ParallelFor(chunks, chunks > 1 ? threads : 1, [&](std::size_t c) {
            // Counted locally and added under the lock once per chunk, so the threads do not
            // contend for it at each feature.
            std::vector<std::int64_t> counts(perBin.size(), 0);
            const std::size_t from = c * kChunk;
            const std::size_t to = std::min(features.size(), from + kChunk);
            std::vector<std::string_view> names;
            names.reserve(to - from);
            for (std::size_t f = from; f < to; ++f)
                names.push_back(features[f].name);
            std::vector<std::size_t> found(names.size());
            // The names of the chunk are looked up in one batch; found[k] belongs to feature from
            // + k.
            map.FindIndices(names, found);
            for (std::size_t f = from; f < to; ++f) {
                const std::size_t e = found[f - from];
                // Marked before the test below, so a feature that is not shadable or has no object
                // still makes its name count as known, although it is added to no bin.
                if (e < entries)
                    entryHasFeature[e].store(1, std::memory_order_relaxed);
                if (!layer->shadable || !features[f].object)
                    continue;
                // A name outside the map goes to the extra last slot, the features without data.
                ++counts[e < entries ? shaded.entryBin[e] : counts.size() - 1];
            }
            const std::lock_guard<std::mutex> lock(merge);
            for (std::size_t b = 0; b < counts.size(); ++b)
                perBin[b] += counts[b];
        });
    }
    for (std::size_t b = 0; b < facts.bins.size(); ++b)
        facts.bins[b].features = perBin[b];
    facts.featuresWithoutData = perBin.back();

    // Per row: 1 when it reaches a feature, 2 when that depends on texts outside the map.
    const auto& rows = state.UserData().Rows();
    std::vector<std::uint8_t> reaches(rows.size(), 0);
    auto reachedBy = [&](std::string_view text, std::size_t entry) -> std::uint8_t {
        // Rows come with the entry found while shading; alias targets come with kNoEntry and are
        // looked up here by their text.
        if (entry == CShadingFacts::kNoEntry || entry >= entries)
            entry = map.FindIndex(text);
        if (entry < entries)
            return entryHasFeature[entry].load(std::memory_order_relaxed) != 0 ? 1 : 0;
        return 2;
    };
    std::atomic<bool> leftovers{false};
    const std::size_t rowChunks = (rows.size() + kChunk - 1) / kChunk;
    ParallelFor(rowChunks, rowChunks > 1 ? threads : 1, [&](std::size_t c) {
        const std::size_t to = std::min(rows.size(), (c + 1) * kChunk);
        for (std::size_t r = c * kChunk; r < to; ++r) {
            std::uint8_t reach = reachedBy(rows[r].Name(), shaded.rowEntry[r]);
            const auto [first, last] = state.NamesByAlias().equal_range(rows[r].Name());
            for (auto it = first; it != last && reach != 1; ++it)
                reach = std::max(reach, reachedBy(it->second, CShadingFacts::kNoEntry));
            reaches[r] = reach;
            if (reach == 2)
                leftovers.store(true, std::memory_order_relaxed);
        }
    });
    if (leftovers.load()) {
        // The texts outside the map that some row still depends on, and which of them
        // name a feature (whose name is then outside the map too).
        std::unordered_map<std::string_view, bool, CNoCaseHash, CNoCaseEqual> outside;
        // The keys are views of the rows' names and alias targets, so the state must not change
        // while this map is in use. The value turns true once a feature bears the name.
        auto noteOutside = [&](std::string_view text) {
            if (map.FindIndex(text) >= entries)
                outside.emplace(text, false);
        };
        for (std::size_t r = 0; r < rows.size(); ++r) {
            if (reaches[r] != 2)
                continue;
            noteOutside(rows[r].Name());
            const auto [first, last] = state.NamesByAlias().equal_range(rows[r].Name());
            for (auto it = first; it != last; ++it)
                noteOutside(it->second);
        }
        for (const CMapLayer* layer : layers) {
            for (const CFeatureEntry& feature : layer->features) {
                // The table holds just the open texts, so this pass over the features costs one
                // lookup per feature and inserts nothing.
                const auto it = outside.find(std::string_view(feature.name));
                if (it != outside.end())
                    it->second = true;
            }
        }
        auto names = [&](std::string_view text) {
            const auto it = outside.find(text);
            return it != outside.end() && it->second;
        };
        for (std::size_t r = 0; r < rows.size(); ++r) {
            if (reaches[r] != 2)
                continue;
            bool reached = names(rows[r].Name());
            const auto [first, last] = state.NamesByAlias().equal_range(rows[r].Name());
            for (auto it = first; it != last && !reached; ++it)
                reached = names(it->second);
            reaches[r] = reached ? 1 : 0;
        }
    }
    // The names are added in row order, and a name that several unmatched rows share is listed
    // once for each of them.
    for (std::size_t r = 0; r < rows.size(); ++r) {
        if (reaches[r] != 1)
            facts.unmatched.push_back(rows[r].Name());
    }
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
        // Without a translator the top byte of the stored colour is dropped and the other three
        // are used unchanged.
        bin.drawn = drawnColor ? drawnColor(context, record.Color) : (record.Color & 0x00FFFFFF);
        bin.upperText = ValueText(record.Value);
        if (!exact && !bin.empty) {
            VARIANT number;
            if (SUCCEEDED(VariantChangeType(&number, &record.Value, 0, VT_R8)))
                bin.upper = number.dblVal;
            // The lower bound is the upper bound of the last bin before it that was not empty and
            // had a number. For the bins 10, empty, 20 the third gets the lower bound 10, and the
            // first has none.
            bin.lower = previous;
            bin.lowerText = previousText;
            if (bin.upper) {
                previous = bin.upper;
                previousText = bin.upperText;
            }
        }
        facts.bins.push_back(std::move(bin));
    }

    // The style map that drawing shades by has the answers when it is up to date.
    if (const CShadingFacts* shaded = state.ShadingFacts()) {
        for (std::size_t b = 0; b < facts.bins.size(); ++b)
            facts.bins[b].rows = shaded->rowsPerBin[b];
        // Without layers nothing can be matched. `unmatched` then stays empty instead of listing
        // each row, as in the sorting way below.
        if (!layers.empty())
            CountByStyleMap(state, *shaded, layers, facts);
        return facts;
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
        // A negative bin means that the row is in none. It assigns nothing, but it still asks its
        // questions further down and so can be reported as unmatched.
        if (b < 0)
            continue;
        // Counted once per row, however many alias targets the row has.
        ++facts.bins[static_cast<std::size_t>(b)].rows;
        const auto [first, last] = state.NamesByAlias().equal_range(rows[r].Name());
        for (auto it = first; it != last; ++it) {
            texts.push_back(it->second);
            assignedBin.push_back(b);
        }
        // In exact mode a row with aliases colours its targets alone; otherwise its own name is
        // assigned too. A row A with the alias B in bin 2 gives B = 2 in exact mode, and B = 2 and
        // A = 2 in the other. A row without aliases assigns its own name in both modes.
        if (first == last || !exact) {
            texts.push_back(rows[r].Name());
            assignedBin.push_back(b);
        }
    }
    if (layers.empty())
        return facts;

    // The position in `texts` tells what a text is. With 3 assignments, 5 features and 4
    // questions, 0 to 2 are assignments, 3 to 7 features and 8 to 11 questions. The side vectors
    // are indexed from the start of their own section, so each push to `texts` needs its partner.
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
        // One run holds the texts that are equal without regard to case. -1 stays when no row
        // assigns a bin to the name.
        int bin = -1;
        bool hasFeature = false;
        // The first pass has to finish before the second, which needs the deciding bin and whether
        // a feature is in the run. If Ohio is assigned bin 0 and a later row OHIO bin 2, a feature
        // named ohio is counted in bin 2.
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
                // Left out of the counts, though it has already set hasFeature and so keeps the
                // rows of that name from being unmatched.
                if (!featureCounted[at - featuresFrom])
                    continue;
                if (bin < 0)
                    ++facts.featuresWithoutData;
                else
                    ++facts.bins[static_cast<std::size_t>(bin)].features;
            } else if (at >= questionsFrom && hasFeature) {
                // One matching question is enough: a row whose own name is no feature's is still
                // reached through an alias target.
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

// An upper bound of 20 after one of 10 reads "10 – 20", and the first bin with the bound 10 reads
// "< 10". Exact bins and bounds that are not numbers show their value text alone.
std::string BinLabel(const BinFact& bin)
{
    if (bin.exact || !bin.upper)
        return bin.upperText;
    if (!bin.lower)
        return "< " + bin.upperText;
    // \x96 is the en dash in Windows-1252, the code page of the legend's texts; for UTF-8 output
    // the label has to be converted.
    return bin.lowerText + " \x96 " + bin.upperText;
}

SIZE MeasureLegend(CDC& dc, const LegendContent& content)
{
    return Measure(dc, content, Entries(content)).size;
}

// The four corner positions place the panel inside mapArea and OutsideRight uses stripArea alone.
// The panel is not shrunk or moved when it is larger than its area, so the caller has to provide
// the room.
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
    // With the map's right edge at 800 and a panel 126 wide, left is 800 - 10 - 126 = 664.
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

    // Pairs with RestoreDC at the end, which brings back the caller's pen, brush, font, colours
    // and text alignment together.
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
        // Centres the swatch in the row without its gap: a rowHeight of 24 gives (24 - 4 - 14) / 2
        // = 3 pixels above it.
        const int swatchTop = y + (layout.rowHeight - kRowGap - kSwatchHeight) / 2;
        // The null brush leaves the inside unpainted, so a hollow swatch shows the panel's white
        // within the frame pen's outline.
        if (e.fill)
            dc.SelectObject(CreateSolidBrush(*e.fill));
        else
            dc.SelectObject(GetStockBrush(NULL_BRUSH));
        dc.Rectangle(left + kPadding, swatchTop, left + kPadding + kSwatchWidth, swatchTop + kSwatchHeight);
        // Set again for each row, because the count before it left the alignment at the right.
        // With TA_RIGHT, countRight is where the text ends, which lines the numbers up at the
        // panel's inner edge.
        dc.SetTextAlign(TA_LEFT | TA_TOP);
        dc.TextOut(labelX, y, e.label);
        dc.SetTextAlign(TA_RIGHT | TA_TOP);
        dc.TextOut(countRight, y, e.count);
        y += layout.rowHeight;
    }
    dc.RestoreDC(saved);
}

// The layers are passed as pointers into the control's current source, which must stay unchanged
// until the facts are computed.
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
    // The unary plus turns the lambda, which captures nothing, into a plain function pointer; the
    // site travels beside it as the context and is cast back inside. Without a site no translator
    // is passed and the stored colours are used.
    return ComputeBinFacts(control.Thematic(), layers, thematicSite ? +translate : nullptr, thematicSite);
}

// The first shadable layer alone decides, even when later ones have another fill. nullopt stands
// for a hollow swatch: no shadable layer, no fill colour in its style, or a negative one.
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
