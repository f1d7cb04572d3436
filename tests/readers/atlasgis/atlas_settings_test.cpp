// The layer settings file: its walk over nested blocks and the styles it sets.
#include "readers/atlasgis/atlas_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Layers as the reader makes them: regions, lines, points.
std::vector<CMapLayer> Layers()
{
    // The tests address these layers by position: 0 is the region layer, 1 the line layer and 2
    // the point layer.
    std::vector<CMapLayer> layers;
    CMapLayer region("States");
    region.layerType = 1;
    region.style.SetColor(AttrKey::PenColor, 0);
    region.style.SetColor(AttrKey::FillColor, -1);
    layers.push_back(region);
    CMapLayer line("Rivers");
    line.layerType = 2;
    // This pen differs in colour from the one in kLineValues, so a test can tell whether the
    // settings replaced it.
    line.style.Set(AttrKey::Pen, CAttrValue::MakePen({psSolid, 0x000080, -1, 0, 2}));
    layers.push_back(line);
    CMapLayer point("Cities");
    point.layerType = 4;
    point.labelStyle.text = "\x22";
    point.labelStyle.pointSize = 12;
    point.labelStyle.font.color = 0xFF0000;
    point.labelStyle.font.faceName = "Carta S";
    layers.push_back(point);
    return layers;
}

// Runs the settings walk on fresh layers and returns them. The file object is never opened, as the
// walk needs just the text and the layers; those before `first` are out of its reach.
std::vector<CMapLayer> Apply(const std::string& text, size_t first = 0)
{
    std::vector<CMapLayer> layers = Layers();
    CAtlasFile file;
    CTextReader in(text);
    file.ReadLayerSettings(in, layers, first);
    return layers;
}

// Compares with a new set from Layers(), covering the style and the label's text, size and font.
// `what` names the case in a failure.
void ExpectUnchanged(const std::vector<CMapLayer>& layers, const char* what)
{
    const std::vector<CMapLayer> defaults = Layers();
    ASSERT_EQ(layers.size(), defaults.size());
    for (size_t i = 0; i < layers.size(); ++i) {
        EXPECT_TRUE(layers[i].style == defaults[i].style) << what << ": layer " << i;
        EXPECT_EQ(layers[i].labelStyle.text, defaults[i].labelStyle.text) << what;
        EXPECT_EQ(layers[i].labelStyle.pointSize, defaults[i].labelStyle.pointSize) << what;
        EXPECT_EQ(layers[i].labelStyle.font, defaults[i].labelStyle.font) << what;
    }
}

CPenRecord PenOf(const CMapLayer& layer)
{
    CAttrValue v;
    // A non-fatal check, because GoogleTest's fatal ones need a function that returns void.
    EXPECT_TRUE(layer.style.Get(AttrKey::Pen, v)) << layer.name;
    return v.AsPen();
}

// A Layer block for `name` of `type` with the given ObjAttr lines.
std::string LayerBlock(const std::string& name, const std::string& type, const std::string& values)
{
    // The order matters: name first, then type, then ObjAttr. The type is checked against the
    // layer already named.
    return "  Layer {\n    LyrName " + name + "\n    LyrType " + type + "\n    ObjAttr {\n" + values + "\n    }\n  }\n";
}

// Each value list has twelve tokens, and a shorter one sets nothing. Here the 5 is the pen's
// palette index, and the two RGB tokens are the hatch colour and its background.
const std::string kRegionValues = "5 2 27 0 RGB255000000 RGB000255000 8 0 0 0 0 0";
// The first token is the pen colour, and 41 leads to the width: (41 + 1) / 14 = 3, doubled to 6.
const std::string kLineValues = "RGB000000255 4 41 0 0 0 0 0 0 0 0 0";
// The last four tokens include palette index 23, character code 65 ("A") and size 168, which gives
// 12 points.
const std::string kPointValues = "0 0 0 0 0 0 0 0 23 0 65 168";

// `first` is the version line, which has to be the first line that isn't blank for the rest to be
// read.
std::string Settings(const std::string& body, const std::string& first = "TokVfy 4")
{
    return first + "\n" + "LyrSett {\n" + body + "}\n";
}

