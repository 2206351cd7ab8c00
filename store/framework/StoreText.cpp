// The store's text conversions are the framework's code-page engine, compiled
// into the library; this file only adapts its wide strings to UTF-16 units.

#include "store/framework/StoreText.h"

#include "framework/platform/CodePage.h"

#include <cstdint>

namespace vorn {
namespace {

using platform::kCpAnsi;
using platform::kCpUtf16LE;
using platform::kCpUtf8;

std::wstring decode(uint32_t codePage, const char* bytes, size_t count) {
    std::wstring wide;
    platform::multiByteToWide(codePage, bytes, count, wide);
    return wide;
}

std::string encode(uint32_t codePage, const std::wstring& wide) {
    std::string bytes;
    platform::wideToMultiByte(codePage, wide.data(), wide.size(), bytes);
    return bytes;
}

// Spells the units out as low byte, then high byte (U+20AC becomes AC 20), so the result does not
// depend on the host's byte order or on the width of wchar_t.
std::wstring fromUtf16(const char16_t* text, size_t length) {
    std::string le(length * 2, '\0');
    for (size_t i = 0; i < length; ++i) {
        le[2 * i] = char(text[i] & 0xFF);
        le[2 * i + 1] = char(text[i] >> 8);
    }
    return decode(kCpUtf16LE, le.data(), le.size());
}

// The inverse of fromUtf16: the engine encodes to little-endian bytes and each pair is joined into
// one unit.
std::u16string toUtf16(const std::wstring& wide) {
    std::string le = encode(kCpUtf16LE, wide);
    // Two bytes make one unit, so the size is halved; empty text gives an empty string.
    std::u16string out(le.size() / 2, u'\0');
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = char16_t(uint8_t(le[2 * i]) | uint8_t(le[2 * i + 1]) << 8);
    return out;
}

} // namespace

// Takes two engine steps, ANSI to wide and wide to UTF-16LE bytes, before the units are assembled.
std::u16string ansiToUtf16(const char* text, size_t length) {
    return toUtf16(decode(kCpAnsi, text, length));
}

std::string utf16ToAnsi(const char16_t* text, size_t length) {
    return encode(kCpAnsi, fromUtf16(text, length));
}

std::u16string utf8ToUtf16(const char* text, size_t length) {
    return toUtf16(decode(kCpUtf8, text, length));
}

std::string utf16ToUtf8(const char16_t* text, size_t length) {
    return encode(kCpUtf8, fromUtf16(text, length));
}

// Needs no UTF-16 step: the wide string from the first call goes straight into the second.
std::string ansiToUtf8(const char* text, size_t length) {
    return encode(kCpUtf8, decode(kCpAnsi, text, length));
}

} // namespace vorn
