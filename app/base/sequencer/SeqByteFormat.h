#pragma once
// Byte format strings of the serial and CAN steps: hexadecimal tokens of one
// or two digits separated by white space, one byte each. Reply masks may use
// '?' in a token for a byte of any value. Neither operation throws.

#include "framework/core/String.h"

#include <cstdint>
#include <vector>

namespace vorn {

// The bytes of format; empty, with the reason in *error when given, for a
// malformed format.
std::vector<uint8_t> parseByteFormat(const String& format, String* error = nullptr);

// Whether reply matches the mask format byte by byte from the start; bytes
// after the last token are not checked. An empty reply never matches, an
// empty format matches any other. On a mismatch *error, when given, says why.
bool matchByteFormat(const String& format, const std::vector<uint8_t>& reply, String* error = nullptr);

}  // namespace vorn