void ExpectRegionSet(const CMapLayer& layer)
{
    const CPenRecord pen = PenOf(layer);
    EXPECT_EQ(pen.style, psDot);
    EXPECT_EQ(pen.color, 0x808080);  // palette 5
    EXPECT_EQ(pen.width, 1);
    CAttrValue v;
    ASSERT_TRUE(layer.style.Get(AttrKey::Hatch, v));
    EXPECT_EQ(v.AsHatch().style, hsHorizontal);
    EXPECT_EQ(v.AsHatch().color, 0x0000FF);
    EXPECT_EQ(v.AsHatch().background, 0x00FF00);
    // The region's Pen replaces the default PenColor; the two keys do not remain side by side.
    EXPECT_FALSE(layer.style.Has(AttrKey::PenColor));
}

void ExpectLineSet(const CMapLayer& layer)
{
    const CPenRecord pen = PenOf(layer);
    EXPECT_EQ(pen.style, psSolid);
    EXPECT_EQ(pen.color, 0xFF0000);
    EXPECT_EQ(pen.width, 6);  // (41 + 1) / 14, doubled
    CAttrValue v;
    // Layers() gives the line layer no FillColor, so this value must come from applying the
    // settings.
    ASSERT_TRUE(layer.style.Get(AttrKey::FillColor, v));
    EXPECT_EQ(v.AsLong(), -1);
}

void ExpectPointSet(const CMapLayer& layer)
{
    EXPECT_EQ(layer.labelStyle.text, "A");
    EXPECT_EQ(layer.labelStyle.pointSize, 12);          // (168 + 1) / 14
    EXPECT_EQ(layer.labelStyle.font.color, 0x008000u);  // palette 23
    EXPECT_EQ(layer.labelStyle.font.faceName, "Carta S");
    // Point settings go into labelStyle, leaving the layer's attribute list empty.
    EXPECT_TRUE(layer.style.IsEmpty());
}

// Layer names match without regard to case: "rivers" and "CITIES" still find their layers.
TEST(AtlasSettings, SetsEachKindOfLayer)
{
    auto layers =
        Apply(Settings(LayerBlock("States", "Region", kRegionValues) + LayerBlock("rivers", "Line", kLineValues) +
                       LayerBlock("CITIES", "Point", kPointValues)));
    ExpectRegionSet(layers[0]);
    ExpectLineSet(layers[1]);
    ExpectPointSet(layers[2]);
}

TEST(AtlasSettings, ValuesOverSeveralLinesAndCrLf)
{
    // Covers blank lines before the version, version "4.0", an opening brace on its own line,
    // values spread over lines and a closing brace right after the last value.
    std::string text =
        "\r\n   \r\nTokVfy 4.0\r\nLyrSett {\r\n  Layer {\r\n    LyrName Cities\r\n    LyrType Point\r\n"
        "    ObjAttr\r\n    {\r\n  0 0 0\r\n\r\n 0 0 0 0 0\r\n 23\r\n 0\r\n 65\r\n 168 }\r\n  }\r\n}\r\n";
    auto layers = Apply(text);
    ExpectPointSet(layers[2]);
}

TEST(AtlasSettings, NestedBlocksAreSkipped)
{
    // Unknown blocks occur at three levels: beside LyrSett, inside it and inside the Layer block.
    // After "Extra", the walk must be back in the layer to pick up LyrType and ObjAttr.
    auto layers = Apply("TokVfy 4\n"
                        "Display {\n  Window { 1 { 2 } 3 }\n  More {\n  }\n}\n"
                        "LyrSett {\n"
                        "  Legend {\n    Title { \"Population\" }\n  }\n"
                        "  Layer {\n    LyrName States\n    Extra {\n      Nested { Deep { 1 } }\n    }\n"
                        "    LyrType Region\n    ObjAttr {\n" +
                        kRegionValues +
                        "\n    }\n  }\n"
                        "}\n");
    ExpectRegionSet(layers[0]);
}

