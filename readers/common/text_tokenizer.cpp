/*
 * Cuts text headers into lines, then takes each line apart from the front. The two line readers
 * give the same lines from memory and from a stream. NextToken and MatchKeyword erase what they
 * consume from the caller's string, so successive calls walk along the line. StartsWithNoCase and
 * LeadingLong only look at their text.
 */
#include "readers/common/text_tokenizer.h"

#include <climits>

namespace {

// Paired by position with kClosers: the index of an opener here is the index of its closer there,
// so both must keep the same order.
constexpr std::string_view kOpeners = "\"'({[";
constexpr std::string_view kClosers = "\"')}]";

bool IsTokenSeparator(char c, std::string_view extra)
{
    return c == ' ' || c == '\t' || c == '\n' || extra.find(c) != std::string_view::npos;
}

}  // namespace

bool ReadTextLine(CTextReader& in, std::string& line)
{
    line.clear();
    if (in.AtEnd())
        return false;
    // Find the line end in one scan and copy the line at once.
    std::string_view rest = in.Rest();
    std::size_t end = rest.find_first_of("\r\n");
    if (end == std::string_view::npos) {
        line.assign(rest);
        in.SkipTo(in.Position() + rest.size());
        return true;
    }
    line.assign(rest.substr(0, end));
    std::size_t consumed = end + 1;
    if (rest[end] == '\r' && end + 1 < rest.size() && rest[end + 1] == '\n')
        consumed = end + 2;  // CR LF is one line end
    in.SkipTo(in.Position() + consumed);
    return true;
}

bool ReadTextLine(std::istream& in, std::string& line)
{
    line.clear();
    int c = in.get();
    if (c == std::char_traits<char>::eof())
        return false;
    while (c != std::char_traits<char>::eof()) {
        if (c == '\n')
            return true;
        if (c == '\r') {
            if (in.peek() == '\n')
                in.get();
            // When the CR was the last byte, peek has met the end. The state is left at
            // end-of-file only, this line is still returned, and the next call returns false.
            if (in.eof())
                in.clear(std::ios::eofbit);
            return true;
        }
        line.push_back(static_cast<char>(c));
        c = in.get();
    }
    return true;
}

bool IsTextSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

void TrimLeadingSpace(std::string& s)
{
    std::size_t i = 0;
    while (i < s.size() && IsTextSpace(s[i]))
        ++i;
    s.erase(0, i);
}

void TrimTrailingSpace(std::string& s)
{
    std::size_t n = s.size();
    while (n > 0 && IsTextSpace(s[n - 1]))
        --n;
    s.resize(n);
}

bool StripLeadingChar(std::string& s, char c)
{
    bool stripped = !s.empty() && s[0] == c;
    if (stripped)
        s.erase(0, 1);
    TrimLeadingSpace(s);
    return stripped;
}

std::string NextToken(std::string& s, std::string_view extraSeparators)
{
    TrimLeadingSpace(s);
    std::size_t start = 0;
    std::size_t found = std::string::npos;
    std::size_t opener = s.empty() ? std::string_view::npos : kOpeners.find(s[0]);
    if (opener != std::string_view::npos) {
        start = 1;
        // For "a b" c, quotes included, the closer is found at 4: the token is a b and c is left.
        found = s.find(kClosers[opener], 1);
    } else {
        for (std::size_t i = 0; i < s.size(); ++i) {
            if (IsTokenSeparator(s[i], extraSeparators)) {
                found = i;
                break;
            }
        }
    }
    if (found == std::string::npos) {
        std::string token = s.substr(start);
        s.clear();
        return token;
    }
    std::string token = s.substr(start, found - start);
    std::size_t next = found + 1;
    // A run of separators counts as one, so a,,b split at commas gives a, then b. A comma at the
    // very front is not skipped first: ,b gives an empty token.
    while (next < s.size() && IsTokenSeparator(s[next], extraSeparators))
        ++next;
    s.erase(0, next);
    return token;
}

int MatchKeyword(std::string& s, std::span<const std::string_view> keywords)
{
    bool quoted = !s.empty() && s[0] == '"';
    std::string_view text = std::string_view(s).substr(quoted ? 1 : 0);
    // The first match wins and need not end at a word boundary, so a keyword that begins another
    // must come after it in the list.
    for (std::size_t code = 0; code < keywords.size(); ++code) {
        std::string_view keyword = keywords[code];
        if (keyword.empty() || !StartsWithNoCase(text, keyword))
            continue;
        if (quoted)
            NextToken(s);
        else
            s.erase(0, keyword.size());
        TrimLeadingSpace(s);
        return static_cast<int>(code);
    }
    return -1;
}

bool StartsWithNoCase(std::string_view s, std::string_view prefix)
{
    if (s.size() < prefix.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        if (FoldAsciiCase(static_cast<unsigned char>(s[i])) != FoldAsciiCase(static_cast<unsigned char>(prefix[i])))
            return false;
    }
    return true;
}

long LeadingLong(std::string_view s)
{
    std::size_t i = 0;
    while (i < s.size() && IsTextSpace(s[i]))
        ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
        negative = s[i] == '-';
        ++i;
    }
    long value = 0;
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
        int digit = s[i] - '0';
        if (negative) {
            // Negative numbers are built downward because LONG_MIN has no positive counterpart.
            // The test comes before the multiplication, as signed overflow is undefined. With a
            // 32-bit long and value -214748364, digit 8 passes and gives -2147483648, while digit
            // 9 saturates.
            if (value < (LONG_MIN + digit) / 10)
                return LONG_MIN;
            value = value * 10 - digit;
        } else {
            if (value > (LONG_MAX - digit) / 10)
                return LONG_MAX;
            value = value * 10 + digit;
        }
    }
    return value;
}
