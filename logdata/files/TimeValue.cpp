#include "logdata/files/TimeValue.h"

#include "framework/core/Exception.h"

namespace yev {

namespace {
constexpr int64_t kNanosPerSecond = 1000000000;
}

TimeValue ToTimestamp(const vorn::Rational& seconds) {
    const int64_t d = seconds.denominator;
    if (d == kNanosPerSecond) return TimeValue(seconds.numerator);
    if (d > kNanosPerSecond - 1) return TimeValue(seconds.numerator / (d / kNanosPerSecond));
    // A zero denominator has no time; it reads as 0 rather than dividing by
    // zero.
    if (d == 0) return TimeValue(0);
    return TimeValue((kNanosPerSecond / d) * seconds.numerator);
}

TimeValue ToTimestampChecked(const vorn::Rational& seconds) {
    const TimeValue t = ToTimestamp(seconds);
    if (!(vorn::Rational(t.count, kNanosPerSecond) == seconds))
        throw vorn::narrow_cast_error("yev::TimeValue yev::ToTimestampChecked(const vorn::Rational&) failed");
    return t;
}

}  // namespace yev
