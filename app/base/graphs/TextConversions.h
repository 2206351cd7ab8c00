#pragma once
// Small text routines shared by the calibration, log and logger set-up
// code: the hexadecimal text of a value, and the wide-character forms of a
// few text tests and number readings.

#include "framework/core/String.h"

#include <cstdint>

namespace vorn {

// Upper-case hexadecimal without prefix, filled with "0" to 2, 4, 8 or 16
// digits by the value's magnitude ("00", "0100", "00010000").
String hexText(uint64_t value);

// False at once when the searched text is longer than the text.
bool startsWith(const String& text, const wchar_t* prefix);
bool endsWith(const String& text, const wchar_t* suffix);
// 0 for an empty text.
wchar_t firstChar(const String& text);

// Both read at most the first 63 characters; ok (may be null) tells whether
// any character was used.
double textToDouble(const String& text, bool* ok = nullptr);
// base 0: 16 when the text begins with "0x", else 10 (so "017" is 17).
uint64_t textToUInt64(const String& text, int base, bool* ok = nullptr);

}  // namespace vorn
