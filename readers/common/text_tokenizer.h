// Line reader and tokenizer of the text headers of spatial data files: the MapInfo
// table header (.tab) and the AtlasGIS layer settings file (.lay) are both read with it.
//
// Every function that takes a std::string& consumes it from the front.
#pragma once

#include <cstddef>
#include <istream>
#include <span>
#include <string>
#include <string_view>

#include "model/nocase.h"

// A forward-only reader of the lines of a text held in memory. The text is not owned.
class CTextReader {
public:
    explicit CTextReader(std::string_view text) : text_(text) {}

    // -1 at the end of the text, else the next byte (0..255).
    int Get()
    {
        if (pos_ >= text_.size())
            return -1;
        return static_cast<unsigned char>(text_[pos_++]);
    }
    bool AtEnd() const { return pos_ >= text_.size(); }
    std::size_t Position() const { return pos_; }
    std::string_view Rest() const { return text_.substr(pos_); }
    void SkipTo(std::size_t pos) { pos_ = pos < text_.size() ? pos : text_.size(); }

private:
    std::string_view text_;
    std::size_t pos_ = 0;
};

// Reads the next line into `line`, without its line end. LF, CR LF and a CR alone each
// end a line, so files with any of the three line ends read whole. A last line
// without a terminator is returned. Returns false only when the input was
// already at its end, leaving `line` empty.
bool ReadTextLine(CTextReader& in, std::string& line);
bool ReadTextLine(std::istream& in, std::string& line);

// Characters removed as leading or trailing white space: space, tab, CR, LF, VT, FF.
bool IsTextSpace(char c);
void TrimLeadingSpace(std::string& s);
void TrimTrailingSpace(std::string& s);

// If `s` begins with `c` (case-sensitive), removes it and returns true; returns
// false otherwise. In both cases leading white space is then removed.
bool StripLeadingChar(std::string& s, char c);

// Removes and returns the next token of `s`. Separators are space, tab, LF and the
// characters of `extraSeparators`. A token that opens with a double quote, an
// apostrophe, '(', '{' or '[' runs to the first matching closing character (no
// nesting, no escapes) and is returned without both. Separators after the token are
// removed with it. Without a closing character or separator the rest is the token.
std::string NextToken(std::string& s, std::string_view extraSeparators = {});

// Returns the position in `keywords` of the first keyword that begins `s` (ignoring
// case; empty keywords never match) and removes it, or -1 leaving `s` unchanged.
// When `s` begins with a double quote the comparison starts after it, and a match
// removes the whole quoted token. Leading white space is removed after a match.
int MatchKeyword(std::string& s, std::span<const std::string_view> keywords);

// ASCII case-insensitive prefix test (EqualNoCase of model/nocase.h compares whole
// texts by the same rule).
bool StartsWithNoCase(std::string_view s, std::string_view prefix);

// The leading decimal number of `s` as atol reads it (leading white space, an optional
// sign, digits); 0 when there is none. Saturates at the limits of long.
long LeadingLong(std::string_view s);
