#include "framework/core/CanId.h"

#include "framework/core/FromString.h"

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

}  // namespace vorn
