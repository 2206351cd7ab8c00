/*
 * Formats and reads numbers and tests text ends by first converting to std::wstring. The number
 * readers share one length limit and one rule for success: the C parser must have used at least
 * one character.
 */
#include "app/base/graphs/TextConversions.h"

#include <cwchar>
#include <cstring>
#include <string>

namespace vorn {

namespace {

constexpr std::size_t kMaxNumberTextChars = 63;

// Characters beyond the limit are dropped without notice, so a longer number is read from its
// first 63 characters.
std::wstring numberTextHead(const String& text) {
    std::wstring head = toStdWString(text);
    if (head.size() > kMaxNumberTextChars) head.resize(kMaxNumberTextChars);
    return head;
}

}  // namespace

String hexText(uint64_t value) {
    int width = 2;
    if (value > 0xFFFFFFFFull)
        width = 16;
    else if (value > 0xFFFFull)
        width = 8;
    else if (value > 0xFFull)
        width = 4;
    static const wchar_t digits[] = L"0123456789ABCDEF";
    std::wstring out;
    // Takes the lowest four bits first and puts each digit in front. The loop body runs once even
    // for 0; 0x1FF yields "1FF", padded to "01FF".
    do {
        out.insert(out.begin(), digits[value & 0xF]);
        value >>= 4;
    } while (value != 0);
    if (int(out.size()) < width) out.insert(out.begin(), std::size_t(width) - out.size(), L'0');
    return String(out.c_str());
}

bool startsWith(const String& text, const wchar_t* prefix) {
    // A null prefix counts as empty and therefore matches any text.
    const std::size_t n = prefix ? std::wcslen(prefix) : 0;
    const std::wstring whole = toStdWString(text);
    if (n > whole.size()) return false;
    return whole.compare(0, n, prefix ? prefix : L"") == 0;
}

bool endsWith(const String& text, const wchar_t* suffix) {
    const std::size_t n = suffix ? std::wcslen(suffix) : 0;
    const std::wstring whole = toStdWString(text);
    // Must come before the subtraction below, which would wrap for a longer suffix.
    if (n > whole.size()) return false;
    return whole.compare(whole.size() - n, n, suffix ? suffix : L"") == 0;
}

wchar_t firstChar(const String& text) {
    const std::wstring whole = toStdWString(text);
    return whole.empty() ? wchar_t(0) : whole[0];
}

double textToDouble(const String& text, bool* ok) {
    const std::wstring head = numberTextHead(text);
    wchar_t* end = nullptr;
    // Parsing stops at the first character that does not fit, so "12.5 rpm" gives 12.5 with ok
    // true; the decimal sign follows the C locale.
    const double value = std::wcstod(head.c_str(), &end);
    if (ok) *ok = end != head.c_str();
    return end != head.c_str() ? value : 0.0;
}

uint64_t textToUInt64(const String& text, int base, bool* ok) {
    const std::wstring head = numberTextHead(text);
    if (base == 0) base = head.compare(0, 2, L"0x") == 0 ? 16 : 10;
    wchar_t* end = nullptr;
    // With base 16 the parser skips the "0x" itself, so "0x1F" gives 31. A number too large for 64
    // bits gives the largest value, with ok still true.
    const unsigned long long value = std::wcstoull(head.c_str(), &end, base);
    if (ok) *ok = end != head.c_str();
    return end != head.c_str() ? uint64_t(value) : 0;
}

}  // namespace vorn
