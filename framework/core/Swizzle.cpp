#include "framework/core/Swizzle.h"

#include "framework/core/Exception.h"

namespace vorn {

Swizzle swizzleFromMask(uint8_t mask) {
    Swizzle s = kSwizzleUnset;
    uint8_t below = 0;
    for (int k = 0; k < 8; ++k)
        if (mask & (1u << k)) s[k] = below++;
    return s;
}

std::string swizzleArchiveText(const Swizzle& swizzle) {
    int top = 7;
    while (top >= 0 && swizzle[top] == 0xFF)
        --top;
    std::string text;
    for (int k = top; k >= 0; --k)
        text += (swizzle[k] & 0x80) ? '#' : char('0' + (swizzle[k] & 7));
    return text;
}

std::string swizzleDisplayText(const Swizzle& swizzle) {
    const std::string compact = swizzleArchiveText(swizzle);
    std::string text;
    for (char c : compact) {
        if (!text.empty()) text += ' ';
        text += c;
    }
    return text;
}

Swizzle swizzleFromText(const std::string& text) {
    uint64_t value = ~uint64_t(0);
    for (char c : text) {
        uint64_t entry;
        if (c == '#')
            entry = 0xFF;
        else if (c >= '0' && c <= '7')
            entry = uint64_t(c - '0');
        else
            throw Exception(String("Invalid swizzle string"));
        value = (value << 8) + entry;
    }
    Swizzle s;
    for (int k = 0; k < 8; ++k)
        s[k] = uint8_t(value >> (8 * k));
    return s;
}

}  // namespace vorn
