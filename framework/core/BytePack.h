#pragma once
// A selection of bytes out of a value of up to 8 bytes: bit i of the mask
// selects byte i, byte 0 being the least significant. Only the lowest size
// bits of the mask count. The communication types show it in grids and read
// it back as "LSB", "MSB", "B3", "B0-B2" or "B{0,2}".

#include "framework/core/String.h"

#include <cstdint>

namespace vorn {

class BytePack {
public:
    BytePack() = default;
    // Throws as setSize does.
    BytePack(uint8_t mask, uint8_t size) : m_mask(mask) { setSize(size); }

    uint8_t mask() const { return m_mask; }
    void setMask(uint8_t mask) { m_mask = mask; }
    uint8_t size() const { return m_size; }
    // std::domain_error "vorn::BytePack::setSize: size must be <= 8." above 8,
    // leaving the pack as it was. The mask is kept as it is.
    void setSize(uint8_t size);

    // Selected bytes among the lowest size.
    uint8_t count() const;
    bool isAll() const { return count() == m_size; }
    // The lowest set bit of the whole mask, at most size; size for an empty mask.
    uint8_t firstIndex() const;
    // Whether the counted bits form one run (an empty selection does).
    bool isContiguous() const;

    // "LSB", "MSB" or "B2" for one byte, "B{0,2}" for a broken selection,
    // else "B1-B2". An empty selection gives "B<size>-B<size-1>".
    String text() const;
    // "LSB" and "MSB" replace the mask; "B{1,3}", "B2" (or "B0x2") and
    // "B1-B2" add bits to it. Anything else leaves the mask alone; a list
    // ends at its first entry that is not a number; bits 8 and above do
    // nothing.
    void fromText(const String& text);

private:
    uint8_t countedBits() const;

    uint8_t m_mask = 0;
    uint8_t m_size = 0;
};

}  // namespace vorn
