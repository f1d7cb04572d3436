// The text form of the user data (clipboard text, dropped text, TSV files): one row per
// line, fields separated by TAB.
//
// Reading: a line ends at LF, at CR LF, or at a lone CR; a NUL byte ends its line (the
// rest up to the terminator is ignored), so the NUL that closes clipboard text reads as
// an empty line. Reading stops at the end of the text or at the first empty line. A line
// is cut at each TAB from the left while the TAB is not the first character of what
// remains; the row is kept only when at least one cut was made and the last piece is not
// empty. Every field goes through UnquoteField. No trimming, escapes or header line.
//
// Writing: each row's fields joined by one TAB, then LF; bytes as they are, no quotes,
// no closing NUL.
#pragma once

#include <cstddef>
#include <iosfwd>
#include <string>
#include <string_view>

#include "thematic/user_data_table.h"

// A field that starts with a double quote loses its first and its last character
// (whatever the last one is); any other field is returned unchanged.
std::string UnquoteField(std::string_view field);

// Replaces the rows of `table` with those read from `text`. Never fails: malformed lines
// are dropped. With `stoppedAt`, the offset where reading stopped is stored there: the
// start of the empty line that ended it, or text.size() at the end of the text.
void ReadUserDataText(std::string_view text, CUserDataTable& table, std::size_t* stoppedAt = nullptr);

// Reads the whole stream, then the rows as above. Returns false, with the table emptied,
// when the stream fails before its end (a read error rather than the end of the data).
bool ReadUserDataText(std::istream& in, CUserDataTable& table);

// The table as text.
std::string WriteUserDataText(const CUserDataTable& table);
void WriteUserDataText(std::ostream& out, const CUserDataTable& table);
