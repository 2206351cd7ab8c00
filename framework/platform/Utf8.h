#pragma once
// The one UTF-8 decoding rule of the program, shared by the code-page layer
// and the source-text readers: an ill-formed sequence yields U+FFFD and the
// byte that broke it is left for the next read, so nothing after it is lost.
// The allowed second-byte ranges exclude overlong forms, encoded surrogates
// and values above U+10FFFF.

#include <cstdint>

namespace vorn::platform {

inline constexpr uint32_t kUtf8Replacement = 0xFFFD;

// Decodes the rest of a sequence after its lead byte. peek() gives the next
// byte, or a negative value at the end; skip() consumes it.
template <class Peek, class Skip>
uint32_t decodeUtf8Tail(unsigned lead, Peek peek, Skip skip) {
    if (lead < 0x80) return lead;
    int more = 0;
    unsigned lo = 0x80, hi = 0xBF;
    uint32_t cp = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        more = 1;
        cp = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        more = 2;
        cp = lead & 0x0F;
        if (lead == 0xE0) lo = 0xA0;
        if (lead == 0xED) hi = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        more = 3;
        cp = lead & 0x07;
        if (lead == 0xF0) lo = 0x90;
        if (lead == 0xF4) hi = 0x8F;
    } else {
        return kUtf8Replacement;
    }
    for (; more > 0; --more) {
        const int next = peek();
        if (next < 0 || static_cast<unsigned>(next) < lo || static_cast<unsigned>(next) > hi) return kUtf8Replacement;
        skip();
        cp = (cp << 6) | (static_cast<unsigned>(next) & 0x3F);
        lo = 0x80;
        hi = 0xBF;
    }
    return cp;
}

// One code point from the bytes [p, end), p < end.
inline uint32_t decodeUtf8(const unsigned char*& p, const unsigned char* end) {
    const unsigned lead = *p++;
    return decodeUtf8Tail(
        lead, [&] { return p == end ? -1 : static_cast<int>(*p); }, [&] { ++p; });
}

}  // namespace vorn::platform
