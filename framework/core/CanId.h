#pragma once
// A CAN message identifier word: bits 0-28 the identifier, bit 29 set for an
// extended identifier, all bits set for no identifier.

#include <compare>
#include <cstdint>

namespace vorn {

class CanId {
public:
    static constexpr uint32_t kExtended = 0x20000000u;
    static constexpr uint32_t kNone = 0xFFFFFFFFu;

    constexpr CanId() = default;
    constexpr explicit CanId(uint32_t word) : m_word(word) {}

    constexpr uint32_t value() const { return m_word; }
    constexpr bool isNone() const { return m_word == kNone; }
    constexpr bool isExtended() const { return !isNone() && (m_word & kExtended) != 0; }

    friend constexpr bool operator==(CanId a, CanId b) = default;

private:
    uint32_t m_word = kNone;
};

}  // namespace vorn
