#include "thematic/no_case.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

int CompareTextNoCase(std::string_view a, std::string_view b)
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

namespace {

// One text to sort: its first 16 folded bytes as two big-endian words (zero-padded), so
// that most comparisons are two integer comparisons; the rest of the folded text lives in
// a shared buffer.
struct CSortKey {
    std::uint64_t head0;
    std::uint64_t head1;
    std::size_t tailOffset;
    std::size_t size;
    std::size_t position;
};

constexpr std::size_t kHeadBytes = 16;

std::uint64_t PackHead(const unsigned char* folded, std::size_t size, std::size_t from)
{
    std::uint64_t word = 0;
    for (std::size_t k = from; k < from + 8; ++k)
        word = (word << 8) | (k < size ? folded[k] : 0u);
    return word;
}

}  // namespace

std::vector<std::size_t> NoCaseOrder(std::span<const std::string_view> texts)
{
    // Folding ASCII letters byte by byte keeps the order of CompareTextNoCase: comparing
    // folded texts as unsigned bytes, a shorter prefix first, gives the same result.
    std::size_t tailBytes = 0;
    for (std::string_view t : texts)
        tailBytes += t.size() > kHeadBytes ? t.size() - kHeadBytes : 0;
    std::string tails;
    tails.reserve(tailBytes);
    std::vector<CSortKey> keys;
    keys.reserve(texts.size());
    unsigned char head[kHeadBytes];
    for (std::size_t i = 0; i < texts.size(); ++i) {
        const std::string_view t = texts[i];
        const std::size_t n = std::min(t.size(), kHeadBytes);
        for (std::size_t k = 0; k < n; ++k)
            head[k] = FoldAsciiCase(static_cast<unsigned char>(t[k]));
        CSortKey key{PackHead(head, n, 0), PackHead(head, n, 8), tails.size(), t.size(), i};
        for (std::size_t k = n; k < t.size(); ++k)
            tails.push_back(static_cast<char>(FoldAsciiCase(static_cast<unsigned char>(t[k]))));
        keys.push_back(key);
    }
    const char* const tailData = tails.data();
    std::sort(keys.begin(), keys.end(), [tailData](const CSortKey& a, const CSortKey& b) {
        if (a.head0 != b.head0)
            return a.head0 < b.head0;
        if (a.head1 != b.head1)
            return a.head1 < b.head1;
        const std::size_t ta = a.size > kHeadBytes ? a.size - kHeadBytes : 0;
        const std::size_t tb = b.size > kHeadBytes ? b.size - kHeadBytes : 0;
        const int c = std::string_view(tailData + a.tailOffset, ta).compare(std::string_view(tailData + b.tailOffset, tb));
        if (c != 0)
            return c < 0;
        if (a.size != b.size)
            return a.size < b.size;
        return a.position < b.position;
    });
    std::vector<std::size_t> order;
    order.reserve(keys.size());
    for (const CSortKey& key : keys)
        order.push_back(key.position);
    return order;
}
