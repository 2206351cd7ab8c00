#pragma once
// A rational number of signed 64-bit numerator and denominator: the scale and
// offset of the log time bases, sample periods in seconds and times in
// seconds whose denominator is their resolution (1000 for milliseconds).
// It is not kept normalised; the operations below normalise where they say.

#include <cstdint>

namespace vorn {

struct Rational64 {
    int64_t numerator = 0;
    int64_t denominator = 1;

    constexpr Rational64() = default;
    constexpr Rational64(int64_t n, int64_t d) : numerator(n), denominator(d) {}

    static constexpr Rational64 fromMicroseconds(int64_t us) { return Rational64(us, 1000000); }
    static constexpr Rational64 fromMilliseconds(int64_t ms) { return Rational64(ms, 1000); }

    // A zero numerator is left as it is (denominator too); otherwise the sign
    // moves to the numerator and both are divided by their greatest common
    // divisor. A zero denominator with a non-zero numerator throws as
    // greatestCommonDivisor does.
    void normalise();
    Rational64 normalised() const {
        Rational64 r = *this;
        r.normalise();
        return r;
    }
    // Numerator over denominator in double precision, normalised first so
    // that wide but reducible values lose nothing they need not.
    double toDouble() const;
    // Denominator over numerator, the sign kept in the numerator.
    Rational64 reciprocal() const;

    // Numerator and denominator as written (1/2 and 2/4 differ).
    bool identical(const Rational64& other) const {
        return numerator == other.numerator && denominator == other.denominator;
    }
};

// Equal values: equal denominators compare numerators; otherwise the
// difference is taken (so a zero or negative denominator throws as
// leastCommonMultiple does) and its numerator tested for zero.
bool operator==(const Rational64& a, const Rational64& b);
inline bool operator!=(const Rational64& a, const Rational64& b) { return !(a == b); }

// Over the least common multiple of the denominators, normalised.
// std::overflow_error when the result does not fit 64 bits.
Rational64 operator-(const Rational64& a, const Rational64& b);

// The product of numerators over the product of denominators; 0/1 when
// either numerator is 0. A product too wide for 64 bits is reduced by the
// common divisor first; std::overflow_error when even that does not fit.
Rational64 operator*(const Rational64& a, const Rational64& b);

// The product for time arithmetic that must not fail on wide terms: the
// cancelling pairs (a factor equal to 1, or a numerator equal to the other's
// denominator) first, then the plain products; when one overflows, the terms
// are reduced crosswise by their common divisors and, while it still
// overflows, the larger numerator and denominator terms are halved together,
// so the result approximates the product. std::domain_error "Rational: Can't
// reduce terms" when a term to halve is already below 2. Not normalised.
Rational64 multiply(const Rational64& a, const Rational64& b);

// Euclid's algorithm; std::runtime_error "gcd: x and y must be positive"
// when either value is zero or negative. The unsigned form takes absolute
// values first and keeps the same rule.
int64_t greatestCommonDivisor(int64_t x, int64_t y);
uint64_t greatestCommonDivisor(uint64_t x, uint64_t y);
// greatestCommonDivisor of the absolute values.
int64_t greatestCommonDivisorAbs(int64_t x, int64_t y);
// (larger / gcd) * smaller; throws as greatestCommonDivisor does.
int64_t leastCommonMultiple(int64_t x, int64_t y);

// The log component's name of the same class.
using Rational = Rational64;

}  // namespace vorn
