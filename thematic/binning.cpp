/*
 * Turns table rows into bin Values in two stages. CollectBinWorkingSets sorts the rows' numbers
 * and texts and merges equal neighbours into counted entries; the bin functions then read only
 * those sets, so ExactMatchBins needs them gathered with texts and the others with values.
 * DefaultBins and EqualIntervalBins leave the work to RangeBins, which lays out integer
 * breakpoints through DistributeEvenly and scales them back, while EqualCountBins walks the row
 * counts.
 */
#include "thematic/binning.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string_view>

#include "model/nocase.h"
#include "thematic/number_text.h"
#include "thematic/user_data_table.h"

namespace {

constexpr double kMaxSpan = 4294967295.0;

// 10^e for e >= 0 by repeated squaring.
double PowerOfTen(int e)
{
    double result = 1.0;
    double base = 10.0;
    // Each set bit of e multiplies in one power: e = 5, binary 101, gives 10 * 10^4.
    for (unsigned k = static_cast<unsigned>(e); k != 0; k >>= 1) {
        if (k & 1u)
            result *= base;
        if (k > 1)
            base *= base;
    }
    return result;
}

// The starts whose breakpoints fit an int64: the walk of DistributeEvenly reaches at
// most start + 2n + 1 with n < 2^32, so the start keeps 2^33 below the top.
constexpr double kMinStart = -9223372036854775808.0;  // -2^63
constexpr double kMaxStart = 9223372028264841216.0;   // 2^63 - 2^33

// What Default and Equal Interval share once the ends are known: the scale, the span
// check, the integer breakpoints and their Values.
CRangeBinValues RangeBins(const CBinWorkingSets& sets, int binCount, double lo, double hi, bool ceilSpan)
{
    CRangeBinValues values(static_cast<std::size_t>(std::max(binCount, 0)));
    if (binCount < 1)
        return values;
    double scale = PowerOfTen(sets.decimals);
    const double range = hi - lo;
    // Ends that are not finite (NaN, infinities) or too far apart leave every bin empty.
    if (!(range <= kMaxSpan) || !std::isfinite(lo))
        return values;
    // A scaled span past the limit gives up the decimals: a range of 1000000 at 4 decimals would
    // need 10^10 units, so breakpoints fall on whole numbers instead.
    if (scale * range > kMaxSpan)
        scale = 1.0;
    const double span = ceilSpan ? std::ceil(scale * range) : std::trunc(scale * range);
    const double startValue = std::trunc(lo * scale);
    // Checked before the casts below, since converting a double outside the int64 range is
    // undefined. The negated form also turns NaN away.
    if (!(startValue >= kMinStart && startValue < kMaxStart) || span < 0.0)
        return values;
    const auto n = static_cast<std::int64_t>(span);
    const auto start = static_cast<std::int64_t>(startValue);
    const auto count = static_cast<std::int64_t>(sets.valueCounts.size());
    // Callers have ruled out a single distinct value, so count - 1 is at least 1 and m stays
    // positive even when the span is 0.
    const std::int64_t m = std::min<std::int64_t>(std::max(n, count - 1), binCount);
    const std::vector<std::int64_t> b = DistributeEvenly(m, n, start);
    if (b.empty())
        return values;
    for (std::int64_t i = 0; i < binCount && i <= m; ++i) {
        // A bin takes the breakpoint at its upper end. With fewer steps than bins, one more bin
        // repeats the last: breakpoints 0, 1, 2 and 5 bins give 1, 2, 2 and two empty bins.
        const std::int64_t k = i < m ? i + 1 : m;
        values[static_cast<std::size_t>(i)] = static_cast<double>(b[static_cast<std::size_t>(k)]) / scale;
    }
    return values;
}

// Sorts finite doubles ascending (-0 just before 0) by their bits: a least-significant-
// digit radix sort in four passes of 16 bits, linear in the count.
void SortValues(std::vector<double>& values)
{
    if (values.size() < 4096) {
        std::sort(values.begin(), values.end());
        return;
    }
    // Keys that order as unsigned integers as the doubles do.
    std::vector<std::uint64_t> keys(values.size());
    for (std::size_t i = 0; i < values.size(); ++i) {
        std::uint64_t bits = 0;
        std::memcpy(&bits, &values[i], sizeof bits);
        // Setting the sign bit lifts positives above negatives, and flipping all bits of a
        // negative reverses its order by magnitude: 1.0 (0x3FF0...) becomes 0xBFF0..., while -1.0
        // (0xBFF0...) becomes 0x400F....
        keys[i] = (bits >> 63) != 0 ? ~bits : bits | (std::uint64_t{1} << 63);
    }
    std::vector<std::uint64_t> scratch(keys.size());
    std::vector<std::size_t> counts(std::size_t{1} << 16);
    for (int shift = 0; shift < 64; shift += 16) {
        std::fill(counts.begin(), counts.end(), 0);
        for (const std::uint64_t k : keys)
            ++counts[(k >> shift) & 0xFFFF];
        std::size_t total = 0;
        // Turns the counts into the first output slot of each digit: 2, 0, 3 becomes 0, 2, 2.
        for (std::size_t& c : counts) {
            const std::size_t n = c;
            c = total;
            total += n;
        }
        // Keys are placed in their present order, so ties keep the order set by the lower digits;
        // the later passes depend on that.
        for (const std::uint64_t k : keys)
            scratch[counts[(k >> shift) & 0xFFFF]++] = k;
        keys.swap(scratch);
    }
    for (std::size_t i = 0; i < values.size(); ++i) {
        const std::uint64_t k = keys[i];
        const std::uint64_t bits = (k >> 63) != 0 ? k & ~(std::uint64_t{1} << 63) : ~k;
        std::memcpy(&values[i], &bits, sizeof bits);
    }
}

}  // namespace

