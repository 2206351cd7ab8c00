#pragma once
// Number texts shared by the JSON readers and writers.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace vorn {

// A double written so that it reads back exactly: whole numbers up to 2^53
// as plain integers, everything else in the shortest form that round-trips,
// always with a "." before any exponent so that both JSON readers take it as
// a double. NaN and infinities keep the C library's spelling.
std::string jsonDoubleText(double value);
// The same for a single-precision value (the shortest form that reads back
// as the same float).
std::string jsonFloatText(float value);
// Writes the same text into buf, which holds at least 64 characters, and
// returns its length: for writers that keep their own buffer.
std::size_t jsonDoubleText(double value, char* buf);

// The C library's conversions, independent of the process locale: leading
// "0x" reads hexadecimal for the integers (base 16) and the double; reading
// stops at the first character that does not belong to the number (0 when
// none does); out-of-range values saturate. *valid is false when no number
// could be read at all.
uint64_t parseCUnsigned(std::string_view text, int base, bool* valid = nullptr);
int64_t parseCSigned(std::string_view text, int base, bool* valid = nullptr);
double parseCDouble(std::string_view text, bool* valid = nullptr);

}  // namespace vorn
