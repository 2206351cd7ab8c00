#pragma once
// Text conversions of the store library: UTF-8, UTF-16 and the ANSI code page
// (Windows-1252). Malformed input is replaced (U+FFFD when decoding, '?' for a
// character the code page cannot hold), never reported.

#include <cstddef>
#include <string>

namespace vorn {

std::u16string ansiToUtf16(const char* text, size_t length);
std::string utf16ToAnsi(const char16_t* text, size_t length);
std::u16string utf8ToUtf16(const char* text, size_t length);
std::string utf16ToUtf8(const char16_t* text, size_t length);
std::string ansiToUtf8(const char* text, size_t length);

inline std::string utf16ToUtf8(const std::u16string& text) { return utf16ToUtf8(text.data(), text.size()); }
inline std::u16string utf8ToUtf16(const std::string& text) { return utf8ToUtf16(text.data(), text.size()); }

} // namespace vorn
