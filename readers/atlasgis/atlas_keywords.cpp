/*
 * Keeps the keyword lists in static arrays, which the spans of one shared object view without
 * copying.
 */
#include "readers/atlasgis/atlas_keywords.h"

namespace {

// Word order in these arrays must match the enum codes in the header.
constexpr std::string_view kOuterWords[] = {"TokVfy", "LyrSett"};
constexpr std::string_view kSettingsWords[] = {"Layer"};
constexpr std::string_view kLayerWords[] = {"LyrName", "LyrType", "ObjAttr"};

}  // namespace

CAtlasKeywords::CAtlasKeywords() : outer(kOuterWords), settings(kSettingsWords), layer(kLayerWords) {}

const CAtlasKeywords& CAtlasKeywords::Get()
{
    static const CAtlasKeywords keywords;
    return keywords;
}