CBinWorkingSets CollectBinWorkingSets(const CUserDataTable& table, CBinNeeds needs)
{
    CBinWorkingSets sets;
    std::vector<double> values;
    std::vector<std::string_view> texts;
    // Sorting loses the order of arrival, so the first zero is noted with its sign during the
    // pass.
    double firstZero = 0.0;
    bool seenZero = false;
    if (needs.values)
        values.reserve(table.RowCount());
    if (needs.texts)
        texts.reserve(table.RowCount());
    for (const CUserDataRow& row : table.Rows()) {
        const std::string& text = row.ValueText();
        if (text.empty())
            continue;
        // Parsed even when values are not needed, because dataIsAlphaNumeric depends on it.
        const std::optional<double> x = ParseUserNumber(text);
        if (!x) {
            sets.dataIsAlphaNumeric = true;
        } else if (needs.values) {
            if (*x == 0.0 && !seenZero) {
                firstZero = *x;
                seenZero = true;
            }
            values.push_back(*x);
        }
        if (needs.texts)
            texts.push_back(text);
    }
    if (needs.values) {
        SortValues(values);
        for (std::size_t i = 0; i < values.size();) {
            std::size_t j = i + 1;
            while (j < values.size() && values[j] == values[i])
                ++j;
            // 0 and -0 are one value, spelled as the first to arrive.
            const double value = values[i] == 0.0 ? firstZero : values[i];
            sets.valueCounts.emplace_back(value, static_cast<std::int64_t>(j - i));
            sets.decimals = std::max(sets.decimals, SignificantDecimals(value));
            i = j;
        }
    }
    if (needs.texts) {
        const CNoCaseOrder sorted = SortNoCase(texts);
        std::size_t begin = 0;
        for (const std::size_t end : sorted.runEnds) {
            sets.textCounts.emplace_back(std::string(texts[sorted.order[begin]]),
                                         static_cast<std::int64_t>(end - begin));
            begin = end;
        }
    }
    return sets;
}

double NiceRound(double x, bool down)
{
    // Zero and negatives have no usable log10, so they take e = 0 and p = 1. For 347, p is 100,
    // giving 300 down and 400 up.
    const int e = x > 0.0 ? static_cast<int>(std::floor(std::log10(x))) : 0;
    double p = PowerOfTen(std::abs(e));
    if (e < 0)
        p = 1.0 / p;
    // A power of ten beyond the doubles (x subnormal) rounds to no number at all.
    if (p == 0.0)
        return std::numeric_limits<double>::quiet_NaN();
    const double q = x / p;
    return down ? p * std::floor(q) : p * std::ceil(q);
}

