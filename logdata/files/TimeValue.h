#pragma once
// Times of the log component: an exact signed count of nanoseconds from the
// start of the log (or a span), and its conversion from a time in seconds
// kept as a rational.

#include "framework/core/Rational64.h"

#include <compare>
#include <cstdint>

namespace yev {

enum class SIPrefix : int { Nano = -9, Micro = -6, Milli = -3, Unit = 0 };

template <class Rep, SIPrefix Prefix>
struct TimeValueOf {
    Rep count = 0;

    constexpr TimeValueOf() = default;
    constexpr explicit TimeValueOf(Rep c) : count(c) {}

    friend constexpr auto operator<=>(const TimeValueOf&, const TimeValueOf&) = default;
    constexpr TimeValueOf operator+(TimeValueOf o) const { return TimeValueOf(count + o.count); }
    constexpr TimeValueOf operator-(TimeValueOf o) const { return TimeValueOf(count - o.count); }
};

// Nanoseconds, the one time unit inside the log component.
using TimeValue = TimeValueOf<int64_t, SIPrefix::Nano>;

// A time in seconds to nanoseconds by truncating integer arithmetic: 1/3 s
// gives 333,333,333 ns.
TimeValue ToTimestamp(const vorn::Rational& seconds);
// As ToTimestamp, and vorn::narrow_cast_error when the time is not a whole
// number of nanoseconds.
TimeValue ToTimestampChecked(const vorn::Rational& seconds);

}  // namespace yev
