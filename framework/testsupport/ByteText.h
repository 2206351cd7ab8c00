#pragma once
// Byte strings written as numbers, and their hexadecimal form in failure
// messages, for tests of encodings and digests.

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace vorn::testing_support {

// bytes({0x41, 0}) is "A\0"; bytes<std::vector<char>>({...}) gives another
// container of char-sized elements.
template <class Bytes = std::string>
Bytes bytes(std::initializer_list<int> values) {
    Bytes out;
    for (int v : values) out.push_back(static_cast<typename Bytes::value_type>(v));
    return out;
}

// "41 42 00" for the bytes 0x41 0x42 0x00.
inline std::string hex(const void* data, std::size_t size) {
    static const char digits[] = "0123456789ABCDEF";
    const auto* p = static_cast<const unsigned char*>(data);
    std::string out;
    for (std::size_t i = 0; i < size; ++i) {
        if (!out.empty()) out += ' ';
        out += digits[p[i] >> 4];
        out += digits[p[i] & 15];
    }
    return out;
}
inline std::string hex(const std::string& s) { return hex(s.data(), s.size()); }
inline std::string hex(const std::vector<char>& v) { return hex(v.data(), v.size()); }
inline std::string hex(const std::vector<uint8_t>& v) { return hex(v.data(), v.size()); }

// "4142ff": the lower-case run in which digests are published.
inline std::string digestHex(const uint8_t* data, std::size_t size) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (std::size_t i = 0; i < size; ++i) {
        out += digits[data[i] >> 4];
        out += digits[data[i] & 15];
    }
    return out;
}

}  // namespace vorn::testing_support
