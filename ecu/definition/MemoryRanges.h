#pragma once
// Operations on ECU memory ranges that the definition model shares: the
// 64-bit position form (extension in bits 48 to 63, address in bits 0 to
// 31), the ordering of ranges by address space and start, and the range
// between two positions.

#include "framework/services/records/EcuValueRecords.h"

#include <cstdint>

namespace vorncom {

// What a lookup that finds no range answers.
constexpr EcuDataRef kNoMemoryRef{kNoEcuAddress, 1, 0};

constexpr uint64_t startPosition(const EcuDataRef& ref) {
    return (uint64_t(ref.extension) << 48) | ref.address;
}
// The start plus the size; a range reaching past 0xFFFFFFFF carries into
// bit 32, so it never wraps onto the bottom of its space.
constexpr uint64_t endPosition(const EcuDataRef& ref) { return startPosition(ref) + ref.size; }

// Orders by extension, then address; sizes are not compared.
constexpr bool dataRefLess(const EcuDataRef& a, const EcuDataRef& b) {
    return a.extension < b.extension || (a.extension == b.extension && a.address < b.address);
}
struct DataRefLess {
    constexpr bool operator()(const EcuDataRef& a, const EcuDataRef& b) const { return dataRefLess(a, b); }
};

// The range from the smaller position to the larger one (32-bit size, the
// extension of the smaller).
constexpr EcuDataRef spanBetween(uint64_t p, uint64_t q) {
    const uint64_t low = p < q ? p : q;
    const uint64_t high = p < q ? q : p;
    return EcuDataRef{uint32_t(low), uint32_t(uint32_t(high) - uint32_t(low)), uint16_t(low >> 48)};
}

}  // namespace vorncom
