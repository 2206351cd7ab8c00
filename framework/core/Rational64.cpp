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

}  // namespace

Rational64 operator*(const Rational64& a, const Rational64& b) {
    if (a.numerator == 0 || b.numerator == 0) return Rational64(0, 1);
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

}  // namespace vorn
