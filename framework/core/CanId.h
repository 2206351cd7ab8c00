#pragma once
// A CAN message identifier word: bits 0-28 the identifier, bit 29 set for an
// extended identifier, all bits set for no identifier. Also the text forms
// in which identifiers are shown and typed (CAN set-up views, property
// grids, the identifier edit).

#include "framework/core/String.h"

#include <compare>
#include <cstdint>
#include <optional>

namespace vorn {

class CanId {
public:
    static constexpr uint32_t kExtended = 0x20000000u;
    static constexpr uint32_t kNone = 0xFFFFFFFFu;

    constexpr CanId() = default;
    constexpr explicit CanId(uint32_t word) : m_word(word) {}

    // A standard identifier keeps bits 0-10, an extended one bits 0-28 and
    // gets the extended bit.
    static constexpr CanId make(uint32_t identifier, bool extended) {
        return CanId(extended ? (identifier & 0x1FFFFFFFu) | kExtended : identifier & 0x7FFu);
    }

    constexpr uint32_t value() const { return m_word; }

    // Switches the word between the two kinds; no identifier counts as 0.
    // Going standard keeps only the low 11 identifier bits; bits 30 and 31
    // stay as they are either way.
    constexpr void setExtended(bool extended) {
        if (m_word == kNone) m_word = 0;
        if (extended)
            m_word |= kExtended;
        else
            m_word &= ~(kExtended | 0x1FFFF800u);
    }
    constexpr bool isNone() const { return m_word == kNone; }
    constexpr bool isExtended() const { return !isNone() && (m_word & kExtended) != 0; }

    // The two forms log documents store an identifier in: the short form
    // (16 bits) a standard identifier shifted left by 5, the long form
    // (32 bits) an extended identifier shifted left by 3.
    constexpr uint16_t shortForm() const { return static_cast<uint16_t>((m_word & 0x7FFu) << 5); }
    constexpr uint32_t longForm() const { return (m_word & 0x1FFFFFFFu) << 3; }
    static constexpr CanId fromShortForm(uint16_t stored) { return CanId(uint32_t(stored) >> 5); }
    static constexpr CanId fromLongForm(uint32_t stored) { return CanId((stored >> 3) | kExtended); }

    friend constexpr bool operator==(CanId a, CanId b) = default;

private:
    uint32_t m_word = kNone;
};

// How an identifier is written: in hexadecimal ("0x123") or decimal, and
// either as the identifier itself or as it sits in a controller register
// (shifted left by 5 bits for a standard identifier, by 3 for an extended one).
class CanIdFormat {
public:
    static constexpr uint32_t RegisterLayout = 0x1;
    static constexpr uint32_t Decimal = 0x2;

    constexpr CanIdFormat() = default;
    constexpr explicit CanIdFormat(uint32_t flags) : m_flags(flags) {}

    constexpr uint32_t flags() const { return m_flags; }
    constexpr bool registerLayout() const { return (m_flags & RegisterLayout) != 0; }
    constexpr bool decimal() const { return (m_flags & Decimal) != 0; }

    // The number typed: "0x", "$" or a trailing "h" mark hexadecimal, "b" or
    // "0b" binary; plain digits are read in the format's base (hexadecimal
    // unless Decimal). Not a number: 0 and ok false.
    uint32_t canIdNumberFromText(const String& text, bool* ok) const;
    // The identifier word of a typed number (the register shift undone when
    // the format has it), with the extended bit set; a standard one keeps
    // 11 bits.
    constexpr uint32_t extendedCanIdFromNumber(uint32_t n) const {
        return (registerLayout() ? n >> 3 : n & 0x1FFFFFFFu) | CanId::kExtended;
    }
    constexpr uint32_t standardCanIdFromNumber(uint32_t n) const { return (registerLayout() ? n >> 5 : n) & 0x7FFu; }
    uint32_t parseExtendedCanId(const String& text, bool* ok) const {
        return extendedCanIdFromNumber(canIdNumberFromText(text, ok));
    }
    uint32_t parseStandardCanId(const String& text, bool* ok) const {
        return standardCanIdFromNumber(canIdNumberFromText(text, ok));
    }
    // As the free formatCanId.
    String formatCanId(uint32_t value) const;

    friend constexpr bool operator==(CanIdFormat a, CanIdFormat b) = default;

private:
    uint32_t m_flags = 0;
};

// The text of an identifier word: decimal without the register shift, or
// "0x" and upper-case hexadecimal digits, 8 of them for an extended
// identifier, else 4 in register layout and 3 otherwise.
String formatCanId(uint32_t value, CanIdFormat format);

// An identifier as a set-up window shows it: base 10 plain digits, base 16
// "0x" and upper-case digits, 8 of them for an extended identifier, else 3.
String canIdText(uint32_t id, bool extended, int base);
// Typed text read strictly in the shown base (base 16 may start with "0x");
// spaces around it are ignored. Nothing for other bases, empty text, a digit
// outside the base or a value past 32 bits.
std::optional<uint32_t> parseCanIdText(const String& text, int base);

}  // namespace vorn
