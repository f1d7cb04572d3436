// The options of a subcommand as one table: each option's names, the name of its value
// (none for a flag), its help text and what it does. One parser reads every
// subcommand's command line from its table (`--name VALUE`, `--name=VALUE`, flags,
// `--` before arguments that begin with a dash, -h and --help), and the options part of
// the usage text is written from the same table, so the two cannot disagree.
#pragma once

#include <functional>
#include <limits>
#include <span>
#include <string>
#include <string_view>

namespace tintara::cli {

enum class ParseResult { Ok, Help, BadUsage };

struct OptionSpec {
    std::string_view name;       // "--size"
    std::string_view shortName;  // "-o", or empty
    std::string_view valueName;  // "WxH"; empty for a flag
    std::string_view help;       // lines joined by '\n', without indentation
    // Takes the option's value (empty for a flag). False with error set (one line) when
    // the value is refused.
    std::function<bool(std::string_view value, std::string& error)> apply;
    // Set for an option whose value may be left out (valueName in brackets, "[POSITION]"):
    // the value is the inline one after '=', else the next argument when this accepts
    // it, else empty.
    std::function<bool(std::string_view next)> optionalValue = nullptr;
};

// Called for each argument that is not an option, in order. False with error set when
// it is refused.
using PositionalFn = std::function<bool(std::string_view argument, std::string& error)>;

// How a command words the parser's refusals. Each one left empty gives the common
// wording: "unknown option ARG", "option NAME takes no value", "option NAME needs a value".
struct ParseWording {
    std::function<std::string(std::string_view argument)> unknownOption;
    // A flag given a value after '=' (argument is the whole "--flag=value").
    std::function<std::string(const OptionSpec& option, std::string_view argument)> unwantedValue;
    std::function<std::string(const OptionSpec& option)> missingValue;
};

// Parses argv[1..argc-1] against options. Help for -h or --help (nothing after it is
// read); BadUsage with error set (one line) for an unknown option, a missing or
// unwanted value, or a refusal of apply or positional.
// With stopAt given, parsing ends at the first argument that is not an option (its
// index is stored there, argc when there is none) and positional is not called: the
// rest belongs to what that argument names (a script and its own arguments).
// With endOfOptions given, it holds the index of the "--" that ended the options while
// parsing goes on (argc until there is one), so that positional can tell the arguments
// after it.
ParseResult ParseOptions(int argc, char** argv, std::span<const OptionSpec> options, const PositionalFn& positional,
                         std::string& error, int* stopAt = nullptr, const ParseWording& wording = {},
                         int* endOfOptions = nullptr);

// A whole number as an option's value: decimal digits after an optional '-', nothing
// else. False (out untouched) for anything else or a number outside [min, max].
bool ParseWholeNumber(std::string_view text, int& out, int min = std::numeric_limits<int>::min(),
                      int max = std::numeric_limits<int>::max());

// The options as a usage text lists them: "  --name VALUE   help", the help's further
// lines aligned under its first.
std::string OptionsHelp(std::span<const OptionSpec> options);

}  // namespace tintara::cli
