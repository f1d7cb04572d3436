// A small streaming JSON writer. Names held in the ANSI code page go through AnsiToUtf8
// (platform/com/bstr.h) before they are written.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tintara::cli {

// Writes one JSON document into a string. Commas and (with an indent) line breaks are
// placed by the writer; the caller only opens and closes containers, names keys inside
// objects and writes values. Strings must be UTF-8: bytes that do not form valid UTF-8
// are written as U+FFFD so that the output is always valid JSON text.
class JsonWriter {
public:
    // `indent` = spaces per nesting level; 0 writes everything on one line.
    explicit JsonWriter(int indent = 0) : indent_(indent) {}

    JsonWriter& BeginObject();
    JsonWriter& EndObject();
    JsonWriter& BeginArray();
    JsonWriter& EndArray();
    // The key of the next value inside an object.
    JsonWriter& Key(std::string_view key);

    JsonWriter& String(std::string_view utf8);
    JsonWriter& Int(std::int64_t value);
    // The shortest text that reads back as exactly `value`; NaN and infinities,
    // which JSON cannot express, are written as null.
    JsonWriter& Double(double value);
    JsonWriter& Bool(bool value);
    JsonWriter& Null();

    const std::string& Text() const { return out_; }
    std::string TakeText() { return std::move(out_); }

private:
    void BeforeValue();
    void NewLine();
    void WriteQuoted(std::string_view utf8);

    std::string out_;
    int indent_;
    // One entry per open container: true once it holds an element.
    std::vector<bool> hasElement_;
    bool afterKey_ = false;
};

}  // namespace tintara::cli
