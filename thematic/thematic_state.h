// The thematic state that the control owns: the user data, the bins and their settings,
// the aliases and the style map, with the operations that turn data into shading:
// RecomputeBins (bin Values by the binning algorithm, Colors by the ramp) and
// ApplyShading (each row's bin colour under the feature names it reaches).
//
// What these operations need from the control reaches it through IThematicSite, so the
// engine builds and runs without one (the CLI and the tests use no site).
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "model/attr_list.h"
#include "model/nocase.h"
#include "platform/gdi/gdi_types.h"
#include "thematic/bin_record.h"
#include "thematic/color_ramp.h"
#include "thematic/style_map.h"
#include "thematic/user_data_table.h"

// BinAlgorithmConstants.
enum BinAlgorithmConstants : short {
    baDefault = 0,
    baEqualInterval = 1,
    baEqualCount = 2,
    baExactMatch = 3,
    baManualRange = 4,
    baManualExactMatch = 5,
};

// DataFieldTypeConstants.
enum DataFieldTypeConstants : short {
    dtNone = 0,
    dtNumeric = 1,
    dtAlphaNumeric = 2,
};

// The number of bins a new control has.
inline constexpr int kDefaultBinCount = 5;
// The bin counts BinCount accepts.
inline constexpr int kMinBinCount = 1;
inline constexpr int kMaxBinCount = 16;

// What the thematic engine asks of the control that owns it.
class IThematicSite {
public:
    // RecomputeBins has set new Values and Colors: mark the picture stale (`needsRedraw`),
    // mark the control modified, and request a repaint of the whole control with erase.
    virtual void OnBinsRecomputed() = 0;
    // A bin Color as drawing uses it: COleControl::TranslateColor with the control's
    // palette (system colours and palette indices resolved).
    virtual COLORREF TranslateBinColor(OLE_COLOR color) = 0;

protected:
    ~IThematicSite() = default;
};

// What an ApplyShading worked out beside the style map, for readers that count by bin
// (the legend) without matching the names again.
struct CShadingFacts {
    static constexpr std::uint32_t kNoEntry = 0xFFFFFFFFu;
    // Rows of the user data per bin (as RowBins gives them).
    std::vector<std::int64_t> rowsPerBin;
    // Per row: the style map entry under its name when the row assigned it (it reached a
    // bin and its name was shaded), else kNoEntry.
    std::vector<std::uint32_t> rowEntry;
    // Per style map entry: the bin whose list it holds (that of the last row that
    // assigned the name).
    std::vector<std::uint16_t> entryBin;
};

// Feature name to alias.
using CAliasByName = std::map<std::string, std::string>;
// Alias (without regard to case) to feature name; entries of one alias in insertion order.
using CNamesByAlias = std::multimap<std::string, std::string, CNoCaseLess>;

class CThematicState {
public:
    // Five default bins, baDefault, caCyans, no data.
    CThematicState();

    // The site is not owned; null (the default) means: no callbacks, colours unchanged.
    void SetSite(IThematicSite* site) { site_ = site; }
    IThematicSite* Site() const { return site_; }

    // Recomputes the bin Values (unless the table is empty or the mode is manual) and the
    // Colors (unless caManual), sets `shadingStale` and tells the site. Does nothing when
    // there are no bins. Never fails: data it cannot use leave bins "{Empty}".
    void RecomputeBins();

    // Rebuilds `styleMap` from `userData` and `bins`, then clears `shadingStale`. Rows
    // that reach no bin (unparsable values, values no bin takes) are not entered; when
    // several rows reach one name, the last in table order decides its list.
    void ApplyShading();

    // The bin that each row of userData falls into (an index into bins), -1 where none
    // takes it: the rule ApplyShading shades by.
    std::vector<int> RowBins() const;

    // The facts of the last ApplyShading, while they hold for the state as it stands (the
    // data, the bins, the aliases and the mode unchanged since); else null.
    const CShadingFacts* ShadingFacts() const;

