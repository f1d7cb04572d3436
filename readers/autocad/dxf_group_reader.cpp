/*
 * Turns the bytes of a DXF file into typed code and value pairs, one for each successful call of
 * Next, and converts string values to Windows-1252. The constructor settles the form once from the
 * first bytes; Next then goes to NextAscii, which takes two lines per group, or to NextBinary,
 * where the code decides how many bytes are read. Both ask DxfKindOfCode which field of the group
 * to fill. An unreadable ASCII value only marks its group, while an error set through Fail stays
 * and ends the reading. Strings come out unconverted: the reader does not call DxfToAnsi.
 */
#include "readers/autocad/dxf_group_reader.h"

#include <charconv>
#include <cmath>
#include <cstring>

#include "platform/com/ascii_case.h"
#include "platform/com/bstr.h"
#include "readers/common/byte_cursor.h"

namespace {

bool InRange(int code, int lo, int hi)
{
    return code >= lo && code <= hi;
}

std::string_view Trim(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

// The whole trimmed text must be a number, so "12a" fails, but out may then already hold 12: use
// it only after true. The plus sign is removed by hand because from_chars does not accept one.
bool ParseInteger(std::string_view s, std::int64_t& out)
{
    s = Trim(s);
    if (!s.empty() && s.front() == '+')
        s.remove_prefix(1);
    if (s.empty())
        return false;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && p == s.data() + s.size();
}

bool ParseReal(std::string_view s, double& out)
{
    s = Trim(s);
    if (!s.empty() && s.front() == '+')
        s.remove_prefix(1);
    if (s.empty())
        return false;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out, std::chars_format::general);
    if (ec == std::errc::result_out_of_range) {
        // Overflow or underflow: keep the sign and the rough size.
        out = (s.front() == '-') ? -HUGE_VAL : HUGE_VAL;
        return p == s.data() + s.size();
    }
    return ec == std::errc() && p == s.data() + s.size();
}

// Casting a double that int64 cannot hold is undefined, so the limits sit just inside 2^63 (about
// 9.223e18): 1e19 gives INT64_MAX, -2.7 gives -2, and infinity or NaN gives 0.
std::int64_t TruncateToInteger(double v)
{
    if (!std::isfinite(v))
        return 0;
    if (v >= 9.2e18)
        return INT64_MAX;
    if (v <= -9.2e18)
        return INT64_MIN;
    return static_cast<std::int64_t>(v);
}

// The byte of the ANSI code page for a character, or '?' when it has none (the
// platform's Windows-1252 table).
char AnsiOf(std::uint32_t cp)
{
    const wchar_t wide = static_cast<wchar_t>(cp);
    return WideToAnsi(std::wstring_view(&wide, 1))[0];
}

}  // namespace

// In binary data the kind also decides how a value is read, so a code put in the wrong range would
// shift every group after it.
DxfValueKind DxfKindOfCode(int code)
{
    if (code == 1004 || InRange(code, 310, 319))
        return DxfValueKind::Bytes;
    if (InRange(code, 10, 59) || InRange(code, 110, 149) || InRange(code, 210, 239) || InRange(code, 460, 469) ||
        InRange(code, 1010, 1059)) {
        return DxfValueKind::Real;
    }
    if (InRange(code, 60, 79) || InRange(code, 90, 99) || InRange(code, 160, 179) || InRange(code, 270, 299) ||
        InRange(code, 370, 389) || InRange(code, 400, 409) || InRange(code, 420, 429) || InRange(code, 440, 459) ||
        InRange(code, 1060, 1071)) {
        return DxfValueKind::Integer;
    }
    return DxfValueKind::String;
}

int DxfBinaryIntegerWidth(int code)
{
    if (InRange(code, 290, 299))
        return 1;
    if (InRange(code, 90, 99) || InRange(code, 420, 429) || InRange(code, 440, 459) || code == 1071) {
        return 4;
    }
    if (InRange(code, 160, 169))
        return 8;
    // The width of the remaining integer codes, such as 70, 170, 280 or 1070.
    return 2;
}

