/*
 * Keeps named text values in insertion order and converts them to and from two forms, escaped text
 * lines and a length-prefixed binary blob. The entries hold the data, while the index maps each
 * name to its position there, so every change must keep the two in step. Both readers rebuild a
 * bag through Write, which means that a repeated name keeps its first position and takes its last
 * value. Text reading skips lines it cannot use, whereas blob reading accepts the whole input or
 * nothing.
 */
#include "platform/olectl/property_bag.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "platform/com/ascii_case.h"

namespace {

// An array of characters without a terminator, so sizeof gives the four bytes that are written and
// compared.
constexpr char kBlobMagic[4] = {'T', 'N', 'P', 'B'};
constexpr std::uint16_t kBlobFormatVersion = 1;

// Shifts fix the byte order as low byte first, whatever the machine: 0x0102 is stored as 02 01.
void PutU16(std::vector<std::uint8_t>& out, std::uint16_t v)
{
    out.push_back(static_cast<std::uint8_t>(v & 0xFF));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}

void PutU32(std::vector<std::uint8_t>& out, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<std::uint8_t>((v >> (8 * i)) & 0xFF));
}

// The length prefix lets a string hold any byte, zero included, with no escaping. "abc" takes 4 +
// 3 = 7 bytes.
void PutBytes(std::vector<std::uint8_t>& out, const std::string& s)
{
    PutU32(out, static_cast<std::uint32_t>(s.size()));
    out.insert(out.end(), s.begin(), s.end());
}

// Bounded little-endian reader over the blob; a failed read leaves the position.
class BlobReader {
public:
    // Borrows the buffer, which must outlive the reader. The position never exceeds size, so the
    // subtraction size - pos in the checks cannot wrap.
    BlobReader(const std::uint8_t* d, std::size_t n) : data(d), size(n) {}

    bool U16(std::uint16_t& v)
    {
        if (size - pos < 2)
            return false;
        v = static_cast<std::uint16_t>(data[pos] | (data[pos + 1] << 8));
        pos += 2;
        return true;
    }
    bool U32(std::uint32_t& v)
    {
        if (size - pos < 4)
            return false;
        v = 0;
        // Each byte is widened before the shift; as a plain int, a top byte of 0x80 or more would
        // run into the sign bit.
        for (int i = 0; i < 4; ++i)
            v |= static_cast<std::uint32_t>(data[pos + i]) << (8 * i);
        pos += 4;
        return true;
    }
    bool Bytes(std::string& s)
    {
        std::uint32_t n = 0;
        std::size_t start = pos;
        if (!U32(n))
            return false;
        // Comparing with the bytes left avoids a sum that could overflow on a huge length. By now
        // U32 has moved past the prefix, so failure has to restore the start.
        if (n > size - pos) {
            pos = start;
            return false;
        }
        s.assign(reinterpret_cast<const char*>(data + pos), n);
        pos += n;
        return true;
    }
    bool Skip(std::size_t n)
    {
        if (n > size - pos)
            return false;
        pos += n;
        return true;
    }
    std::size_t Remaining() const { return size - pos; }
    const std::uint8_t* Here() const { return data + pos; }

private:
    const std::uint8_t* data;
    std::size_t size;
    std::size_t pos = 0;
};

}  // namespace

// A new name gets entries.size() as its index, the position the append below will fill. An
// existing name is overwritten in place and keeps its order.
void CPropertyBag::Write(std::string_view name, std::string_view value)
{
    auto [it, inserted] = index.try_emplace(std::string(name), entries.size());
    if (!inserted) {
        entries[it->second].second.assign(value);
        return;
    }
    entries.emplace_back(std::string(name), std::string(value));
}

// The pointer leads into the bag's own storage, or is null for an unknown name. Do not keep it
// across a Write or Remove.
const std::string* CPropertyBag::Read(std::string_view name) const
{
    auto it = index.find(std::string(name));
    return it == index.end() ? nullptr : &entries[it->second].second;
}

bool CPropertyBag::Remove(std::string_view name)
{
    auto it = index.find(std::string(name));
    if (it == index.end())
        return false;
    // Copied out first, because erasing the index node invalidates the iterator.
    const std::size_t at = it->second;
    index.erase(it);
    // Erasing keeps the order but moves later entries down by one, so their indexes must follow:
    // after removing position 1, the entry at 2 is found at 1.
    entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(at));
    for (auto& [n, i] : index)
        if (i > at)
            --i;
    return true;
}

