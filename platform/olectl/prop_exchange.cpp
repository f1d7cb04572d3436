/*
 * Moves typed values between a control's members and a property bag of text, one call per value
 * serving to save, load and reset alike. A typed PX_ function formats the current value and passes
 * it with a parser to ExchangeTyped; ExchangeText then acts on the direction, and ExchangeTyped
 * settles between the parsed text and the default. Strings skip the parser, since any text is a
 * valid string. The parsers trim the text, demand that all the rest matches, and write their
 * result only on success. The exchange merely points to its bag, which must outlive it.
 */
#include "platform/olectl/prop_exchange.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <system_error>

#include "platform/com/ascii_case.h"

namespace {

// Shares one set of names with the ordinary properties, so a property exchanged under this name
// would overwrite the version.
constexpr std::string_view kVersionName = "_Version";

// The result is a view into the caller's text. The casts matter: isspace is undefined for the
// negative values that bytes above 0x7F take where char is signed.
std::string_view Trim(std::string_view s)
{
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front())))
        s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back())))
        s.remove_suffix(1);
    return s;
}

// Eight digits fill 32 bits exactly, so the length test rules out overflow. A sign, a prefix or a
// trailing character fails, because from_chars must consume the whole text.
bool ParseUnsignedHex(std::string_view s, std::uint32_t& out)
{
    if (s.empty() || s.size() > 8)
        return false;
    std::uint32_t v = 0;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v, 16);
    if (ec != std::errc() || p != s.data() + s.size())
        return false;
    out = v;
    return true;
}

// Loads text for name through px; on success parse() decides, else value = def.
template <typename T, typename Parse>
bool ExchangeTyped(CPropExchange* px, std::string_view name, T& value, T def, std::string text, Parse parse)
{
    // The caller formatted text before the direction was known. Only saving uses that content;
    // loading overwrites or ignores it.
    if (!px->IsLoading()) {
        px->ExchangeText(name, text);
        return true;
    }
    if (px->ExchangeText(name, text)) {
        T parsed{};
        if (parse(text, parsed)) {
            value = parsed;
            return true;
        }
    }
    // Reached on a reset, a missing name or a failed parse. For example, PX_Short with a stored
    // "40000" and a default of 5 sets 5 and returns false.
    value = def;
    return false;
}

}  // namespace

// Call it before the properties whose layout depends on GetVersion, which is 0 until then. With
// 0x00010002 stored, 0x00010003 current and convert false, it returns false, yet both version and
// loadedVersion hold the stored number.
bool CPropExchange::ExchangeVersion(std::uint32_t& loadedVersion, std::uint32_t currentVersion, bool convert)
{
    if (direction == Direction::Save) {
        std::string text = FormatPropColor(currentVersion);
        ExchangeText(kVersionName, text);
        version = currentVersion;
        loadedVersion = currentVersion;
        return true;
    }
    // Starting from the current version covers a reset, an absent entry and an unreadable one, so
    // each of these counts as a match below.
    std::uint32_t v = currentVersion;
    std::string text;
    if (ExchangeText(kVersionName, text)) {
        std::uint32_t parsed = 0;
        if (ParsePropColor(text, parsed))
            v = parsed;
    }
    version = v;
    loadedVersion = v;
    return convert || v == currentVersion;
}

bool CPropExchange::ExchangeText(std::string_view name, std::string& text)
{
    switch (direction) {
    case Direction::Save: saveBag->Write(name, text); return true;
    case Direction::Load:
        if (const std::string* stored = loadBag->Read(name)) {
            text = *stored;
            return true;
        }
        return false;
    case Direction::Reset: return false;
    }
    return false;
}

std::string FormatPropBool(bool v)
{
    return v ? "1" : "0";
}

std::string FormatPropLong(std::int64_t v)
{
    return std::to_string(v);
}

// Without a precision, to_chars gives the shortest text that reads back to the same double, and it
// ignores the locale: 0.1 becomes "0.1".
std::string FormatPropDouble(double v)
{
    char buf[64];
    auto [p, ec] = std::to_chars(buf, buf + sizeof buf, v);
    if (ec != std::errc())
        return "0";
    return std::string(buf, p);
}

std::string FormatPropColor(std::uint32_t v)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%08X", static_cast<unsigned>(v));
    return buf;
}

bool ParsePropBool(std::string_view text, bool& out)
{
    std::string_view s = Trim(text);
    if (s == "1" || s == "-1" || EqualsAsciiNoCase(s, "true") || EqualsAsciiNoCase(s, "yes")) {
        out = true;
        return true;
    }
    if (s == "0" || EqualsAsciiNoCase(s, "false") || EqualsAsciiNoCase(s, "no")) {
        out = false;
        return true;
    }
    return false;
}

