#pragma once
// CRC-16 with the polynomial 0x1021, most significant bit first, no
// reflection and no final XOR; with 0xFFFF to start it is CRC-16/CCITT-FALSE.
// The comms protocols frame their data with it.

#include <cstddef>
#include <cstdint>

namespace vorn {

uint16_t crc16Ccitt(const uint8_t* data, std::size_t length, uint16_t initial);
inline uint16_t crc16Ccitt(const uint8_t* data, std::size_t length) { return crc16Ccitt(data, length, 0xFFFF); }

}  // namespace vorn