// Escapes line breaks so that each entry stays on one line. The name "#a=b" becomes "\x23a\=b"; in
// a value, '#' and '=' stay as they are, since only the first unescaped '=' separates. Bytes from
// 0x80 up pass through unchanged.
std::string EscapePropertyText(std::string_view text, bool isName)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        switch (c) {
        case '\\': out += "\\\\"; continue;
        case '\t': out += "\\t"; continue;
        case '\n': out += "\\n"; continue;
        case '\r': out += "\\r"; continue;
        default: break;
        }
        // A name must not hold the separator, nor look like a comment line.
        const bool special = isName && (c == '=' || (i == 0 && c == '#'));
        if (special && c == '=') {
            out += "\\=";
            continue;
        }
        if (c < 0x20 || c == 0x7F || special) {
            out += "\\x";
            out += kHex[c >> 4];
            out += kHex[c & 0xF];
            continue;
        }
        out += static_cast<char>(c);
    }
    return out;
}

// Accepts any input. An unknown escape yields the character after the backslash, which is also how
// "\\" and "\=" are undone, and a lone backslash at the end is kept.
std::string UnescapePropertyText(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c != '\\' || i + 1 == text.size()) {
            out += c;
            continue;
        }
        char e = text[++i];
        switch (e) {
        case 't': out += '\t'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 'x': {
            // Both digits are checked against the end of the text before use: "\x23" gives '#',
            // while "\x2" lacks a digit and yields "x2".
            int hi = i + 1 < text.size() ? AsciiHexDigit(text[i + 1]) : -1;
            int lo = i + 2 < text.size() ? AsciiHexDigit(text[i + 2]) : -1;
            if (hi < 0 || lo < 0) {
                out += 'x';
                break;
            }
            out += static_cast<char>((hi << 4) | lo);
            i += 2;
            break;
        }
        default: out += e; break;
        }
    }
    return out;
}

std::string CPropertyBag::ToText() const
{
    std::string out;
    for (const auto& [name, value] : entries) {
        out += EscapePropertyText(name, true);
        out += '=';
        out += EscapePropertyText(value, false);
        out += '\n';
    }
    return out;
}

CPropertyBag CPropertyBag::FromText(std::string_view text)
{
    CPropertyBag bag;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;
        // Tolerates CRLF line ends. A carriage return belonging to a value survives, because
        // ToText writes it as an escape.
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (line.empty() || line.front() == '#')
            continue;
        // The separator is the first '=' that is not escaped.
        std::size_t sep = std::string_view::npos;
        // Skipping the character after a backslash passes over escaped separators: "a\=b=c" splits
        // at the second '=' into the name "a=b" and the value "c". Unescaping must wait until
        // after the split.
        for (std::size_t i = 0; i < line.size(); ++i) {
            if (line[i] == '\\') {
                ++i;
                continue;
            }
            if (line[i] == '=') {
                sep = i;
                break;
            }
        }
        if (sep == std::string_view::npos)
            continue;
        bag.Write(UnescapePropertyText(line.substr(0, sep)), UnescapePropertyText(line.substr(sep + 1)));
    }
    return bag;
}

// The header takes 12 bytes: tag, format version, a zero field and the entry count. An entry "a" =
// "bc" then adds 4 + 1 + 4 + 2 = 11 bytes.
std::vector<std::uint8_t> CPropertyBag::ToBlob() const
{
    std::vector<std::uint8_t> out(std::begin(kBlobMagic), std::end(kBlobMagic));
    PutU16(out, kBlobFormatVersion);
    PutU16(out, 0);
    PutU32(out, static_cast<std::uint32_t>(entries.size()));
    for (const auto& [name, value] : entries) {
        PutBytes(out, name);
        PutBytes(out, value);
    }
    return out;
}

// The null and size tests must precede memcmp, which reads four bytes; they also ensure that the
// Skip below succeeds.
bool CPropertyBag::FromBlob(const std::uint8_t* data, std::size_t size, CPropertyBag& out)
{
    if (data == nullptr || size < sizeof kBlobMagic || std::memcmp(data, kBlobMagic, sizeof kBlobMagic) != 0)
        return false;
    BlobReader reader(data, size);
    reader.Skip(sizeof kBlobMagic);
    std::uint16_t version = 0, reserved = 0;
    std::uint32_t count = 0;
    if (!reader.U16(version) || version != kBlobFormatVersion || !reader.U16(reserved) || !reader.U32(count))
        return false;
    // Each entry takes at least eight bytes: a count the blob cannot hold is corrupt.
    if (count > reader.Remaining() / 8)
        return false;
    // Filled locally and moved to out only at the end, so a truncated blob or one with trailing
    // bytes leaves the caller's bag untouched.
    CPropertyBag bag;
    for (std::uint32_t i = 0; i < count; ++i) {
        std::string name, value;
        if (!reader.Bytes(name) || !reader.Bytes(value))
            return false;
        bag.Write(name, value);
    }
    if (reader.Remaining() != 0)
        return false;
    out = std::move(bag);
    return true;
}