bool ParsePropLong(std::string_view text, std::int64_t min, std::int64_t max, std::int64_t& out)
{
    std::string_view s = Trim(text);
    // from_chars accepts a minus but no plus, so one plus is dropped here. In "+-5" it stays,
    // which makes the parse fail instead of yielding -5.
    if (s.size() > 1 && s.front() == '+' && s[1] != '-')
        s.remove_prefix(1);
    std::int64_t v = 0;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (s.empty() || ec != std::errc() || p != s.data() + s.size() || v < min || v > max)
        return false;
    out = v;
    return true;
}

bool ParsePropDouble(std::string_view text, double& out)
{
    std::string_view s = Trim(text);
    if (s.size() > 1 && s.front() == '+' && s[1] != '-')
        s.remove_prefix(1);
    double v = 0;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    // Infinities and NaN are no values of a property: they would poison the mapping.
    if (s.empty() || ec != std::errc() || p != s.data() + s.size() || !std::isfinite(v))
        return false;
    out = v;
    return true;
}

bool ParsePropColor(std::string_view text, std::uint32_t& out)
{
    std::string_view s = Trim(text);
    if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X'))
        return ParseUnsignedHex(s.substr(2), out);
    // The closing ampersand is optional: "&HFF&" and "&HFF" both give 255, while "&H&" leaves no
    // digits and fails.
    if (s.size() > 2 && s[0] == '&' && (s[1] == 'h' || s[1] == 'H')) {
        s.remove_prefix(2);
        if (!s.empty() && s.back() == '&')
            s.remove_suffix(1);
        return ParseUnsignedHex(s, out);
    }
    // The outer bytes swap and green stays in the middle: "#FF8000" is read as 0xFF8000 and
    // becomes 0x000080FF.
    if (s.size() == 7 && s[0] == '#') {
        std::uint32_t rgb = 0;
        if (!ParseUnsignedHex(s.substr(1), rgb))
            return false;
        // #RRGGBB to 0x00BBGGRR.
        out = ((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16);
        return true;
    }
    // The range joins signed and unsigned 32-bit values, so a colour written as a negative number
    // keeps its bit pattern: "-1" becomes 0xFFFFFFFF.
    std::int64_t v = 0;
    if (!ParsePropLong(s, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::uint32_t>::max(), v))
        return false;
    out = static_cast<std::uint32_t>(v);
    return true;
}

// A stored empty string counts as a stored value and returns true; def applies only when the name
// is absent or on a reset.
bool PX_String(CPropExchange* px, std::string_view name, std::string& value, std::string_view def)
{
    if (!px->IsLoading()) {
        px->ExchangeText(name, value);
        return true;
    }
    std::string text;
    if (px->ExchangeText(name, text)) {
        value = std::move(text);
        return true;
    }
    value.assign(def);
    return false;
}

bool PX_Bool(CPropExchange* px, std::string_view name, bool& value, bool def)
{
    return ExchangeTyped(px, name, value, def, FormatPropBool(value),
                         [](const std::string& t, bool& v) { return ParsePropBool(t, v); });
}

bool PX_Short(CPropExchange* px, std::string_view name, std::int16_t& value, std::int16_t def)
{
    // Parsing goes through 64 bits with the limits of the narrow type, so an out-of-range number
    // is refused before the cast could wrap it.
    return ExchangeTyped(px, name, value, def, FormatPropLong(value), [](const std::string& t, std::int16_t& v) {
        std::int64_t wide = 0;
        if (!ParsePropLong(t, std::numeric_limits<std::int16_t>::min(), std::numeric_limits<std::int16_t>::max(), wide))
            return false;
        v = static_cast<std::int16_t>(wide);
        return true;
    });
}

bool PX_Long(CPropExchange* px, std::string_view name, std::int32_t& value, std::int32_t def)
{
    return ExchangeTyped(px, name, value, def, FormatPropLong(value), [](const std::string& t, std::int32_t& v) {
        std::int64_t wide = 0;
        if (!ParsePropLong(t, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max(), wide))
            return false;
        v = static_cast<std::int32_t>(wide);
        return true;
    });
}

bool PX_Double(CPropExchange* px, std::string_view name, double& value, double def)
{
    return ExchangeTyped(px, name, value, def, FormatPropDouble(value),
                         [](const std::string& t, double& v) { return ParsePropDouble(t, v); });
}

// Loading takes every form ParsePropColor knows, but saving writes just one: a loaded "#FF0000" is
// saved as "0x000000FF".
bool PX_Color(CPropExchange* px, std::string_view name, std::uint32_t& value, std::uint32_t def)
{
    return ExchangeTyped(px, name, value, def, FormatPropColor(value),
                         [](const std::string& t, std::uint32_t& v) { return ParsePropColor(t, v); });
}
