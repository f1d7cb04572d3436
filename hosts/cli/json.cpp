/*
 * Builds JSON text by appending to one string as the calls come in, without keeping a tree. Keys
 * and values first go through BeforeValue, which places commas and line breaks from two pieces of
 * state: a stack with a flag per open container and a flag for a key just written. Begin calls
 * push on that stack and End calls pop, so they must be paired, and a value inside an object must
 * follow its Key; the writer does not check either. Text passes through WriteQuoted, which escapes
 * it and replaces invalid UTF-8.
 */
#include "hosts/cli/json.h"

#include <charconv>
#include <cmath>

namespace tintara::cli {

namespace {

void AppendUtf8(std::string& out, std::uint32_t cp)
{
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

// Length of the valid UTF-8 sequence at the start of `s`, or 0 when it is not valid
// (overlong forms, surrogates and values above U+10FFFF are not valid).
std::size_t ValidUtf8Length(std::string_view s)
{
    // Byte 0 is read before any length check, so `s` must not be empty.
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    unsigned char b0 = byte(0);
    if (b0 < 0x80)
        return 1;
    std::size_t len;
    std::uint32_t cp;
    // 0xC0 and 0xC1 could start only overlong forms. Excluding them here is why the last check
    // needs no test for two bytes.
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        len = 2;
        cp = b0 & 0x1F;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        len = 3;
        cp = b0 & 0x0F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        len = 4;
        cp = b0 & 0x07;
    } else {
        return 0;
    }
    if (s.size() < len)
        return 0;
    for (std::size_t i = 1; i < len; ++i) {
        if ((byte(i) & 0xC0) != 0x80)
            return 0;
        cp = (cp << 6) | (byte(i) & 0x3F);
    }
    // E0 80 80 decodes to 0, below 0x800, and is refused as overlong; ED A0 80 decodes to 0xD800,
    // a surrogate.
    if ((len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000) || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return len;
}

}  // namespace

JsonWriter& JsonWriter::BeginObject()
{
    BeforeValue();
    out_.push_back('{');
    hasElement_.push_back(false);
    return *this;
}

JsonWriter& JsonWriter::EndObject()
{
    // The flag is popped before NewLine so that the brace is indented at the parent's level. An
    // empty object stays {} on one line.
    bool had = !hasElement_.empty() && hasElement_.back();
    if (!hasElement_.empty())
        hasElement_.pop_back();
    if (had)
        NewLine();
    out_.push_back('}');
    return *this;
}

JsonWriter& JsonWriter::BeginArray()
{
    BeforeValue();
    out_.push_back('[');
    hasElement_.push_back(false);
    return *this;
}

JsonWriter& JsonWriter::EndArray()
{
    bool had = !hasElement_.empty() && hasElement_.back();
    if (!hasElement_.empty())
        hasElement_.pop_back();
    if (had)
        NewLine();
    out_.push_back(']');
    return *this;
}

JsonWriter& JsonWriter::Key(std::string_view key)
{
    BeforeValue();
    WriteQuoted(key);
    out_.push_back(':');
    if (indent_ > 0)
        out_.push_back(' ');
    // Makes the next BeforeValue add nothing, so the value stays behind its colon.
    afterKey_ = true;
    return *this;
}

JsonWriter& JsonWriter::String(std::string_view utf8)
{
    BeforeValue();
    WriteQuoted(utf8);
    return *this;
}

JsonWriter& JsonWriter::Int(std::int64_t value)
{
    BeforeValue();
    char buffer[24];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    // to_chars writes no terminating zero, so the end comes from result.ptr.
    out_.append(buffer, result.ptr);
    return *this;
}

JsonWriter& JsonWriter::Double(double value)
{
    // Tested before BeforeValue, because Null calls it itself and a second call would add another
    // comma.
    if (!std::isfinite(value))
        return Null();
    BeforeValue();
    char buffer[32];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out_.append(buffer, result.ptr);
    return *this;
}

JsonWriter& JsonWriter::Bool(bool value)
{
    BeforeValue();
    out_.append(value ? "true" : "false");
    return *this;
}

JsonWriter& JsonWriter::Null()
{
    BeforeValue();
    out_.append("null");
    return *this;
}

void JsonWriter::BeforeValue()
{
    if (afterKey_) {
        afterKey_ = false;
        return;
    }
    // The document's outermost value needs no separator.
    if (hasElement_.empty())
        return;
    if (hasElement_.back())
        out_.push_back(',');
    hasElement_.back() = true;
    NewLine();
}

void JsonWriter::NewLine()
{
    if (indent_ <= 0)
        return;
    out_.push_back('\n');
    // With an indent of 2 and two open containers the line starts with 4 spaces.
    out_.append(hasElement_.size() * static_cast<std::size_t>(indent_), ' ');
}

void JsonWriter::WriteQuoted(std::string_view s)
{
    static constexpr char kHex[] = "0123456789abcdef";
    out_.push_back('"');
    std::size_t i = 0;
    while (i < s.size()) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        if (c >= 0x80) {
            std::size_t len = ValidUtf8Length(s.substr(i));
            if (len == 0) {
                // Just one byte is skipped, so the bytes after it are examined again: 0xE9
                // followed by B gives U+FFFD and then B.
                AppendUtf8(out_, 0xFFFD);
                ++i;
            } else {
                out_.append(s.substr(i, len));
                i += len;
            }
            continue;
        }
        switch (c) {
        case '"': out_.append("\\\""); break;
        case '\\': out_.append("\\\\"); break;
        case '\b': out_.append("\\b"); break;
        case '\f': out_.append("\\f"); break;
        case '\n': out_.append("\\n"); break;
        case '\r': out_.append("\\r"); break;
        case '\t': out_.append("\\t"); break;
        default:
            if (c < 0x20) {
                out_.append("\\u00");
                out_.push_back(kHex[c >> 4]);
                out_.push_back(kHex[c & 0xF]);
            } else {
                out_.push_back(static_cast<char>(c));
            }
        }
        ++i;
    }
    out_.push_back('"');
}

}  // namespace tintara::cli
