/*
 * Translates a channel's raw field to and from its stored codes and swizzle text, and turns it
 * into a plan that decodes stored elements. The setters edit the layout in place, with element
 * kind, raw size, raw type and swizzle kept in step when a byte mask is given. buildBitOperations
 * reads the layout once and folds byte order, bit field and shift into one swizzle, mask, shift
 * pair and sign bit. BitOperations::apply then needs only those members for each element.
 */
#include "logdata/formats/StfRawField.h"

#include <algorithm>
#include <bit>
#include <string>

namespace yev {

namespace {

vorn::String rawTextFromUtf8(const std::string& text) { return vorn::String(wxString::FromUTF8(text.data(), text.size())); }

// A shift by 64 is undefined in C++, so full width is answered separately.
uint64_t lowBits(unsigned count) { return count >= 64 ? ~uint64_t(0) : (uint64_t(1) << count) - 1; }

}  // namespace

int32_t arithmeticCode(const RawLayout& field) {
    switch (field.arithmetic) {
    case Arithmetic::Unsigned: return 1;
    case Arithmetic::Signed: return 0;
    case Arithmetic::Float: return field.bitLength == 64 ? 3 : 2;
    case Arithmetic::NotSet: break;
    }
    return -1;
}

void setArithmeticCode(RawLayout& field, int32_t code) {
    switch (code) {
    case 0: field.arithmetic = Arithmetic::Signed; break;
    case 1: field.arithmetic = Arithmetic::Unsigned; break;
    case 2:
        field.arithmetic = Arithmetic::Float;
        // A bit length of 0 also becomes 32 here.
        if (field.bitLength != 16) field.bitLength = 32;
        break;
    case 3:
        field.arithmetic = Arithmetic::Float;
        field.bitLength = 64;
        break;
    default: break;
    }
}

void setPackedRawType(RawLayout& field) { field.rawType = 0x8000 + field.rawSize; }

void setByteMask(RawLayout& field, uint32_t mask, const vorn::Swizzle& swizzle) {
    field.elementKind = static_cast<uint8_t>(mask & 0xFF);
    if (field.elementKind == 0) {
        field.swizzle = swizzle;
        return;
    }
    field.rawSize = std::popcount(static_cast<unsigned>(field.elementKind));
    // Reads the raw size just set: mask 0x0F gives size 4 and raw type 0x8004.
    setPackedRawType(field);
    field.swizzle = swizzle == vorn::kSwizzleUnset ? vorn::swizzleFromMask(field.elementKind) : swizzle;
}

int32_t effectiveElementSize(const RawLayout& field) { return field.elementKind != 0 ? 8 : field.rawSize; }

bool swizzleIsSet(const RawLayout& field) { return field.swizzle != vorn::kSwizzleUnset; }

void clearSwizzle(RawLayout& field) { field.swizzle = vorn::kSwizzleUnset; }

vorn::String swizzleText(const RawLayout& field) { return rawTextFromUtf8(vorn::swizzleArchiveText(field.swizzle)); }

vorn::String swizzleDisplayText(const RawLayout& field) { return rawTextFromUtf8(vorn::swizzleDisplayText(field.swizzle)); }

void setSwizzleText(RawLayout& field, const vorn::String& text) {
    const wxScopedCharBuffer bytes = text.utf8_str();
    field.swizzle = vorn::swizzleFromText(std::string(bytes.data(), bytes.length()));
}

uint64_t BitOperations::apply(uint64_t element) const {
    uint64_t value = 0;
    // Entry i names the source byte for result byte i; the & 7 keeps the shift below 64.
    for (int i = 0; i < 8; ++i)
        if (!(swizzle[i] & 0x80)) value |= ((element >> (8 * (swizzle[i] & 7))) & 0xFF) << (8 * i);
    value &= mask;
    value = leftShift >= 64 ? 0 : value << leftShift;
    value = rightShift >= 64 ? 0 : value >> rightShift;
    // With signBit 0x800, the value 0x800 becomes 0xFFFFFFFFFFFFF800.
    if (signBit && (value & signBit)) value |= ~(signBit - 1);
    return value;
}

BitOperations buildBitOperations(const RawLayout& field, int32_t elementSize) {
    BitOperations ops;
    int32_t e = elementSize != 0 ? elementSize : field.rawSize;
    // An explicit swizzle wins over the byte mask; only a swizzle derived from the mask forces e
    // to 8.
    if (swizzleIsSet(field)) {
        ops.swizzle = field.swizzle;
    } else if (field.elementKind != 0) {
        ops.swizzle = vorn::swizzleFromMask(field.elementKind);
        e = 8;
    }
    // A hostile size must not index past the eight entries.
    const int32_t rawSize = std::clamp<int32_t>(field.rawSize, 0, 8);
    if (field.endian == Endian::Swap) {
        if (e == 8) {
            const vorn::Swizzle copy = ops.swizzle;
            for (int i = 0; i < 8; ++i) ops.swizzle[i] = copy[7 - i];
        } else {
            const vorn::Swizzle copy = ops.swizzle;
            for (int i = 0; i < rawSize; ++i) ops.swizzle[i] = copy[rawSize - 1 - i];
            // Entries past the raw size read as zero, so size 2 gives 1, 0, then 0xFF six times.
            for (int i = rawSize; i < 8; ++i) ops.swizzle[i] = 0xFF;
        }
    }
    int lowest = 0;
    if (field.bitLength != 0) {
        int r = field.bitStart;
        if (field.endian == Endian::Swap) {
            // Moves the start bit to where the byte reversal puts it: start 4 in a two-byte
            // element gives 60, then 60 + 16 - 64 = 12.
            r = (r % 8) - (r - r % 8) + 56;
            if (e < 8) r += 8 * e - 64;
        }
        uint64_t mask = lowBits(field.bitLength);
        // A negative r drops the field's bits that would fall below bit 0.
        mask = (r <= -64 || r >= 64) ? 0 : r >= 0 ? mask << r : mask >> -r;
        // The bitmask only narrows the field; the shift still counts from the field's start.
        if (field.bitmask != 0) mask &= field.bitmask;
        ops.mask = mask;
        lowest = r;
    } else if (field.bitmask != 0) {
        ops.mask = field.bitmask;
        lowest = std::countr_zero(field.bitmask);
    } else if (field.arithmetic == Arithmetic::Signed || field.bitShift != 0) {
        // The sign bit is taken from the mask's top, so a signed whole element needs a mask of its
        // own width.
        ops.mask = lowBits(8u * static_cast<unsigned>(rawSize));
    }
    // One signed distance, so at most one of the two shifts is non-zero.
    const int d = int(field.bitShift) - lowest;
    ops.leftShift = static_cast<uint8_t>(d > 0 ? std::min(d, 64) : 0);
    ops.rightShift = static_cast<uint8_t>(d < 0 ? std::min(-d, 64) : 0);
    if (field.arithmetic == Arithmetic::Signed) {
        uint64_t v = ops.rightShift >= 64 ? 0 : ops.mask >> ops.rightShift;
        v = ops.leftShift >= 64 ? 0 : v << ops.leftShift;
        // The highest mask bit after shifting: mask 0xFFF0 shifted right by 4 is 0xFFF, giving
        // 0x800.
        ops.signBit = v == 0 ? 0 : uint64_t(1) << (63 - std::countl_zero(v));
    }
    return ops;
}

}  // namespace yev
