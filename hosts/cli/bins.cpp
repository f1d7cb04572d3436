// tintara bins: classifies a TSV file of user data as the control would and prints the
// bins (and, on request, the shading of each name) as JSON.
#include "hosts/cli/command_report.h"
#include "hosts/cli/commands.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "hosts/cli/files.h"
#include "hosts/cli/json.h"
#include "hosts/cli/legend.h"
#include "hosts/cli/option_table.h"
#include "hosts/cli/sources.h"
#include "hosts/cli/text_input.h"
#include "model/layer.h"
#include "platform/com/bstr.h"
#include "thematic/thematic_state.h"

namespace tintara::cli {

namespace {

// This is a printf format whose one %s takes TextInputUsage(), so a percent sign added to the text
// has to be doubled.
constexpr const char kUsage[] = "usage: tintara bins [--bins N] [--bin-algorithm NAME|N] [--color-algorithm NAME|N]\n"
                                "                    [--reverse] [--shading] [--spatial NAME [--type TYPE]]\n"
                                "                    [text input options] FILE\n"
                                "\n"
                                "Reads FILE (or '-', standard input) as user data (one row per line: name TAB\n"
                                "value, or CSV), adapted as below unless --raw, computes the\n"
                                "bins and their colours, and prints them as JSON. The manual modes keep the bins'\n"
                                "Values and the manual colours keep their Colors, here those of new bins\n"
                                "(\"{Empty}\" and 0).\n"
                                "\n"
                                "options:\n"
                                "  --bins N                 number of bins, 1 to 16 (default 5)\n"
                                "  --bin-algorithm A        default, equal-interval, equal-count, exact-match,\n"
                                "                           manual-range, manual-exact-match, or 0 to 5 (default 0)\n"
                                "  --color-algorithm C      reds, blues, greens, grays, yellows, magentas, cyans,\n"
                                "                           manual, or 0 to 7 (default cyans)\n"
                                "  --reverse                reverse the colour order (bin 0 darkest)\n"
                                "  --shading                also print the colour that each name gets\n"
                                "  --spatial NAME           spatial data whose features the names should match:\n"
                                "                           the names that match none are listed as unmatched\n"
                                "  --type TYPE              the type of --spatial (MapInfo, AtlasGIS, AutoCAD, dxf;\n"
                                "                           default: by its extension or first bytes)\n"
                                "  -h, --help               show this help\n"
                                "\n"
                                "Each bin has its index, lower (the previous bin's bound, null for the first),\n"
                                "upper (its own Value), count (rows in it) and colour; ignored lists the rows not\n"
                                "read and why.\n"
                                "\n"
                                "Text input options:\n"
                                "%s"
                                "\n"
                                "Exit status: 0 success, 1 the file or the spatial data cannot be read (or a\n"
                                "warning under --strict), 2 bad usage.\n";

// A name's position is the number stored in options.binAlgorithm and handed to the thematic state,
// so reordering the list changes what an option selects: "manual-range" is 4.
constexpr const char* kBinAlgorithms[] = {"default",     "equal-interval", "equal-count",
                                          "exact-match", "manual-range",   "manual-exact-match"};
// Positions are values here too: "cyans" is 6, and a name put in front of it would shift it.
constexpr const char* kColorAlgorithms[] = {"reds",    "blues",    "greens", "grays",
                                            "yellows", "magentas", "cyans",  "manual"};

// The setters in the option table hold references into this object, so it has to outlive the table
// and stay where it is while the arguments are parsed.
struct Options {
    int binCount = kDefaultBinCount;
    short binAlgorithm = baDefault;
    short colorAlgorithm = caCyans;
    bool reverse = false;
    bool shading = false;
    std::string file;
    std::optional<std::string> spatial;
    std::optional<std::string> type;
    TextInputOptions textInput;
};

constexpr CommandReport kReport{"bins"};

// A name from `names` (exactly as listed) or its index as a number.
template <std::size_t N>
std::optional<short> ParseChoice(std::string_view text, const char* const (&names)[N])
{
    // Names are tried first, then a number from 0 to N - 1. With the eight colour names "7" gives
    // 7, while "8" gives nullopt and the caller reports the error.
    for (std::size_t i = 0; i < N; ++i) {
        if (text == names[i])
            return static_cast<short>(i);
    }
    if (int n = 0; ParseWholeNumber(text, n, 0, static_cast<int>(N) - 1))
        return static_cast<short>(n);
    return std::nullopt;
}

// Builds the help part of an error message from the same array that ParseChoice searches, so the
// two cannot drift apart. For the bin algorithms it ends in "manual-exact-match or 0 to 5".
template <std::size_t N>
std::string ChoiceList(const char* const (&names)[N])
{
    std::string list;
    for (std::size_t i = 0; i < N; ++i) {
        if (i != 0)
            list += ", ";
        list += names[i];
    }
    return list + " or 0 to " + std::to_string(N - 1);
}

// The options of the command; the text input options follow render's table.
std::vector<OptionSpec> BinsOptionTable(Options& options)
{
    // The inner lambda refers to the Options member passed in, not to anything local to this
    // function, so it stays valid after the table is returned.
    auto flag = [](bool& field) {
        return [&field](std::string_view, std::string&) {
            field = true;
            return true;
        };
    };
    std::vector<OptionSpec> table{
        {"--bins",
         {},
         "N",
         {},
         [&options](std::string_view v, std::string& error) {
             int n = 0;
             // The value is parsed into a local, so a refused one leaves options unchanged. The
             // limits are constants, but the message and kUsage spell them out as 1 to 16 and have
             // to be edited along with them.
             if (!ParseWholeNumber(v, n, kMinBinCount, kMaxBinCount)) {
                 error = "--bins must be a whole number from 1 to 16, not '" + std::string(v) + "'";
                 return false;
             }
             options.binCount = n;
             return true;
         }},
        {"--bin-algorithm",
         {},
         "A",
         {},
         [&options](std::string_view v, std::string& error) {
             const std::optional<short> a = ParseChoice(v, kBinAlgorithms);
             if (!a) {
                 error = "unknown bin algorithm '" + std::string(v) + "' (use " + ChoiceList(kBinAlgorithms) + ")";
                 return false;
             }
             options.binAlgorithm = *a;
             return true;
         }},
        {"--color-algorithm",
         {},
         "C",
         {},
         [&options](std::string_view v, std::string& error) {
             const std::optional<short> c = ParseChoice(v, kColorAlgorithms);
             if (!c) {
                 error = "unknown colour algorithm '" + std::string(v) + "' (use " + ChoiceList(kColorAlgorithms) + ")";
                 return false;
             }
             options.colorAlgorithm = *c;
             return true;
         }},
        {"--reverse", {}, {}, {}, flag(options.reverse)},
        {"--shading", {}, {}, {}, flag(options.shading)},
        {"--spatial",
         {},
         "NAME",
         {},
         [&options](std::string_view v, std::string&) {
             options.spatial = std::string(v);
             return true;
         }},
        {"--type",
         {},
         "TYPE",
         {},
         [&options](std::string_view v, std::string& error) {
             const std::optional<std::string> type = CanonicalSpatialType(v);
             if (!type) {
                 error = "unknown --type '" + std::string(v) + "' (use MapInfo, AtlasGIS, AutoCAD or dxf)";
                 return false;
             }
             // The spelling returned by CanonicalSpatialType is kept rather than the user's, since
             // RunBins passes it straight to ForType.
             options.type = *type;
             return true;
         }},
        {"--help", "-h", {}, {}, [](std::string_view, std::string&) { return true; }},
    };
    for (OptionSpec& o : TextInputOptionTable(options.textInput))
        table.push_back(std::move(o));
    return table;
}

// Parses the arguments after the command name. Returns an exit code when the command is
// done (help shown, or a usage error), nullopt to go on.
std::optional<int> ParseBinsOptions(int argc, char** argv, Options& options)
{
    // A flag of its own, because an empty string given as FILE also counts as a file, which
    // testing options.file for emptiness would miss.
    bool haveFile = false;
    ParseWording wording;
    wording.unknownOption = [](std::string_view arg) { return "unknown option '" + std::string(arg) + "'"; };
    // The command's own flags take no "=value": with one they are no option it knows.
    wording.unwantedValue = [](const OptionSpec& o, std::string_view arg) {
        // A further flag for this command has to be listed here to get the same wording; other
        // options that take no value, such as those of the text input table, get the second
        // message.
        return o.name == "--reverse" || o.name == "--shading" || o.name == "--help"
                   ? "unknown option '" + std::string(arg) + "'"
                   : "option " + std::string(o.name) + " takes no value";
    };
    wording.missingValue = [](const OptionSpec& o) { return "option '" + std::string(o.name) + "' needs a value"; };
    std::string error;
    const std::vector<OptionSpec> table = BinsOptionTable(options);
    const ParseResult result = ParseOptions(
        argc, argv, table,
        [&](std::string_view arg, std::string& message) {
            if (haveFile) {
                message = "more than one file given: '" + options.file + "' and '" + std::string(arg) + "'";
                return false;
            }
            options.file = std::string(arg);
            haveFile = true;
            return true;
        },
        error, nullptr, wording);
    switch (result) {
    // Help returns before the check for a missing file, so --help works with no other argument.
    case ParseResult::Help: std::printf(kUsage, TextInputUsage()); return 0;
    case ParseResult::BadUsage: return kReport.BadUsage(error);
    case ParseResult::Ok: break;
    }
    if (!haveFile)
        return kReport.BadUsage("no input file given");
    return std::nullopt;
}

// Prints the stored number as it is, with all eight digits, the high byte included.
std::string HexColor(std::uint32_t color)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(color));
    return text;
}

