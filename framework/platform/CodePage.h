#pragma once
// Conversions between wide text and bytes in a Windows code page: the stand-in
// for MultiByteToWideChar and WideCharToMultiByte. Like those calls with flags
// 0, malformed input is replaced, never reported: undecodable bytes become
// U+FFFD and characters a code page cannot hold become '?'.
//
// Wide text here is wchar_t, which holds whole code points (32 bits). Text
// decoded from UTF-16 joins surrogate pairs; a lone surrogate is kept as its
// own value so that it survives a round trip through UTF-16.

#include <cstddef>
#include <cstdint>
#include <string>

namespace vorn::platform {

inline constexpr uint32_t kCpAnsi = 0;        // the process's ANSI code page: Windows-1252
inline constexpr uint32_t kCpWindows1252 = 1252;
inline constexpr uint32_t kCpUtf16LE = 1200;
inline constexpr uint32_t kCpUtf16BE = 1201;
inline constexpr uint32_t kCpUtf32LE = 12000;
inline constexpr uint32_t kCpUtf32BE = 12001;
inline constexpr uint32_t kCpAscii = 20127;
inline constexpr uint32_t kCpLatin1 = 28591;
inline constexpr uint32_t kCpUtf8 = 65001;

// True for the code pages this layer converts.
bool isSupportedCodePage(uint32_t codePage);

// Decodes count bytes. Returns false (and leaves out empty) for an unsupported
// code page; otherwise true, also for empty input.
bool multiByteToWide(uint32_t codePage, const char* bytes, std::size_t count, std::wstring& out);

// Encodes count wide characters. Returns false (and leaves out empty) for an
// unsupported code page.
bool wideToMultiByte(uint32_t codePage, const wchar_t* text, std::size_t count, std::string& out);

// The Windows-1252 character of a byte, and the byte of a character ('?' when
// the code page has none; *mapped tells which).
wchar_t windows1252ToWide(unsigned char byte);
char wideToWindows1252(wchar_t ch, bool* mapped = nullptr);

}  // namespace vorn::platform
