#include "hosts/cli/render_options.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <string_view>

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

}  // namespace

const char* RenderUsage()
{
    return "usage: tintara render [--type TYPE] [NAME] [--data FILE.tsv] [--properties FORM]\n"
           "                      [--set Property=Value]... [--bins N] [--bin-algorithm A]\n"
           "                      [--color-algorithm C] [--reverse] [--keep-aspect]\n"
           "                      [--back-color #RRGGBB] [--scale F] [--center X,Y]\n"
           "                      [--size WxH] [--save-properties FORM] -o OUT\n"
           "\n"
           "Paints a map once with one control and writes it to OUT: a .png picture\n"
           "(the control's bitmap), or .svg or .pdf vector output (its metafile drawing).\n"
           "\n"
           "  NAME                  the spatial data (SpatialDataName): a MapInfo table,\n"
           "                        or several as \"a.tab\" \"b.tab\"; an AtlasGIS or AutoCAD\n"
           "                        file with --type\n"
           "  --type TYPE           SpatialDataType: MapInfo (default), AtlasGIS or AutoCAD\n"
           "  --data FILE.tsv       user data: the file's text is pasted as the Paste\n"
           "                        method pastes it (tab-separated names and values)\n"
           "  --properties FORM     load a property bag saved by --save-properties before\n"
           "                        any other option is applied\n"
           "  --set Property=Value  put a property by its automation name, through the\n"
           "                        control's own validation; may be repeated, applied in\n"
           "                        order after --type, NAME and --data. Center takes X,Y\n"
           "                        and RegionOfInterest MinX,MinY,MaxX,MaxY in data units\n"
           "  --bins N              BinCount, 1 to 16\n"
           "  --bin-algorithm A     BinAlgorithm: 0-5 or default, equal-interval,\n"
           "                        equal-count, exact-match, manual-range,\n"
           "                        manual-exact-match (or the names baDefault ...)\n"
           "  --color-algorithm C   ColorAlgorithm: 0-7 or reds, blues, greens, grays,\n"
           "                        yellows, magentas, cyans, manual (or caReds ...)\n"
           "  --reverse             ReverseColorOrder: darkest colour for the lowest bin\n"
           "  --keep-aspect         KeepAspect: keep the data's aspect ratio, letterboxed\n"
           "  --back-color #RRGGBB  BackColor (also 0xBBGGRR and OLE_COLOR values)\n"
           "  --scale F             ScaleFactor: magnification about the view centre\n"
           "  --center X,Y          the view centre (Center), in data units, put after\n"
           "                        every --set; the control maps it through a first\n"
           "                        paint of the view\n"
           "  --size WxH            picture size in pixels, default 800x600, at most\n"
           "                        16384 on each side\n"
           "  --save-properties FORM  write the control's property bag after every other\n"
           "                        option (one Name=Value per line); KeepAspect is not\n"
           "                        among the saved properties\n"
           "  -o, --output OUT      the picture to write: .png, .svg or .pdf\n"
           "  -h, --help            show this text\n"
           "\n"
           "The options --bins to --scale are shorthands of --set with the property named.\n"
           "Exit status: 0 written, 1 the data, a property value or the output failed,\n"
           "2 bad usage.\n";
}