// Red is the low byte and the high byte is left out: 0x00FF8040 gives "#4080FF", where HexColor
// gives "0x00FF8040".
std::string RgbColor(std::uint32_t color)
{
    char text[16];
    std::snprintf(text, sizeof text, "#%02X%02X%02X", static_cast<unsigned>(color & 0xFF),
                  static_cast<unsigned>((color >> 8) & 0xFF), static_cast<unsigned>((color >> 16) & 0xFF));
    return text;
}

// Keeps the JSON type close to the value's own: a double becomes a number and a string stays text.
// Other types go through a conversion to text, and a value that cannot be converted becomes null
// rather than failing the command.
void WriteBinValue(JsonWriter& json, const VARIANT& value)
{
    if (value.vt == VT_R8) {
        json.Double(value.dblVal);
        return;
    }
    if (const BSTR* text = VariantString(value)) {
        json.String(AnsiToUtf8(*text));
        return;
    }
    VARIANT converted;
    if (SUCCEEDED(VariantChangeType(&converted, &value, 0, VT_BSTR)))
        json.String(AnsiToUtf8(converted.bstrVal));
    else
        json.Null();
}

}  // namespace

// Parses the options, reads and adapts the rows, opens the spatial data if asked, computes the
// bins and then reports. The JSON is collected in memory and written in one piece at the end, so
// an error found earlier leaves no partial document on stdout.
int RunBins(int argc, char** argv)
{
    Options options;
    if (const std::optional<int> done = ParseBinsOptions(argc, argv, options))
        return *done;

    std::string error;
    std::string bytes;
    // Only the read swaps "-" for the device path; messages and AdaptUserDataRows still get the
    // name as the user typed it.
    if (!ReadWholeFile(options.file == "-" ? "/dev/stdin" : options.file, bytes, error)) {
        return kReport.Failed("cannot read '" + options.file + "': " + error);
    }
    TextInputResult input;
    CUserDataTable table;
    if (!AdaptUserDataRows(bytes, options.file, options.textInput, input, table, error)) {
        return kReport.Failed(options.file + ": " + error);
    }
    // Counts what --strict refuses. Notes are printed but not counted, so they do not make a
    // strict run fail.
    int warnings = 0;
    for (const std::string& note : input.notes)
        std::fprintf(stderr, "tintara bins: note: %s: %s\n", options.file.c_str(), note.c_str());
    for (const std::string& warning : input.warnings) {
        std::fprintf(stderr, "tintara bins: warning: %s: %s\n", options.file.c_str(), warning.c_str());
        ++warnings;
    }

    // The spatial data whose feature names the rows should match.
    std::unique_ptr<CSpatialSources> sources;
    // These point at layers reached through sources, which is therefore declared outside the block
    // below: the pointers are still used by ComputeBinFacts after that block ends.
    std::vector<const CMapLayer*> layers;
    if (options.spatial) {
        sources = std::make_unique<CSpatialSources>();
        // An explicit --type wins; the guess from the name is made only without one.
        CSpatialDataSource& source =
            sources->ForType(options.type ? *options.type : GuessSpatialType(*options.spatial));
        source.Open(*options.spatial);
        // Success is judged by the source's state after Open. A source that is not open ends the
        // run with status 1 whether or not --strict is given.
        if (!source.IsOpen()) {
            const std::string why = DescribeOpenFailure(source);
            std::fprintf(stderr, "tintara bins: cannot open the spatial data %s (as %s): %s\n",
                         options.spatial->c_str(), std::string(SourceKind(*sources, source)).c_str(),
                         why.empty() ? "nothing could be read" : why.c_str());
            return 1;
        }
        for (const CMapLayer& layer : source.Layers())
            layers.push_back(&layer);
        for (const CReadWarning& warning : source.Warnings()) {
            std::fprintf(stderr, "tintara bins: warning: %s: %s\n", options.spatial->c_str(),
                         DescribeReadWarning(warning).c_str());
            ++warnings;
        }
    }

    CThematicState state;
    // The table is moved away here, so the row count further down is read from state.UserData()
    // instead.
    state.SetUserData(std::move(table));
    state.ResizeBins(options.binCount);
    state.binAlgorithm = options.binAlgorithm;
    state.colorAlgorithm = options.colorAlgorithm;
    state.reverseColorOrder = options.reverse;
    // Has to follow the data, the bin count and the algorithm settings, as the bins are worked out
    // from them; ComputeBinFacts then describes the finished bins.
    state.RecomputeBins();
    const BinFacts facts = ComputeBinFacts(state, layers);
    // Without --spatial there are no layers to match against, so unmatched names are reported only
    // when it was given.
    if (options.spatial && !facts.unmatched.empty()) {
        std::string line =
            std::to_string(facts.unmatched.size()) + " rows name no feature of " + *options.spatial + ":";
        for (std::size_t i = 0; i < facts.unmatched.size() && i < 10; ++i)
            line += (i == 0 ? " \"" : ", \"") + AnsiToUtf8(facts.unmatched[i]) + "\"";
        // At most ten names are shown: with 12 unmatched the line ends in ", and 2 more". The JSON
        // lists all of them.
        if (facts.unmatched.size() > 10)
            line += ", and " + std::to_string(facts.unmatched.size() - 10) + " more";
        std::fprintf(stderr, "tintara bins: warning: %s\n", line.c_str());
        // The whole list counts as one warning, however many names it holds.
        ++warnings;
    }
    // Placed after the last step that can add a warning and before any JSON is built, so a strict
    // run reports every warning and then fails without printing bins.
    if (options.textInput.strict && warnings > 0) {
        return kReport.Failed(std::to_string(warnings) + " warnings with --strict");
    }

    JsonWriter json(2);
    json.BeginObject();
    json.Key("dataFieldType").Int(state.DataFieldType());
    json.Key("rows").Int(static_cast<std::int64_t>(state.UserData().RowCount()));
    json.Key("bins").BeginArray();
    for (std::size_t i = 0; i < state.Bins().size(); ++i) {
        const CBinRecord& bin = state.Bins()[i];
        // Bins and facts are matched by position, which relies on ComputeBinFacts giving one fact
        // for each bin in the same order.
        const BinFact& fact = facts.bins[i];
        json.BeginObject();
        json.Key("index").Int(fact.index);
        json.Key("value");
        WriteBinValue(json, bin.Value);
        json.Key("lower");
        if (fact.lower)
            json.Double(*fact.lower);
        else
            json.Null();
        json.Key("upper");
        // A bin without a numeric bound repeats its own Value here, so upper can be a string or
        // null as well as a number, and readers of the output have to allow for that.
        if (fact.upper)
            json.Double(*fact.upper);
        else
            WriteBinValue(json, bin.Value);
        json.Key("count").Int(fact.rows);
        json.Key("color").String(HexColor(bin.Color));
        json.Key("rgb").String(RgbColor(bin.Color));
        json.EndObject();
    }
    json.EndArray();
    // The key is present whenever --spatial was given, even with an empty list, so a reader can
    // tell that every name matched from no matching having been asked for.
    if (options.spatial) {
        json.Key("unmatched").BeginArray();
        for (const std::string& name : facts.unmatched)
            json.String(AnsiToUtf8(name));
        json.EndArray();
    }
    json.Key("ignored").BeginArray();
    for (const IgnoredRow& row : input.ignored)
        json.BeginObject()
            .Key("line")
            .Int(static_cast<std::int64_t>(row.line))
            .Key("reason")
            .String(row.reason)
            .EndObject();
    json.EndArray();
    if (options.shading) {
        // The style map is read only after this call, which applies the shading computed from the
        // bins. It is skipped without --shading, as nothing else in the output needs it.
        state.ApplyShading();
        json.Key("shading").BeginArray();
        for (std::size_t i = 0; i < state.StyleMap().Size(); ++i) {
            CAttrValue shade;
            // An entry with no shade colour is left out of the list rather than written with a
            // made-up one.
            if (!state.StyleMap().ListAt(i).Get(AttrKey::ShadeColor, shade))
                continue;
            json.BeginObject();
            json.Key("name").String(AnsiToUtf8(state.StyleMap().NameAt(i)));
            // The cast to 32 unsigned bits keeps the bit pattern of a negative value: -1 prints as
            // 0xFFFFFFFF.
            json.Key("color").String(HexColor(static_cast<std::uint32_t>(shade.AsLong())));
            json.EndObject();
        }
        json.EndArray();
    }
    json.EndObject();
    std::string out = json.TakeText();
    out += '\n';
    // The flush is part of the check because stdout is buffered: a full disk or a closed pipe may
    // show up only then, and the command would otherwise return 0 for lost output.
    if (std::fwrite(out.data(), 1, out.size(), stdout) != out.size() || std::fflush(stdout) != 0) {
        return kReport.Failed(std::string("cannot write the output: ") + std::strerror(errno));
    }
    return 0;
}

}  // namespace tintara::cli
