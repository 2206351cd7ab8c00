/*
 * Packs an ECU address, a size code and format flags into 16-, 24- or 32-bit numbers and unpacks
 * them again. The from functions split a number into m_address and m_kind, and the to functions
 * join the two at the same bit places. Sizes pass through a three-bit code, which setSize writes
 * and size reads. fromDataRef and toDataRef link the code to plain memory references, and
 * listenerCode chains fromDataRef, one packed form and a byte codec.
 */
#include "ecu/definition/EcuComCode.h"

#include "ecu/definition/EcuRaw.h"

#include <stdexcept>

namespace vorncom {

EcuComCode EcuComCode::fromCc16(uint16_t value) {
    // The literal test comes first, because 0x7F05 would otherwise read as address 0x1F05 with two
    // bytes. Here it becomes a one-byte literal 0x05.
    if ((value >> 8) == 0x7F) return EcuComCode(value & 0xFF, uint8_t(kLiteral | 1));
    // Bit 13 selects two bytes, so 0x2123 is address 0x123 with size 2 and 0x0123 the same address
    // with size 1. The top two bits are ignored.
    const uint8_t size = value == 0 ? 0 : ((value & 0x2000) ? 2 : 1);
    return EcuComCode(value & 0x1FFF, size);
}

EcuComCode EcuComCode::fromCc24(uint32_t value) {
    uint8_t kind = uint8_t((value >> 16) & kSizeMask);
    // For example 0x421234 has size code 2 and bit 22 set: a signed two-byte value at 0x1234.
    if (value & (1u << 21)) kind |= kFloat;
    if (value & (1u << 22)) kind |= kSigned;
    if (value & (1u << 23)) kind |= kSwapped;
    return EcuComCode(value & 0xFFFF, kind);
}

EcuComCode EcuComCode::fromCc32(uint32_t value) {
    uint8_t kind = uint8_t((value >> 24) & kSizeMask);
    // For example 0x25001234 has size code 5 and bit 29 set: an eight-byte float at 0x1234.
    if (value & (1u << 29)) kind |= kFloat;
    if (value & (1u << 30)) kind |= kSigned;
    if (value & (1u << 31)) kind |= kSwapped;
    return EcuComCode(value & 0xFFFFFF, kind);
}

EcuComCode EcuComCode::fromForm(uint32_t value, int width) {
    if (width == 2) return fromCc16(static_cast<uint16_t>(value));
    if (width == 3) return fromCc24(value);
    return fromCc32(value);
}

uint16_t EcuComCode::toCc16(bool* ok) const {
    if (isLiteral()) return static_cast<uint16_t>(0x7F00 | (m_address & 0xFF));
    const int bytes = size();
    if (bytes == 0) return 0;
    if (ok) *ok = bytes <= 2;
    return static_cast<uint16_t>((m_address & 0x1FFF) | (bytes > 1 ? 0x2000 : 0));
}

namespace {
// The order float, signed, swapped must match the bits that fromCc24 (from 21) and fromCc32 (from
// 29) test.
uint32_t flagBits(uint8_t kind, int firstBit) {
    uint32_t bits = 0;
    if (kind & EcuComCode::kFloat) bits |= 1u << firstBit;
    if (kind & EcuComCode::kSigned) bits |= 1u << (firstBit + 1);
    if (kind & EcuComCode::kSwapped) bits |= 1u << (firstBit + 2);
    return bits;
}
}  // namespace

uint32_t EcuComCode::toCc24(bool* ok) const {
    if (ok) *ok = m_address <= 0xFFFF;
    return (m_address & 0xFFFF) | uint32_t(sizeCode()) << 16 | flagBits(m_kind, 21);
}

uint32_t EcuComCode::toCc32(bool* ok) const {
    if (ok) *ok = m_address <= 0xFFFFFF;
    return (m_address & 0xFFFFFF) | uint32_t(sizeCode()) << 24 | flagBits(m_kind, 29);
}

int EcuComCode::size() const {
    const int code = sizeCode();
    switch (code) {
    case 5: return 8;
    case 6: return 16;
    case 7: return 32;
    default: return code;
    }
}

void EcuComCode::setSize(int bytes, bool* ok) {
    int code = -1;
    if (bytes >= 0 && bytes <= 4)
        code = bytes;
    else if (bytes == 8)
        code = 5;
    else if (bytes == 16)
        code = 6;
    else if (bytes == 32)
        code = 7;
    if (code < 0) {
        if (ok) *ok = false;
        return;
    }
    // Replaces the size bits alone, so the format flags survive a change of size.
    m_kind = static_cast<uint8_t>((m_kind & ~kSizeMask) | code);
    if (ok) *ok = true;
}

EcuComCode EcuComCode::fromDataRef(const EcuDataRef& ref) {
    if (ref.address == kNoEcuAddress) return EcuComCode();
    EcuComCode code(ref.address, 0);
    bool ok = false;
    // Sizes above 32 become -1 before the cast, so that a huge unsigned size cannot turn into a
    // small int that setSize accepts.
    code.setSize(ref.size > 32 ? -1 : static_cast<int>(ref.size), &ok);
    if (!ok) throw std::domain_error("EcuComCode::fromDataRef: Invalid size");
    return code;
}

EcuDataRef EcuComCode::toDataRef() const {
    if (isLiteral()) return EcuDataRef{kNoEcuAddress, 1, 0};
    return EcuDataRef{m_address, static_cast<uint32_t>(size()), 0};
}

bool EcuComCode::listenerCode(const EcuDataRef& ref, int width, const ByteCodec& codec, EcuRaw& out) {
    const EcuComCode code = fromDataRef(ref);
    bool ok = false;
    uint32_t number;
    if (width == 2)
        number = uint32_t(code.toCc16(&ok)) | 0xC000u;
    else if (width == 3)
        number = code.toCc24(&ok);
    else
        number = code.toCc32(&ok);
    out = EcuRaw(codec.encode(number), width);
    return ok;
}

}  // namespace vorncom
