/*
 * Turns text into property values and property values into text, guided by the control's type
 * library. FindControlProperty looks a name up, and PropertyValueFromText builds the VARIANT for a
 * put from the member found. ClosePropertyNames ranks suggestions by prefix, containment and edit
 * distance. PropertyListing walks the same members and joins the results of TypeText, RangeText
 * and ValueText into a row for each property.
 */
#include "hosts/cli/property_text.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "automation/automation_object.h"
#include "automation/ole_point.h"
#include "automation/tessel_dispatch.h"
#include "control/tessel_ctrl.h"
#include "platform/olectl/prop_exchange.h"
#include "resources/type_library.h"

namespace tintara::cli {

namespace {

// Numbers separated by commas, exactly count of them, all finite.
bool ParseNumbers(std::string_view text, std::size_t count, double* out)
{
    // Each number but the last must end at a comma; the last takes all the text left, so surplus
    // commas reach ParsePropDouble with it. On failure out may already hold the earlier numbers.
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t comma = i + 1 < count ? text.find(',') : text.size();
        if (comma == std::string_view::npos || !ParsePropDouble(text.substr(0, comma), out[i]))
            return false;
        text.remove_prefix(comma == text.size() ? comma : comma + 1);
    }
    return true;
}

char Fold(char c)
{
    // tolower is undefined for negative values other than EOF, which a plain char above 127 can
    // be, hence the cast to unsigned char.
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

// Levenshtein distance without regard to ASCII case.
std::size_t Distance(std::string_view a, std::string_view b)
{
    // One row of the distance table is kept and overwritten for each letter of a; at the start it
    // holds the cost of building each prefix of b from nothing.
    std::vector<std::size_t> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j)
        row[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            // row[j] still holds the value of the previous row here; it is saved because the next
            // column needs it as its diagonal. For "Colr" and "Color" the final cell is 1, one
            // inserted letter.
            const std::size_t above = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (Fold(a[i - 1]) == Fold(b[j - 1]) ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[b.size()];
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix)
{
    if (prefix.size() > text.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (Fold(text[i]) != Fold(prefix[i]))
            return false;
    return true;
}

bool ContainsNoCase(std::string_view text, std::string_view part)
{
    // Adding to i, rather than subtracting the sizes, avoids unsigned wraparound when part is
    // longer than text.
    for (std::size_t i = 0; i + part.size() <= text.size(); ++i)
        if (StartsWithNoCase(text.substr(i), part))
            return true;
    return false;
}

std::string Number(double v)
{
    char text[40];
    // Fifteen significant digits print 0.1 as 0.1, where seventeen would give 0.10000000000000001.
    std::snprintf(text, sizeof text, "%.15g", v);
    return text;
}

std::string TypeText(const TlMember& m)
{
    if (!m.typeName.empty())
        return std::string(m.typeName);
    return std::string(typelib::TypeText(m.type));
}

std::string RangeText(const TlMember& m)
{
    // A member marked read-only is still listed with its range when the kTlPutAccepted flag is
    // set.
    if (m.IsReadOnly() && (m.flags & kTlPutAccepted) == 0)
        return "read-only";
    // Enum types are looked up for Short members only; their choices are written as "name
    // (value)", separated by commas.
    if (const TlEnum* e = m.type == TlType::Short ? typelib::FindEnum(m.typeName) : nullptr) {
        std::string text;
        for (const TlEnumMember& c : e->members) {
            if (!text.empty())
                text += ", ";
            text += std::string(c.name) + " (" + std::to_string(c.value) + ")";
        }
        return text;
    }
    return m.range.empty() ? "-" : std::string(m.range);
}

// The value of member on control as the listing writes it.
std::string ValueText(CTesselCtrl& control, const TlMember& m)
{
    VARIANT v;
    try {
        // A property whose get throws a dispatch exception is shown as "-", so one such property
        // does not end the whole listing.
        v = GetTesselProperty(control, m.name);
    } catch (const CDispatchException&) {
        return "-";
    }
    // The declared type is tested before the variant's own, since a colour or an enum value would
    // otherwise print as a plain number. A colour of 255 prints as 0x000000FF.
    if (m.type == TlType::Color) {
        char text[16];
        std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(v.lVal));
        return text;
    }
    if (const TlEnum* e = m.type == TlType::Short ? typelib::FindEnum(m.typeName) : nullptr) {
        const std::string_view name = e->NameOf(v.iVal);
        // An enum value without a name is written as its number.
        return name.empty() ? std::to_string(v.iVal) : std::string(name);
    }
    if (v.vt == VT_DISPATCH) {
        if (const COlePoint* p = COlePoint::FromDispatch(v.pdispVal))
            return Number(p->x) + "," + Number(p->y);
        if (const COleRectangle* r = COleRectangle::FromDispatch(v.pdispVal))
            return Number(r->MinX) + "," + Number(r->MinY) + "," + Number(r->MaxX) + "," + Number(r->MaxY);
        return "-";  // a collection
    }
    // The quotes tell an empty string, shown as "", from a property without a value, shown as "-".
    if (v.vt == VT_BSTR)
        return "\"" + v.bstrVal + "\"";
    if (v.vt == VT_EMPTY || v.vt == VT_UNKNOWN)
        return "-";
    VARIANT text;
    if (FAILED(VariantChangeType(&text, &v, 0, VT_BSTR)))
        return "-";
    return text.bstrVal;
}

}  // namespace

const TlMember* FindControlProperty(std::string_view name)
{
    const TlMember* m = typelib::Control().Find(name);
    // Methods share the member table with properties, so a method's name also gives null.
    return m != nullptr && !m->IsMethod() ? m : nullptr;
}

VARIANT PropertyValueFromText(const TlMember& member, std::string_view text)
{
    double v[4];
    // Text that does not parse as the needed count of numbers falls through to the end and is
    // returned as plain text.
    if (member.type == TlType::Dispatch && member.typeName == "OlePoint" && ParseNumbers(text, 2, v)) {
        ComPtr<COlePoint> point = MakeCom<COlePoint>(v[0], v[1]);
        return VARIANT::Dispatch(point.Get());
    }
    if (member.type == TlType::Dispatch && member.typeName == "OleRectangle" && ParseNumbers(text, 4, v)) {
        ComPtr<COleRectangle> rect = MakeCom<COleRectangle>(v[0], v[1], v[2], v[3]);
        return VARIANT::Dispatch(rect.Get());
    }
    std::int32_t value = 0;
    // Only text that ValueOf accepts becomes an I2 value; other text for an enum property goes on
    // as a string.
    if (const TlEnum* e = member.type == TlType::Short ? typelib::FindEnum(member.typeName) : nullptr;
        e != nullptr && e->ValueOf(text, value))
        return VARIANT::I2(static_cast<std::int16_t>(value));
    return VARIANT(std::string(text));
}

std::vector<std::string> ClosePropertyNames(std::string_view name)
{
    std::vector<std::pair<std::size_t, std::string>> scored;
    for (const TlMember& m : typelib::Control().members) {
        if (m.IsMethod() || (m.flags & kTlHidden) != 0)
            continue;
        const std::size_t d = Distance(name, m.name);
        // The least lengths of 3 and 4 keep one or two typed letters from matching a large part of
        // the names.
        const bool prefix = name.size() >= 3 && StartsWithNoCase(m.name, name);
        const bool inside = name.size() >= 4 && ContainsNoCase(m.name, name);
        if (prefix)
            scored.emplace_back(0, m.name);
        else if (inside)
            scored.emplace_back(1, m.name);
        else if (d <= std::max<std::size_t>(2, name.size() / 4))
            scored.emplace_back(1 + d, m.name);
    }
    // The stable sort leaves names of equal rank in type library order.
    std::stable_sort(scored.begin(), scored.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::string> names;
    for (auto& [d, n] : scored)
        names.push_back(std::move(n));
    return names;
}

std::string PropertyListing(CTesselCtrl& control)
{
    std::string out = "# property\ttype\taccepts\tdefault\n";
    // Hidden properties are listed here, though ClosePropertyNames leaves them out.
    for (const TlMember& m : typelib::Control().members) {
        if (m.IsMethod())
            continue;
        out += std::string(m.name) + "\t" + TypeText(m) + "\t" + RangeText(m) + "\t" + ValueText(control, m) + "\n";
    }
    return out;
}

}  // namespace tintara::cli
