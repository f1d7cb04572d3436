/*
 * Converts between TAB-separated text and the user data table. The string_view overload of
 * ReadUserDataText does the parsing: it finds each line, has SplitLine cut it into views of the
 * caller's text, and copies them through UnquoteField into a new row. The stream overloads load or
 * build the whole text in one string and leave the format to the string versions.
 */
#include "thematic/user_data_text.h"

#include <cstddef>
#include <istream>
#include <iterator>
#include <ostream>
#include <vector>

std::string UnquoteField(std::string_view field)
{
    if (field.empty() || field.front() != '"')
        return std::string(field);
    // A lone quote is both first and last character; without this check size() - 2 would wrap
    // around.
    if (field.size() < 2)
        return std::string();
    return std::string(field.substr(1, field.size() - 2));
}

namespace {

// Cuts one line into fields; returns false when the line yields no row.
bool SplitLine(std::string_view rest, std::vector<std::string_view>& pieces)
{
    pieces.clear();
    for (;;) {
        const std::size_t tab = rest.find('\t');
        // An empty field stops the cutting: a TAB b TAB TAB c gives a, b and a last piece of TAB
        // c.
        if (tab == std::string_view::npos || tab == 0)
            break;
        pieces.push_back(rest.substr(0, tab));
        rest.remove_prefix(tab + 1);
    }
    if (pieces.empty() || rest.empty())
        return false;
    pieces.push_back(rest);
    return true;
}

}  // namespace

void ReadUserDataText(std::string_view text, CUserDataTable& table, std::size_t* stoppedAt)
{
    table.Clear();
    // Holds for a read that reaches the end; only an empty line overwrites it.
    if (stoppedAt)
        *stoppedAt = text.size();
    std::vector<std::string_view> pieces;
    const char* p = text.data();
    const char* const end = p + text.size();
    while (p < end) {
        // The line runs to LF or CR; a NUL cuts its content short.
        const char* const lineStart = p;
        const char* contentEnd = nullptr;
        while (p < end && *p != '\n' && *p != '\r') {
            if (*p == '\0' && contentEnd == nullptr)
                contentEnd = p;
            ++p;
        }
        if (contentEnd == nullptr)
            contentEnd = p;
        // Terminator: LF, CR LF, or a CR alone (text from systems that end lines so).
        if (p < end) {
            // CR LF must count as one terminator, or the LF would read as an empty line and end
            // the reading after the first row.
            if (*p == '\r' && p + 1 < end && p[1] == '\n')
                ++p;
            ++p;
        }
        const std::string_view line(lineStart, static_cast<std::size_t>(contentEnd - lineStart));
        if (line.empty()) {
            if (stoppedAt)
                *stoppedAt = static_cast<std::size_t>(lineStart - text.data());
            return;
        }
        if (!SplitLine(line, pieces))
            continue;
        std::vector<std::string> fields;
        fields.reserve(pieces.size());
        for (std::string_view piece : pieces)
            fields.push_back(UnquoteField(piece));
        table.Append(CUserDataRow(std::move(fields)));
    }
}

bool ReadUserDataText(std::istream& in, CUserDataTable& table)
{
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) {
        table.Clear();
        return false;
    }
    ReadUserDataText(text, table);
    return true;
}

std::string WriteUserDataText(const CUserDataTable& table)
{
    // The extra byte per field is the TAB or LF after it: ab and c take 3 + 2 = 5. A row without
    // fields still needs its LF.
    std::size_t size = 0;
    for (const CUserDataRow& row : table.Rows()) {
        for (const std::string& field : row.Fields())
            size += field.size() + 1;
        size += row.Fields().empty() ? 1 : 0;
    }
    std::string text;
    text.reserve(size);
    for (const CUserDataRow& row : table.Rows()) {
        bool first = true;
        for (const std::string& field : row.Fields()) {
            if (!first)
                text += '\t';
            text += field;
            first = false;
        }
        text += '\n';
    }
    return text;
}

void WriteUserDataText(std::ostream& out, const CUserDataTable& table)
{
    const std::string text = WriteUserDataText(table);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
}
