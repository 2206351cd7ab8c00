#pragma once
// A rational number of 64-bit numerator and denominator, as the log time
// bases keep their scale and offset.

#include <cstdint>

namespace vorn {

struct Rational64 {
    int64_t numerator = 0;
    int64_t denominator = 1;

    constexpr Rational64() = default;
    constexpr Rational64(int64_t n, int64_t d) : numerator(n), denominator(d) {}

    double toDouble() const { return static_cast<double>(numerator) / static_cast<double>(denominator); }

    // Same numerator and denominator (1/2 and 2/4 differ).
    friend constexpr bool operator==(const Rational64&, const Rational64&) = default;
};

// The product of numerators over the product of denominators; 0/1 when
// either numerator is 0. A product too wide for 64 bits is reduced by the
// common divisor first; std::overflow_error when even that does not fit.
Rational64 operator*(const Rational64& a, const Rational64& b);

}  // namespace vorn
