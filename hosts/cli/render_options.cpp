#include "hosts/cli/render_options.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <string_view>

#include "hosts/cli/option_table.h"
#include "model/nocase.h"
#include "platform/olectl/prop_exchange.h"

namespace tintara::cli {

namespace {

bool EndsWithNoCase(std::string_view text, std::string_view suffix)
{
    return text.size() >= suffix.size() && EqualNoCase(text.substr(text.size() - suffix.size()), suffix);
}

bool ParseInt(std::string_view text, int& out)
{
    int v = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc() || end != text.data() + text.size())
        return false;
    out = v;
    return true;
}

bool ParseFiniteDouble(std::string_view text, double& out)
{
    double v = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(v))
        return false;
    out = v;
    return true;
}

// "WxH" with both sides from 1 to kMaxPictureSide.
bool ParseSize(std::string_view text, int& width, int& height)
{
    size_t x = text.find_first_of("xX");
    if (x == std::string_view::npos)
        return false;
    int w = 0, h = 0;
    if (!ParseInt(text.substr(0, x), w) || !ParseInt(text.substr(x + 1), h))
        return false;
    if (w < 1 || h < 1 || w > kMaxPictureSide || h > kMaxPictureSide)
        return false;
    width = w;
    height = h;
    return true;
}

bool ParsePoint(std::string_view text, std::pair<double, double>& out)
{
    size_t comma = text.find(',');
    if (comma == std::string_view::npos)
        return false;
    return ParseFiniteDouble(text.substr(0, comma), out.first) && ParseFiniteDouble(text.substr(comma + 1), out.second);
}

// The names that --bin-algorithm and --color-algorithm accept for each constant, beside
// the number itself: the constant's name and a short form.
struct NamedConstant {
    const char* constant;
    const char* shortName;
};

constexpr std::array<NamedConstant, 6> kBinAlgorithms{{
    {"baDefault", "default"},
    {"baEqualInterval", "equal-interval"},
    {"baEqualCount", "equal-count"},
    {"baExactMatch", "exact-match"},
    {"baManualRange", "manual-range"},
    {"baManualExactMatch", "manual-exact-match"},
}};

constexpr std::array<NamedConstant, 8> kColorAlgorithms{{
    {"caReds", "reds"},
    {"caBlues", "blues"},
    {"caGreens", "greens"},
    {"caGrays", "grays"},
    {"caYellows", "yellows"},
    {"caMagentas", "magentas"},
    {"caCyans", "cyans"},
    {"caManual", "manual"},
}};

// A name of the table gives its index; a number is passed on as it is, for the control
// to check its range. Returns false for anything else.
template <size_t N>
bool ConstantValue(std::string_view text, const std::array<NamedConstant, N>& table, std::string& out)
{
    for (size_t i = 0; i < N; ++i) {
        if (EqualNoCase(text, table[i].constant) || EqualNoCase(text, table[i].shortName)) {
            out = std::to_string(i);
            return true;
        }
    }
    int number = 0;
    if (!ParseInt(text, number))
        return false;
    out = std::string(text);
    return true;
}


