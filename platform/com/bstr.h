// Automation strings. A BSTR is a byte string in the ANSI code page (Windows-1252),
// held by value: it owns its bytes, may contain NUL bytes, and is empty where COM
// would pass a null BSTR. The conversions to and from wide strings serve the
// interfaces that take OLECHAR paths.
#pragma once

#include <string>
#include <string_view>

#include "platform/com/com_types.h"

using BSTR = std::string;

// Length in bytes (SysStringLen of our byte strings).
inline UINT SysStringLen(const BSTR& s)
{
    return static_cast<UINT>(s.size());
}

// Windows-1252 to wide characters: every byte maps to one character (the five bytes
// that code page leaves undefined map to U+0081, U+008D, U+008F, U+0090, U+009D).
std::wstring AnsiToWide(std::string_view ansi);
// Wide characters to Windows-1252: characters without a byte in that code page become
// '?'.
std::string WideToAnsi(std::wstring_view wide);
// Windows-1252 to UTF-8 and back (for Qt and files); UTF-8 decoding turns invalid
// sequences and characters outside the code page into '?'.
std::string AnsiToUtf8(std::string_view ansi);
std::string Utf8ToAnsi(std::string_view utf8);
// True when text holds at least one byte above 127 and is well-formed UTF-8 (shortest
// forms, no surrogates, nothing beyond U+10FFFF). Windows-1252 text with accented
// letters almost never is, so this tells UTF-8 from the ANSI code page where a file
// does not say which it holds.
bool IsUtf8Text(std::string_view text);
