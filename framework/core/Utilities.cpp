/*
 * Stateless bit, byte-order and lookup helpers. Those that take raw memory copy words through
 * locals with memcpy or work bytewise, so callers may pass unaligned addresses.
 */
#include "framework/core/Utilities.h"

#include <algorithm>
#include <cstring>

namespace vorn {

uint32_t highestBit(uint32_t v) {
    // Indexed by the top five bits of the product below, which differ for each of the 32 powers of
    // two.
    static constexpr uint8_t kDeBruijnPosition[32] = {0,  1,  28, 2,  29, 14, 24, 3,  30, 22, 20,
                                                      15, 25, 17, 4,  8,  31, 27, 13, 23, 21, 19,
                                                      16, 7,  26, 12, 18, 6,  11, 5,  10, 9};
    // Smear the top bit downwards, keep only the top bit, and look its
    // position up through the de Bruijn sequence: no branches.
    v |= v >> 1 | v >> 2 | v >> 3;
    v |= v >> 4;
    v |= v >> 8;
    v |= v >> 16;
    // After smearing, v is all ones below its top bit. Shifting before adding avoids overflow when
    // bit 31 is set, and turns 0 into 1, so 0 gives position 0. For v = 10 the smear gives 15, top
    // is 8, the table index is 7 and the result 3.
    const uint32_t top = (v >> 1) + 1;
    return kDeBruijnPosition[static_cast<uint32_t>(top * 0x077CB531u) >> 27];
}

uint32_t highestBit(uint64_t v) {
    const uint32_t high = static_cast<uint32_t>(v >> 32);
    return high ? 32 + highestBit(high) : highestBit(static_cast<uint32_t>(v));
}

// A shift by 64 would be undefined, hence the separate case. For n = 3 the result is 7.
uint64_t lowBitsMask64(uint32_t n) { return n >= 64 ? ~uint64_t(0) : (uint64_t(1) << n) - 1; }

void swapBytes(void* value, std::size_t size) {
    switch (size) {
    case 0:
    case 1:
        return;
    case 2: {
        uint16_t v;
        std::memcpy(&v, value, 2);
        v = __builtin_bswap16(v);
        std::memcpy(value, &v, 2);
        return;
    }
    case 4: {
        uint32_t v;
        std::memcpy(&v, value, 4);
        v = __builtin_bswap32(v);
        std::memcpy(value, &v, 4);
        return;
    }
    case 8: {
        uint64_t v;
        std::memcpy(&v, value, 8);
        v = __builtin_bswap64(v);
        std::memcpy(value, &v, 8);
        return;
    }
    default: {
        // Other sizes, such as 3 or 16, are reversed byte by byte.
        auto* bytes = static_cast<unsigned char*>(value);
        std::reverse(bytes, bytes + size);
    }
    }
}

bool contains(const std::vector<String>& list, const String& value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

void* NamedPointerList::find(const std::string& name) const {
    for (const NamedPointer& entry : *this)
        if (entry.name == name) return entry.pointer;
    // An entry that stores a null pointer looks the same to the caller as a missing one.
    return nullptr;
}

bool compareTriple32(const void* a, const void* b) {
    uint32_t x[3], y[3];
    std::memcpy(x, a, sizeof x);
    std::memcpy(y, b, sizeof y);
    return x[0] == y[0] && x[1] == y[1] && x[2] == y[2];
}

}  // namespace vorn