CDxfGroupReader::CDxfGroupReader(std::string_view data) : data_(data)
{
    if (data_.substr(0, kBinarySentinel.size()) == kBinarySentinel) {
        binary_ = true;
        binaryData_ = CByteCursor(data_.data(), data_.size());
        binaryData_.Seek(kBinarySentinel.size());
        // The first group is (0, "SECTION"): two zero bytes before the 'S' mean
        // two-byte group codes, one zero byte the one-byte codes of R12 and before.
        CByteCursor first = binaryData_.Sub(kBinarySentinel.size(), 2);
        const std::uint8_t b0 = first.ReadU8();
        const std::uint8_t b1 = first.ReadU8();
        // Bytes 00 53 select one-byte codes and 00 00 two-byte codes; data too short to tell keep
        // the two-byte form.
        wideCodes_ = !(first.Ok() && b0 == 0 && b1 != 0);
    } else if (data_.substr(0, 3) == "\xEF\xBB\xBF") {
        pos_ = 3;  // a UTF-8 byte order mark some writers put first
    }
}

// Needs where_ to be set to the start of the current group first. A non-empty error_ is what
// Failed() tests, and the false result lets callers return the call directly.
bool CDxfGroupReader::Fail(const std::string& what)
{
    errorReason_ = what;
    error_ = what + (binary_ ? " at byte " : " at line ") + std::to_string(where_);
    return false;
}

bool CDxfGroupReader::Next(CDxfGroup& g)
{
    // Comes before the Failed() test, so a group pushed back is still delivered after an error.
    if (pushedBack_) {
        pushedBack_ = false;
        g = last_;
        return true;
    }
    if (Failed())
        return false;
    bool ok = binary_ ? NextBinary(g) : NextAscii(g);
    // Only a group read in full replaces last_, so PushBack cannot bring back a half-filled one.
    if (ok)
        last_ = g;
    return ok;
}

bool CDxfGroupReader::ReadLine(std::string_view& line)
{
    if (pos_ >= data_.size())
        return false;
    std::size_t end = data_.find('\n', pos_);
    if (end == std::string_view::npos)
        end = data_.size();
    line = data_.substr(pos_, end - pos_);
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    // A last line without a line feed is still delivered, and a line feed at the very end does not
    // produce an extra empty line.
    pos_ = end < data_.size() ? end + 1 : end;
    ++line_;
    return true;
}

bool CDxfGroupReader::NextAscii(CDxfGroup& g)
{
    std::string_view codeLine;
    // Blank lines between groups are tolerated at the end of the file only.
    if (!ReadLine(codeLine))
        return false;
    // Taken before the value line is read, so errors name the line of the group code.
    where_ = line_;
    std::int64_t code = 0;
    if (!ParseInteger(codeLine, code)) {
        if (Trim(codeLine).empty() && pos_ >= data_.size())
            return false;
        return Fail("not a group code");
    }
    if (code < -32768 || code > 32767)
        return Fail("group code out of range");
    std::string_view value;
    if (!ReadLine(value))
        return Fail("group without a value");

    // The caller may pass the same group again; without the reset, malformed or bytes of the
    // previous group would survive.
    g = CDxfGroup{};
    g.code = static_cast<int>(code);
    g.kind = DxfKindOfCode(g.code);
    switch (g.kind) {
    // Not trimmed, unlike the numbers: blanks belong to a string value.
    case DxfValueKind::String: g.text = value; break;
    case DxfValueKind::Real:
        if (!ParseReal(value, g.real)) {
            g.real = 0.0;
            g.malformed = "not a number";
        }
        g.integer = TruncateToInteger(g.real);
        break;
    case DxfValueKind::Integer:
        // "1.0" fails here because ".0" is left over, then reads as a real and gives 1. An integer
        // too long for 64 bits takes the same way: 99999999999999999999 becomes INT64_MAX.
        if (!ParseInteger(value, g.integer)) {
            // Some writers put integral values in real form ("1.0").
            double r = 0.0;
            // from_chars also reads "inf" and "nan", which have no integer value, hence the test
            // for a finite number.
            if (!ParseReal(value, r) || !std::isfinite(r)) {
                r = 0.0;
                g.malformed = "not an integer";
            }
            g.integer = TruncateToInteger(r);
        }
        g.real = static_cast<double>(g.integer);
        break;
    case DxfValueKind::Bytes: {
        std::string_view hex = Trim(value);
        if (hex.size() % 2 != 0) {
            g.malformed = "odd number of hex digits";
            break;
        }
        g.bytes.reserve(hex.size() / 2);
        for (std::size_t i = 0; i < hex.size(); i += 2) {
            int hi = AsciiHexDigit(hex[i]), lo = AsciiHexDigit(hex[i + 1]);
            if (hi < 0 || lo < 0) {
                // Drops the bytes decoded so far, so that a malformed chunk is empty and not cut
                // off at the bad digit.
                g.bytes.clear();
                g.malformed = "not a hex digit";
                break;
            }
            g.bytes.push_back(static_cast<char>(hi * 16 + lo));
        }
        break;
    }
    }
    return true;
}

