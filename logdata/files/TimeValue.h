#pragma once
// Times of the log component: an exact signed count of nanoseconds from the
// start of the log (or a span), and its conversion from a time in seconds
// kept as a rational.

#include "framework/core/Rational64.h"
#include "framework/core/String.h"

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

// The text a log shows for a time: "-" when negative, the days and "d"
// when there are any, the hours and ":" when there are days or hours, the
// minutes and seconds as two digits each, then "." and the fraction of the
// second cut (not rounded) to the given number of digits, at most 6. A
// negative count shows the time's significant fraction digits, at least 3:
// 1.5 s is "00:01.500", 1 h 2 min is "1:02:00.000".
vorn::String timeText(TimeValue time, int decimals);

}  // namespace yev
