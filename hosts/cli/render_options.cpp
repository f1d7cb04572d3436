/*
 * Turns the arguments of `tintara render` into one RenderOptions and builds the help text from the
 * same option table. RenderOptionTable returns specs whose handlers write through references into
 * a RenderOptions, an output flag and an optional format, so these targets must outlive the table.
 * ParseRenderOptions runs the handlers on a local copy, then checks the rules that span several
 * options, works out the picture format, and hands the result over only when everything holds.
 * Shorthand options such as --bins don't get fields of their own: they append name and text pairs
 * to the same list as --set, in command-line order, and RunRender puts them on the control later.
 */
#include "hosts/cli/render_options.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <string_view>
#include <vector>

#include "hosts/cli/option_table.h"
#include "model/nocase.h"
#include "platform/olectl/prop_exchange.h"

namespace tintara::cli {

namespace {

// The length test comes first because the subtraction is unsigned: a text shorter than the suffix
// would wrap round, and substr would throw. For "map.PNG" and ".png" the sizes are 7 and 4, so the
// part from index 3, ".PNG", is compared.
bool EndsWithNoCase(std::string_view text, std::string_view suffix)
{
    return text.size() >= suffix.size() && EqualNoCase(text.substr(text.size() - suffix.size()), suffix);
}

// Reads the whole text as one number or refuses it, leaving out untouched on failure. from_chars
// ignores the locale and skips neither leading spaces nor a plus sign, so " 1" and "+1" are
// refused.
bool ParseFiniteDouble(std::string_view text, double& out)
{
    double v = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    // The end test refuses trailing text: "1.5x" stops at the x. The isfinite test is needed
    // because from_chars itself accepts "inf" and "nan".
    if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(v))
        return false;
    out = v;
    return true;
}

// "WxH" with both sides from 1 to kMaxPictureSide.
bool ParseSize(std::string_view text, int& width, int& height)
{
    // For "800x600" the split is at index 3, giving "800" and "600". A missing side leaves an
    // empty part for ParseWholeNumber.
    size_t x = text.find_first_of("xX");
    if (x == std::string_view::npos)
        return false;
    int w = 0, h = 0;
    if (!ParseWholeNumber(text.substr(0, x), w) || !ParseWholeNumber(text.substr(x + 1), h))
        return false;
    if (w < 1 || h < 1 || w > kMaxPictureSide || h > kMaxPictureSide)
        return false;
    // Both sides are stored only after every check has passed, so a refused size leaves the
    // caller's width and height as they were.
    width = w;
    height = h;
    return true;
}

// Splits at the first comma, so "1,2,3" is refused: the second part "2,3" has text left after its
// number. out.first may already be set when the second number fails, so a caller should pass a
// local and drop it on false.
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

// The position in this table is the value ConstantValue hands out, so the order must stay that of
// the constants' numbers: "equal-count" stands at index 2 and becomes "2". Inserting or moving a
// row changes which algorithm a name selects.
constexpr std::array<NamedConstant, 6> kBinAlgorithms{{
    {"baDefault", "default"},
    {"baEqualInterval", "equal-interval"},
    {"baEqualCount", "equal-count"},
    {"baExactMatch", "exact-match"},
    {"baManualRange", "manual-range"},
    {"baManualExactMatch", "manual-exact-match"},
}};

// Ordered by value like the table above: "reds" gives "0" and "manual" gives "7", which matches
// the range 0-7 in the help of --color-algorithm.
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
    // Names are tried before numbers, without regard to case. The index goes out as decimal text,
    // because a property put carries its value as text.
    for (size_t i = 0; i < N; ++i) {
        if (EqualNoCase(text, table[i].constant) || EqualNoCase(text, table[i].shortName)) {
            out = std::to_string(i);
            return true;
        }
    }
    int number = 0;
    if (!ParseWholeNumber(text, number))
        return false;
    // The number is parsed only to prove that the text is one; the text itself is passed on as
    // typed, even when it is larger than the last index of the table.
    out = std::string(text);
    return true;
}

