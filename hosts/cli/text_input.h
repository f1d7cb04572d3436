// User data as people and tools write them (UTF-8 or Windows-1252, with or without a
// byte-order mark, a header row, missing values, thousands separators or a decimal
// comma, tab- or comma/semicolon-separated with quotes), turned into the text the
// control's Paste reads: one "name TAB value" line per row, in the ANSI code page.
// Everything this adaptation does is reported, so that the command can say it.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "hosts/cli/option_table.h"
#include "thematic/user_data_table.h"

namespace tintara::cli {

enum class TextEncoding { Auto, Utf8, Windows1252 };
enum class HeaderMode { Auto, Yes, No };

struct TextInputOptions {
    TextEncoding encoding = TextEncoding::Auto;
    HeaderMode header = HeaderMode::Auto;
    // Rows whose value is missing ("", "NA", ...) are kept as text instead of left out.
    bool keepTextValues = false;
    // True: ',' is the decimal mark and '.' or spaces group thousands. Unset: decided
    // from the values when they leave no doubt.
    std::optional<bool> decimalComma;
    // Comma- or semicolon-separated instead of tab-separated. Unset: by the file name.
    std::optional<bool> csv;
    // A header name (without regard to case) or a 1-based number; empty: columns 1 and 2.
    std::string nameColumn;
    std::string valueColumn;
    // Any warning is an error.
    bool strict = false;
    // No adaptation at all: the bytes go to the control as pasted text.
    bool raw = false;
};

// A row that was not handed to the control.
struct IgnoredRow {
    std::size_t line = 0;  // 1-based line of the file where the row starts
    std::string reason;    // "missing value", "no value column", ...
};

struct TextInputResult {
    // The text for the control's Paste (AdaptUserDataText).
    std::string text;
    // The number of rows in text (or in the table of AdaptUserDataRows).
    std::size_t rows = 0;
    // The header's name of the value column (UTF-8), when a header row was dropped.
    std::optional<std::string> valueColumnName;
    std::vector<IgnoredRow> ignored;
    // What was adapted, one line each (UTF-8), e.g. "read as UTF-8".
    std::vector<std::string> notes;
    // What may make the map wrong, one line each (UTF-8); --strict fails on any.
    std::vector<std::string> warnings;
};

// Adapts `bytes` read from `fileName` ("-" for standard input: the type then follows
// options.csv alone). Returns false with error set when the input cannot be used at all
// (a value column named that the header does not have, UTF-16 text); every other
// problem is an entry of ignored or warnings.
bool AdaptUserDataText(std::string_view bytes, std::string_view fileName, const TextInputOptions& options,
                       TextInputResult& result, std::string& error);

// The same adaptation with its rows put straight into `table`: the rows the control's
// Paste reads from the text that AdaptUserDataText gives (result.text stays empty), with
// the same notes, warnings and failures, and without the text between.
bool AdaptUserDataRows(std::string_view bytes, std::string_view fileName, const TextInputOptions& options,
                       TextInputResult& result, CUserDataTable& table, std::string& error);

// Text of a file that a person may have edited (a saved property bag): a UTF-8 byte-order
// mark is dropped and UTF-8 text (IsUtf8Text) is converted to the ANSI code page;
// anything else is returned as it is. unconvertible counts the characters that have no
// Windows-1252 form (they become '?').
std::string ToAnsiCodePage(std::string_view bytes, std::size_t& unconvertible);

// Where an option of the text input family is parsed: name is the option ("--encoding"),
// value its argument when it takes one (null otherwise). Returns 1 when taken, 0 when
// the option is not one of them, -1 on a bad value (error set).
int TakeTextInputOption(std::string_view name, const std::string_view* value, TextInputOptions& options,
                        std::string& error);
// True when the option takes a value.
bool TextInputOptionTakesValue(std::string_view name);
// The options as entries of a subcommand's option table, filling options.
std::vector<OptionSpec> TextInputOptionTable(TextInputOptions& options);
// The options' lines for --help.
const char* TextInputUsage();

}  // namespace tintara::cli
