/*
 * Converts text between Windows-1252, UTF-16 and UTF-8, with UTF-16 as the meeting point:
 * ansiToUtf8 decodes to UTF-16 first and then encodes. One table serves both ANSI directions, by
 * index when decoding and by search when encoding. The converters keep no state between calls and
 * replace what they cannot convert, so a character split over two calls is not joined.
 */
#include "store/framework/CodePage.h"

#include <cstdint>

namespace vorn {
namespace {

// Windows-1252 0x80..0x9F; the five unassigned bytes map to the C1 controls of
// the same value, as the system conversion does.
constexpr char16_t kHigh[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

constexpr char32_t kReplacement = 0xFFFD;

// Picks the shortest form by range and expects a valid code point, since it checks nothing itself.
// U+20AC takes three bytes: E2 82 AC.
void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

void appendUtf16(std::u16string& out, char32_t c) {
    if (c < 0x10000) {
        out += char16_t(c);
    } else {
        // The offset leaves 20 bits, ten for each half: U+1F600 becomes 0xF600, which gives D83D
        // DE00.
        c -= 0x10000;
        out += char16_t(0xD800 + (c >> 10));
        out += char16_t(0xDC00 + (c & 0x3FF));
    }
}

} // namespace

std::u16string ansiToUtf16(const char* text, size_t length) {
    std::u16string out;
    out.reserve(length);
    for (size_t i = 0; i < length; ++i) {
        auto b = uint8_t(text[i]);
        out += (b >= 0x80 && b <= 0x9F) ? kHigh[b - 0x80] : char16_t(b);
    }
    return out;
}

std::string utf16ToAnsi(const char16_t* text, size_t length) {
    std::string out;
    out.reserve(length);
    for (size_t i = 0; i < length; ++i) {
        char16_t c = text[i];
        if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
            out += char(c);
            continue;
        }
        char byte = '?';
        // Searches the table backwards: U+20AC sits at k = 0 and becomes byte 0x80. U+0080 is not
        // in the table and stays '?', while U+0081 maps to itself.
        for (int k = 0; k < 32; ++k) {
            if (kHigh[k] == c) {
                byte = char(0x80 + k);
                break;
            }
        }
        // A surrogate pair is one character and becomes one '?'.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < length && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF)
            ++i;
        out += byte;
    }
    return out;
}

std::u16string utf8ToUtf16(const char* text, size_t length) {
    std::u16string out;
    // Enough for any input, as no sequence yields more UTF-16 units than it has bytes.
    out.reserve(length);
    const auto* p = reinterpret_cast<const uint8_t*>(text);
    size_t i = 0;
    while (i < length) {
        uint8_t b = p[i];
        if (b < 0x80) {
            out += char16_t(b);
            ++i;
            continue;
        }
        int extra;
        char32_t c;
        // Smallest value this sequence length may carry; anything below it is an overlong form,
        // such as E0 80 80 for zero.
        char32_t min;
        // C0 and C1 could only start overlong forms, so they fall to the last branch with stray
        // continuation bytes and F5..FF.
        if (b >= 0xC2 && b <= 0xDF) {
            extra = 1, c = b & 0x1F, min = 0x80;
        } else if (b >= 0xE0 && b <= 0xEF) {
            extra = 2, c = b & 0x0F, min = 0x800;
        } else if (b >= 0xF0 && b <= 0xF4) {
            extra = 3, c = b & 0x07, min = 0x10000;
        } else {
            out += char16_t(kReplacement);
            ++i;
            continue;
        }
        size_t j = i + 1;
        for (int k = 0; k < extra; ++k, ++j) {
            // Stops at the first byte that does not continue the sequence, so in E2 82 41 the 41
            // is left to be decoded as 'A' after one U+FFFD.
            if (j >= length || (p[j] & 0xC0) != 0x80)
                break;
            c = (c << 6) | (p[j] & 0x3F);
        }
        if (j - i != size_t(extra) + 1 || c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
            // Skip only the continuation bytes that were consumed.
            out += char16_t(kReplacement);
            i = j > i + 1 ? j : i + 1;
            continue;
        }
        appendUtf16(out, c);
        i = j;
    }
    return out;
}

std::string utf16ToUtf8(const char16_t* text, size_t length) {
    std::string out;
    out.reserve(length);
    for (size_t i = 0; i < length; ++i) {
        char32_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF) {
            if (i + 1 < length && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
                // Reverses the split in appendUtf16: D83D DE00 gives 0x10000 + 0xF400 + 0x200 =
                // 0x1F600.
                c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
                ++i;
            } else {
                c = kReplacement;
            }
        } else if (c >= 0xDC00 && c <= 0xDFFF) {
            c = kReplacement;
        }
        appendUtf8(out, c);
    }
    return out;
}

std::string ansiToUtf8(const char* text, size_t length) {
    return utf16ToUtf8(ansiToUtf16(text, length));
}

} // namespace vorn
