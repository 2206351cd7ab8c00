#pragma once
// Byte strings written as numbers, and their hexadecimal form in failure
// messages, for tests of encodings.

#include <initializer_list>
#include <string>

namespace vorn::testing_support {

inline std::string bytes(std::initializer_list<int> values) {
    std::string s;
    for (int v : values) s += static_cast<char>(v);
    return s;
}

// "41 42 00" for the bytes 0x41 0x42 0x00.
inline std::string hex(const std::string& s) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : s) {
        if (!out.empty()) out += ' ';
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

}  // namespace vorn::testing_support
