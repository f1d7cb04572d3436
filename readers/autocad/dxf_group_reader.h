// Reads the groups (code, value) of a DXF file held in memory, in the ASCII form of
// every release and in binary DXF (one-byte group codes up to R12, two-byte codes from
// R13 on). Every read is bounded by the data (binary groups read through the bounded
// cursor). A value that does not read as its code's kind (a number that is not one)
// is delivered marked as malformed; a group whose code cannot be read, or that is cut
// short, stops the reader with an error that names the line (ASCII) or byte offset
// (binary) where it starts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "readers/common/byte_cursor.h"

enum class DxfValueKind { String, Real, Integer, Bytes };

// The kind of value a group code carries, by the value ranges of DXF group codes.
// Codes outside the known ranges carry strings.
DxfValueKind DxfKindOfCode(int code);

// Width in bytes of an integer group in binary DXF (1, 2, 4 or 8).
int DxfBinaryIntegerWidth(int code);

struct CDxfGroup {
    int code = 0;
    DxfValueKind kind = DxfValueKind::String;
    std::string_view text;     // String: the value, without its line end
    std::string bytes;         // Bytes: the decoded chunk
    double real = 0.0;         // Real: the value; Integer: the value as a double
    std::int64_t integer = 0;  // Integer: the value; Real: the value truncated when finite
    // Why the value could not be read ("not a number", ...; its value then reads as 0),
    // null when it was read. The groups that follow are read on as usual.
    const char* malformed = nullptr;

    bool Is(int c, std::string_view value) const { return code == c && text == value; }
};

class CDxfGroupReader {
public:
    // The data must outlive the reader and the groups it hands out.
    explicit CDxfGroupReader(std::string_view data);

    static constexpr std::string_view kBinarySentinel{"AutoCAD Binary DXF\r\n\x1a\0", 22};

    bool IsBinary() const { return binary_; }

    // Reads the next group into g. Returns false at the end of the data or when the
    // next group is malformed; Failed() tells the two apart.
    bool Next(CDxfGroup& g);

    // Makes the next call of Next deliver the last group read again (one level).
    void PushBack() { pushedBack_ = true; }

    bool Failed() const { return !error_.empty(); }
    const std::string& Error() const { return error_; }
    // The error without its place ("not a group code"); the place is Where().
    const std::string& ErrorReason() const { return errorReason_; }

    // Where the last group read starts: a line number (ASCII, from 1) or a byte offset
    // (binary).
    std::size_t Where() const { return where_; }

private:
    bool NextAscii(CDxfGroup& g);
    bool NextBinary(CDxfGroup& g);
    bool ReadLine(std::string_view& line);
    bool Fail(const std::string& what);

    std::string_view data_;
    std::size_t pos_ = 0;     // ASCII: the start of the next line
    CByteCursor binaryData_;  // binary: the data, at the next group
    std::size_t line_ = 0;    // lines read so far (ASCII)
    std::size_t where_ = 0;
    bool binary_ = false;
    bool wideCodes_ = true;  // binary: two-byte group codes
    bool pushedBack_ = false;
    CDxfGroup last_;
    std::string error_;
    std::string errorReason_;
};

// Converts a string value of a drawing to the ANSI code page (Windows-1252): UTF-8
// when the drawing is of release 2007 or later, and the \U+XXXX escapes of earlier
// releases. Characters that the code page lacks become '?'.
std::string DxfToAnsi(std::string_view text, bool utf8);
