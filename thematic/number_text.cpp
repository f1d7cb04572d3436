#include "thematic/number_text.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <locale.h>

namespace {

// The C locale as an object, so that the conversion does not depend on what the host
// program set with setlocale.
locale_t CLocale()
{
    static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return c;
}

// A digit 1 to 9 in the mantissa: a zero result then means underflow.
bool HasNonZeroDigit(const char* p, const char* end)
{
    for (; p < end && *p != 'e' && *p != 'E'; ++p) {
        if (*p >= '1' && *p <= '9')
            return true;
    }
    return false;
}

bool IsCSpace(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// The common form [sign] digits [. digits] [e [sign] digits] through std::from_chars,
// which rounds exactly as strtod does; nullopt when the text is of another form (hex,
// inf, nan, underflow, overflow) or not a number, for strtod to decide.
std::optional<double> ParseDecimal(const char* p, const char* end)
{
    while (p < end && IsCSpace(*p))
        ++p;
    bool negative = false;
    if (p < end && (*p == '+' || *p == '-')) {
        negative = *p == '-';
        ++p;
    }
    if (p == end || !((*p >= '0' && *p <= '9') || *p == '.'))
        return std::nullopt;
    if (p + 1 < end && p[0] == '0' && (p[1] == 'x' || p[1] == 'X'))
        return std::nullopt;
    double x = 0.0;
    const std::from_chars_result r = std::from_chars(p, end, x, std::chars_format::general);
    if (r.ec != std::errc() || r.ptr != end || !std::isfinite(x) || (x == 0.0 && HasNonZeroDigit(p, end)))
        return std::nullopt;
    return negative ? -x : x;
}

}  // namespace

std::optional<double> ParseUserNumber(const std::string& text)
{
    const char* const begin = text.c_str();
    const char* const end = begin + text.size();
    if (const std::optional<double> x = ParseDecimal(begin, end))
        return x;
    char* stop = nullptr;
    const double x = strtod_l(begin, &stop, CLocale());
    if (stop == begin || stop != end)
        return std::nullopt;
    if (!std::isfinite(x))
        return std::nullopt;
    return x;
}

int SignificantDecimals(double x)
{
    // "%+9lf" never pads: the sign, one digit, the point and six decimals make nine.
    char buffer[400];
    char* out = buffer;
    if (!std::signbit(x))
        *out++ = '+';
    const std::to_chars_result r = std::to_chars(out, buffer + sizeof buffer, x, std::chars_format::fixed, 6);
    if (r.ec != std::errc())
        return 0;
    const int length = static_cast<int>(r.ptr - buffer);
    int p = -1;
    for (int k = 0; k < length; ++k) {
        if (buffer[k] == '.') {
            p = k;
            break;
        }
    }
    if (p < 0 || p > 9)
        return 0;
    int i = length - 1;
    while (i > p && buffer[i] == '0')
        --i;
    const int d = i - p;
    return d < 10 - p ? d : 10 - p;
}
