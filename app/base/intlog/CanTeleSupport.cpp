/*
 * Stateless helpers for text, bits, archive values and colours. Placing a signal runs through
 * several of them: placeBits masks the value, has shiftBySignedAmount move it within a big-endian
 * view of the frame, then swaps the bytes so that PayloadBits::byte can read it. The hexadecimal
 * texts all come from hexText, and both archive functions share one template.
 */
#include "app/base/intlog/CanTeleSupport.h"

#include "framework/core/Archive.h"
#include "framework/core/String.h"
#include "framework/core/Utilities.h"

#include <cmath>
#include <cwctype>
#include <type_traits>

namespace qvcore {

bool startsWithNoCase(const vorn::String& text, std::wstring_view prefix) {
    if (std::size_t(text.length()) < prefix.size()) return false;
    const wchar_t* const chars = text.wc_str();
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        const wchar_t u = chars[i];
        // The unsigned cast matters where wchar_t is signed: a negative character would otherwise
        // pass as ASCII and skip towlower.
        const wchar_t lower = u >= L'A' && u <= L'Z'                     ? wchar_t(u - L'A' + L'a')
                              : std::make_unsigned_t<wchar_t>(u) < 0x80 ? u
                                                                         : wchar_t(std::towlower(wint_t(u)));
        // The prefix itself is not folded, so an upper-case letter in it never matches.
        if (lower != prefix[i]) return false;
    }
    return true;
}

void lowerInto(const vorn::String& text, std::wstring& out) {
    const wchar_t* const chars = text.wc_str();
    out.assign(chars, std::size_t(text.length()));
    for (wchar_t& c : out) {
        if (c >= L'A' && c <= L'Z')
            c = wchar_t(c - L'A' + L'a');
        else if (std::make_unsigned_t<wchar_t>(c) >= 0x80)
            c = wchar_t(std::towlower(wint_t(c)));
    }
}

int lowestBit(uint64_t value) {
    int index = 0;
    // The bound of 64 ends the loop for the value 0, which has no set bit to stop at.
    while (index < 64 && (value & 1u) == 0) {
        value >>= 1;
        ++index;
    }
    return index;
}

uint64_t shiftBySignedAmount(const SignedShift& shift, uint64_t value) {
    int64_t n = shift.amount;
    // Shifting a 64-bit value by 64 or more is undefined in C++, so such amounts give 0
    // explicitly.
    if (n > 0) return n >= 64 ? 0 : value << n;
    n = -n;
    return n >= 64 ? 0 : value >> n;
}

void placeBits(PayloadBits& bits, uint16_t startBit, uint16_t length, bool bigEndian) {
    uint64_t value = bits.value & vorn::lowBitsMask64(length > 64 ? 64 : length);
    if (!bigEndian) {
        bits.value = startBit >= 64 ? 0 : value << startBit;
        return;
    }
    // In the payload read as one big-endian number, DBC bit b sits at
    // 56 - 8 * (b / 8) + b % 8; the value's lowest bit lies length - 1 below
    // the start bit's position.
    SignedShift shift{57 + (startBit % 8) - 8 * (startBit / 8) - static_cast<int32_t>(length)};
    // Example: start bit 7, length 16 and value 0x1234 give a shift of 57 + 7 - 0 - 16 = 48, so
    // the image is 0x1234000000000000. Swapped it is 0x3412, and the frame starts with 0x12, 0x34.
    // A signal running past the last byte gives a negative amount and loses its lowest bits.
    uint64_t image = shiftBySignedAmount(shift, value);
    vorn::swapBytes(&image, sizeof image);
    bits.value = image;
}

vorn::String hexByteText(uint8_t byte) { return hexText(byte, 2); }

vorn::String hexText(uint64_t value, int width) {
    static const char digits[] = "0123456789ABCDEF";
    std::wstring text;
    do {
        text.insert(text.begin(), static_cast<wchar_t>(digits[value & 0xF]));
        value >>= 4;
    } while (value != 0);
    if (width > 64) width = 64;
    // Width is a minimum: 0x5 with width 2 gives "05", while 0x123 keeps all three digits.
    if (static_cast<int>(text.size()) < width) text.insert(0, width - text.size(), L'0');
    return vorn::String(text);
}

namespace {
template <class T>
bool archiveNamed(vorn::Archive& archive, const wchar_t* name, T& value) {
    vorn::ArchiveElement element(archive, name);
    // A missing element leaves value as the caller set it, so a default survives.
    if (!element) return false;
    vorn::Archive::transferValue(archive, value);
    return true;
}
}  // namespace

bool archiveNamedInt(vorn::Archive& archive, const wchar_t* name, int32_t& value) {
    return archiveNamed(archive, name, value);
}

bool archiveNamedDouble(vorn::Archive& archive, const wchar_t* name, double& value) {
    return archiveNamed(archive, name, value);
}

uint32_t mixColours(uint32_t a, uint32_t b, double t) {
    uint32_t out = 0;
    for (int i = 0; i < 4; ++i) {
        int from = static_cast<int>((a >> (8 * i)) & 0xFF);
        int to = static_cast<int>((b >> (8 * i)) & 0xFF);
        // Signed ints let the difference go negative: from 200 to 100 at t = 0.25 gives 175.
        double mixed = (to - from) * t + from;
        // Outside 0..1 the byte would leave its range; keep it a byte.
        int byte = std::isnan(mixed) ? from : static_cast<int>(std::fmax(0.0, std::fmin(255.0, mixed)));
        out |= static_cast<uint32_t>(byte) << (8 * i);
    }
    return out;
}

}  // namespace qvcore