std::vector<std::int64_t> DistributeEvenly(std::int64_t m, std::int64_t n, std::int64_t start)
{
    std::vector<std::int64_t> b;
    if (m < 1 || n < 0)
        return b;
    const std::int64_t step = n / m;
    const std::int64_t rem = n % m;
    std::int64_t err = 2 * rem - m;
    std::int64_t v = start;
    b.reserve(static_cast<std::size_t>(m) + 1);
    // err decides when a step is one larger; over m steps that happens rem times, so the last
    // breakpoint is start + n. For m = 4, n = 10, start = 0, step and rem are 2 and the
    // breakpoints 0, 3, 5, 8, 10.
    for (std::int64_t k = 0; k <= m; ++k) {
        b.push_back(v);
        if (err < 0) {
            v += step;
            err += 2 * rem;
        } else {
            v += step + 1;
            err += 2 * (rem - m);
        }
    }
    return b;
}

CRangeBinValues DefaultBins(const CBinWorkingSets& sets, int binCount)
{
    if (sets.valueCounts.empty())
        return CRangeBinValues(static_cast<std::size_t>(std::max(binCount, 0)));
    const double min = sets.valueCounts.front().first;
    const double max = sets.valueCounts.back().first;
    if (min == max)
        return CRangeBinValues(static_cast<std::size_t>(std::max(binCount, 0)));
    return RangeBins(sets, binCount, NiceRound(min, true), NiceRound(max, false), false);
}

CRangeBinValues EqualIntervalBins(const CBinWorkingSets& sets, int binCount)
{
    if (sets.valueCounts.empty())
        return CRangeBinValues(static_cast<std::size_t>(std::max(binCount, 0)));
    const double min = sets.valueCounts.front().first;
    const double max = sets.valueCounts.back().first;
    if (min == max)
        return CRangeBinValues(static_cast<std::size_t>(std::max(binCount, 0)));
    return RangeBins(sets, binCount, min, max, true);
}

CRangeBinValues EqualCountBins(const CBinWorkingSets& sets, int binCount)
{
    CRangeBinValues values(static_cast<std::size_t>(std::max(binCount, 0)));
    const auto distinct = static_cast<std::int64_t>(sets.valueCounts.size());
    // A value's rows stay together, so no more bins can be filled than there are distinct values.
    const std::int64_t k = std::min<std::int64_t>(distinct, binCount);
    if (k < 1)
        return values;
    std::int64_t total = 0;
    for (const auto& [value, count] : sets.valueCounts)
        total += count;
    const std::int64_t q = total / k;
    const std::int64_t r = total - q * k;
    auto cursor = sets.valueCounts.begin();
    for (std::int64_t i = 0; i < k; ++i) {
        if (cursor == sets.valueCounts.end())
            break;
        // The first r bins take the remainder: 10 rows in 3 bins make quotas 4, 3, 3.
        const std::int64_t quota = i < r ? q + 1 : q;
        std::int64_t c = cursor->second;
        bool exhausted = false;
        // Whole values are added until the quota is met, and any excess is not charged to the next
        // bin. Counts 5, 1, 4 with quotas 4, 3, 3 close bin 0 at the first value, bin 1 at the
        // third, and leave bin 2 empty.
        while (quota > c) {
            ++cursor;
            if (cursor == sets.valueCounts.end()) {
                exhausted = true;
                break;
            }
            c += cursor->second;
        }
        if (exhausted) {
            values[static_cast<std::size_t>(i)] = sets.valueCounts.back().first;
            break;
        }
        values[static_cast<std::size_t>(i)] = cursor->first;
        ++cursor;
    }
    return values;
}

CTextBinValues ExactMatchBins(const CBinWorkingSets& sets, int binCount)
{
    CTextBinValues values(static_cast<std::size_t>(std::max(binCount, 0)));
    std::size_t i = 0;
    for (const auto& [text, count] : sets.textCounts) {
        // Texts beyond the last bin are dropped; with fewer texts the remaining bins stay empty.
        if (i >= values.size())
            break;
        values[i++] = text;
    }
    return values;
}
