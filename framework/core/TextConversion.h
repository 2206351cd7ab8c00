#pragma once
// Conversions between String (or wide buffers) and 8-bit text in a Windows
// code page, the checked converters archives and ECU data store strings
// with, and small text helpers.
//
// Code pages are Windows numbers (0 is the ANSI code page, Windows-1252).
// Undecodable input is replaced, never reported (see framework/platform/
// CodePage.h). Counts of -1 mean "up to the first NUL".

#include "framework/core/String.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vorn {

// Writes text into out from scratch in code page 1200 (UTF-16LE), 28591 or
// 65001, always NUL-terminated; an empty text gives an empty vector whatever
// the code page. Other code pages throw Exception and leave out as it was.
// Characters above U+FFFF are written as surrogate pairs in 1200.
void EncodeString(const String& text, std::vector<char>& out, uint32_t codePage);

// Reads byteCount bytes in code page 1200, 28591 or 65001. 1200 keeps every
// unit, a final NUL included, and joins surrogate pairs; 28591 and 65001 end
// the text at the first NUL. Other code pages throw Exception.
String DecodeString(const char* bytes, std::size_t byteCount, uint32_t codePage);

// The NUL-terminated text in any supported code page; null gives empty.
String DecodeString(const std::string& bytes, uint32_t codePage);
String DecodeString(const char* bytes, uint32_t codePage);

// count bytes in any code page; the text ends at the first NUL produced.
String decodeText(uint32_t codePage, const char* bytes, std::size_t count);

// The whole byte string as text, by the rules the archives read files with
// (not those of the overload above): 1200 and 1201 as UTF-16 little- and
// big-endian, every unit kept (NULs too) and an odd last byte dropped; 28591
// as Windows-1252 over the whole length; 65001 as UTF-8 up to the first NUL
// byte. A result that comes out empty is the whole string read as
// Windows-1252. Other code pages throw ArchiveException "Unhandled codepage".
String decodeText(const std::string& bytes, uint32_t codePage);

String fromUtf8(const std::vector<char>& bytes);
String fromAnsi(const std::string& text);
std::wstring fromAnsi(const char* bytes, int count);
std::wstring fromAnsi(const char* text);

std::string toUtf8(const String& text);
// Null or empty gives an empty string.
std::string toUtf8(const wchar_t* text);
// Fills out with the UTF-8 form and a terminating NUL (counted in its size);
// a null text gives a single NUL.
void toUtf8(const wchar_t* text, std::vector<char>& out);

std::string toAnsi(const wchar_t* text, int count);

// The generic converters: a null source, an unsupported code page or a
// negative count other than -1 give an empty result; a trailing NUL of the
// converted text is dropped.
std::string narrow(uint32_t codePage, const wchar_t* text, int count);
std::wstring widen(uint32_t codePage, const char* bytes, int count);

// The whole file as bytes; empty when it cannot be read.
std::string readFile(const String& path);
// The whole file decoded as UTF-8; empty when it cannot be read.
String readTextFileUtf8(const String& path);

// The English plural of a word.
String plural(const String& word);
// Nearest whole number, halves away from zero.
double round(double value);
// General notation with 6 significant digits.
String toString(double value);
// XXH32 (seed 0) over the text's UTF-16LE code units, so that hashes match
// those computed from UTF-16 text.
uint32_t hashValue(const String& text);

bool startsWith(const String& text, const String& prefix);
// True when prefix is found in text at position 0; an empty prefix is.
bool beginsWith(const String& text, const String& prefix);

// Removes trailing white space and NUL characters in place.
void trimRight(std::string& text);

// A range of wide characters [begin, end) that is consumed from the front.
class StringRange {
public:
    StringRange() = default;
    StringRange(const wchar_t* begin, const wchar_t* end) : m_begin(begin), m_end(end) {}

    const wchar_t* begin() const { return m_begin; }
    const wchar_t* end() const { return m_end; }
    std::size_t size() const { return static_cast<std::size_t>(m_end - m_begin); }
    bool empty() const { return m_begin == m_end; }

    // The first n characters (all of them for a negative n, at most what is
    // left); the range moves past them.
    String left(int n);

private:
    const wchar_t* m_begin = nullptr;
    const wchar_t* m_end = nullptr;
};

}  // namespace vorn
