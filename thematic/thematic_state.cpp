/*
 * Puts the rows of a user data table into bins and builds a style map that gives feature names the
 * colour of their row's bin. RecomputeBins derives bin values and colours from the data;
 * ApplyShading then takes each row's bin from RowBins, resolves row names through the aliases and
 * stores the map with facts about its rows and entries. Edits do not rebuild the map: they set
 * shadingStale_ or advance aliasEdits_, and ShadingFacts returns null until ApplyShading has run
 * again. The two alias tables mirror each other and must be edited together.
 */
#include "thematic/thematic_state.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "model/parallel.h"
#include "thematic/binning.h"
#include "thematic/number_text.h"

CThematicState::CThematicState() : bins_(kDefaultBinCount) {}

short CThematicState::DataFieldType() const
{
    if (userData_.IsEmpty())
        return dtNone;
    return dataIsAlphaNumeric ? dtAlphaNumeric : dtNumeric;
}

bool CThematicState::IsExactMode() const
{
    return binAlgorithm == baExactMatch || binAlgorithm == baManualExactMatch ||
           (binAlgorithm == baDefault && dataIsAlphaNumeric);
}

// Only replaces the rows: bin values and dataIsAlphaNumeric still describe the earlier data until
// RecomputeBins runs.
void CThematicState::SetUserData(CUserDataTable table)
{
    userData_ = std::move(table);
    shadingStale_ = true;
}

// A negative count becomes 0, since the cast to size_t would turn it into a huge size.
void CThematicState::ResizeBins(int count)
{
    bins_.resize(static_cast<std::size_t>(std::max(count, 0)));
    shadingStale_ = true;
}

void CThematicState::SetBin(std::size_t index, const CBinRecord& bin)
{
    bins_.at(index) = bin;
    shadingStale_ = true;
}

void CThematicState::SetAlias(const std::string& featureName, const std::string& alias)
{
    ++aliasEdits_;
    const auto old = aliasByName_.find(featureName);
    if (old != aliasByName_.end()) {
        // The reverse pair has to go first, while old->second still holds the previous alias to
        // find it by. Several features may share that alias, so only the pair with this feature
        // name is erased.
        const auto [first, last] = namesByAlias_.equal_range(old->second);
        for (auto it = first; it != last; ++it) {
            if (it->second == featureName) {
                namesByAlias_.erase(it);
                break;
            }
        }
    }
    if (alias.empty()) {
        if (old != aliasByName_.end())
            aliasByName_.erase(old);
        return;
    }
    aliasByName_[featureName] = alias;
    namesByAlias_.emplace(alias, featureName);
}

void CThematicState::LoadAlias(const std::string& featureName, const std::string& alias)
{
    ++aliasEdits_;
    const auto it = aliasByName_.try_emplace(featureName, alias).first;
    namesByAlias_.emplace(it->second, it->first);
}

void CThematicState::ClearAliases()
{
    ++aliasEdits_;
    aliasByName_.clear();
    namesByAlias_.clear();
}

void CThematicState::DiscardShading()
{
    styleMap_.Clear();
    shadingStale_ = true;
}

bool CThematicState::FlushUserData()
{
    if (userData_.IsEmpty())
        return false;
    userData_.Clear();
    // With the rows gone RecomputeBins skips the value step, so the bins keep their values and at
    // most their colours change.
    RecomputeBins();
    return true;
}

const std::string* CThematicState::AliasOf(const std::string& featureName) const
{
    const auto it = aliasByName_.find(featureName);
    return it == aliasByName_.end() ? nullptr : &it->second;
}

COLORREF CThematicState::Translate(OLE_COLOR color) const
{
    return site_ != nullptr ? site_->TranslateBinColor(color) : color;
}

