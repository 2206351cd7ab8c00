#pragma once
// Character classes of the readers, on code points. The free functions are
// what the lexers test; CodePoint offers the same tests on one value.

#include <cstdint>
#include <initializer_list>

namespace vorn::parsers {

// U+0020, U+00A0, U+1680, U+2000 to U+200A, U+202F, U+205F, U+3000.
constexpr bool isSpaceSeparator(char32_t c) {
    return c == 0x20 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x202F || c == 0x205F ||
           c == 0x3000;
}
// Tab to carriage return, U+FEFF and the space separators.
constexpr bool isWhiteSpace(char32_t c) { return (c >= 0x09 && c <= 0x0D) || c == 0xFEFF || isSpaceSeparator(c); }
constexpr bool isAsciiWhiteSpace(char32_t c) { return (c >= 0x09 && c <= 0x0D) || c == 0x20; }
// ASCII letters only: identifiers of the parsed languages are ASCII.
constexpr bool isLetter(char32_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
constexpr bool isDigit(char32_t c) { return c >= '0' && c <= '9'; }
constexpr bool isSign(char32_t c) { return c == '+' || c == '-'; }
constexpr bool isLineEnd(char32_t c) { return c == '\r' || c == '\n'; }
constexpr bool isHexDigit(char32_t c) {
    return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
// 0 to 15 for a hexadecimal digit, -1 for any other character.
constexpr int hexValue(char32_t c) {
    if (isDigit(c)) return static_cast<int>(c - '0');
    if (c >= 'a' && c <= 'f') return static_cast<int>(c - 'a' + 10);
    if (c >= 'A' && c <= 'F') return static_cast<int>(c - 'A' + 10);
    return -1;
}

class CodePoint {
public:
    constexpr CodePoint(uint32_t value = 0) : m_value(value) {}
    constexpr uint32_t value() const { return m_value; }

    constexpr bool isSpaceSeparator() const { return parsers::isSpaceSeparator(m_value); }
    constexpr bool isWhiteSpace() const { return parsers::isWhiteSpace(m_value); }
    constexpr bool isAsciiWhiteSpace() const { return parsers::isAsciiWhiteSpace(m_value); }
    constexpr bool isLineBreak() const { return isLineEnd(m_value); }
    constexpr bool isLineFeed() const { return m_value == 0x0A; }
    constexpr bool isCarriageReturn() const { return m_value == 0x0D; }
    constexpr bool isByteOrderMark() const { return m_value == 0xFEFF; }
    constexpr bool isNoBreakSpace() const { return m_value == 0xA0; }
    constexpr bool isUnderscore() const { return m_value == '_'; }
    constexpr bool isSign() const { return parsers::isSign(m_value); }
    constexpr bool isDigit() const { return parsers::isDigit(m_value); }
    constexpr bool isAsciiLetter() const { return isLetter(m_value); }
    constexpr bool isHexDigit() const { return parsers::isHexDigit(m_value); }
    constexpr int hexDigitValue() const { return hexValue(m_value); }
    // Equal to one of the ASCII characters.
    constexpr bool isOneOf(std::initializer_list<char> characters) const {
        for (char c : characters)
            if (m_value == static_cast<unsigned char>(c)) return true;
        return false;
    }
    constexpr bool inRange(uint32_t low, uint32_t high) const { return m_value >= low && m_value <= high; }
    // The code point below 128, else 255.
    constexpr unsigned char toAscii() const { return m_value < 0x80 ? static_cast<unsigned char>(m_value) : 255; }
    // The code point, or U+FFFD above U+FFFF and for surrogates.
    constexpr char16_t toUtf16Unit() const {
        return m_value > 0xFFFF || (m_value >= 0xD800 && m_value <= 0xDFFF) ? char16_t(0xFFFD)
                                                                              : static_cast<char16_t>(m_value);
    }

private:
    uint32_t m_value;
};

}  // namespace vorn::parsers
