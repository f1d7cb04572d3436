#include "model/nocase.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "model/parallel.h"

int CompareNoCase(std::string_view a, std::string_view b)
{
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        const unsigned char ca = FoldAsciiCase(static_cast<unsigned char>(a[i]));
        const unsigned char cb = FoldAsciiCase(static_cast<unsigned char>(b[i]));
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    if (a.size() == b.size())
        return 0;
    return a.size() < b.size() ? -1 : 1;
}

std::size_t CNoCaseHash::operator()(std::string_view s) const noexcept
{
    // FNV-1a over the folded bytes, then a final mix so that the low bits that pick a
    // bucket depend on every byte.
    std::uint64_t h = 1469598103934665603ull;
    for (const char c : s) {
        h ^= FoldAsciiCase(static_cast<unsigned char>(c));
        h *= 1099511628211ull;
    }
    h ^= h >> 32;
    h *= 0xD6E8FEB86659FD93ull;
    h ^= h >> 32;
    return static_cast<std::size_t>(h);
}

namespace {

// One text to sort: its first 16 folded bytes as two big-endian words (zero-padded), so
// that most comparisons are two integer comparisons on a small key, and its size when
// the head holds the whole text; the rest of a longer text is looked up by position.
struct CSortKey {
    std::uint64_t head0;
    std::uint64_t head1;
    std::uint32_t position;
    std::uint32_t shortSize;  // the size, or kLongText
};

constexpr std::uint32_t kLongText = 0xFFFFFFFFu;

struct CSortTail {
    std::size_t offset;  // into the buffer of folded tails
    std::size_t size;    // of the whole text
};

constexpr std::size_t kHeadBytes = 16;

std::uint64_t PackHead(const unsigned char* folded, std::size_t size, std::size_t from)
{
    std::uint64_t word = 0;
    for (std::size_t k = from; k < from + 8; ++k)
        word = (word << 8) | (k < size ? folded[k] : 0u);
    return word;
}

// Below this many keys one thread sorts faster than several.
constexpr std::size_t kParallelSortKeys = 1u << 16;

// Sorts keys by less: in up to 16 parts on the worker threads, then merged pairwise.
template <class Less>
void SortInParts(std::vector<CSortKey>& keys, const Less& less)
{
    std::size_t parts = 1;
    const unsigned threads = keys.size() >= kParallelSortKeys ? WorkerCount() : 1;
    while (parts < threads && parts < 16)
        parts *= 2;
    if (parts == 1) {
        std::sort(keys.begin(), keys.end(), less);
        return;
    }
    auto bound = [&](std::size_t k) { return keys.size() * k / parts; };
    ParallelFor(parts, threads, [&](std::size_t k) {
        std::sort(keys.begin() + static_cast<std::ptrdiff_t>(bound(k)),
                  keys.begin() + static_cast<std::ptrdiff_t>(bound(k + 1)), less);
    });
    std::vector<CSortKey> merged(keys.size());
    for (std::size_t width = 1; width < parts; width *= 2) {
        const std::size_t pairs = parts / (2 * width);
        ParallelFor(pairs, threads, [&](std::size_t p) {
            const auto at = [&](std::size_t k) { return static_cast<std::ptrdiff_t>(bound(k)); };
            const std::size_t first = p * 2 * width;
            std::merge(keys.begin() + at(first), keys.begin() + at(first + width), keys.begin() + at(first + width),
                       keys.begin() + at(first + 2 * width), merged.begin() + at(first), less);
        });
        keys.swap(merged);
    }
}

}  // namespace

CNoCaseOrder SortNoCase(std::span<const std::string_view> texts)
{
    if (texts.size() >= kLongText) {
        // Beyond the positions a key holds: sort the texts themselves.
        CNoCaseOrder result;
        result.order.resize(texts.size());
        for (std::size_t i = 0; i < texts.size(); ++i)
            result.order[i] = i;
        std::stable_sort(result.order.begin(), result.order.end(),
                         [texts](std::size_t a, std::size_t b) { return CompareNoCase(texts[a], texts[b]) < 0; });
        for (std::size_t i = 1; i <= texts.size(); ++i) {
            if (i == texts.size() || !EqualNoCase(texts[result.order[i - 1]], texts[result.order[i]]))
                result.runEnds.push_back(i);
        }
        return result;
    }
    // Folding ASCII letters byte by byte keeps the order of CompareNoCase: comparing
    // folded texts as unsigned bytes, a shorter prefix first, gives the same result.
    std::size_t tailBytes = 0;
    for (std::string_view t : texts)
        tailBytes += t.size() > kHeadBytes ? t.size() - kHeadBytes : 0;
    std::string tails;
    tails.reserve(tailBytes);
    std::vector<CSortKey> keys;
    keys.reserve(texts.size());
    std::vector<CSortTail> rest;
    rest.reserve(texts.size());
    unsigned char head[kHeadBytes];
    for (std::size_t i = 0; i < texts.size(); ++i) {
        const std::string_view t = texts[i];
        const std::size_t n = std::min(t.size(), kHeadBytes);
        for (std::size_t k = 0; k < n; ++k)
            head[k] = FoldAsciiCase(static_cast<unsigned char>(t[k]));
        const auto shortSize = t.size() <= kHeadBytes ? static_cast<std::uint32_t>(t.size()) : kLongText;
        keys.push_back({PackHead(head, n, 0), PackHead(head, n, 8), static_cast<std::uint32_t>(i), shortSize});
        rest.push_back({tails.size(), t.size()});
        for (std::size_t k = n; k < t.size(); ++k)
            tails.push_back(static_cast<char>(FoldAsciiCase(static_cast<unsigned char>(t[k]))));
    }
    const char* const tailData = tails.data();
    const CSortTail* const tailOf = rest.data();
    // Three-way comparison of the folded texts, position aside.
    const auto compare = [tailData, tailOf](const CSortKey& a, const CSortKey& b) {
        if (a.head0 != b.head0)
            return a.head0 < b.head0 ? -1 : 1;
        if (a.head1 != b.head1)
            return a.head1 < b.head1 ? -1 : 1;
        if (a.shortSize != kLongText && b.shortSize != kLongText)
            return a.shortSize == b.shortSize ? 0 : (a.shortSize < b.shortSize ? -1 : 1);
        const CSortTail& x = tailOf[a.position];
        const CSortTail& y = tailOf[b.position];
        const std::size_t tx = x.size > kHeadBytes ? x.size - kHeadBytes : 0;
        const std::size_t ty = y.size > kHeadBytes ? y.size - kHeadBytes : 0;
        const int c = std::string_view(tailData + x.offset, tx).compare(std::string_view(tailData + y.offset, ty));
        if (c != 0)
            return c;
        if (x.size != y.size)
            return x.size < y.size ? -1 : 1;
        return 0;
    };
    // A total order (equal texts by position), so that sorting in parts on several
    // threads and merging them gives exactly the order one sort gives.
    const auto less = [&compare](const CSortKey& a, const CSortKey& b) {
        const int c = compare(a, b);
        return c != 0 ? c < 0 : a.position < b.position;
    };
    SortInParts(keys, less);
    CNoCaseOrder result;
    result.order.reserve(keys.size());
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (i > 0 && compare(keys[i - 1], keys[i]) != 0)
            result.runEnds.push_back(i);
        result.order.push_back(keys[i].position);
    }
    if (!keys.empty())
        result.runEnds.push_back(keys.size());
    return result;
}

std::vector<std::size_t> NoCaseOrder(std::span<const std::string_view> texts)
{
    return SortNoCase(texts).order;
}
