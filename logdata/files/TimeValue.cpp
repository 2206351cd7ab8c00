/*
 * Converts rational seconds to nanosecond counts and writes such counts as text. The conversion is
 * truncating integer arithmetic; the checked form compares the result with the input to detect a
 * loss. timeText() splits the magnitude into days, hours, minutes, seconds and a fraction, and
 * puts the sign in front.
 */
#include "logdata/files/TimeValue.h"

#include "framework/core/Exception.h"

#include <cstdio>
#include <string>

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
    // The division comes first, which keeps the product smaller but truncates per unit: 2/3 s
    // gives 2 * 333,333,333 = 666,666,666 ns.
    return TimeValue((kNanosPerSecond / d) * seconds.numerator);
}

TimeValue ToTimestampChecked(const vorn::Rational& seconds) {
    const TimeValue t = ToTimestamp(seconds);
    // 1/3 s comes back as 333,333,333/1,000,000,000, which differs from 1/3, and throws.
    if (!(vorn::Rational(t.count, kNanosPerSecond) == seconds))
        throw vorn::narrow_cast_error("yev::TimeValue yev::ToTimestampChecked(const vorn::Rational&) failed");
    return t;
}

vorn::String timeText(TimeValue time, int decimals) {
    // The magnitude as unsigned, so that the most negative time has one too.
    const bool negative = time.count < 0;
    const uint64_t magnitude = negative ? uint64_t(0) - uint64_t(time.count) : uint64_t(time.count);
    const uint64_t nanos = magnitude % uint64_t(kNanosPerSecond);
    uint64_t seconds = magnitude / uint64_t(kNanosPerSecond);
    const uint64_t days = seconds / 86400;
    seconds %= 86400;
    const unsigned hours = unsigned(seconds / 3600);
    const unsigned minutes = unsigned(seconds / 60 % 60);
    const unsigned secs = unsigned(seconds % 60);

    int digits = decimals;
    if (digits > 6) digits = 6;
    if (decimals < 0) {
        // Trailing zeros are stripped from nine digits, so 1.25 s ends at 2 and is raised to 3,
        // while 1.0000005 s keeps 7; the cap of 6 above does not apply here.
        digits = 9;
        for (uint64_t rest = nanos; digits > 0 && rest % 10 == 0; rest /= 10) --digits;
        if (nanos == 0) digits = 0;
        if (digits < 3) digits = 3;
    }

    std::string text;
    char piece[64];
    if (negative) text += '-';
    if (days != 0) {
        std::snprintf(piece, sizeof piece, "%llud", static_cast<unsigned long long>(days));
        text += piece;
    }
    // Hours follow days even when they are 0, so 86400 s begins with 1d0:00:00.
    if (days != 0 || hours != 0) {
        std::snprintf(piece, sizeof piece, "%u:", hours);
        text += piece;
    }
    std::snprintf(piece, sizeof piece, "%02u:%02u", minutes, secs);
    text += piece;
    if (digits > 0) {
        uint64_t fraction = nanos;
        for (int i = digits; i < 9; ++i) fraction /= 10;
        std::snprintf(piece, sizeof piece, ".%0*llu", digits, static_cast<unsigned long long>(fraction));
        text += piece;
    }
    return vorn::String(text.c_str());
}

}  // namespace yev