TEST(AtlasSettings, FilesThatChangeNothing)
{
    const std::string body = LayerBlock("States", "Region", kRegionValues);
    // Each text breaks one condition for applying values: version 4 first, a Layer inside LyrSett,
    // a known name followed by a matching type, and a complete value list. "TokVfy 40" shows that
    // a leading digit 4 is not enough.
    struct Case {
        const char* what;
        std::string text;
    } cases[] = {
        {"version 3", Settings(body, "TokVfy 3")},
        {"version 40", Settings(body, "TokVfy 40")},
        {"no version", Settings(body, "TokVfy")},
        {"another first keyword", Settings(body, "LyrSett {")},
        {"first line not a keyword", Settings(body, "Version 4")},
        {"empty file", ""},
        {"only blank lines", "\n \n\t\n"},
        {"name of another layer", Settings(LayerBlock("Counties", "Region", kRegionValues))},
        {"type of another kind", Settings(LayerBlock("States", "Line", kRegionValues))},
        {"unknown type word", Settings(LayerBlock("States", "Area", kRegionValues))},
        {"ObjAttr without LyrName", Settings("  Layer {\n    ObjAttr {\n" + kRegionValues + "\n    }\n  }\n")},
        {"LyrType before LyrName", Settings("  Layer {\n    LyrType Region\n    LyrName States\n    ObjAttr {\n" +
                                            kRegionValues + "\n    }\n  }\n")},
        {"ObjAttr cut short", "TokVfy 4\nLyrSett {\n  Layer {\n    LyrName States\n    LyrType Region\n"
                              "    ObjAttr {\n 5 2 27"},
        {"Layer outside LyrSett", "TokVfy 4\n" + body},
    };
    for (const Case& c : cases)
        ExpectUnchanged(Apply(c.text), c.what);
}

TEST(AtlasSettings, VersionInABracketedToken)
{
    // The first number inside the brackets is the version, so "(4 1)" counts as 4.
    auto layers = Apply(Settings(LayerBlock("States", "Region", kRegionValues), "TokVfy (4 1)"));
    ExpectRegionSet(layers[0]);
}

TEST(AtlasSettings, OnlyThisFilesLayersAreNamed)
{
    // Layers before `first` belong to another file set.
    auto layers =
        Apply(Settings(LayerBlock("States", "Region", kRegionValues) + LayerBlock("Rivers", "Line", kLineValues)), 1);
    // The "States" block is valid and its name exists, but that layer lies before index 1.
    EXPECT_TRUE(layers[0].style == Layers()[0].style);
    ExpectLineSet(layers[1]);
}

// The first block names no layer and the second has the wrong type for "States". Both must still
// be read to their closing braces, or "Rivers" would be taken as part of them.
TEST(AtlasSettings, SkippedLayerBlocksLeaveLaterOnesIntact)
{
    auto layers =
        Apply(Settings(LayerBlock("Nowhere", "Region", kRegionValues) + LayerBlock("States", "Point", kRegionValues) +
                       LayerBlock("Rivers", "Line", kLineValues)));
    EXPECT_TRUE(layers[0].style == Layers()[0].style);
    ExpectLineSet(layers[1]);
}

// A closing brace line closes the block it is in: a Layer block without ObjAttr, or
// whose ObjAttr follows an unknown keyword, does not swallow the layers after it.
TEST(AtlasSettings, ClosingBraceLineClosesItsBlock)
{
    struct Case {
        const char* what;
        std::string first;
    } cases[] = {
        {"layer block without ObjAttr", "  Layer {\n    LyrName States\n    LyrType Region\n  }\n"},
        {"empty layer block", "  Layer {\n  }\n"},
        {"ObjAttr after an unknown one-line keyword",
         "  Layer {\n    LyrName States\n    Comment none\n    ObjAttr {\n" + kRegionValues + "\n    }\n  }\n"},
        {"unknown one-line keyword last in its layer block",
         "  Layer {\n    LyrName States\n    LyrType Region\n    Comment none\n  }\n"},
        {"ObjAttr block closed before its values are complete",
         "  Layer {\n    LyrName States\n    LyrType Region\n    ObjAttr {\n 5 2 27\n    }\n  }\n"},
    };
    for (const Case& c : cases) {
        // The shared helpers don't know the case, so the trace adds its name to their failures.
        SCOPED_TRACE(c.what);
        auto layers = Apply(Settings(c.first + LayerBlock("Rivers", "Line", kLineValues) +
                                     LayerBlock("Cities", "Point", kPointValues)));
        // None of these first blocks may style "States", even where some of its values are
        // present.
        EXPECT_TRUE(layers[0].style == Layers()[0].style) << c.what;
        ExpectLineSet(layers[1]);
        ExpectPointSet(layers[2]);
    }
}

