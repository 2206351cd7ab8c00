#pragma once
// A constant of the raw sample decoding tagged with its value type code:
// the width in bytes, plus 0x80 for a signed type.

#include <cstdint>

namespace yev {

struct RawConstant {
    uint64_t value = 0;
    uint32_t typeCode = 0;

    explicit RawConstant(uint8_t v) : value(v), typeCode(1) {}
    explicit RawConstant(uint32_t v) : value(v), typeCode(4) {}
    explicit RawConstant(uint64_t v) : value(v), typeCode(8) {}
    explicit RawConstant(int8_t v) : value(uint64_t(int64_t(v))), typeCode(0x81) {}
    explicit RawConstant(int16_t v) : value(uint64_t(int64_t(v))), typeCode(0x82) {}
    explicit RawConstant(int64_t v) : value(uint64_t(v)), typeCode(0x88) {}

    int64_t signedValue() const { return static_cast<int64_t>(value); }
};

}  // namespace yev