    // The shade list that drawing hands to a feature of a shadable layer: the entry of
    // `styleMap` under its name, or null.
    const CAttrList* ShadeListOf(std::string_view featureName) const
    {
        return styleMap_.IsEmpty() ? nullptr : styleMap_.Find(featureName);
    }

    // The state as it stands; every change goes through the operations below, which keep
    // `shadingStale` set whenever the data or the bins differ from what `styleMap` was
    // built from, and the two alias maps in step.
    const CUserDataTable& UserData() const { return userData_; }
    const std::vector<CBinRecord>& Bins() const { return bins_; }
    const CAliasByName& AliasByName() const { return aliasByName_; }
    const CNamesByAlias& NamesByAlias() const { return namesByAlias_; }
    const CStyleMap& StyleMap() const { return styleMap_; }
    // Set whenever bins or data changed since `styleMap` was last rebuilt.
    bool ShadingStale() const { return shadingStale_; }

    // Replaces the user data table as a whole and sets `shadingStale`; the caller runs
    // RecomputeBins when the bins are to follow.
    void SetUserData(CUserDataTable table);

    // Empties `userData` and runs RecomputeBins; returns false, doing nothing, when the
    // table is already empty.
    bool FlushUserData();

    // dtNone without rows, else dtAlphaNumeric when some value is not a number, else
    // dtNumeric.
    short DataFieldType() const;

    // ApplyShading matches value texts to bin texts (baExactMatch, baManualExactMatch, and
    // baDefault on alphanumeric data) rather than values to ranges.
    bool IsExactMode() const;

    // Resizes `bins` to count entries (default bins appended, extra ones removed) and sets
    // `shadingStale`; the caller validates the count (1 to 16) and runs RecomputeBins.
    void ResizeBins(int count);
    // Replaces bin index (which must exist) and sets `shadingStale`: how manual values and
    // colours are stored.
    void SetBin(std::size_t index, const CBinRecord& bin);

    // Gives a feature an alias, keeping `aliasByName` and `namesByAlias` in step: the
    // entry under the old alias goes (the first whose name equals featureName byte for
    // byte); an empty alias removes the feature's alias.
    void SetAlias(const std::string& featureName, const std::string& alias);
    // The feature's alias, or null when it has none.
    const std::string* AliasOf(const std::string& featureName) const;
    // Adds a stored alias as loading does: a name that already has one keeps it, and
    // `namesByAlias` receives the pair as it stands in `aliasByName` either way.
    void LoadAlias(const std::string& featureName, const std::string& alias);
    // Empties `aliasByName` and `namesByAlias`.
    void ClearAliases();
    // Empties `styleMap` and sets `shadingStale`, so that the next drawing rebuilds it
    // (loading and resetting the control start without shading).
    void DiscardShading();

    short binAlgorithm = baDefault;
    short colorAlgorithm = caCyans;
    bool reverseColorOrder = false;
    // Set by RecomputeBins when some non-empty value text is not a number; kept as it
    // was while the table is empty or the mode is manual.
    bool dataIsAlphaNumeric = false;

private:
    COLORREF Translate(OLE_COLOR color) const;

    CUserDataTable userData_;
    // 1 to 16 entries on a control; index 0 first.
    std::vector<CBinRecord> bins_;
    CAliasByName aliasByName_;
    CNamesByAlias namesByAlias_;
    CStyleMap styleMap_;
    bool shadingStale_ = false;
    CShadingFacts shadingFacts_;
    // Counts the changes of the aliases; ApplyShading notes the count and the mode its
    // facts were worked out with.
    std::uint64_t aliasEdits_ = 0;
    std::uint64_t factsAliasEdits_ = 0;
    bool factsExact_ = false;
    IThematicSite* site_ = nullptr;
};

// Gives the first min(bins, 16) bins the colours of the ramp that starts with
// startColor (see RampColors); at least one bin is expected.
void BuildColorRamp(COLORREF startColor, std::vector<CBinRecord>& bins, bool reverse,
                    const LOGPALETTE& palette = RampPalette());
