/*
 * Does arithmetic on signed 64-bit fractions. Subtraction and operator* form their products in 128
 * bits and throw when the outcome cannot be narrowed back. Equality of unlike denominators goes
 * through subtraction, which uses the least common multiple, so comparing can throw as well. The
 * separate multiply stays in 64 bits and trades exactness for range, halving terms once cancelling
 * no longer helps.
 */
#include "framework/core/Rational64.h"

#include <limits>
#include <stdexcept>

namespace vorn {

namespace {

using Wide = __int128;

bool fits(Wide v) {
    return v >= std::numeric_limits<int64_t>::min() && v <= std::numeric_limits<int64_t>::max();
}

Wide magnitude(Wide v) { return v < 0 ? -v : v; }

// Unlike the public divisor functions, this one accepts zero and negative values: the result is
// never negative, and a zero argument yields the other's magnitude.
Wide gcd(Wide a, Wide b) {
    a = magnitude(a);
    b = magnitude(b);
    while (b != 0) {
        const Wide r = a % b;
        a = b;
        b = r;
    }
    return a;
}

[[noreturn]] void throwNotPositive() { throw std::runtime_error("gcd: x and y must be positive"); }

int64_t checkedNarrow(Wide v) {
    if (!fits(v)) throw std::overflow_error("Rational64: difference out of range");
    return static_cast<int64_t>(v);
}

}  // namespace

int64_t greatestCommonDivisor(int64_t x, int64_t y) {
    if (x <= 0 || y <= 0) throwNotPositive();
    const int64_t r = x % y;
    // When x is smaller than y, the first step merely swaps them: (12, 18) goes to (18, 12), then
    // (12, 6), and returns 6.
    return r == 0 ? y : greatestCommonDivisor(y, r);
}

uint64_t greatestCommonDivisor(uint64_t x, uint64_t y) {
    // The values arrive as signed ones reinterpreted; their magnitude counts.
    const auto absolute = [](uint64_t v) {
        const int64_t s = static_cast<int64_t>(v);
        // Negating in unsigned arithmetic is defined even for INT64_MIN, whose magnitude 2^63 has
        // no int64_t form.
        return s < 0 ? uint64_t(0) - v : v;
    };
    x = absolute(x);
    y = absolute(y);
    if (x == 0 || y == 0) throwNotPositive();
    const uint64_t r = x % y;
    return r == 0 ? y : greatestCommonDivisor(y, r);
}

int64_t greatestCommonDivisorAbs(int64_t x, int64_t y) {
    return static_cast<int64_t>(greatestCommonDivisor(static_cast<uint64_t>(x), static_cast<uint64_t>(y)));
}

int64_t leastCommonMultiple(int64_t x, int64_t y) {
    const int64_t g = greatestCommonDivisor(x, y);
    const int64_t larger = x > y ? x : y;
    const int64_t smaller = x > y ? y : x;
    // Dividing first is exact, since g divides both values, and keeps the product small: 1000 and
    // 1500 give 1500 / 500 * 1000 = 3000.
    return checkedNarrow(static_cast<Wide>(larger / g) * smaller);
}

void Rational64::normalise() {
    // Returning here comes before the denominator check, so 0/0 passes through without a throw.
    if (numerator == 0) return;
    // The wide type lets INT64_MIN change sign without overflow. For 6/-4 the signs flip to -6/4,
    // and dividing by 2 gives -3/2.
    Wide n = numerator;
    Wide d = denominator;
    if (d < 0) {
        n = -n;
        d = -d;
    }
    if (d == 0) throwNotPositive();
    const Wide g = gcd(n, d);
    n /= g;
    d /= g;
    // Only INT64_MIN over -1 can fail to fit here.
    numerator = checkedNarrow(n);
    denominator = checkedNarrow(d);
}

double Rational64::toDouble() const {
    Rational64 r = *this;
    // Normalising would throw on a zero denominator; skipping it leaves the floating-point
    // division to give an infinity or NaN.
    if (r.numerator != 0 && r.denominator != 0) r.normalise();
    return static_cast<double>(r.numerator) / static_cast<double>(r.denominator);
}

Rational64 Rational64::reciprocal() const {
    // Both terms are negated so that the new denominator is positive: -2/3 becomes -3/2.
    if (numerator < 0) return Rational64(-denominator, -numerator);
    return Rational64(denominator, numerator);
}

Rational64 operator-(const Rational64& a, const Rational64& b) {
    const int64_t l = leastCommonMultiple(a.denominator, b.denominator);
    // Each numerator is scaled to the shared denominator l. For 1/2 - 1/3, l is 6 and the result
    // is 3 - 2 = 1, so 1/6.
    const Wide n = static_cast<Wide>(l / a.denominator) * a.numerator - static_cast<Wide>(l / b.denominator) * b.numerator;
    Rational64 r(checkedNarrow(n), l);
    r.normalise();
    return r;
}

bool operator==(const Rational64& a, const Rational64& b) {
    if (a.denominator == b.denominator) return a.numerator == b.numerator;
    return (a - b).numerator == 0;
}

Rational64 operator*(const Rational64& a, const Rational64& b) {
    if (a.numerator == 0 || b.numerator == 0) return Rational64(0, 1);
    // A product of two 64-bit values cannot overflow 128 bits. If both products fit they are
    // returned unreduced, so 2/3 times 3/4 gives 6/12.
    Wide n = static_cast<Wide>(a.numerator) * b.numerator;
    Wide d = static_cast<Wide>(a.denominator) * b.denominator;
    if (!fits(n) || !fits(d)) {
        // Kept as written when it fits, so stored scales keep their form.
        const Wide g = gcd(n, d);
        if (g > 1) {
            n /= g;
            d /= g;
        }
        if (!fits(n) || !fits(d)) throw std::overflow_error("Rational64: product out of range");
    }
    return Rational64(static_cast<int64_t>(n), static_cast<int64_t>(d));
}

Rational64 multiply(const Rational64& a, const Rational64& b) {
    int64_t an = a.numerator, ad = a.denominator, bn = b.numerator, bd = b.denominator;
    if (an == 0 || bn == 0) return Rational64(0, 1);
    if (an == ad) return b;
    if (bn == bd) return a;
    // Equal terms cancel without multiplying: 3/4 times 5/3 gives 5/4.
    if (an == bd) return Rational64(bn, ad);
    if (bn == ad) return Rational64(an, bd);
    int64_t n = 0, d = 0;
    // The terms are captured by reference, so each call tests their current values and leaves n
    // and d ready to return.
    const auto overflows = [&] {
        // Both products are made, so that either one is at hand afterwards.
        return (int(__builtin_mul_overflow(an, bn, &n)) | int(__builtin_mul_overflow(ad, bd, &d))) != 0;
    };
    if (!overflows()) return Rational64(n, d);
    // Only cross pairs are reduced, and a term shrunk by one step is not touched by the other. A
    // zero denominator that gets this far makes the divisor call throw.
    const int64_t g1 = greatestCommonDivisorAbs(an, bd);
    an /= g1;
    bd /= g1;
    const int64_t g2 = greatestCommonDivisorAbs(bn, ad);
    bn /= g2;
    ad /= g2;
    const auto magnitude = [](int64_t v) { return v < 0 ? ~uint64_t(v) + 1 : uint64_t(v); };
    while (overflows()) {
        // Halving the larger term of each side loses the least relative precision, and halving
        // both sides together keeps the ratio close. Truncating a term of magnitude 1 would give
        // zero, hence the check before the halving.
        int64_t& num = magnitude(an) >= magnitude(bn) ? an : bn;
        int64_t& den = magnitude(ad) >= magnitude(bd) ? ad : bd;
        if (magnitude(num) < 2 || magnitude(den) < 2) throw std::domain_error("Rational: Can't reduce terms");
        num /= 2;
        den /= 2;
    }
    return Rational64(n, d);
}

}  // namespace vorn
