#include "framework/core/CanId.h"

#include "framework/core/FromString.h"

#include <cwctype>
#include <string>

namespace vorn {

uint32_t CanIdFormat::canIdNumberFromText(const String& text, bool* ok) const {
    bool read = false;
    uint32_t n = 0;
    const int base = numberBase(text);
    if (base == 10)
        // Plain digits typed into a hexadecimal field are hexadecimal.
        n = fromString<unsigned int>(text, &read, decimal() ? 10 : 16);
    else if (base != 0)
        // The marker that told the base is not part of the digits.
        n = fromString<unsigned int>(text, &read, -1);
    if (!read) n = 0;
    if (ok) *ok = read;
    return n;
}

String CanIdFormat::formatCanId(uint32_t value) const { return vorn::formatCanId(value, *this); }

String formatCanId(uint32_t value, CanIdFormat format) {
    const uint32_t id = value & 0x1FFFFFFFu;
    if (format.decimal()) return String(std::to_wstring(id));
    const bool extended = (value & CanId::kExtended) != 0;
    uint32_t v = id;
    // Register words are 32 bits wide; a malformed standard word wraps there.
    if (format.registerLayout()) v *= extended ? 8u : 32u;
    const std::size_t width = extended ? 8 : format.registerLayout() ? 4 : 3;
    static const wchar_t kDigits[] = L"0123456789ABCDEF";
    std::wstring digits;
    do {
        digits.insert(digits.begin(), kDigits[v & 0xF]);
        v >>= 4;
    } while (v != 0);
    if (digits.size() < width) digits.insert(0, width - digits.size(), L'0');
    return String(L"0x" + digits);
}

String canIdText(uint32_t id, bool extended, int base) {
    if (base != 16) return String(std::to_wstring(id));
    static const wchar_t kDigits[] = L"0123456789ABCDEF";
    std::wstring digits;
    uint32_t v = id;
    do {
        digits.insert(digits.begin(), kDigits[v & 0xF]);
        v >>= 4;
    } while (v != 0);
    const std::size_t width = extended ? 8 : 3;
    if (digits.size() < width) digits.insert(0, width - digits.size(), L'0');
    return String(L"0x" + digits);
}

std::optional<uint32_t> parseCanIdText(const String& text, int base) {
    if (base != 10 && base != 16) return std::nullopt;
    const std::wstring t = text.ToStdWstring();
    std::size_t begin = 0, end = t.size();
    while (begin < end && std::iswspace(wint_t(t[begin]))) ++begin;
    while (end > begin && std::iswspace(wint_t(t[end - 1]))) --end;
    if (base == 16 && end - begin >= 2 && t[begin] == L'0' && (t[begin + 1] == L'x' || t[begin + 1] == L'X'))
        begin += 2;
    if (begin == end) return std::nullopt;
    uint64_t value = 0;
    for (std::size_t i = begin; i < end; ++i) {
        const wchar_t c = t[i];
        const int digit = c >= L'0' && c <= L'9'   ? c - L'0'
                          : c >= L'a' && c <= L'f' ? c - L'a' + 10
                          : c >= L'A' && c <= L'F' ? c - L'A' + 10
                                                   : 99;
        if (digit >= base) return std::nullopt;
        value = value * uint64_t(base) + uint64_t(digit);
        if (value > 0xFFFFFFFFull) return std::nullopt;
    }
    return uint32_t(value);
}

}  // namespace vorn
