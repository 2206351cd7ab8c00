#pragma once
// Small conversions between bytes, numbers and text shared by the update
// check, the definition readers and writers, the registry users and the
// number parsers: hexadecimal text of byte buffers and back, the base of a
// number literal, the OEM code page, registry values as text and tidy
// decimal text, trimming, path parts and rounding to significant digits. The
// text-to-number conversions themselves are framework/core/FromString.h.

#include "framework/core/String.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vorn {

class RegistryKey;

// 2 × count digits, high digit first.
std::string hexLower(const uint8_t* bytes, std::size_t count);
std::string hexUpper(const uint8_t* bytes, std::size_t count);
// The 40 upper-case digits of a SHA-1 sized digest.
String digestHex(const uint8_t (&digest)[20]);

// The value of one hex digit; false for any other character.
bool hexDigitValue(wchar_t c, int& value);
// Two hex characters as a byte, a non-digit counting as 0.
uint8_t hexByte(wchar_t high, wchar_t low);
// False when length is odd or a character is no hex digit; otherwise every
// pair becomes one byte of out (which must hold length / 2 bytes). Bytes
// before the bad pair may already be written.
bool decodeHex(const wchar_t* text, std::size_t length, uint8_t* out);
// (length + 1) / 2 bytes decoded as above; a failure is not reported and
// leaves the bytes from the bad pair on 0.
std::vector<uint8_t> hexBytes(const String& text);

// The OEM code page (437 here, see docs/platform.md): text up to a NUL, or a
// whole narrow string, to Unicode; and back, '?' for characters it lacks.
String fromOem(const char* text);
String fromOem(const std::string& text);
std::string toOem(const String& text);

// The text of a registry value, empty when it has no text form (only
// REG_SZ has one). Query failures throw as RegistryKey::queryValue does.
String registryValueText(const RegistryKey& key, const String& name);

// The decimal point of the standard output's locale, fetched once.
wchar_t streamDecimalPoint();
// With a decimal point in the text, drops trailing '0's and then trailing
// decimal points ("1.500" gives "1.5", "2.000" gives "2"); text without one
// stays as it is.
String tidyDecimalText(const String& text);

// The text without leading white space, cut at its first NUL, then without
// trailing white space (iswspace). Never reads past the view.
std::wstring_view trimText(std::wstring_view text);

// kind 0: the file-name part; kind 1: the folder (the path itself when it is
// an existing folder, else its parent); any other kind: empty.
String pathPart(const String& path, int kind);

// x rounded to n significant digits, halves away from zero: 1234.5 with two
// digits gives 1200, -0.0456 with one gives -0.05; 0 and non-finite x stay.
double roundToSignificantDigits(double x, int digits);

}  // namespace vorn
