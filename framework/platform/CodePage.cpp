#include "framework/platform/CodePage.h"
#include "framework/platform/Utf8.h"

namespace vorn::platform {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Windows-1252 characters of the bytes 0x80-0x9F. The five bytes Windows-1252
// leaves undefined map to the C1 controls of the same value, as Windows does.
constexpr char16_t kWindows1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

bool isSurrogate(char32_t c) { return c >= 0xD800 && c <= 0xDFFF; }
bool isHighSurrogate(char32_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool isLowSurrogate(char32_t c) { return c >= 0xDC00 && c <= 0xDFFF; }
bool isScalarValue(char32_t c) { return c <= 0x10FFFF && !isSurrogate(c); }

// wchar_t is signed here: a negative value is no character at all.
char32_t codePointOf(wchar_t ch) { return static_cast<char32_t>(static_cast<uint32_t>(ch)); }


void encodeUtf8(char32_t cp, std::string& out) {
    if (!isScalarValue(cp)) cp = kReplacement;
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

void putUnit16(char16_t unit, bool bigEndian, std::string& out) {
    unsigned char b0 = static_cast<unsigned char>(unit & 0xFF);
    unsigned char b1 = static_cast<unsigned char>(unit >> 8);
    out += static_cast<char>(bigEndian ? b1 : b0);
    out += static_cast<char>(bigEndian ? b0 : b1);
}

void putUnit32(char32_t unit, bool bigEndian, std::string& out) {
    for (int i = 0; i < 4; ++i) {
        int shift = bigEndian ? 24 - 8 * i : 8 * i;
        out += static_cast<char>((unit >> shift) & 0xFF);
    }
}

char16_t unit16(const unsigned char* p, bool bigEndian) {
    return bigEndian ? static_cast<char16_t>((p[0] << 8) | p[1]) : static_cast<char16_t>((p[1] << 8) | p[0]);
}

char32_t unit32(const unsigned char* p, bool bigEndian) {
    char32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<char32_t>(p[bigEndian ? 3 - i : i]) << (8 * i);
    return v;
}

void decodeUtf16(const unsigned char* p, std::size_t count, bool bigEndian, std::wstring& out) {
    const unsigned char* end = p + (count & ~std::size_t(1));
    while (p != end) {
        char32_t u = unit16(p, bigEndian);
        p += 2;
        if (isHighSurrogate(u) && p != end) {
            char32_t low = unit16(p, bigEndian);
            if (isLowSurrogate(low)) {
                p += 2;
                u = 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00);
            }
        }
        out += static_cast<wchar_t>(u);
    }
    if (count % 2) out += static_cast<wchar_t>(kReplacement);
}

void encodeUtf16(const wchar_t* text, std::size_t count, bool bigEndian, std::string& out) {
    for (std::size_t i = 0; i < count; ++i) {
        char32_t c = codePointOf(text[i]);
        if (c > 0x10FFFF) c = kReplacement;
        if (c >= 0x10000) {
            c -= 0x10000;
            putUnit16(static_cast<char16_t>(0xD800 + (c >> 10)), bigEndian, out);
            putUnit16(static_cast<char16_t>(0xDC00 + (c & 0x3FF)), bigEndian, out);
        } else {
            // Lone surrogates are written as they are, mirroring the decoder.
            putUnit16(static_cast<char16_t>(c), bigEndian, out);
        }
    }
}

void decodeUtf32(const unsigned char* p, std::size_t count, bool bigEndian, std::wstring& out) {
    const unsigned char* end = p + (count & ~std::size_t(3));
    for (; p != end; p += 4) {
        char32_t c = unit32(p, bigEndian);
        out += static_cast<wchar_t>(isScalarValue(c) ? c : kReplacement);
    }
    if (count % 4) out += static_cast<wchar_t>(kReplacement);
}

}  // namespace

bool isSupportedCodePage(uint32_t codePage) {
    switch (codePage) {
    case kCpAnsi:
    case kCpWindows1252:
    case kCpUtf8:
    case kCpUtf16LE:
    case kCpUtf16BE:
    case kCpUtf32LE:
    case kCpUtf32BE:
    case kCpLatin1:
    case kCpAscii:
        return true;
    default:
        return false;
    }
}

wchar_t windows1252ToWide(unsigned char byte) {
    if (byte >= 0x80 && byte <= 0x9F) return static_cast<wchar_t>(kWindows1252High[byte - 0x80]);
    return static_cast<wchar_t>(byte);
}

char wideToWindows1252(wchar_t ch, bool* mapped) {
    char32_t c = codePointOf(ch);
    int byte = -1;
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
        byte = static_cast<int>(c);
    } else {
        for (int i = 0; i < 32; ++i) {
            if (kWindows1252High[i] == c) {
                byte = 0x80 + i;
                break;
            }
        }
    }
    if (mapped) *mapped = byte >= 0;
    return static_cast<char>(byte >= 0 ? byte : '?');
}

