#include "framework/services/text/TextConversions.h"

#include "framework/core/Files.h"
#include "framework/core/Paths.h"
#include "framework/core/TextConversion.h"
#include "framework/services/system/Registry.h"

#include <cmath>
#include <cwctype>
#include <iostream>
#include <locale>

namespace vorn {

namespace {

std::string hexOf(const uint8_t* bytes, std::size_t count, const char* digits) {
    std::string out(2 * count, '0');
    for (std::size_t i = 0; i < count; ++i) {
        out[2 * i] = digits[bytes[i] >> 4];
        out[2 * i + 1] = digits[bytes[i] & 15];
    }
    return out;
}

// Code page 437, bytes 0x80 to 0xFF; the lower half is ASCII.
constexpr char16_t kOem437High[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE,
    0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6,
    0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA,
    0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502,
    0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, 0x2514,
    0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550,
    0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C,
    0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320,
    0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

String fromOem(const char* text, std::size_t count) {
    std::wstring wide;
    wide.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        wide += byte < 0x80 ? wchar_t(byte) : wchar_t(kOem437High[byte - 0x80]);
    }
    return String(wide);
}

}  // namespace

std::string hexLower(const uint8_t* bytes, std::size_t count) { return hexOf(bytes, count, "0123456789abcdef"); }

std::string hexUpper(const uint8_t* bytes, std::size_t count) { return hexOf(bytes, count, "0123456789ABCDEF"); }

String digestHex(const uint8_t (&digest)[20]) { return DecodeString(hexUpper(digest, 20), 65001); }

bool hexDigitValue(wchar_t c, int& value) {
    if (c >= L'0' && c <= L'9') value = c - L'0';
    else if (c >= L'A' && c <= L'F') value = c - L'A' + 10;
    else if (c >= L'a' && c <= L'f') value = c - L'a' + 10;
    else return false;
    return true;
}

uint8_t hexByte(wchar_t high, wchar_t low) {
    int h = 0;
    int l = 0;
    if (!hexDigitValue(high, h)) h = 0;
    if (!hexDigitValue(low, l)) l = 0;
    return static_cast<uint8_t>(h * 16 + l);
}

bool decodeHex(const wchar_t* text, std::size_t length, uint8_t* out) {
    if (length % 2 != 0) return false;
    for (std::size_t i = 0; i < length; i += 2) {
        int h = 0;
        int l = 0;
        if (!hexDigitValue(text[i], h) || !hexDigitValue(text[i + 1], l)) return false;
        out[i / 2] = static_cast<uint8_t>(h * 16 + l);
    }
    return true;
}

std::vector<uint8_t> hexBytes(const String& text) {
    const std::wstring wide = text.ToStdWstring();
    std::vector<uint8_t> bytes((wide.size() + 1) / 2, 0);
    decodeHex(wide.data(), wide.size(), bytes.data());
    return bytes;
}

String fromOem(const char* text) { return text ? fromOem(text, std::char_traits<char>::length(text)) : String(); }

String fromOem(const std::string& text) { return fromOem(text.data(), text.size()); }

std::string toOem(const String& text) {
    std::string out;
    for (const wchar_t c : text.ToStdWstring()) {
        if (c < 0x80) {
            out += static_cast<char>(c);
            continue;
        }
        char byte = '?';
        for (int i = 0; i < 128; ++i) {
            if (wchar_t(kOem437High[i]) == c) {
                byte = static_cast<char>(0x80 + i);
                break;
            }
        }
        out += byte;
    }
    return out;
}

String registryValueText(const RegistryKey& key, const String& name) {
    const RegistryValue value = key.queryValue(name);
    bool ok = false;
    const String text = value.toString(String(), &ok);
    return ok ? text : String();
}

wchar_t streamDecimalPoint() {
    static const wchar_t point = std::use_facet<std::numpunct<wchar_t>>(std::wcout.getloc()).decimal_point();
    return point;
}

String tidyDecimalText(const String& text) {
    std::wstring t = text.ToStdWstring();
    const wchar_t point = streamDecimalPoint();
    if (t.find(point) == std::wstring::npos) return text;
    while (!t.empty() && t.back() == L'0') t.pop_back();
    while (!t.empty() && t.back() == point) t.pop_back();
    return String(t);
}

std::wstring_view trimText(std::wstring_view text) {
    std::size_t begin = 0;
    while (begin < text.size() && text[begin] != L'\0' && std::iswspace(static_cast<wint_t>(text[begin]))) ++begin;
    text.remove_prefix(begin);
    const std::size_t nul = text.find(L'\0');
    if (nul != std::wstring_view::npos) text = text.substr(0, nul);
    while (!text.empty() && std::iswspace(static_cast<wint_t>(text.back()))) text.remove_suffix(1);
    return text;
}

String pathPart(const String& path, int kind) {
    switch (kind) {
    case 0:
        return fileName(path);
    case 1:
        return directoryOf(path);
    default:
        return String();
    }
}

namespace {

double roundHalfAwayFromZero(double v) { return v < 0 ? std::ceil(v - 0.5) : std::floor(v + 0.5); }

}  // namespace

double roundToSignificantDigits(double x, int digits) {
    if (x == 0 || !std::isfinite(x)) return x;
    double scale = std::pow(10.0, std::floor(std::log10(std::fabs(x))) + 1);
    if (x < 0) scale = -scale;
    if (scale == 0) return x;
    const double p = std::pow(10.0, digits);
    return roundHalfAwayFromZero(x / scale * p) / p * scale;
}

}  // namespace vorn
