#pragma once
// 128-bit identifiers of objects across saves. The sixteen bytes keep the
// GUID layout of the stored files: a 32-bit field and two 16-bit fields,
// little-endian, then eight bytes. New identifiers are random (version 4).

#include "framework/core/String.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <string>

namespace vorn {

class Uuid {
public:
    enum : uint32_t { Create = 1 };

    // Bit 0 of flags set makes a new identifier, clear the null one.
    explicit Uuid(uint32_t flags = 0);
    // The standard form (36 characters); throws vorn::Exception "Could not
    // create UUID" when the text does not parse.
    explicit Uuid(const char* text);
    Uuid(const Uuid&) = default;
    Uuid& operator=(const Uuid&) = default;

    // Fills the identifier with a new random one; false when the system's
    // generator failed (the identifier is then null).
    bool create();
    void clear();
    bool isNull() const;

    // The standard form, lower- or upper-case, without braces.
    bool fromString(const char* text);
    bool fromString(const std::string& text) { return fromString(text.c_str()); }
    // 32 hexadecimal digits, two per byte in memory order; throws
    // vorn::Exception "Invalid packed uuid string" for any other length.
    // Characters that are no hexadecimal digit count as 0.
    void fromPacked(const std::string& text);

    String toString() const;
    String toStringBraced() const;
    std::string toStdString() const;
    // The bytes in memory order as 32 upper-case hexadecimal digits.
    std::string toPacked() const;
    // Writes the packed form of a new identifier and a NUL: 33 bytes.
    static void createPacked(char* buffer33);

    const uint8_t* bytes() const { return m_bytes; }

    bool operator==(const Uuid& other) const;
    bool operator!=(const Uuid& other) const { return !(*this == other); }
    // Bytes 8 * half to 8 * half + 7 as a big-endian number: the two halves
    // order as the identifier does.
    uint64_t orderWord(int half) const {
        uint64_t value;
        std::memcpy(&value, m_bytes + (half ? 8 : 0), 8);
        if constexpr (std::endian::native == std::endian::little) value = __builtin_bswap64(value);
        return value;
    }
    // Byte-wise unsigned comparison in memory order. Inline, as the two
    // order words: wide logs' indexes search tens of thousands of
    // identifiers.
    bool operator<(const Uuid& other) const {
        const uint64_t a = orderWord(0), b = other.orderWord(0);
        return a != b ? a < b : orderWord(1) < other.orderWord(1);
    }

private:
    uint8_t m_bytes[16] = {};
};

}  // namespace vorn
