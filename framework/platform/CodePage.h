#pragma once
// Conversions between wide text and bytes in a Windows code page: the stand-in
// for MultiByteToWideChar and WideCharToMultiByte. Like those calls with flags
// 0, malformed input is replaced, never reported: undecodable bytes become
// U+FFFD and characters a code page cannot hold become '?'.
//
// Wide text here is wchar_t, which holds whole code points (32 bits). Text
// decoded from UTF-16 joins surrogate pairs; a lone surrogate is kept as its
// own value so that it survives a round trip through UTF-16.
//
// Per code page:
// - 0 and 1252 (Windows-1252, our own table): the five bytes the code page
//   leaves undefined (81, 8D, 8F, 90, 9D) stand for the C1 controls of the
//   same value, as on Windows, so every byte survives a round trip.
// - 65001: each ill-formed part of a sequence (bad lead, overlong form,
//   encoded surrogate, value above U+10FFFF, sequence cut short) decodes to
//   one U+FFFD; the byte that broke a sequence starts the next one. Lone
//   surrogates and values above U+10FFFF encode as EF BF BD.
// - 1200/1201: an odd trailing byte decodes to U+FFFD; characters above
//   U+FFFF encode as surrogate pairs, lone surrogates as themselves.
// - 12000/12001: units above U+10FFFF, surrogates and a partial trailing unit
//   decode to U+FFFD; such characters encode as U+FFFD.
// - 28591: bytes are the code points; characters above U+00FF encode as '?'.
// - 20127: like Windows, bytes above 0x7F lose their high bit on decoding;
//   characters above U+007F encode as '?'.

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
