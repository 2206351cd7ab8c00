/*
 * Reduces and multiplies unsigned 64-bit fractions. The product tries the exact routes first:
 * zero, cancelling pairs, then plain multiplication. If only one side overflows, the side that
 * fits stays a single term and is cancelled against the other side's two factors; if both
 * overflow, all four factors are reduced in pairs. Halving comes last, and since it truncates,
 * changing the order of steps can change the result.
 */
#include "framework/core/RationalU64.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace vorn {

namespace {

// x · y modulo 2^64, and whether the exact product fits.
bool fits(uint64_t x, uint64_t y, uint64_t& product) {
    product = x * y;
    // A wrapped product no longer divides back to y: 2^32 times 2^32 wraps to 0, and 0 / 2^32 is
    // not 2^32. The zero test guards the division.
    return x == 0 || product / x == y;
}

bool fits(uint64_t x, uint64_t y) {
    uint64_t unused = 0;
    return fits(x, y, unused);
}

[[noreturn]] void cannotReduce() { throw std::domain_error("Rational: Can't reduce terms"); }

}  // namespace

uint64_t unsignedGreatestCommonDivisor(uint64_t x, uint64_t y) {
    if (x == 0 || y == 0) throw std::runtime_error("gcd: x and y must be positive");
    while (y != 0) {
        const uint64_t r = x % y;
        x = y;
        y = r;
    }
    return x;
}

void RationalU64::normalise() {
    if (numerator == 0) return;
    const uint64_t g = unsignedGreatestCommonDivisor(numerator, denominator);
    numerator /= g;
    denominator /= g;
}

RationalU64 operator*(const RationalU64& l, const RationalU64& r) {
    const uint64_t a = l.numerator, b = l.denominator, c = r.numerator, d = r.denominator;
    // Settled before the denominators are looked at, and it ensures that the divisor calls below
    // never get a zero numerator.
    if (a == 0 || c == 0) return RationalU64(0, 1);
    if (a == b) return r;
    if (c == d) return l;
    if (a == d) return RationalU64(c, b);
    if (c == b) return RationalU64(a, d);
    uint64_t n = 0, m = 0;
    const bool nFits = fits(a, c, n);
    const bool mFits = fits(b, d, m);
    if (nFits && mFits) return RationalU64(n, m);
    if (nFits) {
        const uint64_t g = unsignedGreatestCommonDivisor(n, b);
        uint64_t x = b / g;
        n /= g;
        // This uses the n already reduced by g, so a factor cancelled against b is not cancelled
        // again against d.
        const uint64_t h = unsignedGreatestCommonDivisor(n, d);
        n /= h;
        uint64_t y = d / h;
        while (!fits(x, y)) {
            if (x < y) std::swap(x, y);
            x >>= 1;
            n >>= 1;
        }
        return RationalU64(n, x * y);
    }
    if (mFits) {
        const uint64_t g = unsignedGreatestCommonDivisor(a, m);
        uint64_t x = a / g;
        m /= g;
        const uint64_t h = unsignedGreatestCommonDivisor(m, c);
        m /= h;
        uint64_t y = c / h;
        while (!fits(x, y)) {
            if (x < y) std::swap(x, y);
            x >>= 1;
            // The denominator must stay at least 1, so a further halving is refused rather than
            // making it zero.
            if (m <= 1) cannotReduce();
            m >>= 1;
        }
        return RationalU64(x * y, m);
    }
    // The larger terms are paired with each other, and so are the smaller ones. A factor shared by
    // A and E, or by C and B, is not cancelled.
    uint64_t A = std::max(a, c), C = std::min(a, c);
    uint64_t B = std::max(b, d), E = std::min(b, d);
    const uint64_t g = unsignedGreatestCommonDivisor(A, B);
    A /= g;
    B /= g;
    const uint64_t h = unsignedGreatestCommonDivisor(C, E);
    C /= h;
    E /= h;
    while (!fits(A, C)) {
        if (A < C) std::swap(A, C);
        A >>= 1;
        // Each halved numerator factor is balanced by halving one denominator factor, B until it
        // reaches 1 and then E.
        if (B > 1)
            B >>= 1;
        else if (E > 1)
            E >>= 1;
        else
            cannotReduce();
    }
    // Runs once A * C fits. Halving A or C here only shrinks that product, so the first condition
    // keeps holding.
    while (!fits(B, E)) {
        if (B < E) std::swap(B, E);
        B >>= 1;
        if (A > 1)
            A >>= 1;
        else if (C > 1)
            C >>= 1;
        else
            cannotReduce();
    }
    return RationalU64(A * C, B * E);
}

}  // namespace vorn
