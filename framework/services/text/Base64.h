#pragma once
// Base64 (RFC 4648): the standard alphabet with "=" padding and no line
// breaks, as icons, layouts and settings carry binary data in text.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vorn {

// (size + 2) / 3 * 4 characters.
void base64Encode(const void* data, unsigned size, std::string& out);
void base64Encode(const void* data, unsigned size, std::vector<uint8_t>& out);
std::string base64Encode(const void* data, std::size_t size);
std::string base64Encode(const std::vector<uint8_t>& bytes);

// Reads whole groups of four characters; "=" in the last one or two places
// of a group marks padding. Characters left over after the last whole group
// are ignored. A character outside the alphabet (or with its top bit set)
// throws vorn::Exception "bad Base64 sequence".
void base64Decode(const char* text, unsigned length, std::string& out);
void base64Decode(const char* text, unsigned length, std::vector<uint8_t>& out);
std::vector<uint8_t> base64Decode(std::string_view text);

}  // namespace vorn
