/*
 * Converts text between Windows-1252, wide characters and UTF-8, one character at a time. AnsiChar
 * and AnsiByte hold the code page mapping in its two directions, and the four public conversions
 * are loops around them. Going to the code page can lose characters, which become '?'; coming from
 * it cannot. IsUtf8Text stands apart: it converts nothing and is stricter than the decoder in
 * Utf8ToAnsi.
 */
#include "platform/com/bstr.h"

#include <cstdint>

namespace {
// Windows-1252 bytes 0x80..0x9F; the undefined five map to the C1 controls of the same
// value, as the system's conversion does.
constexpr char16_t kHigh[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

char32_t AnsiChar(unsigned char b)
{
    if (b >= 0x80 && b < 0xA0)
        return kHigh[b - 0x80];
    return b;
}

// The byte for a character, or '?' when the code page has none.
char AnsiByte(char32_t c)
{
    // Only ASCII and 0xA0 to 0xFF equal their byte. A character from U+0080 to U+009F must be
    // found in the table: U+0081 is there and gives 0x81, U+0080 is not and gives '?'.
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return static_cast<char>(c);
    for (int i = 0; i < 32; ++i)
        if (kHigh[i] == c)
            return static_cast<char>(0x80 + i);
    return '?';
}

// The lead byte tells the length and each later byte carries six bits: U+00E9 becomes C3 A9, and
// U+20AC becomes E2 82 AC.
void AppendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}
}  // namespace

std::wstring AnsiToWide(std::string_view ansi)
{
    std::wstring out;
    out.reserve(ansi.size());
    // The cast to unsigned char matters where char is signed: 0xE9 would otherwise arrive as a
    // negative number.
    for (char ch : ansi)
        out += static_cast<wchar_t>(AnsiChar(static_cast<unsigned char>(ch)));
    return out;
}

std::string WideToAnsi(std::wstring_view wide)
{
    std::string out;
    out.reserve(wide.size());
    for (wchar_t ch : wide)
        out += AnsiByte(static_cast<char32_t>(ch));
    return out;
}

std::string AnsiToUtf8(std::string_view ansi)
{
    std::string out;
    // This is a lower bound, as a byte above 127 grows to two or three bytes.
    out.reserve(ansi.size());
    std::size_t i = 0;
    while (i < ansi.size()) {
        // Runs of ASCII bytes are the same in both forms and go over whole.
        const std::size_t from = i;
        while (i < ansi.size() && static_cast<unsigned char>(ansi[i]) < 0x80)
            ++i;
        out.append(ansi.data() + from, i - from);
        if (i < ansi.size())
            AppendUtf8(out, AnsiChar(static_cast<unsigned char>(ansi[i++])));
    }
    return out;
}

std::string Utf8ToAnsi(std::string_view utf8)
{
    std::string out;
    out.reserve(utf8.size());
    std::size_t i = 0;
    while (i < utf8.size()) {
        const auto b = static_cast<unsigned char>(utf8[i]);
        int extra = 0;
        char32_t c = 0;
        if (b < 0x80) {
            const std::size_t from = i;
            while (i < utf8.size() && static_cast<unsigned char>(utf8[i]) < 0x80)
                ++i;
            out.append(utf8.data() + from, i - from);
            continue;
        }
        if ((b & 0xE0) == 0xC0) {
            extra = 1;
            c = b & 0x1F;
        } else if ((b & 0xF0) == 0xE0) {
            extra = 2;
            c = b & 0x0F;
        } else if ((b & 0xF8) == 0xF0) {
            extra = 3;
            c = b & 0x07;
        } else {
            // A continuation byte without a lead, or a byte from 0xF8 up, costs one '?' and one
            // byte.
            out += '?';
            ++i;
            continue;
        }
        // The last continuation byte must lie inside the text before any of them is read.
        bool ok = i + static_cast<std::size_t>(extra) < utf8.size();
        for (int k = 1; ok && k <= extra; ++k) {
            const auto cb = static_cast<unsigned char>(utf8[i + static_cast<std::size_t>(k)]);
            if ((cb & 0xC0) != 0x80)
                ok = false;
            else
                c = (c << 6) | (cb & 0x3F);
        }
        if (!ok) {
            out += '?';
            ++i;
            continue;
        }
        out += AnsiByte(c);
        i += static_cast<std::size_t>(extra) + 1;
    }
    return out;
}

bool IsUtf8Text(std::string_view text)
{
    bool multibyte = false;
    std::size_t i = 0;
    while (i < text.size()) {
        const auto b = static_cast<unsigned char>(text[i]);
        if (b < 0x80) {
            ++i;
            continue;
        }
        int extra = 0;
        char32_t c = 0;
        // The smallest value that needs this length; a smaller result means the sequence was not
        // the shortest form.
        char32_t least = 0;
        if (b >= 0xC2 && b <= 0xDF) {
            extra = 1, c = b & 0x1F, least = 0x80;
        } else if ((b & 0xF0) == 0xE0) {
            extra = 2, c = b & 0x0F, least = 0x800;
        } else if (b >= 0xF0 && b <= 0xF4) {
            extra = 3, c = b & 0x07, least = 0x10000;
        } else {
            return false;
        }
        // The lead byte counts among the bytes left, so a sequence with two more bytes needs at
        // least three.
        if (text.size() - i <= static_cast<std::size_t>(extra))
            return false;
        for (int k = 1; k <= extra; ++k) {
            const auto cb = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
            if ((cb & 0xC0) != 0x80)
                return false;
            c = (c << 6) | (cb & 0x3F);
        }
        // This refuses E0 80 80 (0, below 0x800), ED A0 80 (the surrogate U+D800) and F4 90 80 80
        // (0x110000).
        if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
            return false;
        multibyte = true;
        i += static_cast<std::size_t>(extra) + 1;
    }
    // Empty or pure ASCII text gets here with the flag unset and answers false, as it reads the
    // same in both encodings.
    return multibyte;
}
