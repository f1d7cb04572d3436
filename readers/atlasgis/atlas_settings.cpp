// The walk over a layer settings file (.lay) of an AtlasGIS file set.
#include "readers/atlasgis/atlas_file.h"

#include "model/nocase.h"
#include "readers/atlasgis/atlas_style.h"

namespace {

// Number of ObjAttr values: the opening brace and positions 1..12.
constexpr int kObjAttrValues = 13;

// The layerType that a LyrType word names, or 0.
std::int16_t LayerTypeOfWord(std::string_view word)
{
    if (EqualNoCase(word, "Region"))
        return kAtlasRegionLayer;
    if (EqualNoCase(word, "Line"))
        return kAtlasLineLayer;
    if (EqualNoCase(word, "Point"))
        return kAtlasPointLayer;
    return 0;
}

bool IsColorPosition(int position)
{
    return position == 1 || position == 5 || position == 6 || position == 9;
}

// Scans from the rest of `line` on, reading further lines as needed: each '{' adds 1 to
// depth and each '}' subtracts 1; the scan stops just after the '}' that brings depth
// to 0 (the rest of that line is dropped) or at the end of the input. With depth 0 it
// skips the next complete brace block; a '}' met first closes the block the scan began
// in instead, and the result is then true.
bool SkipBlock(CTextReader& in, std::string& line, long depth)
{
    for (;;) {
        for (char c : line) {
            if (c == '{') {
                ++depth;
            } else if (c == '}' && --depth <= 0) {
                line.clear();
                return depth < 0;
            }
        }
        if (!ReadTextLine(in, line))
            return false;
    }
}

// Makes `line` hold the next non-empty text, reading further lines as needed; false at
// the end of the input.
bool NextNonEmpty(CTextReader& in, std::string& line)
{
    TrimLeadingSpace(line);
    while (line.empty()) {
        if (!ReadTextLine(in, line))
            return false;
        TrimLeadingSpace(line);
    }
    return true;
}

using ObjAttrValues = long[kObjAttrValues];

enum class ObjAttrRead {
    Complete,     // every value was read
    ClosedEarly,  // the block closed before its values were complete
    CutShort,     // the input ended first
};

// Reads the values of an ObjAttr block from the rest of `line` on, reading further lines
// as needed. The opening brace counts as value 0, and values may follow it on its line.
// A block that closes early leaves the walk inside the layer's block.
ObjAttrRead ReadObjAttrValues(CTextReader& in, std::string& line, ObjAttrValues& values)
{
    for (int k = 0; k < kObjAttrValues; ++k) {
        if (!NextNonEmpty(in, line))
            return ObjAttrRead::CutShort;
        if (k == 0 && line[0] == '{') {
            line.erase(0, 1);
            values[0] = 0;
        } else if (k > 0 && line[0] == '}') {
            return ObjAttrRead::ClosedEarly;
        } else {
            values[k] = AtlasSettingsValue(NextToken(line), IsColorPosition(k));
        }
    }
    return ObjAttrRead::Complete;
}

// The style a complete ObjAttr block gives its layer: the label symbol of a point layer
// (character from value 11, point size (value 12 + 1) / 14, colour from value 9), the pen
// and brush of a region layer (values 1 and 5 on), the pen of a line layer.
void ApplyObjAttr(const ObjAttrValues& values, CMapLayer& target)
{
    if (target.layerType == kAtlasPointLayer) {
        target.labelStyle.text = std::string(1, static_cast<char>(values[11]));
        target.labelStyle.pointSize = static_cast<std::int32_t>((static_cast<std::int64_t>(values[12]) + 1) / 14);
        target.labelStyle.font.color = static_cast<std::uint32_t>(values[9]);
    } else if (target.layerType == kAtlasRegionLayer) {
        target.style = MakeAtlasStyle(&values[1], &values[5]);
    } else if (target.layerType == kAtlasLineLayer) {
        target.style = MakeAtlasStyle(&values[1], nullptr);
    }
}

}  // namespace

void CAtlasFile::ReadLayerSettings(CTextReader& in, std::vector<CMapLayer>& layers, std::size_t first) const
{
    const CAtlasKeywords& keys = CAtlasKeywords::Get();
    std::string line;
    do {
        if (!ReadTextLine(in, line))
            return;
        TrimLeadingSpace(line);
    } while (line.empty());
    if (MatchKeyword(line, keys.outer) != CAtlasKeywords::kTokVfy)
        return;
    std::string version = NextToken(line);
    if (LeadingLong(NextToken(version)) != 4)
        return;

    // Nesting level: 0 outside, 1 in LyrSett, 2 in one Layer block.
    int level = 0;
    CMapLayer* selected = nullptr;
    auto closeBlock = [&] {
        if (level > 0)
            --level;
        selected = nullptr;
    };
    // Skips an unknown keyword's block; a '}' that closes the current block instead
    // returns to the outer level.
    auto skipUnknown = [&] {
        if (SkipBlock(in, line, 0))
            closeBlock();
    };
    auto leaveLayer = [&](long depth) {
        SkipBlock(in, line, depth);
        selected = nullptr;
        level = 1;
    };
    while (ReadTextLine(in, line)) {
        TrimLeadingSpace(line);
        if (line.empty())
            continue;
        if (line[0] == '}') {
            // A line that closes the current block returns to the outer level.
            closeBlock();
            continue;
        }
        if (level == 0) {
            if (MatchKeyword(line, keys.outer) == CAtlasKeywords::kLyrSett)
                level = 1;
            else
                skipUnknown();
            continue;
        }
        if (level == 1) {
            if (MatchKeyword(line, keys.settings) == CAtlasKeywords::kLayer) {
                level = 2;
                selected = nullptr;
            } else {
                skipUnknown();
            }
            continue;
        }
        switch (MatchKeyword(line, keys.layer)) {
        case CAtlasKeywords::kLyrName: {
            const std::string name = NextToken(line);
            selected = nullptr;
            for (std::size_t i = first; i < layers.size(); ++i) {
                if (EqualNoCase(layers[i].name, name)) {
                    selected = &layers[i];
                    break;
                }
            }
            if (selected == nullptr)
                leaveLayer(1);
            break;
        }
        case CAtlasKeywords::kLyrType:
            if (selected == nullptr || LayerTypeOfWord(NextToken(line)) != selected->layerType)
                leaveLayer(1);
            break;
        case CAtlasKeywords::kObjAttr: {
            if (selected == nullptr) {
                leaveLayer(1);
                break;
            }
            ObjAttrValues values;
            const ObjAttrRead read = ReadObjAttrValues(in, line, values);
            if (read == ObjAttrRead::CutShort)
                return;  // this layer keeps its defaults
            if (read == ObjAttrRead::ClosedEarly) {
                selected = nullptr;
                break;
            }
            CMapLayer& target = *selected;
            leaveLayer(2);
            ApplyObjAttr(values, target);
            break;
        }
        default: skipUnknown(); break;
        }
    }
}