void BuildColorRamp(COLORREF startColor, std::vector<CBinRecord>& bins, bool reverse, const LOGPALETTE& palette)
{
    const std::vector<std::uint32_t> colors = RampColors(startColor, static_cast<int>(bins.size()), reverse, palette);
    const std::size_t n = std::min(colors.size(), bins.size());
    for (std::size_t i = 0; i < n; ++i)
        bins[i].Color = colors[i];
}

void CThematicState::RecomputeBins()
{
    if (bins_.empty())
        return;
    const bool manual = binAlgorithm == baManualRange || binAlgorithm == baManualExactMatch;
    if (!userData_.IsEmpty() && !manual) {
        // Each algorithm reads one of the sets; Default learns only after the pass whether
        // it needs the texts, and gathers them in a second pass when it does.
        const bool exactMatch = binAlgorithm == baExactMatch;
        CBinWorkingSets sets = CollectBinWorkingSets(userData_, CBinNeeds{!exactMatch, exactMatch});
        if (binAlgorithm == baDefault && sets.dataIsAlphaNumeric)
            sets = CollectBinWorkingSets(userData_, CBinNeeds{false, true});
        dataIsAlphaNumeric = sets.dataIsAlphaNumeric;
        const int n = static_cast<int>(bins_.size());
        // Each bin starts as empty because an algorithm may yield fewer values than there are
        // bins: with 5 bins and 3 values, bins 3 and 4 stay marked empty.
        for (CBinRecord& bin : bins_)
            bin.Value = VARIANT(std::string(kEmptyBinText));
        std::optional<CRangeBinValues> ranges;
        std::optional<CTextBinValues> texts;
        switch (binAlgorithm) {
        case baDefault:
            if (sets.dataIsAlphaNumeric)
                texts = ExactMatchBins(sets, n);
            else
                ranges = DefaultBins(sets, n);
            break;
        case baEqualInterval: ranges = EqualIntervalBins(sets, n); break;
        case baEqualCount: ranges = EqualCountBins(sets, n); break;
        case baExactMatch: texts = ExactMatchBins(sets, n); break;
        default: break;
        }
        for (std::size_t i = 0; i < bins_.size(); ++i) {
            if (ranges && i < ranges->size() && (*ranges)[i])
                bins_[i].Value = VARIANT(*(*ranges)[i]);
            if (texts && i < texts->size() && (*texts)[i])
                bins_[i].Value = VARIANT(*(*texts)[i]);
        }
    }
    if (colorAlgorithm != caManual)
        BuildColorRamp(RampStartColor(colorAlgorithm), bins_, reverseColorOrder);
    shadingStale_ = true;
    // Called last, so that a site reading back finds the new bins and the shading already marked
    // stale.
    if (site_ != nullptr)
        site_->OnBinsRecomputed();
}

