#pragma once
// The compact identifier of an ECU value: an address with a size and a few
// format flags, exchanged with the ECU and in files in a 16-, 24- or 32-bit
// encoded form.

#include "framework/services/records/EcuValueRecords.h"

#include <cstdint>

namespace vorncom {

class ByteCodec;
class EcuRaw;

class EcuComCode {
public:
    enum : uint8_t {
        kSizeMask = 0x07,
        kFloat = 0x08,
        kSigned = 0x10,
        kSwapped = 0x20,
        kLiteral = 0x40,
    };

    EcuComCode() = default;
    EcuComCode(uint32_t address, uint8_t kind) : m_address(address), m_kind(kind) {}

    static EcuComCode fromCc16(uint16_t value);
    static EcuComCode fromCc24(uint32_t value);
    static EcuComCode fromCc32(uint32_t value);
    // width 2: the 16-bit form, 3: the 24-bit form, any other: the 32-bit form.
    static EcuComCode fromForm(uint32_t value, int width);

    // The encoded forms; ok (may be null) says whether the code fits.
    uint16_t toCc16(bool* ok = nullptr) const;
    uint32_t toCc24(bool* ok = nullptr) const;
    uint32_t toCc32(bool* ok = nullptr) const;

    uint32_t address() const { return m_address; }
    void setAddress(uint32_t address) { m_address = address; }
    uint8_t kind() const { return m_kind; }
    void setKind(uint8_t kind) { m_kind = kind & 0x7F; }
    int sizeCode() const { return m_kind & kSizeMask; }
    bool isFloat() const { return (m_kind & kFloat) != 0; }
    bool isSigned() const { return (m_kind & kSigned) != 0; }
    bool isSwapped() const { return (m_kind & kSwapped) != 0; }
    bool isLiteral() const { return (m_kind & kLiteral) != 0; }
    void setFlag(uint8_t flag, bool on) { m_kind = on ? uint8_t(m_kind | flag) : uint8_t(m_kind & ~flag); }

    // The size in bytes: size codes 0 to 4 as they are, 5, 6, 7 give 8, 16, 32.
    int size() const;
    // 0 to 4, 8, 16 or 32 bytes; any other size leaves the code as it is and
    // sets *ok false.
    void setSize(int bytes, bool* ok = nullptr);

    // {-1, 1, 0} gives the all-zero code; an unrepresentable size throws
    // std::domain_error "EcuComCode::fromDataRef: Invalid size". The
    // extension is dropped.
    static EcuComCode fromDataRef(const EcuDataRef& ref);
    // A literal gives {-1, 1, 0}; anything else {address, size, 0}.
    EcuDataRef toDataRef() const;

    // The bytes a data-listener request sends for one listened value: the
    // code of ref in the form of width bytes (the 16-bit form with 0xC000
    // added), encoded by codec into out. Returns the conversion's ok flag;
    // a width above 8 throws std::domain_error.
    static bool listenerCode(const EcuDataRef& ref, int width, const ByteCodec& codec, EcuRaw& out);

    bool operator==(const EcuComCode& other) const {
        return m_address == other.m_address && m_kind == other.m_kind;
    }

private:
    uint32_t m_address = 0;
    uint8_t m_kind = 0;
    uint8_t m_zero[3] = {};
};

static_assert(sizeof(EcuComCode) == 8);

}  // namespace vorncom
