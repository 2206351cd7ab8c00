#pragma once
// An exact fraction of unsigned 64-bit terms: the time scale of PC logs (a
// tick period in seconds, ticks to microseconds). Not kept normalised. The
// product never overflows silently: when the exact product does not fit it
// reduces, then approximates by halving both sides, in a fixed order that old
// logs' times depend on.

#include <cstdint>

namespace vorn {

struct RationalU64 {
    uint64_t numerator = 0;
    uint64_t denominator = 1;

    constexpr RationalU64() = default;
    constexpr RationalU64(uint64_t n, uint64_t d) : numerator(n), denominator(d) {}

    // 0/n is left alone; otherwise both terms are divided by their greatest
    // common divisor (a zero denominator throws as unsignedGreatestCommonDivisor).
    void normalise();
    // Denominator over numerator.
    constexpr RationalU64 inverse() const { return RationalU64(denominator, numerator); }
    // value × numerator / denominator, the product modulo 2^64.
    constexpr uint64_t apply(uint64_t value) const { return value * numerator / denominator; }

    bool operator==(const RationalU64&) const = default;
};

// Euclid's algorithm over the full unsigned range; std::runtime_error
// "gcd: x and y must be positive" for a zero argument.
uint64_t unsignedGreatestCommonDivisor(uint64_t x, uint64_t y);

// std::domain_error "Rational: Can't reduce terms" when the product cannot
// be brought into 64-bit terms.
RationalU64 operator*(const RationalU64& a, const RationalU64& b);

}  // namespace vorn