bool CDxfGroupReader::NextBinary(CDxfGroup& g)
{
    CByteCursor& in = binaryData_;
    // Running out of data is a normal end only here, between groups; further on it is an error.
    if (in.Remaining() == 0)
        return false;
    where_ = in.Offset();

    int code = 0;
    if (wideCodes_) {
        code = in.ReadI16();
    } else {
        // One byte, or 255 and the code in the two bytes after it.
        code = in.ReadU8();
        // Codes that do not fit one byte come this way: 255 followed by the 16-bit value 1000
        // gives code 1000.
        if (code == 255)
            code = in.ReadI16();
    }
    if (in.HasError())
        return Fail("group code cut short");

    g = CDxfGroup{};
    g.code = code;
    g.kind = DxfKindOfCode(code);
    switch (g.kind) {
    case DxfValueKind::String:
        g.text = in.ReadUntil(0);
        if (in.HasError())
            return Fail("string without its end");
        break;
    case DxfValueKind::Real:
        g.real = in.ReadDouble();
        if (in.HasError())
            return Fail("real cut short");
        g.integer = TruncateToInteger(g.real);
        break;
    case DxfValueKind::Integer:
        switch (DxfBinaryIntegerWidth(code)) {
        case 1: g.integer = in.ReadU8(); break;
        case 2: g.integer = in.ReadI16(); break;
        case 4: g.integer = in.ReadI32(); break;
        default: g.integer = in.ReadI64(); break;
        }
        if (in.HasError())
            return Fail("integer cut short");
        g.real = static_cast<double>(g.integer);
        break;
    case DxfValueKind::Bytes: {
        // The length is a single byte, so a chunk holds at most 255 bytes.
        const std::size_t n = in.ReadU8();
        const std::span<const std::uint8_t> chunk = in.ReadSpan(n);
        if (in.HasError())
            return Fail("chunk cut short");
        g.bytes.assign(chunk.begin(), chunk.end());
        break;
    }
    }
    return true;
}

// Each step writes one byte and consumes at least one, so the result is never longer than text and
// the reserve is enough. Escapes are decoded whether or not utf8 is set.
std::string DxfToAnsi(std::string_view text, bool utf8)
{
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        // \U+XXXX: a Unicode character in a drawing of an 8-bit code page.
        if (text[i] == '\\' && text.size() - i >= 7 && (text[i + 1] == 'U' || text[i + 1] == 'u') &&
            text[i + 2] == '+') {
            std::uint32_t cp = 0;
            bool ok = true;
            for (std::size_t k = 3; k < 7; ++k) {
                int d = AsciiHexDigit(text[i + k]);
                if (d < 0) {
                    ok = false;
                    break;
                }
                cp = cp * 16 + static_cast<std::uint32_t>(d);
            }
            // "\U+00E9" gives cp 0xE9 and one output byte. With a bad digit nothing is consumed,
            // and the backslash is copied below as an ordinary character.
            if (ok) {
                out.push_back(AnsiOf(cp));
                i += 7;
                continue;
            }
        }
        unsigned char c = static_cast<unsigned char>(text[i]);
        // Without utf8 a byte is taken to be in the ANSI code page already and passes unchanged.
        if (!utf8 || c < 0x80) {
            out.push_back(static_cast<char>(c));
            ++i;
            continue;
        }
        // UTF-8 sequence; a malformed one yields '?' per byte.
        int len = (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
        // Keeps the payload bits of the lead byte; each continuation byte adds six more. For C3 A9
        // that is 3, then 3 * 64 + 0x29 = 0xE9.
        std::uint32_t cp = len == 2 ? (c & 0x1Fu) : len == 3 ? (c & 0x0Fu) : (c & 0x07u);
        bool ok = len != 0 && text.size() - i >= static_cast<std::size_t>(len);
        for (int k = 1; ok && k < len; ++k) {
            unsigned char cc = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
            if ((cc & 0xC0) != 0x80)
                ok = false;
            cp = (cp << 6) | (cc & 0x3Fu);
        }
        if (!ok) {
            out.push_back('?');
            // Skips the lead byte alone, so a valid character after a broken sequence is kept: C3
            // 41 gives "?A".
            ++i;
            continue;
        }
        out.push_back(AnsiOf(cp));
        i += static_cast<std::size_t>(len);
    }
    return out;
}
