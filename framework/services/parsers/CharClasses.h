#pragma once
// Character classes of the parsers, on code points.

namespace vorn::parsers {

// Tab, line feed, vertical tab, form feed, carriage return, blank, U+00A0,
// U+FEFF and the other Unicode space separators.
bool isWhiteSpace(char32_t c);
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

}  // namespace vorn::parsers
