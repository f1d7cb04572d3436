// The binning algorithms: from the user data to the Values of the bins. Everything here
// works on plain values (a bin is a double, a text, or nothing for "{Empty}"); the
// thematic state (thematic_state.h) stores the results into its bin records.
//
// Arithmetic is IEEE double in the order given by each function; integer breakpoints are
// exact 64-bit integers.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class CUserDataTable;

// What one pass over the rows gathers for the algorithms.
struct CBinWorkingSets {
    // Distinct numeric values and how many rows carry each, ascending (an ordered map
    // held as a sorted vector). Of 0 and -0, which are one value, the first to arrive is
    // kept.
    std::vector<std::pair<double, std::int64_t>> valueCounts;
    // Distinct non-empty value texts (numeric or not) and their row counts, ascending
    // without regard to case; texts that differ only in case are one entry, spelled as the
    // first that arrived.
    std::vector<std::pair<std::string, std::int64_t>> textCounts;
    // The largest SignificantDecimals among the numeric values.
    int decimals = 0;
    // Some non-empty value text is not a number.
    bool dataIsAlphaNumeric = false;
};

// Which of the sets a caller needs: `dataIsAlphaNumeric` is always found; valueCounts
// and decimals only with `values`, textCounts only with `texts`.
struct CBinNeeds {
    bool values = true;
    bool texts = true;
};

CBinWorkingSets CollectBinWorkingSets(const CUserDataTable& table, CBinNeeds needs = {});

// Rounds x to one significant decimal digit, down (floor) or up (ceiling). Zero and
// negative values round to whole numbers. NiceRound(0.3, true) is 0.2 since 0.3 / 0.1 is
// just below 3.
double NiceRound(double x, bool down);

// m + 1 integer breakpoints from start to start + n in m steps of n / m or n / m + 1,
// the larger steps spread by error diffusion. Requires m >= 1 and n >= 0; returns an empty
// vector otherwise.
std::vector<std::int64_t> DistributeEvenly(std::int64_t m, std::int64_t n, std::int64_t start);

// The Value of each of binCount bins; nullopt stands for "{Empty}".
using CRangeBinValues = std::vector<std::optional<double>>;
using CTextBinValues = std::vector<std::optional<std::string>>;

// Ranges between the ends rounded by NiceRound, at the precision of the data's decimals.
// All bins stay empty when there are fewer than two distinct values or the span is too
// large for 32-bit steps (more than 4294967295).
CRangeBinValues DefaultBins(const CBinWorkingSets& sets, int binCount);

// As DefaultBins between the exact ends, the span rounded up to whole steps.
CRangeBinValues EqualIntervalBins(const CBinWorkingSets& sets, int binCount);

// Bins of about equal row counts; rows of one value never split between bins.
CRangeBinValues EqualCountBins(const CBinWorkingSets& sets, int binCount);

// The first binCount distinct texts in case-insensitive order.
CTextBinValues ExactMatchBins(const CBinWorkingSets& sets, int binCount);