ParseResult ParseRenderOptions(int argc, char** argv, RenderOptions& options, std::string& error)
{
    RenderOptions parsed;
    bool haveOutput = false;
    bool onlyNames = false;  // after "--" every argument is a name
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        if (!onlyNames && arg == "--") {
            onlyNames = true;
            continue;
        }
        if (onlyNames) {
            if (parsed.spatialDataName) {
                error = "more than one spatial data name after --";
                return ParseResult::BadUsage;
            }
            parsed.spatialDataName = std::string(arg);
            continue;
        }
        if (arg == "-h" || arg == "--help")
            return ParseResult::Help;

        std::string_view option = arg;
        std::optional<std::string_view> inlineValue;
        if (arg.size() > 2 && arg.substr(0, 2) == "--") {
            size_t eq = arg.find('=');
            if (eq != std::string_view::npos) {
                option = arg.substr(0, eq);
                inlineValue = arg.substr(eq + 1);
            }
        }
        // The value of an option that takes one: inline after '=' or the next argument.
        auto value = [&](std::string_view& out) {
            if (inlineValue) {
                out = *inlineValue;
                return true;
            }
            if (i + 1 >= argc) {
                error = "option " + std::string(option) + " needs a value";
                return false;
            }
            out = argv[++i];
            return true;
        };
        auto flag = [&] {
            if (inlineValue) {
                error = "option " + std::string(option) + " takes no value";
                return false;
            }
            return true;
        };
        std::string_view v;

        if (option == "-o" || option == "--output") {
            if (!value(v))
                return ParseResult::BadUsage;
            parsed.output = std::string(v);
            haveOutput = true;
        } else if (option == "--type") {
            if (!value(v))
                return ParseResult::BadUsage;
            parsed.spatialDataType = std::string(v);
        } else if (option == "--data") {
            if (!value(v))
                return ParseResult::BadUsage;
            parsed.dataFile = std::string(v);
        } else if (option == "--properties") {
            if (!value(v))
                return ParseResult::BadUsage;
            parsed.loadProperties = std::string(v);
        } else if (option == "--save-properties") {
            if (!value(v))
                return ParseResult::BadUsage;
            parsed.saveProperties = std::string(v);
        } else if (option == "--set") {
            if (!value(v))
                return ParseResult::BadUsage;
            size_t eq = v.find('=');
            if (eq == std::string_view::npos || eq == 0) {
                error = "--set needs Property=Value, not '" + std::string(v) + "'";
                return ParseResult::BadUsage;
            }
            parsed.puts.push_back({std::string(v.substr(0, eq)), std::string(v.substr(eq + 1))});
        } else if (option == "--bins") {
            if (!value(v))
                return ParseResult::BadUsage;
            int n = 0;
            if (!ParseInt(v, n)) {
                error = "--bins needs a whole number, not '" + std::string(v) + "'";
                return ParseResult::BadUsage;
            }
            parsed.puts.push_back({"BinCount", std::string(v)});
        } else if (option == "--bin-algorithm") {
            if (!value(v))
                return ParseResult::BadUsage;
            std::string number;
            if (!ConstantValue(v, kBinAlgorithms, number)) {
                error = "unknown bin algorithm '" + std::string(v) + "'";
                return ParseResult::BadUsage;
            }
            parsed.puts.push_back({"BinAlgorithm", number});
        } else if (option == "--color-algorithm") {
            if (!value(v))
                return ParseResult::BadUsage;
            std::string number;
            if (!ConstantValue(v, kColorAlgorithms, number)) {
                error = "unknown colour algorithm '" + std::string(v) + "'";
                return ParseResult::BadUsage;
            }
            parsed.puts.push_back({"ColorAlgorithm", number});
        } else if (option == "--reverse") {
            if (!flag())
                return ParseResult::BadUsage;
            parsed.puts.push_back({"ReverseColorOrder", "True"});
        } else if (option == "--keep-aspect") {
            if (!flag())
                return ParseResult::BadUsage;
            parsed.puts.push_back({"KeepAspect", "True"});
        } else if (option == "--back-color") {
            if (!value(v))
                return ParseResult::BadUsage;
            uint32_t color = 0;
            if (!ParsePropColor(v, color)) {
                error = "--back-color needs #RRGGBB, 0xBBGGRR or a number, not '" + std::string(v) + "'";
                return ParseResult::BadUsage;
            }
            parsed.puts.push_back({"BackColor", std::string(v)});
        } else if (option == "--scale") {
            if (!value(v))
                return ParseResult::BadUsage;
            double f = 0;
            if (!ParseFiniteDouble(v, f)) {
                error = "--scale needs a number, not '" + std::string(v) + "'";
                return ParseResult::BadUsage;
            }
            parsed.puts.push_back({"ScaleFactor", std::string(v)});
        } else if (option == "--center") {
            if (!value(v))
                return ParseResult::BadUsage;
            std::pair<double, double> c;
            if (!ParsePoint(v, c)) {
                error = "--center needs X,Y in data units, not '" + std::string(v) + "'";
                return ParseResult::BadUsage;
            }
            parsed.center = c;
        } else if (option == "--size") {
            if (!value(v))
                return ParseResult::BadUsage;
            if (!ParseSize(v, parsed.width, parsed.height)) {
                error = "--size needs WxH, each from 1 to " + std::to_string(kMaxPictureSide) + ", not '" +
                        std::string(v) + "'";
                return ParseResult::BadUsage;
            }
        } else if (arg.size() > 1 && arg[0] == '-') {
            error = "unknown option " + std::string(arg);
            return ParseResult::BadUsage;
        } else if (parsed.spatialDataName) {
            error = "more than one spatial data name ('" + *parsed.spatialDataName + "', '" + std::string(arg) +
                    "'); list several MapInfo tables in one argument, each in double quotes";
            return ParseResult::BadUsage;
        } else {
            parsed.spatialDataName = std::string(arg);
        }
    }
    if (!haveOutput || parsed.output.empty()) {
        error = "no output: give -o OUT.png, OUT.svg or OUT.pdf";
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
