/*
 * Reads a command line against a table of options, and lays the same table out as help text.
 * ParseOptions walks argv once from left to right: it finds each name in the table, settles where
 * its value comes from and hands it to the option's apply. Effects therefore happen in
 * command-line order, and those that came before a refusal have already taken place. The helpers
 * keep no state between calls.
 */
#include "hosts/cli/option_table.h"

#include <algorithm>
#include <charconv>
#include <optional>

namespace tintara::cli {

namespace {

constexpr std::size_t kHelpColumn = 24;

std::string Label(const OptionSpec& o)
{
    std::string label = "  ";
    if (!o.shortName.empty())
        label += std::string(o.shortName) + ", ";
    label += std::string(o.name);
    if (!o.valueName.empty())
        label += " " + std::string(o.valueName);
    return label;
}

// The first match in table order wins, and the pointer returned points into the caller's table.
const OptionSpec* Find(std::span<const OptionSpec> options, std::string_view name)
{
    for (const OptionSpec& o : options)
        if (o.name == name || (!o.shortName.empty() && o.shortName == name))
            return &o;
    return nullptr;
}

}  // namespace

ParseResult ParseOptions(int argc, char** argv, std::span<const OptionSpec> options, const PositionalFn& positional,
                         std::string& error, int* stopAt, const ParseWording& wording, int* endOfOptions)
{
    // Both indices start at argc, so every early return leaves a usable "there was none" behind.
    if (stopAt != nullptr)
        *stopAt = argc;
    if (endOfOptions != nullptr)
        *endOfOptions = argc;
    bool onlyArguments = false;  // after "--" every argument is positional
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (!onlyArguments && arg == "--") {
            onlyArguments = true;
            if (endOfOptions != nullptr)
                *endOfOptions = i;
            continue;
        }
        // The size test comes first because an empty argument has no arg[0]. It also makes a lone
        // "-" positional, while "-5" is looked up as an option unless "--" came before it.
        if (onlyArguments || arg.size() < 2 || arg[0] != '-') {
            if (stopAt != nullptr) {
                *stopAt = i;
                return ParseResult::Ok;
            }
            if (!positional(arg, error))
                return ParseResult::BadUsage;
            continue;
        }
        // An option that takes the next argument has already skipped it, so "--help" in that place
        // is a value and does not arrive here.
        if (arg == "-h" || arg == "--help")
            return ParseResult::Help;

        std::string_view name = arg;
        std::optional<std::string_view> inlineValue;
        if (arg.substr(0, 2) == "--") {
            // The first '=' splits, so "--define=a=b" gives the value "a=b". "--size=" gives a
            // value that is present but empty, which is not the same as none. Short options are
            // not split.
            const std::size_t eq = arg.find('=');
            if (eq != std::string_view::npos) {
                name = arg.substr(0, eq);
                inlineValue = arg.substr(eq + 1);
            }
        }
        const OptionSpec* o = Find(options, name);
        if (o == nullptr) {
            error = wording.unknownOption ? wording.unknownOption(arg) : "unknown option " + std::string(arg);
            return ParseResult::BadUsage;
        }
        std::string_view value;
        if (o->optionalValue) {
            if (inlineValue)
                value = *inlineValue;
            else if (i + 1 < argc && o->optionalValue(argv[i + 1]))
                value = argv[++i];
        } else if (o->valueName.empty()) {
            if (inlineValue) {
                error = wording.unwantedValue ? wording.unwantedValue(*o, arg)
                                              : "option " + std::string(name) + " takes no value";
                return ParseResult::BadUsage;
            }
        } else if (inlineValue) {
            value = *inlineValue;
        } else if (i + 1 < argc) {
            // The next argument is taken whatever it looks like, so a value such as "-5" needs no
            // '='.
            value = argv[++i];
        } else {
            error = wording.missingValue ? wording.missingValue(*o) : "option " + std::string(name) + " needs a value";
            return ParseResult::BadUsage;
        }
        if (!o->apply(value, error))
            return ParseResult::BadUsage;
    }
    return ParseResult::Ok;
}

bool ParseWholeNumber(std::string_view text, int& out, int min, int max)
{
    int v = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    // from_chars stops at the first character that is not a digit, so "12px" parses as 12 and only
    // the comparison of end refuses it. Empty text and overflow show in ec.
    if (ec != std::errc() || end != text.data() + text.size() || v < min || v > max)
        return false;
    out = v;
    return true;
}

std::string OptionsHelp(std::span<const OptionSpec> options)
{
    std::string out;
    for (const OptionSpec& o : options) {
        std::string label = Label(o);
        std::string_view help = o.help;
        bool first = true;
        // The first flag lets an option without help still print its label once.
        while (first || !help.empty()) {
            const std::size_t nl = help.find('\n');
            const std::string_view line = help.substr(0, nl);
            help = nl == std::string_view::npos ? std::string_view{} : help.substr(nl + 1);
            std::string lead = first ? label : std::string();
            // A label of 22 characters is padded to 24. One of 23 would leave a single blank, so
            // two are added and its help starts at column 25.
            if (first && lead.size() + 2 > kHelpColumn) {
                // A long label gets a line of its own... unless it fits with two blanks.
                out += lead + "  " + std::string(line) + "\n";
            } else {
                lead.resize(std::max(lead.size(), kHelpColumn), ' ');
                out += lead + std::string(line) + "\n";
            }
            first = false;
        }
    }
    return out;
}

}  // namespace tintara::cli