// The options of `tintara render`, in the order the usage lists them. Each one fills
// parsed; the shorthands of --set append the put of their property.
std::vector<OptionSpec> RenderOptionTable(RenderOptions& parsed, bool& haveOutput)
{
    auto text = [](std::optional<std::string>& field) {
        return [&field](std::string_view v, std::string&) {
            field = std::string(v);
            return true;
        };
    };
    auto put = [&parsed](const char* property, std::string value) {
        parsed.puts.push_back({property, std::move(value)});
        return true;
    };
    return {
        {"--type", {}, "TYPE", "SpatialDataType: MapInfo (default), AtlasGIS or AutoCAD", text(parsed.spatialDataType)},
        {"--data", {}, "FILE.tsv",
         "user data: the file's text is pasted as the Paste\nmethod pastes it (tab-separated names and values)",
         text(parsed.dataFile)},
        {"--bind", {}, "DB.sqlite",
         "user data from an SQLite database: a data control\nopens it read-only, runs --query and the control\n"
         "binds its DataSource to the result before the paint",
         text(parsed.bindDatabase)},
        {"--query", {}, "SQL",
         "the data control's query: one statement that only\nreads (SELECT ...); anything that would write is\nrefused",
         text(parsed.query)},
        {"--name-field", {}, "F", "NameField: the column of the feature names (any case)", text(parsed.nameField)},
        {"--data-field", {}, "F", "DataField: the column of the values", text(parsed.dataField)},
        {"--properties", {}, "FORM",
         "load a property bag saved by --save-properties before\nany other option is applied",
         text(parsed.loadProperties)},
        {"--set", {}, "Property=Value",
         "put a property by its automation name, through the\ncontrol's own validation; may be repeated, applied in\n"
         "order after --type, NAME and --data. Enum properties\ntake their constants' names (baEqualCount), colours\n"
         "#RRGGBB; Center takes X,Y and RegionOfInterest\nMinX,MinY,MaxX,MaxY in data units",
         [&parsed](std::string_view v, std::string& error) {
             const size_t eq = v.find('=');
             if (eq == std::string_view::npos || eq == 0) {
                 error = "--set needs Property=Value, not '" + std::string(v) + "'";
                 return false;
             }
             parsed.puts.push_back({std::string(v.substr(0, eq)), std::string(v.substr(eq + 1))});
             return true;
         }},
        {"--bins", {}, "N", "BinCount, 1 to 16",
         [put](std::string_view v, std::string& error) {
             int n = 0;
             if (!ParseInt(v, n)) {
                 error = "--bins needs a whole number, not '" + std::string(v) + "'";
                 return false;
             }
             return put("BinCount", std::string(v));
         }},
        {"--bin-algorithm", {}, "A",
         "BinAlgorithm: 0-5 or default, equal-interval,\nequal-count, exact-match, manual-range,\n"
         "manual-exact-match (or the names baDefault ...)",
         [put](std::string_view v, std::string& error) {
             std::string number;
             if (!ConstantValue(v, kBinAlgorithms, number)) {
                 error = "unknown bin algorithm '" + std::string(v) + "'";
                 return false;
             }
             return put("BinAlgorithm", number);
         }},
        {"--color-algorithm", {}, "C",
         "ColorAlgorithm: 0-7 or reds, blues, greens, grays,\nyellows, magentas, cyans, manual (or caReds ...)",
         [put](std::string_view v, std::string& error) {
             std::string number;
             if (!ConstantValue(v, kColorAlgorithms, number)) {
                 error = "unknown colour algorithm '" + std::string(v) + "'";
                 return false;
             }
             return put("ColorAlgorithm", number);
         }},
        {"--reverse", {}, {}, "ReverseColorOrder: darkest colour for the lowest bin",
         [put](std::string_view, std::string&) { return put("ReverseColorOrder", "True"); }},
        {"--keep-aspect", {}, {}, "KeepAspect: keep the data's aspect ratio, letterboxed",
         [put](std::string_view, std::string&) { return put("KeepAspect", "True"); }},
        {"--back-color", {}, "#RRGGBB", "BackColor (also 0xBBGGRR and OLE_COLOR values)",
         [put](std::string_view v, std::string& error) {
             uint32_t color = 0;
             if (!ParsePropColor(v, color)) {
                 error = "--back-color needs #RRGGBB, 0xBBGGRR or a number, not '" + std::string(v) + "'";
                 return false;
             }
             return put("BackColor", std::string(v));
         }},
        {"--scale", {}, "F", "ScaleFactor: magnification about the view centre",
         [put](std::string_view v, std::string& error) {
             double f = 0;
             if (!ParseFiniteDouble(v, f)) {
                 error = "--scale needs a number, not '" + std::string(v) + "'";
                 return false;
             }
             return put("ScaleFactor", std::string(v));
         }},
        {"--center", {}, "X,Y",
         "the view centre (Center), in data units, put after\nevery --set; the control maps it through a first\n"
         "paint of the view",
         [&parsed](std::string_view v, std::string& error) {
             std::pair<double, double> c;
             if (!ParsePoint(v, c)) {
                 error = "--center needs X,Y in data units, not '" + std::string(v) + "'";
                 return false;
             }
             parsed.center = c;
             return true;
         }},
        {"--size", {}, "WxH",
         "picture size in pixels, default 800x600, at most\n16384 on each side",
         [&parsed](std::string_view v, std::string& error) {
             if (!ParseSize(v, parsed.width, parsed.height)) {
                 error = "--size needs WxH, each from 1 to " + std::to_string(kMaxPictureSide) + ", not '" +
                         std::string(v) + "'";
                 return false;
             }
             return true;
         }},
        {"--save-properties", {}, "FORM",
         "write the control's property bag after every other\noption (one Name=Value per line); KeepAspect is not\n"
         "among the saved properties",
         text(parsed.saveProperties)},
        {"--output", "-o", "OUT", "the picture to write: .png, .svg or .pdf",
         [&parsed, &haveOutput](std::string_view v, std::string&) {
             parsed.output = std::string(v);
             haveOutput = true;
             return true;
         }},
        {"--list-properties", {}, {},
         "print every property with its type, the values it\naccepts and its default, and write nothing",
         [&parsed](std::string_view, std::string&) {
             parsed.listProperties = true;
             return true;
         }},
        {"--help", "-h", {}, "show this text", [](std::string_view, std::string&) { return true; }},
    };
}

}  // namespace

