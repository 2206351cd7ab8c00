/*
 * Converts CAN receive identifiers to and from text and fetches an ECU's receive channels through
 * a replaceable loader. The loader sits in one process-wide slot that is empty until
 * setCANRxLoader() fills it. HasCanRX() runs the same load and turns a definition error into a
 * logged warning.
 */
#include "app/logging/internal/base/CanRxModel.h"

#include "framework/core/Exception.h"
#include "framework/core/Translator.h"

#include <wx/log.h>

#include <cwctype>
#include <string>

namespace {

CANRxLoader& loader() {
    static CANRxLoader l;
    return l;
}

int digitValue(wchar_t c) {
    if (c >= L'0' && c <= L'9') return c - L'0';
    if (c >= L'a' && c <= L'f') return c - L'a' + 10;
    if (c >= L'A' && c <= L'F') return c - L'A' + 10;
    // 99 is above both accepted bases, so the caller's single digit >= base test also rejects
    // non-digits.
    return 99;
}

}  // namespace

std::optional<uint32_t> parseCanRxId(const vorn::String& text, int base) {
    if (base != 10 && base != 16) return std::nullopt;
    std::wstring t = text.ToStdWstring();
    std::size_t begin = 0, end = t.size();
    while (begin < end && std::iswspace(wint_t(t[begin]))) ++begin;
    while (end > begin && std::iswspace(wint_t(t[end - 1]))) --end;
    if (base == 16 && end - begin >= 2 && t[begin] == L'0' && (t[begin + 1] == L'x' || t[begin + 1] == L'X'))
        begin += 2;
    // Catches blank text as well as a bare "0x", whose prefix has just been skipped.
    if (begin == end) return std::nullopt;
    uint64_t value = 0;
    for (std::size_t i = begin; i < end; ++i) {
        const int digit = digitValue(t[i]);
        if (digit >= base) return std::nullopt;
        value = value * uint64_t(base) + uint64_t(digit);
        // Testing after each digit keeps value within 32 bits, so the next multiplication cannot
        // overflow 64 bits.
        if (value > 0xFFFFFFFFull) return std::nullopt;
    }
    return uint32_t(value);
}

vorn::String canRxIdText(uint32_t value, bool extended, int base) {
    if (base != 16) return vorn::String(std::to_wstring(value));
    static const wchar_t kDigits[] = L"0123456789ABCDEF";
    std::wstring digits;
    uint32_t v = value;
    // Runs at least once, so zero still yields a digit.
    do {
        digits.insert(digits.begin(), kDigits[v & 0xF]);
        v >>= 4;
    } while (v != 0);
    const std::size_t width = extended ? 8 : 3;
    // Pads only: 0x1A becomes 0x01A as a standard identifier and 0x0000001A as an extended one.
    if (digits.size() < width) digits.insert(0, width - digits.size(), L'0');
    return vorn::tr("0x%1").arg(vorn::String(digits));
}

vorn::String CANRxIdObject::toText(bool extended, int base) const { return canRxIdText(value(), extended, base); }

bool CANRxIdObject::fromText(const vorn::String& text, int base) {
    const std::optional<uint32_t> parsed = parseCanRxId(text, base);
    // Text that does not parse never reaches write(), so the stored value stays untouched.
    return parsed && write(*parsed);
}

CANRxChannels loadCANRxChannels(vorncom::Ecu* ecu) {
    if (!ecu || !loader()) return {};
    return loader()(ecu);
}

// Hands back the earlier loader so that a caller can put it back later.
CANRxLoader setCANRxLoader(CANRxLoader l) {
    CANRxLoader previous = std::move(loader());
    loader() = std::move(l);
    return previous;
}

bool HasCanRX(vorncom::Ecu* ecu) {
    try {
        return !loadCANRxChannels(ecu).empty();
    } catch (const vorn::Exception& e) {
        const vorn::String text = vorn::String("CAN Telemetry Definition in ECU Definition File is Invalid:\n\n") +
                                  e.message();
        wxLogger(wxLOG_Warning, "canrxsetupdialog", 55, "HasCanRX", wxLOG_COMPONENT).Log("%s", wxString(text));
        return false;
    }
}