namespace {

// What the walk of one row needs of a bin, worked out once per ApplyShading.
struct CBinKey {
    // Range mode: the bin takes part (its Value is not empty text and converts to a
    // double), its bound, and whether the next bin is "{Empty}".
    bool usable = false;
    double bound = 0.0;
    bool nextIsEmpty = false;
    // Exact mode: the Value as text, when it converts, with its ASCII letters folded.
    bool hasText = false;
    std::string foldedText;
};

// Converts each bin value once up front, so that the row walk compares plain doubles or folded
// strings. A bin whose value does not convert keeps its default key and matches no row.
std::vector<CBinKey> BinKeys(const std::vector<CBinRecord>& bins, bool exact)
{
    std::vector<CBinKey> keys(bins.size());
    for (std::size_t i = 0; i < bins.size(); ++i) {
        CBinKey& key = keys[i];
        const VARIANT& value = bins[i].Value;
        VARIANT converted;
        if (exact) {
            if (SUCCEEDED(VariantChangeType(&converted, &value, 0, VT_BSTR))) {
                key.hasText = true;
                key.foldedText = converted.bstrVal;
                for (char& c : key.foldedText)
                    c = static_cast<char>(FoldAsciiCase(static_cast<unsigned char>(c)));
            }
            continue;
        }
        const BSTR* text = VariantString(value);
        if (text != nullptr && text->empty())
            continue;
        if (FAILED(VariantChangeType(&converted, &value, 0, VT_R8)))
            continue;
        key.usable = true;
        key.bound = converted.dblVal;
        key.nextIsEmpty = i + 1 < bins.size() && bins[i + 1].IsEmptyBin();
    }
    return keys;
}

// The bin of a value text in range mode, or -1.
int RangeBinOf(const std::string& valueText, const std::vector<CBinKey>& keys)
{
    const int last = static_cast<int>(keys.size()) - 1;
    std::optional<double> x;
    bool parsed = false;
    // Bounds are exclusive upper limits, tried in bin order. With bounds 10, 20 and 30, the value
    // 10 fails 10 < 10 and lands in bin 1, while 99 lands in bin 2 because the last bin has no
    // upper limit. With 10, 20 and a third bin marked empty, 99 lands in bin 1 through
    // nextIsEmpty.
    for (int b = 0; b <= last; ++b) {
        const CBinKey& key = keys[static_cast<std::size_t>(b)];
        if (!key.usable)
            continue;
        // Parsed at the first usable bin and kept for the others, so a row costs one conversion at
        // most, and none when no bin is usable.
        if (!parsed) {
            if (valueText.empty())
                return -1;
            x = ParseUserNumber(valueText);
            parsed = true;
        }
        if (!x)
            return -1;
        if (*x < key.bound || b == last || key.nextIsEmpty)
            return b;
    }
    return -1;
}

// The bin of a value text in exact mode, or -1. The text is folded once, so that each
// bin costs one size test and at most one memcmp.
int ExactBinOf(const std::string& valueText, const std::vector<CBinKey>& keys, std::string& folded)
{
    folded.assign(valueText);
    for (char& c : folded)
        c = static_cast<char>(FoldAsciiCase(static_cast<unsigned char>(c)));
    // When two bins hold the same text after folding, the first one takes the rows.
    for (std::size_t b = 0; b < keys.size(); ++b) {
        if (keys[b].hasText && keys[b].foldedText == folded)
            return static_cast<int>(b);
    }
    return -1;
}

}  // namespace

std::vector<int> CThematicState::RowBins() const
{
    const bool exact = IsExactMode();
    const std::vector<CBinKey> keys = BinKeys(bins_, exact);
    const std::vector<CUserDataRow>& rows = userData_.Rows();
    std::vector<int> rowBins(rows.size());
    // Chunks of rows on the worker threads when there are many.
    constexpr std::size_t kChunk = 65536;
    // Rounds up to keep a short last chunk: 150000 rows give 3 chunks, the last covering rows
    // 131072 to 149999. Each chunk writes only its own elements of rowBins, so the threads need no
    // lock.
    const std::size_t chunks = (rows.size() + kChunk - 1) / kChunk;
    ParallelFor(chunks, chunks > 1 ? WorkerCount() : 1, [&](std::size_t c) {
        std::string folded;
        const std::size_t to = std::min(rows.size(), (c + 1) * kChunk);
        for (std::size_t r = c * kChunk; r < to; ++r)
            rowBins[r] = exact ? ExactBinOf(rows[r].ValueText(), keys, folded) : RangeBinOf(rows[r].ValueText(), keys);
    });
    return rowBins;
}

const CShadingFacts* CThematicState::ShadingFacts() const
{
    // The stale flag alone is not enough: alias edits only advance aliasEdits_, and the mode is
    // worked out afresh from binAlgorithm and dataIsAlphaNumeric. The size tests keep a caller
    // from indexing facts that do not fit the present bins, rows or map.
    if (shadingStale_ || factsAliasEdits_ != aliasEdits_ || factsExact_ != IsExactMode() ||
        shadingFacts_.rowsPerBin.size() != bins_.size() || shadingFacts_.rowEntry.size() != userData_.RowCount() ||
        shadingFacts_.entryBin.size() != styleMap_.Size())
        return nullptr;
    return &shadingFacts_;
}