const char* RenderUsage()
{
    static const std::string usage = [] {
        RenderOptions scratch;
        bool haveOutput = false;
        return std::string(
                   "usage: tintara render [--type TYPE] [NAME] [--data FILE.tsv] [--properties FORM]\n"
                   "                      [--bind DB.sqlite --query SQL --name-field F --data-field F]\n"
                   "                      [--set Property=Value]... [--bins N] [--bin-algorithm A]\n"
                   "                      [--color-algorithm C] [--reverse] [--keep-aspect]\n"
                   "                      [--back-color #RRGGBB] [--scale F] [--center X,Y]\n"
                   "                      [--size WxH] [--save-properties FORM] -o OUT\n"
                   "       tintara render --list-properties\n"
                   "\n"
                   "Paints a map once with one control and writes it to OUT: a .png picture\n"
                   "(the control's bitmap), or .svg or .pdf vector output (its metafile drawing).\n"
                   "\n"
                   "  NAME                  the spatial data (SpatialDataName): a MapInfo table,\n"
                   "                        or several as \"a.tab\" \"b.tab\"; an AtlasGIS or AutoCAD\n"
                   "                        file with --type\n") +
               OptionsHelp(RenderOptionTable(scratch, haveOutput)) +
               "\n"
               "The options --bins to --scale are shorthands of --set with the property named.\n"
               "--bind replaces --data; --name-field and --data-field may come from --properties.\n"
               "Example: tintara render samples/world.tab --bind samples/world.sqlite \\\n"
               "  --query \"SELECT name, pop FROM countries\" --name-field name --data-field pop \\\n"
               "  --bins 5 --bin-algorithm equal-count --color-algorithm reds -o world.png\n"
               "Exit status: 0 written, 1 the data, a property value or the output failed,\n"
               "2 bad usage.\n";
    }();
    return usage.c_str();
}

ParseResult ParseRenderOptions(int argc, char** argv, RenderOptions& options, std::string& error)
{
    RenderOptions parsed;
    bool haveOutput = false;
    const std::vector<OptionSpec> table = RenderOptionTable(parsed, haveOutput);
    const ParseResult result = ParseOptions(
        argc, argv, table,
        [&parsed](std::string_view arg, std::string& message) {
            if (parsed.spatialDataName) {
                message = "more than one spatial data name ('" + *parsed.spatialDataName + "', '" + std::string(arg) +
                          "'); list several MapInfo tables in one argument, each in double quotes";
                return false;
            }
            parsed.spatialDataName = std::string(arg);
            return true;
        },
        error);
    if (result != ParseResult::Ok) return result;
    if (parsed.listProperties) {
        options = std::move(parsed);
        return ParseResult::Ok;
    }
    if (!haveOutput || parsed.output.empty()) {
        error = "no output: give -o OUT.png, OUT.svg or OUT.pdf";
        return ParseResult::BadUsage;
    }
    if (parsed.bindDatabase && parsed.dataFile) {
        error = "--bind and --data both give the user data; give one of them";
        return ParseResult::BadUsage;
    }
    if (parsed.bindDatabase && !parsed.query) {
        error = "--bind needs --query with the SQL that reads the names and values";
        return ParseResult::BadUsage;
    }
    if (!parsed.bindDatabase && (parsed.query || parsed.nameField || parsed.dataField)) {
        error = "--query, --name-field and --data-field need --bind DB.sqlite";
        return ParseResult::BadUsage;
    }
    if (EndsWithNoCase(parsed.output, ".png"))
        parsed.format = RenderFormat::Png;
    else if (EndsWithNoCase(parsed.output, ".svg"))
        parsed.format = RenderFormat::Svg;
    else if (EndsWithNoCase(parsed.output, ".pdf"))
        parsed.format = RenderFormat::Pdf;
    else {
        error = "the output must end in .png, .svg or .pdf: '" + parsed.output + "'";
        return ParseResult::BadUsage;
    }
    options = std::move(parsed);
    return ParseResult::Ok;
}

}  // namespace tintara::cli