// Items of a comma-separated list, each trimmed of spaces; empty items are kept (and
// refused by the caller).
std::vector<std::string> SplitList(std::string_view text)
{
    // Each round takes the text up to the next comma, or all the rest when there is none. "a, b,"
    // gives "a", "b" and "", and an empty text gives one empty item, so the result always has at
    // least one entry.
    std::vector<std::string> items;
    for (;;) {
        const std::size_t comma = text.find(',');
        std::string_view item = text.substr(0, comma);
        while (!item.empty() && item.front() == ' ')
            item.remove_prefix(1);
        while (!item.empty() && item.back() == ' ')
            item.remove_suffix(1);
        items.emplace_back(item);
        // The return has to come before the prefix is removed: without a comma there is no
        // position to cut at, and npos + 1 would wrap to 0 and the loop would not end.
        if (comma == std::string_view::npos)
            return items;
        text.remove_prefix(comma + 1);
    }
}

// "#RRGGBB" as a COLORREF (0x00BBGGRR).
bool ParseRgbHex(std::string_view text, std::uint32_t& out)
{
    // The fixed length of 7 makes the read below take exactly six digits; short forms such as
    // "#F80" are refused.
    if (text.size() != 7 || text[0] != '#')
        return false;
    std::uint32_t rgb = 0;
    const auto [end, ec] = std::from_chars(text.data() + 1, text.data() + 7, rgb, 16);
    // A character that is no hex digit stops from_chars early, so "#12G456" ends at the G and
    // fails the end test, although "12" was read without an error.
    if (ec != std::errc() || end != text.data() + 7)
        return false;
    // Red and blue change places and green stays. "#FF8000" is read as 0xFF8000: red 0xFF moves to
    // the low byte, green 0x8000 stays, blue 0x00 goes to the top, giving 0x0080FF.
    out = ((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16);
    return true;
}

// The options of `tintara render` about its picture and manual bins.
std::vector<OptionSpec> PictureOptionTable(RenderOptions& parsed, std::optional<RenderFormat>& format)
{
    // The handlers capture parsed and format by reference, so the table may be used only while
    // both exist. A handler returns false after setting error to a message that names the refused
    // text.
    return {
        {"--bin-values",
         {},
         "V,...",
         "manual bins: the upper bounds of range bins (numbers)\nor the texts of exact-match bins; sets BinAlgorithm\n"
         "to manual-range or manual-exact-match",
         [&parsed](std::string_view v, std::string& error) {
             // A repeated --bin-values replaces the earlier list. An empty argument splits into
             // one empty item and is refused by the test below, so once this handler succeeds the
             // list holds 1 to 16 texts, none empty. Whether they are numbers is decided later, in
             // RunRender.
             parsed.binValues = SplitList(v);
             if (parsed.binValues.size() > 16 || std::any_of(parsed.binValues.begin(), parsed.binValues.end(),
                                                             [](const std::string& s) { return s.empty(); })) {
                 error = "--bin-values needs 1 to 16 values separated by commas, not '" + std::string(v) + "'";
                 return false;
             }
             return true;
         }},
        {"--bin-colors",
         {},
         "C,...",
         "one #RRGGBB colour per bin value; sets ColorAlgorithm\nto manual",
         [&parsed](std::string_view v, std::string& error) {
             // Cleared first so that a repeated --bin-colors replaces the colours instead of
             // adding to them. The count is not compared with the values here, since the two
             // options may come in either order; ParseRenderOptions does it after the last
             // argument.
             parsed.binColors.clear();
             for (const std::string& item : SplitList(v)) {
                 std::uint32_t color = 0;
                 if (!ParseRgbHex(item, color)) {
                     error = "--bin-colors needs colours as #RRGGBB separated by commas, not '" + item + "'";
                     return false;
                 }
                 parsed.binColors.push_back(color);
             }
             return true;
         }},
        {"--legend",
         {},
         "[POSITION]",
         "draw a legend: top-left, top-right, bottom-left\n(default), bottom-right, or outside-right (the\n"
         "picture widens to hold it)",
         [&parsed](std::string_view v, std::string& error) {
             // Set before the value is looked at, so that an empty value still turns the legend on
             // and keeps the position already in parsed. The second lambda of this entry tells
             // whether a text is a position, which separates `--legend top-left` from `--legend
             // world.tab`, where the next argument is the map.
             parsed.legend.show = true;
             if (v.empty())
                 return true;
             const std::optional<LegendPosition> p = ParseLegendPosition(v);
             if (!p) {
                 error = "--legend takes top-left, top-right, bottom-left, bottom-right or outside-right, not '" +
                         std::string(v) + "'";
                 return false;
             }
             parsed.legend.position = *p;
             return true;
         },
         [](std::string_view next) { return ParseLegendPosition(next).has_value(); }},
        {"--title",
         {},
         "TEXT",
         "the legend's title (default: the value column's name\nin a header row)",
         [&parsed](std::string_view v, std::string&) {
             parsed.legend.title = std::string(v);
             return true;
         }},
        {"--antialias",
         {},
         {},
         "smooth edges in PNG output (the control draws without)",
         [&parsed](std::string_view, std::string&) {
             parsed.antialias = true;
             return true;
         }},
        {"--format",
         {},
         "F",
         "png, svg or pdf, when OUT's extension does not say",
         [&format](std::string_view v, std::string& error) {
             // The choice goes into the separate optional, not into parsed.format, so that
             // ParseRenderOptions can tell a format that was asked for from none and fall back to
             // the extension.
             if (EqualNoCase(v, "png"))
                 format = RenderFormat::Png;
             else if (EqualNoCase(v, "svg"))
                 format = RenderFormat::Svg;
             else if (EqualNoCase(v, "pdf"))
                 format = RenderFormat::Pdf;
             else {
                 error = "--format takes png, svg or pdf, not '" + std::string(v) + "'";
                 return false;
             }
             return true;
         }},
    };
}

}  // namespace

