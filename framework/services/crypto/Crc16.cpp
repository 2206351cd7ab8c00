/*
 * Computes the CRC a byte at a time from a table built at compile time.
 */
#include "framework/services/crypto/Crc16.h"

#include <array>

namespace vorn {

namespace {

constexpr std::array<uint16_t, 256> makeTable() {
    std::array<uint16_t, 256> table{};
    for (uint32_t i = 0; i < 256; ++i) {
        // Entry i is the CRC of the single byte i from a zero start; entry 1 is 0x1021.
        uint16_t crc = static_cast<uint16_t>(i << 8);
        for (int bit = 0; bit < 8; ++bit) crc = (crc & 0x8000) ? static_cast<uint16_t>((crc << 1) ^ 0x1021) : static_cast<uint16_t>(crc << 1);
        table[i] = crc;
    }
    return table;
}

constexpr std::array<uint16_t, 256> kTable = makeTable();

}  // namespace

uint16_t crc16Ccitt(const uint8_t* data, std::size_t length, uint16_t initial) {
    uint16_t crc = initial;
    // Passing an earlier result as initial continues that CRC over more data.
    for (std::size_t i = 0; i < length; ++i)
        crc = static_cast<uint16_t>((crc << 8) ^ kTable[((crc >> 8) ^ data[i]) & 0xFF]);
    return crc;
}

}  // namespace vorn