bool multiByteToWide(uint32_t codePage, const char* bytes, std::size_t count, std::wstring& out) {
    out.clear();
    if (!isSupportedCodePage(codePage)) return false;
    if (!bytes || count == 0) return true;
    const auto* p = reinterpret_cast<const unsigned char*>(bytes);
    const unsigned char* end = p + count;
    out.reserve(count);
    switch (codePage) {
    case kCpAnsi:
    case kCpWindows1252:
        for (; p != end; ++p) out += windows1252ToWide(*p);
        break;
    case kCpLatin1:
        for (; p != end; ++p) out += static_cast<wchar_t>(*p);
        break;
    case kCpAscii:
        // Windows drops the high bit of bytes above 0x7F rather than
        // replacing them; files read on the original platform did the same.
        for (; p != end; ++p) out += static_cast<wchar_t>(*p & 0x7F);
        break;
    case kCpUtf8:
        while (p != end) out += static_cast<wchar_t>(decodeUtf8(p, end));
        break;
    case kCpUtf16LE:
    case kCpUtf16BE:
        decodeUtf16(p, count, codePage == kCpUtf16BE, out);
        break;
    case kCpUtf32LE:
    case kCpUtf32BE:
        decodeUtf32(p, count, codePage == kCpUtf32BE, out);
        break;
    }
    return true;
}

bool wideToMultiByte(uint32_t codePage, const wchar_t* text, std::size_t count, std::string& out) {
    out.clear();
    if (!isSupportedCodePage(codePage)) return false;
    if (!text || count == 0) return true;
    out.reserve(count);
    switch (codePage) {
    case kCpAnsi:
    case kCpWindows1252:
        for (std::size_t i = 0; i < count; ++i) out += wideToWindows1252(text[i]);
        break;
    case kCpLatin1:
        for (std::size_t i = 0; i < count; ++i) {
            char32_t c = codePointOf(text[i]);
            out += static_cast<char>(c <= 0xFF ? c : '?');
        }
        break;
    case kCpAscii:
        for (std::size_t i = 0; i < count; ++i) {
            char32_t c = codePointOf(text[i]);
            out += static_cast<char>(c <= 0x7F ? c : '?');
        }
        break;
    case kCpUtf8:
        for (std::size_t i = 0; i < count; ++i) encodeUtf8(codePointOf(text[i]), out);
        break;
    case kCpUtf16LE:
    case kCpUtf16BE:
        encodeUtf16(text, count, codePage == kCpUtf16BE, out);
        break;
    case kCpUtf32LE:
    case kCpUtf32BE:
        for (std::size_t i = 0; i < count; ++i) {
            char32_t c = codePointOf(text[i]);
            putUnit32(isScalarValue(c) ? c : kReplacement, codePage == kCpUtf32BE, out);
        }
        break;
    }
    return true;
}

}  // namespace vorn::platform
