// The named values that a control's properties are saved to and loaded from, with its
// two external forms: a line-oriented text and a versioned binary blob.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

// An ordered set of (name, value) pairs; values are text, names are matched exactly
// (with case). The order is that of the first Write of each name.
class CPropertyBag {
public:
    // Stores value under name, replacing the value of a name already present.
    void Write(std::string_view name, std::string_view value);
    // The value stored under name, or null when the name is absent.
    const std::string* Read(std::string_view name) const;
    bool Remove(std::string_view name);

    bool IsEmpty() const { return entries.empty(); }
    std::size_t Size() const { return entries.size(); }
    const std::vector<std::pair<std::string, std::string>>& Entries() const { return entries; }
    void Clear()
    {
        entries.clear();
        index.clear();
    }

    bool operator==(const CPropertyBag& o) const { return entries == o.entries; }

    // Text form: one Name=Value per line (LF), in order. TAB, LF, CR and backslash are
    // written as \t, \n, \r and \\, other control bytes as \xHH, and an '=' in a name as
    // \=, so any name and value round-trips. Bytes of 0x80 and above pass unchanged.
    std::string ToText() const;
    // Parses the text form. Blank lines and lines starting with '#' are skipped, a line
    // without '=' is skipped, CR LF line ends are accepted, and a name given twice keeps
    // its last value. Unknown escapes stand for the escaped byte. Never fails.
    static CPropertyBag FromText(std::string_view text);

    // Binary form: "TNPB", format version (u16) 1, reserved u16 0, entry count (u32),
    // then per entry the name and the value, each as a u32 length and its bytes; all
    // integers little-endian.
    std::vector<std::uint8_t> ToBlob() const;
    // Parses the binary form into out. Returns false, leaving out unchanged, when the
    // blob is not of this format or is truncated or inconsistent.
    static bool FromBlob(const std::uint8_t* data, std::size_t size, CPropertyBag& out);

private:
    std::vector<std::pair<std::string, std::string>> entries;
    std::unordered_map<std::string, std::size_t> index;  // name -> position in entries
};

// The escapes of the text form, exposed for tests and for other line formats.
std::string EscapePropertyText(std::string_view text, bool isName);
std::string UnescapePropertyText(std::string_view text);
