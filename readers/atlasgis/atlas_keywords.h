// The keyword lists of the AtlasGIS layer settings file (.lay).
#pragma once

#include <span>
#include <string_view>

// One process-wide object, built on first use and never changed. A keyword's
// position in its list is the code that MatchKeyword returns.
class CAtlasKeywords {
public:
    enum : int { kTokVfy = 0, kLyrSett = 1 };                 // level 0 and the first line
    enum : int { kLayer = 0 };                                // level 1
    enum : int { kLyrName = 0, kLyrType = 1, kObjAttr = 2 };  // level 2

    static const CAtlasKeywords& Get();

    std::span<const std::string_view> outer;     // "TokVfy", "LyrSett"
    std::span<const std::string_view> settings;  // "Layer"
    std::span<const std::string_view> layer;     // "LyrName", "LyrType", "ObjAttr"

private:
    CAtlasKeywords();
};
