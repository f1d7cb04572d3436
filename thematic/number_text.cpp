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

}  // namespace

std::optional<double> ParseUserNumber(const std::string& text)
{
    const char* const begin = text.c_str();
    const char* const end = begin + text.size();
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