// Declared outside the unnamed namespace, so other option tables can use it too. It writes into
// the optional it is given, which must outlive the spec. The optional stays empty unless the
// option is given, and RunRender then leaves the drawing source's own rule alone.
OptionSpec NameFromOption(std::optional<DwgNameRule>& rule)
{
    return {"--name-from",
            {},
            "RULE",
            "name a drawing's features by their layer, their\nhandle or their extended data only (layer, handle,\n"
            "xdata); default: the extended data, else an\ninsert's NAME attribute",
            [&rule](std::string_view v, std::string& error) {
                if (EqualNoCase(v, "layer"))
                    rule = DwgNameRule::Layer;
                else if (EqualNoCase(v, "handle"))
                    rule = DwgNameRule::Handle;
                else if (EqualNoCase(v, "xdata"))
                    rule = DwgNameRule::ExtendedData;
                else {
                    error = "--name-from takes layer, handle or xdata, not '" + std::string(v) + "'";
                    return false;
                }
                return true;
            }};
}

// Builds the full table: the options listed here, then the picture options, then those for text
// input. Building it changes none of the targets; they are written only when a handler runs.
std::vector<OptionSpec> RenderOptionTable(RenderOptions& parsed, bool& haveOutput, std::optional<RenderFormat>& format)
{
    // Makes a handler that stores its argument as it stands, even an empty one, with a later use
    // replacing an earlier one. The inner lambda refers to the member of parsed passed in, not to
    // anything local to this helper, so it stays valid after the helper returns.
    auto text = [](std::optional<std::string>& field) {
        return [&field](std::string_view v, std::string&) {
            field = std::string(v);
            return true;
        };
    };
    // Appends one property put and returns true, so that a handler can end with it. The handlers
    // capture put by copy because it is a local that is gone when the table is returned; the copy
    // still refers to the caller's parsed. Repeats are kept: `--bins 4 --set BinCount=6` puts 4,
    // then 6.
    auto put = [&parsed](const char* property, std::string value) {
        parsed.puts.push_back({property, std::move(value)});
        return true;
    };
    std::vector<OptionSpec> table{
        {"--type",
         {},
         "TYPE",
         "SpatialDataType: MapInfo, AtlasGIS or AutoCAD (also\nmapinfo, atlasgis, autocad, dxf); without it the type\n"
         "follows the extension (.tab .mif, .agf, .dxf .dwg)\nor the file's first bytes",
         text(parsed.spatialDataType)},
        {"--data",
         {},
         "FILE",
         "user data: names and values, tab-separated (or CSV);\n'-' reads standard input. The text is adapted (see\n"
         "the text input options) and pasted as the Paste\nmethod pastes it",
         text(parsed.dataFile)},
        {"--bind",
         {},
         "DB.sqlite",
         "user data from an SQLite database: a data control\nopens it read-only, runs --query and the control\n"
         "binds its DataSource to the result before the paint",
         text(parsed.bindDatabase)},
        {"--query",
         {},
         "SQL",
         "the data control's query: one statement that only\nreads (SELECT ...); anything that would write is\nrefused",
         text(parsed.query)},
        {"--name-field", {}, "F", "NameField: the column of the feature names (any case)", text(parsed.nameField)},
        {"--data-field", {}, "F", "DataField: the column of the values", text(parsed.dataField)},
        {"--feature-names",
         {},
         "FIELD",
         "name the features by this attribute field of the\nspatial data (any case; 'tintara info --fields'\n"
         "lists them) instead of the reader's choice",
         text(parsed.featureNames)},
        {"--value-field",
         {},
         "FIELD",
         "user data from a numeric attribute field of the\nspatial data itself: each feature's name and its\n"
         "value, as --data would give them",
         text(parsed.valueField)},
        NameFromOption(parsed.nameFrom),
        {"--properties",
         {},
         "FORM",
         "load a property bag saved by --save-properties before\nany other option is applied",
         text(parsed.loadProperties)},
        {"--set",
         {},
         "Property=Value",
         "put a property by its automation name, through the\ncontrol's own validation; may be repeated, applied in\n"
         "order after --type, NAME and --data. Enum properties\ntake their constants' names (baEqualCount), colours\n"
         "#RRGGBB; Center takes X,Y and RegionOfInterest\nMinX,MinY,MaxX,MaxY in data units",
         [&parsed](std::string_view v, std::string& error) {
             // Only the first '=' separates, so a value may itself contain '=' or be empty:
             // "A=b=c" gives the name "A" and the value "b=c". The name is not looked up here;
             // RunRender reports an unknown one when it puts the property.
             const size_t eq = v.find('=');
             if (eq == std::string_view::npos || eq == 0) {
                 error = "--set needs Property=Value, not '" + std::string(v) + "'";
                 return false;
             }
             parsed.puts.push_back({std::string(v.substr(0, eq)), std::string(v.substr(eq + 1))});
             return true;
         }},
        {"--bins",
         {},
         "N",
         "BinCount, 1 to 16",
         [put](std::string_view v, std::string& error) {
             // Checked here so that a bad count is a usage error before a control exists. `--set
             // BinCount=...` does not pass this check and meets only the checks made when the
             // property is put.
             int n = 0;
             if (!ParseWholeNumber(v, n) || n < 1 || n > 16) {
                 error = "--bins needs a whole number from 1 to 16, not '" + std::string(v) + "'";
                 return false;
             }
             return put("BinCount", std::string(v));
         }},
        {"--bin-algorithm",
         {},
         "A",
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
        {"--color-algorithm",
         {},
         "C",
         "ColorAlgorithm: 0-7 or reds, blues, greens, grays,\nyellows, magentas, cyans, manual (or caReds ...)",
         [put](std::string_view v, std::string& error) {
             std::string number;
             if (!ConstantValue(v, kColorAlgorithms, number)) {
                 error = "unknown colour algorithm '" + std::string(v) + "'";
                 return false;
             }
             return put("ColorAlgorithm", number);
         }},
        {"--reverse",
         {},
         {},
         "ReverseColorOrder: darkest colour for the lowest bin",
         [put](std::string_view, std::string&) { return put("ReverseColorOrder", "True"); }},
        {"--keep-aspect",
         {},
         {},
         "KeepAspect: keep the data's aspect ratio, letterboxed",
         [put](std::string_view, std::string&) { return put("KeepAspect", "True"); }},
        {"--back-color",
         {},
         "#RRGGBB",
         "BackColor (also 0xBBGGRR and OLE_COLOR values)",
         [put](std::string_view v, std::string& error) {
             // The parsed colour is thrown away: it only proves that the text can be read. The
             // text goes into the put and is converted again there by the property's type.
             uint32_t color = 0;
             if (!ParsePropColor(v, color)) {
                 error = "--back-color needs #RRGGBB, 0xBBGGRR or a number, not '" + std::string(v) + "'";
                 return false;
             }
             return put("BackColor", std::string(v));
         }},
        {"--scale",
         {},
         "F",
         "ScaleFactor: magnification about the view centre",
         [put](std::string_view v, std::string& error) {
             // Only a finite number is required here; zero and negative factors go on to the
             // property put.
             double f = 0;
             if (!ParseFiniteDouble(v, f)) {
                 error = "--scale needs a number, not '" + std::string(v) + "'";
                 return false;
             }
             return put("ScaleFactor", std::string(v));
         }},
        {"--center",
         {},
         "X,Y",
         "the view centre (Center), in data units, put after\nevery --set; the control maps it through a first\n"
         "paint of the view",
         [&parsed](std::string_view v, std::string& error) {
             // Read into a local because ParsePoint may fill the first number and then fail on the
             // second. The point is kept out of puts so that RunRender can append it after all of
             // them, wherever --center stood on the command line.
             std::pair<double, double> c;
             if (!ParsePoint(v, c)) {
                 error = "--center needs X,Y in data units, not '" + std::string(v) + "'";
                 return false;
             }
             parsed.center = c;
             return true;
         }},
        {"--size",
         {},
         "WxH",
         "picture size in pixels, default 800x600, at most\n16384 on each side",
         [&parsed](std::string_view v, std::string& error) {
             if (!ParseSize(v, parsed.width, parsed.height)) {
                 error = "--size needs WxH, each from 1 to " + std::to_string(kMaxPictureSide) + ", not '" +
                         std::string(v) + "'";
                 return false;
             }
             return true;
         }},
        {"--save-properties",
         {},
         "FORM",
         "write the control's property bag after every other\noption (one Name=Value per line); KeepAspect is not\n"
         "among the saved properties",
         text(parsed.saveProperties)},
        {"--output", "-o", "OUT",
         "the picture to write: .png, .svg or .pdf; '-' writes\nit to standard output (PNG unless --format)",
         [&parsed, &haveOutput](std::string_view v, std::string&) {
             // The flag records that the option was given at all; an empty OUT sets it too, so
             // ParseRenderOptions tests both the flag and the text.
             parsed.output = std::string(v);
             haveOutput = true;
             return true;
         }},
        {"--list-properties",
         {},
         {},
         "print every property with its type, the values it\naccepts and its default, and write nothing",
         [&parsed](std::string_view, std::string&) {
             parsed.listProperties = true;
             return true;
         }},
        {"--help", "-h", {}, "show this text", [](std::string_view, std::string&) { return true; }},
    };
    // The temporary vector lives until the loop ends, so its specs can be moved out instead of
    // copied with their handlers.
    for (OptionSpec& o : PictureOptionTable(parsed, format))
        table.push_back(std::move(o));
    for (OptionSpec& o : TextInputOptionTable(parsed.textInput))
        table.push_back(std::move(o));
    return table;
}

const char* RenderUsage()
{
    // Built on the first call and kept for the rest of the process, so the pointer returned below
    // stays valid and the caller must not free it.
    static const std::string usage = [] {
        // The table needs targets for its handlers to refer to, even for the help. These three end
        // with the lambda, and so does the table; only the finished string is kept.
        RenderOptions scratch;
        bool haveOutput = false;
        std::optional<RenderFormat> format;
        return std::string("usage: tintara render [--type TYPE] [NAME] [--data FILE.tsv] [--properties FORM]\n"
                           "                      [--bind DB.sqlite --query SQL --name-field F --data-field F]\n"
                           "                      [--feature-names FIELD] [--value-field FIELD] [--name-from RULE]\n"
                           "                      [--set Property=Value]... [--bins N] [--bin-algorithm A]\n"
                           "                      [--color-algorithm C] [--reverse] [--keep-aspect]\n"
                           "                      [--back-color #RRGGBB] [--scale F] [--center X,Y]\n"
                           "                      [--size WxH] [--save-properties FORM] [--legend [POSITION]]\n"
                           "                      [--title TEXT] [--bin-values V,... --bin-colors C,...]\n"
                           "                      [--antialias] [--format F] [text input options] -o OUT\n"
                           "       tintara render --list-properties\n"
                           "\n"
                           "Paints a map once with one control and writes it to OUT: a .png picture\n"
                           "(the control's bitmap), or .svg or .pdf vector output (its metafile drawing).\n"
                           "\n"
                           "  NAME                  the spatial data (SpatialDataName): a MapInfo table,\n"
                           "                        or several as \"a.tab\" \"b.tab\"; an AtlasGIS or AutoCAD\n"
                           "                        file with --type\n") +
               OptionsHelp(RenderOptionTable(scratch, haveOutput, format)) +
               "\n"
               "The options --bins to --scale are shorthands of --set with the property named.\n"
               "--bind replaces --data; --name-field and --data-field may come from --properties.\n"
               "--value-field replaces both: tintara render samples/world.tab --value-field pop_est\n"
               "shades each country by the table's own pop_est. --feature-names chooses the field\n"
               "that names the features (the user data's names must match it); --name-field is\n"
               "the column of a bound query that holds those names.\n"
               "Example: tintara render samples/world.tab --bind samples/world.sqlite \\\n"
               "  --query \"SELECT name, pop FROM countries\" --name-field name --data-field pop \\\n"
               "  --bins 5 --bin-algorithm equal-count --color-algorithm reds -o world.png\n"
               "The text input options say how --data is read; each adaptation is said on\n"
               "stderr, and warnings (unmatched names, rows not read, text in a value column,\n"
               "and \"read partly: REASON\" for what could not be read of the map) too.\n"
               "Exit status: 0 written, 1 the data, a property value or the output failed\n"
               "(or a warning under --strict), 2 bad usage.\n";
    }();
    return usage.c_str();
}

ParseResult ParseRenderOptions(int argc, char** argv, RenderOptions& options, std::string& error)
{
    // Everything is parsed into a local, so the caller's options change only when Ok is returned.
    // The three targets are declared before the table because its handlers refer to them.
    RenderOptions parsed;
    bool haveOutput = false;
    std::optional<RenderFormat> format;
    const std::vector<OptionSpec> table = RenderOptionTable(parsed, haveOutput, format);
    const ParseResult result = ParseOptions(
        argc, argv, table,
        [&parsed](std::string_view arg, std::string& message) {
            // Called for an argument that is not an option: the first becomes the spatial data
            // name, a second is an error. Several tables therefore have to arrive as one argument,
            // with the inner quotes kept from the shell.
            if (parsed.spatialDataName) {
                message = "more than one spatial data name ('" + *parsed.spatialDataName + "', '" + std::string(arg) +
                          "'); list several MapInfo tables in one argument, each in double quotes";
                return false;
            }
            parsed.spatialDataName = std::string(arg);
            return true;
        },
        error);
    if (result != ParseResult::Ok)
        return result;
    // Listing needs neither an output nor consistent data options, so it returns before those
    // checks. parsed.format is not worked out on this path, and RunRender returns before it would
    // use it.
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
    // The check above has already ruled out --data together with --bind, so at most one of them is
    // set here and the message can name the one that clashes.
    if (parsed.valueField && (parsed.dataFile || parsed.bindDatabase)) {
        error = std::string("--value-field and ") + (parsed.dataFile ? "--data" : "--bind") +
                " both give the user data; give one of them";
        return ParseResult::BadUsage;
    }
    // The text handler accepts an empty argument, so empty field names are caught here. If both
    // are empty, the message names --value-field.
    if ((parsed.valueField && parsed.valueField->empty()) || (parsed.featureNames && parsed.featureNames->empty())) {
        error = std::string(parsed.valueField && parsed.valueField->empty() ? "--value-field" : "--feature-names") +
                " needs the name of a field";
        return ParseResult::BadUsage;
    }
    // RunRender dereferences the query without a test once a database is given, so this rule must
    // hold. Missing field names are no error yet: a property bag may supply them, and RunRender
    // checks after loading it.
    if (parsed.bindDatabase && !parsed.query) {
        error = "--bind needs --query with the SQL that reads the names and values";
        return ParseResult::BadUsage;
    }
    // Without a database nothing would read these three, so they are refused instead of being
    // ignored.
    if (!parsed.bindDatabase && (parsed.query || parsed.nameField || parsed.dataField)) {
        error = "--query, --name-field and --data-field need --bind DB.sqlite";
        return ParseResult::BadUsage;
    }
    // RunRender walks the values and takes the colour at the same index, so fewer colours than
    // values would read past the end of the list. Three values with two colours stop here with "(3
    // values, 2 colours)".
    if (!parsed.binValues.empty() && parsed.binValues.size() != parsed.binColors.size()) {
        error = parsed.binColors.empty() ? "--bin-values needs --bin-colors with one colour per value"
                                         : "--bin-values and --bin-colors need as many entries as each other (" +
                                               std::to_string(parsed.binValues.size()) + " values, " +
                                               std::to_string(parsed.binColors.size()) + " colours)";
        return ParseResult::BadUsage;
    }
    if (parsed.binValues.empty() && !parsed.binColors.empty()) {
        error = "--bin-colors needs --bin-values";
        return ParseResult::BadUsage;
    }
    // An explicit --format wins over the extension: `--format svg -o map.png` writes SVG into
    // map.png. Standard output has no extension, so "-" means PNG unless --format says otherwise.
    if (format)
        parsed.format = *format;
    else if (parsed.output == "-")
        parsed.format = RenderFormat::Png;
    else if (EndsWithNoCase(parsed.output, ".png"))
        parsed.format = RenderFormat::Png;
    else if (EndsWithNoCase(parsed.output, ".svg"))
        parsed.format = RenderFormat::Svg;
    else if (EndsWithNoCase(parsed.output, ".pdf"))
        parsed.format = RenderFormat::Pdf;
    else {
        error = "the output must end in .png, .svg or .pdf (or give --format): '" + parsed.output + "'";
        return ParseResult::BadUsage;
    }
    // The move leaves the table's handlers referring to an emptied parsed, so no handler may run
    // after this point.
    options = std::move(parsed);
    return ParseResult::Ok;
}

}  // namespace tintara::cli
