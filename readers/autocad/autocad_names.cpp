// The name rules of the AutoCAD drawing source: which name a feature takes from its
// entity (the extended data's name, the layer or the handle) and how a name is found
// in extended data.
#include <cstring>

#include "readers/autocad/autocad_source.h"

// Takes a name out of a string such as NAME='ab','cd': the part up to the first = is dropped, the
// quoted pieces are joined, and the result is abcd. Without quotes the rest is returned less its
// leading blanks. A quote that is not closed takes the remaining text.
std::string DwgNameFromString(std::string_view s)
{
    std::size_t eq = s.find('=');
    if (eq != std::string_view::npos)
        s.remove_prefix(eq + 1);
    auto skipBlanks = [](std::string_view& t) {
        while (!t.empty() && (t.front() == ' ' || t.front() == '\t'))
            t.remove_prefix(1);
    };
    // Looks by kind of quote, not by position: an apostrophe anywhere is found before a backquote
    // or a double quote that stands earlier.
    auto findQuote = [](std::string_view t) {
        for (char q : {'\'', '`', '"'}) {
            std::size_t at = t.find(q);
            if (at != std::string_view::npos)
                return at;
        }
        return std::string_view::npos;
    };
    std::size_t first = findQuote(s);
    if (first == std::string_view::npos) {
        skipBlanks(s);
        return std::string(s);
    }
    std::string name;
    while (!s.empty()) {
        std::size_t at = findQuote(s);
        if (at == std::string_view::npos)
            break;
        // The piece must close with the same character that opened it, so other quotes inside it
        // are kept as text.
        char quote = s[at];
        s.remove_prefix(at + 1);
        skipBlanks(s);
        std::size_t close = s.find(quote);
        std::size_t n = close == std::string_view::npos ? s.size() : close;
        name.append(s.substr(0, n));
        s.remove_prefix(n);
        if (!s.empty())
            s.remove_prefix(1);  // the closing quote
        if (!s.empty() && s.front() == ',')
            s.remove_prefix(1);
    }
    return name;
}

// Applies the naming rule. The rule that also allows an attribute gives the extended data's name
// here; ReadModelSpace tries the attribute when that name is empty.
std::string DwgEntityName(DwgNameRule rule, const DwgEntityRecord& r, std::string_view eed, std::int16_t appId,
                          std::string_view layerName)
{
    switch (rule) {
    case DwgNameRule::Layer: return std::string(layerName);
    case DwgNameRule::Handle: {
        std::uint64_t handle = r.Get<std::uint64_t>(DwgField::Handle);
        std::string digits;
        // The lowest four bits come first, so digits are put in at the front. 0x2AF gives 2AF
        // without leading zeros, and a handle of 0 gives an empty name.
        for (; handle != 0; handle >>= 4)
            digits.insert(digits.begin(), "0123456789ABCDEF"[handle & 0xF]);
        return digits;
    }
    case DwgNameRule::ExtendedData:
    case DwgNameRule::ExtendedDataOrAttribute: break;
    }
    return appId >= 0 ? DwgFeatureName(eed, appId) : std::string();
}

// Walks the extended data item by item and returns the name in the first string of the given
// application that lies outside braces. Each known code tells how many bytes to skip; data that
// end in the middle of an item give an empty name.
std::string DwgFeatureName(std::string_view eed, std::int16_t appId)
{
    std::size_t i = 0;
    int depth = 0;
    bool inApp = false;
    // i does not pass the size, because each skip is checked first; otherwise this unsigned
    // subtraction would wrap round.
    auto have = [&](std::size_t n) { return eed.size() - i >= n; };
    while (i < eed.size()) {
        auto code = static_cast<std::uint8_t>(eed[i++]);
        switch (code) {
        case DwgEed::String: {
            if (!have(1))
                return {};
            // The cast keeps lengths above 127 from turning negative where char is signed.
            std::size_t n = static_cast<std::uint8_t>(eed[i++]);
            if (!have(n))
                return {};
            if (inApp && depth == 0)
                return DwgNameFromString(eed.substr(i, n));
            i += n;
            break;
        }
        case DwgEed::AppId: {
            if (!have(2))
                return {};
            std::int16_t id = 0;
            std::memcpy(&id, eed.data() + i, 2);
            i += 2;
            if (inApp && id != appId)
                return {};  // the naming application's data end without a string
            // The depth starts again with each application, so braces left open by one do not hide
            // the strings of the next.
            inApp = id == appId;
            depth = 0;
            break;
        }
        case DwgEed::Control:
            if (!have(1))
                return {};
            // A zero byte opens a brace and another value closes one; a close without an open is
            // ignored.
            if (eed[i++] == 0)
                ++depth;
            else if (depth > 0)
                --depth;
            break;
        case DwgEed::Layer:
            if (!have(2))
                return {};
            i += 2;
            break;
        case DwgEed::Chunk: {
            if (!have(1))
                return {};
            std::size_t n = static_cast<std::uint8_t>(eed[i++]);
            if (!have(n))
                return {};
            i += n;
            break;
        }
        case DwgEed::Handle:
            if (!have(8))
                return {};
            i += 8;
            break;
        case 10:
        case 11:
        case 12:
        case 13:
            if (!have(24))
                return {};
            i += 24;
            break;
        case 40:
        case 41:
        case 42:
            if (!have(8))
                return {};
            i += 8;
            break;
        case DwgEed::Int16:
            if (!have(2))
                return {};
            i += 2;
            break;
        case DwgEed::Int32:
            if (!have(4))
                return {};
            i += 4;
            break;
        default: return {};  // any other code ends the data
        }
    }
    return {};
}
