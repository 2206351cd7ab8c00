#include "framework/services/text/Base64.h"

#include "framework/core/Exception.h"

#include <limits>

namespace vorn {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// 0-63 for the alphabet, 64 for "=", 255 for anything else.
constexpr int8_t kPad = 64;
struct DecodeTable {
    uint8_t value[256];
    constexpr DecodeTable() : value() {
        for (int i = 0; i < 256; ++i) value[i] = 255;
        for (int i = 0; i < 64; ++i) value[static_cast<unsigned char>(kAlphabet[i])] = uint8_t(i);
        value[static_cast<unsigned char>('=')] = kPad;
    }
};
constexpr DecodeTable kDecode;

template <class Out>
void encode(const void* data, std::size_t size, Out& out) {
    const auto* bytes = static_cast<const uint8_t*>(data);
    out.clear();
    out.reserve((size + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 3 <= size; i += 3) {
        const uint32_t v = uint32_t(bytes[i]) << 16 | uint32_t(bytes[i + 1]) << 8 | bytes[i + 2];
        out.push_back(kAlphabet[v >> 18]);
        out.push_back(kAlphabet[(v >> 12) & 63]);
        out.push_back(kAlphabet[(v >> 6) & 63]);
        out.push_back(kAlphabet[v & 63]);
    }
    if (i < size) {
        uint32_t v = uint32_t(bytes[i]) << 16;
        if (i + 1 < size) v |= uint32_t(bytes[i + 1]) << 8;
        out.push_back(kAlphabet[v >> 18]);
        out.push_back(kAlphabet[(v >> 12) & 63]);
        out.push_back(i + 1 < size ? kAlphabet[(v >> 6) & 63] : '=');
        out.push_back('=');
    }
}

[[noreturn]] void bad() { throw Exception(String("bad Base64 sequence")); }

template <class Out>
void decode(const char* text, std::size_t length, Out& out) {
    out.clear();
    out.reserve(length / 4 * 3);
    for (std::size_t i = 0; i + 4 <= length; i += 4) {
        uint8_t v[4];
        for (int k = 0; k < 4; ++k) v[k] = kDecode.value[static_cast<unsigned char>(text[i + k])];
        // Padding may stand only in the last two places, and a padded third
        // place needs a padded fourth.
        if (v[0] >= 64 || v[1] >= 64 || v[2] == 255 || v[3] == 255) bad();
        if (v[2] == kPad && v[3] != kPad) bad();
        const uint32_t bits = uint32_t(v[0]) << 18 | uint32_t(v[1]) << 12 | uint32_t(v[2] & 63) << 6 | (v[3] & 63);
        out.push_back(static_cast<typename Out::value_type>(bits >> 16));
        if (v[2] != kPad) out.push_back(static_cast<typename Out::value_type>((bits >> 8) & 0xFF));
        if (v[3] != kPad) out.push_back(static_cast<typename Out::value_type>(bits & 0xFF));
    }
}

}  // namespace

void base64Encode(const void* data, unsigned size, std::string& out) { encode(data, size, out); }
void base64Encode(const void* data, unsigned size, std::vector<uint8_t>& out) { encode(data, size, out); }

std::string base64Encode(const void* data, std::size_t size) {
    std::string out;
    encode(data, size, out);
    return out;
}

std::string base64Encode(const std::vector<uint8_t>& bytes) { return base64Encode(bytes.data(), bytes.size()); }

void base64Decode(const char* text, unsigned length, std::string& out) { decode(text, length, out); }
void base64Decode(const char* text, unsigned length, std::vector<uint8_t>& out) { decode(text, length, out); }

std::vector<uint8_t> base64Decode(std::string_view text) {
    std::vector<uint8_t> out;
    decode(text.data(), text.size(), out);
    return out;
}

}  // namespace vorn
