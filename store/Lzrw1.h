#pragma once
// LZRW1 block compression in its variant with run items and a flag byte for
// blocks stored as they are (LZRW1/KH).

#include <cstdint>

namespace corvane {

// Compresses length bytes; destination must hold length + 6 bytes. Returns
// the size of the block written.
uint32_t lzrw1Compress(const uint8_t* source, uint8_t* destination, uint32_t length);
// Expands a block of length bytes into at most capacity bytes; returns the
// number produced. Corrupt input, or output that would not fit, throws
// LZRW1Exception; nothing is ever written past capacity.
uint32_t lzrw1Decompress(const uint8_t* source, uint8_t* destination, uint32_t length,
                         uint32_t capacity);

} // namespace corvane