// The values begin and end on the line that opens the block. The walk must notice that closing
// brace too, or the following "Rivers" block would be read at the wrong depth.
TEST(AtlasSettings, ValuesOnTheLineOfTheOpeningBrace)
{
    auto layers = Apply(Settings("  Layer {\n    LyrName States\n    LyrType Region\n    ObjAttr { " + kRegionValues +
                                 " }\n  }\n" + LayerBlock("Rivers", "Line", kLineValues)));
    ExpectRegionSet(layers[0]);
    ExpectLineSet(layers[1]);
}

// The two extra closing braces after the skipped block must not push the level below 0, or the
// second LyrSett would not be recognised as an outer block.
TEST(AtlasSettings, ClosedSettingsBlockReturnsToTheOuterLevel)
{
    // After LyrSett closes, a Layer line is at level 0 and is skipped with its block;
    // a second LyrSett block is read again.
    auto layers = Apply("TokVfy 4\nLyrSett {\n}\n" + LayerBlock("States", "Region", kRegionValues) +
                        "}\n}\nLyrSett {\n" + LayerBlock("Rivers", "Line", kLineValues) + "}\n");
    EXPECT_TRUE(layers[0].style == Layers()[0].style);
    ExpectLineSet(layers[1]);
}

TEST(AtlasSettings, PaletteIndicesAndRgbInColourPositions)
{
    // RGB tokens give three decimal digits per channel, and red goes to the low byte: 010, 020,
    // 030 are 0x0A, 0x14, 0x1E, hence 0x1E140A. The prefix may be in lower case.
    struct Case {
        std::string penColor;
        int32_t expected;
    } cases[] = {
        {"0", 0x0000FF},
        {"1", 0xFF0000},
        {"5", 0x808080},
        {"29", 0x800040},
        {"30", 0x000000},
        {"31", 0x000000},
        {"1000", 0x000000},  // beyond the palette: black
        {"-1", -1},          // negative: no colour
        {"RGB255000000", 0x0000FF},
        {"rgb010020030", 0x1E140A},
    };
    for (const Case& c : cases) {
        // The tested colour plus these eleven values makes the full list of twelve; with fewer,
        // the pen would keep its default.
        auto layers = Apply(Settings(LayerBlock("Rivers", "Line", c.penColor + " 1 14 0 0 0 0 0 0 0 0 0")));
        EXPECT_EQ(PenOf(layers[1]).color, c.expected) << c.penColor;
    }
}

TEST(AtlasSettings, PointSymbolSizesAndCharacters)
{
    // The size is (value + 1) / 14, truncated towards zero: 167 gives 168 / 14 = 12, 166 gives 11,
    // and -30 gives -29 / 14 = -2, where rounding down would give -3.
    struct Case {
        std::string size;
        int32_t points;
    } cases[] = {{"168", 12}, {"167", 12}, {"166", 11}, {"0", 0}, {"13", 1}, {"-30", -2}};
    for (const Case& c : cases) {
        auto layers = Apply(Settings(LayerBlock("Cities", "Point", "0 0 0 0 0 0 0 0 -1 0 34 " + c.size)));
        EXPECT_EQ(layers[2].labelStyle.pointSize, c.points) << c.size;
        EXPECT_EQ(layers[2].labelStyle.text, "\x22");
        // The font colour is unsigned, so -1 appears as all bits set.
        EXPECT_EQ(layers[2].labelStyle.font.color, 0xFFFFFFFFu);  // -1 kept
    }
}

TEST(AtlasSettings, UnbalancedBracesEndTheWalk)
{
    // Hostile texts: deep nesting, stray braces, no end of block. Nothing is set and
    // the walk ends.
    std::string deep = "TokVfy 4\nLyrSett {\n  Junk " + std::string(100000, '{') + "\n";
    // A walk that recursed once for each of the 100000 braces could run out of stack here.
    ExpectUnchanged(Apply(deep), "deep nesting");
    // Closing braces with nothing open, then blocks that are still open at the end of the text.
    ExpectUnchanged(Apply("TokVfy 4\n}}}}\n{{{{\n"), "stray braces");
    // The quote opened before the name has no partner, so the walk must end although the name
    // token is incomplete.
    ExpectUnchanged(
        Apply(std::string("TokVfy 4\nLyrSett {\n  Layer {\n    LyrName \"States\n") + std::string(5000, '}')),
        "unclosed quote");
}

}  // namespace