void CThematicState::ApplyShading()
{
    const bool exact = IsExactMode();
    const std::vector<int> rowBins = RowBins();
    // The builder holds views of the names, not copies, so the rows and alias tables must stay
    // unchanged until Build returns.
    CStyleMapBuilder builder;
    builder.Reserve(userData_.RowCount());
    CShadingFacts facts;
    facts.rowsPerBin.assign(bins_.size(), 0);
    // Per row, first the assignment of its name (or kNoEntry), turned into its entry below.
    facts.rowEntry.assign(userData_.RowCount(), CShadingFacts::kNoEntry);
    // One shade list per bin, built when first needed.
    constexpr std::size_t kNone = static_cast<std::size_t>(-1);
    std::vector<std::size_t> lists(bins_.size(), kNone);
    std::size_t r = 0;
    for (const CUserDataRow& row : userData_.Rows()) {
        const int b = rowBins[r++];
        if (b < 0)
            continue;
        // Counts rows, not names: two rows with one name count twice, though the map keeps a
        // single entry with the later row's list.
        ++facts.rowsPerBin[static_cast<std::size_t>(b)];
        std::size_t& list = lists[static_cast<std::size_t>(b)];
        if (list == kNone) {
            CAttrList shade;
            shade.SetColor(AttrKey::ShadeColor,
                           static_cast<std::int32_t>(Translate(bins_[static_cast<std::size_t>(b)].Color)));
            list = builder.AddList(shade);
        }
        const std::string& name = row.Name();
        const auto [first, last] = namesByAlias_.equal_range(name);
        // Works out, before the Assign calls below, which assignment will first store the row's
        // own name. With 4 assignments made and the name an alias of features A and B outside
        // exact mode, A is assignment 4 and the name is 5, so the row records 4 + 1. In exact mode
        // an aliased name is not assigned for this row, which keeps kNoEntry.
        if (first == last || !exact)
            facts.rowEntry[r - 1] = static_cast<std::uint32_t>(builder.Assignments() + (first == last ? 0 : 1));
        if (first == last) {
            builder.Assign(name, list);
            continue;
        }
        for (auto it = first; it != last; ++it) {
            builder.Assign(it->second, list);
            if (!exact)
                builder.Assign(name, list);
        }
    }
    CStyleMapBuilder::Placement placement;
    builder.Build(styleMap_, &placement);
    for (std::uint32_t& entry : facts.rowEntry) {
        if (entry != CShadingFacts::kNoEntry)
            entry = placement.entryOf[entry];
    }
    // Maps list handles back to bins. AddList numbers them in order of first use, so if rows reach
    // bin 2 before bin 0, handle 0 means bin 2 and handle 1 means bin 0. Handles keep two bins of
    // equal colour apart, whereas the map stores equal lists once.
    std::vector<std::uint16_t> binOfList(bins_.size(), 0);
    for (std::size_t b = 0; b < lists.size(); ++b) {
        if (lists[b] != kNone)
            binOfList[lists[b]] = static_cast<std::uint16_t>(b);
    }
    facts.entryBin.resize(placement.listOf.size());
    for (std::size_t e = 0; e < placement.listOf.size(); ++e)
        facts.entryBin[e] = binOfList[placement.listOf[e]];
    // An entry's bin is kept in 16 bits (a control has at most 16 bins).
    if (bins_.size() > 0xFFFF)
        facts = CShadingFacts();
    // If the facts were emptied above, their rowsPerBin no longer matches the bin count, so
    // ShadingFacts returns null while the map itself is still complete.
    shadingFacts_ = std::move(facts);
    factsAliasEdits_ = aliasEdits_;
    factsExact_ = exact;
    shadingStale_ = false;
}
