#include "hosts/cli/text_input.h"

#include <algorithm>
#include <charconv>
#include <deque>
#include <span>

#include "model/nocase.h"
#include "platform/com/bstr.h"
#include "thematic/number_text.h"
#include "thematic/user_data_table.h"
#include "thematic/user_data_text.h"

namespace tintara::cli {

namespace {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";
// How many examples a warning lists before it gives only the count.
constexpr std::size_t kExamples = 10;

// The records of a text, cut into fields. A field that is a run of the text stays a
// view of it; one that quotes made (unquoted, "" as one quote) lives in `owned`.
struct Record {
    std::size_t line = 0;
    std::size_t first = 0;  // its first field in Records::fields
    std::size_t count = 0;
};

struct Records {
    std::vector<Record> records;
    std::vector<std::string_view> fields;
    std::deque<std::string> owned;

    std::span<const std::string_view> Fields(const Record& record) const
    {
        return std::span<const std::string_view>(fields).subspan(record.first, record.count);
    }
};

// Splits text into records of fields separated by `separator`, RFC 4180 style: a field
// that starts with a double quote runs to the closing quote, "" inside it is one quote,
// and separators and line breaks inside it belong to the field. Lines end at LF, CR LF or
// CR. Whatever follows a closing quote up to the separator is kept as it stands. The
// views point into text, which must outlive the records.
Records SplitRecords(std::string_view text, char separator)
{
    Records out;
    const std::size_t lines = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1;
    out.records.reserve(lines);
    out.fields.reserve(2 * lines);
    std::size_t i = 0;
    std::size_t line = 1;
    const std::size_t n = text.size();
    auto atLineEnd = [&](std::size_t k) { return text[k] == '\n' || text[k] == '\r'; };
    auto skipLineEnd = [&] {
        if (text[i] == '\r' && i + 1 < n && text[i + 1] == '\n')
            ++i;
        ++i;
        ++line;
    };
    while (i < n) {
        Record record;
        record.line = line;
        record.first = out.fields.size();
        for (;;) {
            if (i < n && text[i] == '"') {
                std::string field;
                ++i;
                while (i < n) {
                    if (text[i] == '"') {
                        if (i + 1 < n && text[i + 1] == '"') {
                            field += '"';
                            i += 2;
                            continue;
                        }
                        ++i;
                        break;
                    }
                    if (text[i] == '\n' || (text[i] == '\r' && !(i + 1 < n && text[i + 1] == '\n')))
                        ++line;
                    field += text[i++];
                }
                const std::size_t start = i;
                while (i < n && text[i] != separator && !atLineEnd(i))
                    ++i;
                field.append(text.data() + start, i - start);
                out.fields.push_back(out.owned.emplace_back(std::move(field)));
            } else {
                const std::size_t start = i;
                while (i < n && text[i] != separator && !atLineEnd(i))
                    ++i;
                out.fields.push_back(text.substr(start, i - start));
            }
            if (i < n && text[i] == separator) {
                ++i;
                continue;
            }
            if (i < n)
                skipLineEnd();
            break;
        }
        record.count = out.fields.size() - record.first;
        out.records.push_back(record);
    }
    return out;
}

// The separator of a CSV file: ';' when the first line holds more semicolons than
// commas outside quotes, else ','.
char CsvSeparator(std::string_view text)
{
    std::size_t commas = 0, semicolons = 0;
    bool quoted = false;
    for (char c : text) {
        if (c == '"')
            quoted = !quoted;
        else if (!quoted && (c == '\n' || c == '\r'))
            break;
        else if (!quoted && c == ',')
            ++commas;
        else if (!quoted && c == ';')
            ++semicolons;
    }
    return semicolons > commas ? ';' : ',';
}

std::string_view Trim(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

bool IsMissing(std::string_view value)
{
    value = Trim(value);
    for (std::string_view m : {"", "NA", "N/A", "null", "-", "."}) {
        if (EqualNoCase(value, m))
            return true;
    }
    return false;
}

bool IsPlainNumber(std::string_view text)
{
    return ParseUserNumber(std::string(text)).has_value();
}

bool AllDigits(std::string_view s)
{
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The grouping marks that may stand between thousands: space, no-break space (U+00A0),
// narrow no-break space (U+202F) and the apostrophe, beside ',' or '.'.
std::size_t GroupMarkAt(std::string_view s, std::size_t i, char groupChar)
{
    if (s[i] == groupChar || s[i] == ' ' || s[i] == '\'')
        return 1;
    if (s.substr(i, 2) == "\xC2\xA0")
        return 2;
    if (s.substr(i, 3) == "\xE2\x80\xAF")
        return 3;
    return 0;
}

// The number in `text` written with `decimal` as the decimal mark and the other of ','
// and '.' (or a space) grouping thousands, as C writes it ("-1234.5"); nullopt when the
// text is not such a number. Groups after the first have exactly three digits and one
// kind of mark.
std::optional<std::string> Interpret(std::string_view text, bool decimalComma)
{
    const char decimal = decimalComma ? ',' : '.';
    const char group = decimalComma ? '.' : ',';
    std::string out;
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        out += text[i++];
    std::string digits;
    std::size_t groupDigits = 0;
    bool grouped = false;
    std::string mark;
    while (i < text.size() && text[i] != decimal) {
        const char c = text[i];
        if (c >= '0' && c <= '9') {
            digits += c;
            ++groupDigits;
            ++i;
            continue;
        }
        const std::size_t len = GroupMarkAt(text, i, group);
        if (len == 0)
            return std::nullopt;
        const std::string thisMark(text.substr(i, len));
        if (groupDigits == 0 || (!grouped && groupDigits > 3) || (grouped && groupDigits != 3) ||
            (grouped && thisMark != mark))
            return std::nullopt;
        grouped = true;
        mark = thisMark;
        groupDigits = 0;
        i += len;
    }
    if (digits.empty() || (grouped && groupDigits != 3))
        return std::nullopt;
    out += digits;
    if (i < text.size()) {
        const std::string_view fraction = text.substr(i + 1);
        if (!AllDigits(fraction))
            return std::nullopt;
        out += '.';
        out += fraction;
    }
    return out;
}

bool IsNumberLike(std::string_view value)
{
    value = Trim(value);
    return IsPlainNumber(value) || Interpret(value, false) || Interpret(value, true);
}

// A column given as a 1-based number, or nullopt.
std::optional<std::size_t> ColumnNumber(std::string_view text)
{
    std::size_t n = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
    if (ec != std::errc() || end != text.data() + text.size() || n == 0)
        return std::nullopt;
    return n - 1;
}

std::optional<std::size_t> ColumnByName(std::span<const std::string_view> header, std::string_view name)
{
    for (std::size_t k = 0; k < header.size(); ++k) {
        if (EqualNoCase(Trim(header[k]), name))
            return k;
    }
    return std::nullopt;
}

std::string Quoted(std::string_view s)
{
    return "\"" + std::string(s) + "\"";
}

// "N what: ex1, ex2, ... (and M more)".
std::string CountedList(std::size_t count, const std::string& what, const std::vector<std::string>& examples)
{
    std::string line = std::to_string(count) + " " + what + ": ";
    for (std::size_t k = 0; k < examples.size(); ++k) {
        if (k != 0)
            line += ", ";
        line += examples[k];
    }
    if (count > examples.size())
        line += ", and " + std::to_string(count - examples.size()) + " more";
    return line;
}

// The ANSI form of utf8 and how many of its characters became '?' for want of one.
std::string ToAnsi(std::string_view utf8, std::size_t& unconvertible)
{
    std::string ansi = Utf8ToAnsi(utf8);
    const auto before = std::count(utf8.begin(), utf8.end(), '?');
    const auto after = std::count(ansi.begin(), ansi.end(), '?');
    unconvertible = after > before ? static_cast<std::size_t>(after - before) : 0;
    return ansi;
}

// A field as the control's reader keeps it: one that starts with a double quote loses
// its first and last character there, so such a field is wrapped in one more pair.
void AppendForPaste(std::string& text, std::string_view field)
{
    const bool quote = !field.empty() && field.front() == '"';
    if (quote)
        text += '"';
    text += field;
    if (quote)
        text += '"';
}

bool HasLineBreakOrTab(std::string_view s)
{
    return s.find_first_of("\t\r\n") != std::string_view::npos || s.find('\0') != std::string_view::npos;
}

// The control reads pasted text up to its first empty line; a file with CR CR LF line
// ends reads as one row followed by such a line. Reads text into table as the control
// does; when the rows stop before the end of the text (and more than line ends and NULs
// follow), says where and how many were read.
void NoteRawReadingStop(std::string_view text, TextInputResult& result, CUserDataTable& table)
{
    std::size_t stop = text.size();
    ReadUserDataText(text, table, &stop);
    result.rows = table.RowCount();
    const std::string_view rest = text.substr(stop);
    if (rest.find_first_not_of(std::string_view("\r\n\0", 3)) == std::string_view::npos)
        return;
    const std::size_t line =
        1 + static_cast<std::size_t>(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(stop), '\n'));
    std::string warning = "reading stopped before the end, at line " + std::to_string(line) + " (byte " +
                          std::to_string(stop) +
                          "), where the control reads an empty line: " + std::to_string(result.rows) +
                          " rows were read, " + std::to_string(rest.size()) + " bytes from there on were not";
    if (stop > 0 && text[stop - 1] == '\r' && rest.starts_with("\r\n"))
        warning += " (the lines end in CR CR LF, which the control reads as a line end and an empty line)";
    result.warnings.push_back(std::move(warning));
}

bool IsAscii(std::string_view s)
{
    return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// The ANSI form of a UTF-8 field; ASCII is the same in both.
std::string AnsiField(std::string_view utf8, std::size_t& unconvertible)
{
    if (IsAscii(utf8)) {
        unconvertible = 0;
        return std::string(utf8);
    }
    return ToAnsi(utf8, unconvertible);
}

// Where the adapted rows go: into the text for Paste (one "name TAB value" line each),
// or into a table as Paste reads them from that text. A row of a non-empty name and
// value without TABs, line breaks or NULs reads back as those two fields, so such rows
// go to the table as they are; from the first row that is not of that kind on, the text
// is written and read as Paste would read it.
class RowSink {
public:
    RowSink(std::string& text, CUserDataTable* table) : text_(text), table_(table) {}

    void Reserve(std::size_t rows, std::size_t bytes)
    {
        if (table_ != nullptr)
            table_->Reserve(rows);
        else
            text_.reserve(bytes + 2 * rows);
    }

    void Add(std::string name, std::string value)
    {
        if (table_ != nullptr && direct_ &&
            (name.empty() || value.empty() || HasLineBreakOrTab(name) || HasLineBreakOrTab(value))) {
            direct_ = false;
            for (const CUserDataRow& row : table_->Rows())
                AppendLine(row.Name(), row.ValueText());
            table_->Clear();
        }
        if (table_ == nullptr || !direct_) {
            AppendLine(name, value);
            return;
        }
        std::vector<std::string> fields;
        fields.reserve(2);
        fields.push_back(std::move(name));
        fields.push_back(std::move(value));
        table_->Append(CUserDataRow(std::move(fields)));
    }

    void Finish()
    {
        if (table_ != nullptr && !direct_) {
            ReadUserDataText(text_, *table_);
            text_.clear();
        }
    }

private:
    void AppendLine(const std::string& name, const std::string& value)
    {
        AppendForPaste(text_, name);
        text_ += '\t';
        AppendForPaste(text_, value);
        text_ += '\n';
    }

    std::string& text_;
    CUserDataTable* table_;
    bool direct_ = true;
};

// AdaptUserDataText into result.text (table null) or into table.
bool Adapt(std::string_view bytes, std::string_view fileName, const TextInputOptions& options, TextInputResult& result,
           CUserDataTable* table, std::string& error)
{
    result = TextInputResult{};
    if (table != nullptr)
        table->Clear();
    if (options.raw) {
        if (table != nullptr) {
            NoteRawReadingStop(bytes, result, *table);
        } else {
            result.text = std::string(bytes);
            CUserDataTable read;
            NoteRawReadingStop(result.text, result, read);
        }
        return true;
    }
    if (bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF")) {
        error = "the text is UTF-16; save it as UTF-8 or Windows-1252";
        return false;
    }

    // Everything below works on UTF-8 and converts to the ANSI code page at the end.
    const bool bom = options.encoding != TextEncoding::Windows1252 && bytes.starts_with(kUtf8Bom);
    if (bom) {
        bytes.remove_prefix(kUtf8Bom.size());
        result.notes.push_back("dropped the UTF-8 byte-order mark");
    }
    const bool wellFormed = options.encoding != TextEncoding::Windows1252 && IsUtf8Text(bytes);
    const bool utf8 =
        options.encoding == TextEncoding::Utf8 || (options.encoding == TextEncoding::Auto && (bom || wellFormed));
    std::string converted;
    std::string_view text = bytes;
    if (utf8) {
        if (wellFormed)
            result.notes.push_back("read the text as UTF-8 and converted it to Windows-1252");
    } else if (!IsAscii(bytes)) {
        converted = AnsiToUtf8(bytes);
        text = converted;
    }

    const bool csv =
        options.csv.value_or(fileName.size() >= 4 && EqualNoCase(fileName.substr(fileName.size() - 4), ".csv"));
    const char separator = csv ? CsvSeparator(text) : '\t';
    if (csv)
        result.notes.push_back(std::string("read as CSV separated by '") + separator + "'");
    Records split = SplitRecords(text, separator);
    std::vector<Record>& records = split.records;
    // Blank lines carry nothing (the control would stop reading at the first).
    std::erase_if(records, [&split](const Record& r) { return r.count == 1 && Trim(split.fields[r.first]).empty(); });

    // The columns, and whether the first record names them.
    std::size_t nameIndex = 0, valueIndex = 1;
    const std::optional<std::size_t> nameNumber =
        options.nameColumn.empty() ? std::optional<std::size_t>(0) : ColumnNumber(options.nameColumn);
    const std::optional<std::size_t> valueNumber =
        options.valueColumn.empty() ? std::optional<std::size_t>(1) : ColumnNumber(options.valueColumn);
    const bool byName = !nameNumber || !valueNumber;
    bool header = false;
    if (options.header == HeaderMode::Yes) {
        header = true;
    } else if (options.header == HeaderMode::Auto && !records.empty()) {
        const std::span<const std::string_view> first = split.Fields(records[0]);
        if (byName) {
            // A column named by its header says that the first row is one.
            header = true;
        } else if (first.size() > *valueNumber && !IsNumberLike(first[*valueNumber])) {
            std::size_t numbers = 0, values = 0;
            for (std::size_t r = 1; r < records.size(); ++r) {
                const std::span<const std::string_view> f = split.Fields(records[r]);
                if (f.size() <= *valueNumber || IsMissing(f[*valueNumber]))
                    continue;
                ++values;
                numbers += IsNumberLike(f[*valueNumber]) ? 1 : 0;
            }
            header = values > 0 && numbers * 2 > values;
        }
    }
    if (byName && !header) {
        error = "a column named by its header needs a header row (not --header no)";
        return false;
    }
    auto resolve = [&](const std::optional<std::size_t>& number, const std::string& name, std::size_t& index) {
        if (number) {
            index = *number;
            return true;
        }
        const std::optional<std::size_t> found = ColumnByName(split.Fields(records[0]), name);
        if (!found) {
            error = "the header has no column " + Quoted(name) + " (it has";
            for (const std::string_view f : split.Fields(records[0]))
                error += " " + Quoted(f);
            error += ")";
            return false;
        }
        index = *found;
        return true;
    };
    std::size_t firstRow = 0;
    if (header && !records.empty()) {
        if (!resolve(nameNumber, options.nameColumn, nameIndex) ||
            !resolve(valueNumber, options.valueColumn, valueIndex))
            return false;
        const std::span<const std::string_view> names = split.Fields(records[0]);
        if (names.size() > valueIndex && !Trim(names[valueIndex]).empty())
            result.valueColumnName = std::string(Trim(names[valueIndex]));
        result.notes.push_back("took line " + std::to_string(records[0].line) + " as the header" +
                               (result.valueColumnName ? " (values: " + Quoted(*result.valueColumnName) + ")" : ""));
        firstRow = 1;
    } else {
        nameIndex = *nameNumber;
        valueIndex = *valueNumber;
    }

    // The rows kept, as UTF-8 names and trimmed value texts (views of the text, or of
    // `split.owned` for values rewritten below).
    struct Row {
        std::size_t line;
        std::string_view name;
        std::string_view value;
        bool plain;  // the value reads as a number as it stands (IsPlainNumber)
    };
    std::vector<Row> rows;
    rows.reserve(records.size() - firstRow);
    for (std::size_t r = firstRow; r < records.size(); ++r) {
        const Record& record = records[r];
        const std::span<const std::string_view> fields = split.Fields(record);
        auto ignore = [&](std::string reason) { result.ignored.push_back({record.line, std::move(reason)}); };
        if (fields.size() <= std::max(nameIndex, valueIndex)) {
            ignore(fields.size() <= nameIndex ? "no name column" : "no value column");
            continue;
        }
        const std::string_view name = fields[nameIndex];
        const std::string_view value = Trim(fields[valueIndex]);
        if (name.empty()) {
            ignore("empty name");
            continue;
        }
        if (HasLineBreakOrTab(name) || HasLineBreakOrTab(value)) {
            ignore("a TAB, line break or NUL inside a field");
            continue;
        }
        if (IsMissing(value) && (!options.keepTextValues || value.empty())) {
            ignore("missing value");
            continue;
        }
        rows.push_back({record.line, name, value, IsPlainNumber(value)});
    }

    // Numbers with a decimal comma or grouped thousands, when the convention is clear.
    std::size_t pointEvidence = 0, commaEvidence = 0;
    for (const Row& row : rows) {
        // A plain number without ',' or '.' is evidence of neither convention.
        if (row.plain && row.value.find_first_of(".,") == std::string_view::npos)
            continue;
        const std::optional<std::string> p = row.plain && row.value.find(',') == std::string_view::npos
                                                 ? std::optional<std::string>(std::string(row.value))
                                                 : Interpret(row.value, false);
        const std::optional<std::string> c = Interpret(row.value, true);
        if (p && !c && row.value.find_first_of(".,") != std::string_view::npos)
            ++pointEvidence;
        else if (c && !p)
            ++commaEvidence;
    }
    bool decimalComma = false;
    bool convert = true;
    if (options.decimalComma) {
        decimalComma = *options.decimalComma;
    } else if (commaEvidence > 0 && pointEvidence > 0) {
        convert = false;
        result.warnings.push_back(
            "the values use both ',' and '.' as the decimal mark (" + std::to_string(commaEvidence) + " and " +
            std::to_string(pointEvidence) +
            " values); numbers with ',' were left as text (give --decimal-comma or fix the data)");
    } else {
        decimalComma = commaEvidence > 0;
    }
    if (convert) {
        std::size_t count = 0;
        std::string example;
        for (Row& row : rows) {
            if (!decimalComma && row.plain)
                continue;
            std::optional<std::string> number = Interpret(row.value, decimalComma);
            if (!number || *number == row.value)
                continue;
            if (count == 0)
                example = "line " + std::to_string(row.line) + ": " + Quoted(row.value) + " as " + *number;
            row.value = split.owned.emplace_back(std::move(*number));
            row.plain = IsPlainNumber(row.value);
            ++count;
        }
        if (count > 0)
            result.notes.push_back(
                "read " + std::to_string(count) + " values with " +
                (decimalComma ? "',' as the decimal mark" : "',' or spaces between thousands") + " (" + example + ")" +
                (decimalComma || options.decimalComma ? "" : "; give --decimal-comma if ',' is the decimal mark"));
    }

    // A column of numbers with some text in it is read as text by the control.
    std::size_t numbers = 0;
    std::vector<std::string> texts;
    std::size_t textCount = 0;
    std::size_t bytesOfRows = 0;
    for (const Row& row : rows) {
        bytesOfRows += row.name.size() + row.value.size();
        if (row.plain) {
            ++numbers;
            continue;
        }
        if (textCount++ < kExamples)
            texts.push_back("line " + std::to_string(row.line) + " " + Quoted(row.value));
    }
    if (numbers > 0 && textCount > 0)
        result.warnings.push_back(
            CountedList(textCount, "values are not numbers, so the whole value column is text", texts));

    // The rows for the control.
    std::vector<std::string> unconvertible;
    std::size_t unconvertibleRows = 0;
    RowSink sink(result.text, table);
    sink.Reserve(rows.size(), bytesOfRows);
    for (const Row& row : rows) {
        std::size_t lostName = 0, lostValue = 0;
        std::string name = AnsiField(row.name, lostName);
        std::string value = AnsiField(row.value, lostValue);
        if (lostName + lostValue > 0 && unconvertibleRows++ < kExamples)
            unconvertible.push_back("line " + std::to_string(row.line) + " " + Quoted(row.name));
        sink.Add(std::move(name), std::move(value));
        ++result.rows;
    }
    sink.Finish();
    if (unconvertibleRows > 0)
        result.warnings.push_back(CountedList(
            unconvertibleRows, "rows hold characters that Windows-1252 cannot hold (kept with '?')", unconvertible));
    if (!result.ignored.empty()) {
        std::vector<std::string> examples;
        for (std::size_t k = 0; k < result.ignored.size() && k < kExamples; ++k)
            examples.push_back("line " + std::to_string(result.ignored[k].line) + " (" + result.ignored[k].reason +
                               ")");
        result.warnings.push_back(CountedList(result.ignored.size(), "rows not read", examples));
    }
    return true;
}

}  // namespace

std::string ToAnsiCodePage(std::string_view bytes, std::size_t& unconvertible)
{
    unconvertible = 0;
    bool bom = false;
    if (bytes.starts_with(kUtf8Bom)) {
        bytes.remove_prefix(kUtf8Bom.size());
        bom = true;
    }
    if (!bom && !IsUtf8Text(bytes))
        return std::string(bytes);
    return ToAnsi(bytes, unconvertible);
}

bool AdaptUserDataText(std::string_view bytes, std::string_view fileName, const TextInputOptions& options,
                       TextInputResult& result, std::string& error)
{
    return Adapt(bytes, fileName, options, result, nullptr, error);
}

bool AdaptUserDataRows(std::string_view bytes, std::string_view fileName, const TextInputOptions& options,
                       TextInputResult& result, CUserDataTable& table, std::string& error)
{
    return Adapt(bytes, fileName, options, result, &table, error);
}

bool TextInputOptionTakesValue(std::string_view name)
{
    return name == "--encoding" || name == "--header" || name == "--name-column" || name == "--value-column";
}

int TakeTextInputOption(std::string_view name, const std::string_view* value, TextInputOptions& options,
                        std::string& error)
{
    if (TextInputOptionTakesValue(name) && value == nullptr) {
        error = "option " + std::string(name) + " needs a value";
        return -1;
    }
    if (!TextInputOptionTakesValue(name) && value != nullptr &&
        (name == "--keep-text-values" || name == "--decimal-comma" || name == "--csv" || name == "--strict" ||
         name == "--raw")) {
        error = "option " + std::string(name) + " takes no value";
        return -1;
    }
    if (name == "--encoding") {
        if (EqualNoCase(*value, "auto"))
            options.encoding = TextEncoding::Auto;
        else if (EqualNoCase(*value, "utf-8") || EqualNoCase(*value, "utf8"))
            options.encoding = TextEncoding::Utf8;
        else if (EqualNoCase(*value, "windows-1252") || EqualNoCase(*value, "cp1252"))
            options.encoding = TextEncoding::Windows1252;
        else {
            error = "--encoding takes auto, utf-8 or windows-1252, not '" + std::string(*value) + "'";
            return -1;
        }
        return 1;
    }
    if (name == "--header") {
        if (EqualNoCase(*value, "auto"))
            options.header = HeaderMode::Auto;
        else if (EqualNoCase(*value, "yes"))
            options.header = HeaderMode::Yes;
        else if (EqualNoCase(*value, "no"))
            options.header = HeaderMode::No;
        else {
            error = "--header takes auto, yes or no, not '" + std::string(*value) + "'";
            return -1;
        }
        return 1;
    }
    if (name == "--name-column" || name == "--value-column") {
        if (value->empty()) {
            error = std::string(name) + " needs a header name or a column number from 1";
            return -1;
        }
        (name == "--name-column" ? options.nameColumn : options.valueColumn) = std::string(*value);
        return 1;
    }
    if (name == "--keep-text-values")
        options.keepTextValues = true;
    else if (name == "--decimal-comma")
        options.decimalComma = true;
    else if (name == "--csv")
        options.csv = true;
    else if (name == "--strict")
        options.strict = true;
    else if (name == "--raw")
        options.raw = true;
    else
        return 0;
    return 1;
}

std::vector<OptionSpec> TextInputOptionTable(TextInputOptions& options)
{
    auto take = [&options](std::string_view name, bool takesValue) {
        return [&options, name, takesValue](std::string_view value, std::string& error) {
            return TakeTextInputOption(name, takesValue ? &value : nullptr, options, error) > 0;
        };
    };
    return {
        {"--encoding",
         {},
         "E",
         "auto (default), utf-8 or windows-1252; auto reads a\nbyte-order mark or well-formed UTF-8 as UTF-8, else\n"
         "Windows-1252. The control holds Windows-1252",
         take("--encoding", true)},
        {"--header",
         {},
         "H",
         "auto (default), yes or no: whether the first row names\nthe columns (auto: its value is not a number while\n"
         "most later values are)",
         take("--header", true)},
        {"--csv",
         {},
         {},
         "comma- or semicolon-separated with double quotes\n(the default for a .csv file); else tab-separated",
         take("--csv", false)},
        {"--name-column",
         {},
         "C",
         "the column of feature names: a header name or a\nnumber from 1 (default 1)",
         take("--name-column", true)},
        {"--value-column", {}, "C", "the column of values (default 2)", take("--value-column", true)},
        {"--decimal-comma",
         {},
         {},
         "',' is the decimal mark, '.' and spaces group\nthousands (default: decided from the values)",
         take("--decimal-comma", false)},
        {"--keep-text-values",
         {},
         {},
         "keep rows whose value is NA, N/A, null, - or . as\ntext (by default they are not read)",
         take("--keep-text-values", false)},
        {"--strict", {}, {}, "any warning is an error (exit 1)", take("--strict", false)},
        {"--raw", {}, {}, "no adaptation: the bytes are pasted as they are", take("--raw", false)},
    };
}

const char* TextInputUsage()
{
    static const std::string usage = [] {
        TextInputOptions scratch;
        return std::string("  FILE may be '-' for standard input. Unless --raw, the text is adapted to\n"
                           "  what the control reads, and each adaptation is said on stderr:\n") +
               OptionsHelp(TextInputOptionTable(scratch));
    }();
    return usage.c_str();
}

}  // namespace tintara::cli
