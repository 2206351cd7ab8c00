#pragma once
// A signed nanosecond duration broken into days, hours, minutes, seconds and
// nanoseconds, and the one clock form in which run times and lap times are
// shown ("-1d2:03:04.5").

#include "framework/core/String.h"

#include <cstdint>

namespace yev {

struct DurationParts {
    bool negative = false;
    int32_t days = 0;
    int32_t hours = 0;    // 0 to 23
    int32_t minutes = 0;  // 0 to 59
    int32_t seconds = 0;  // 0 to 59
    int32_t nanoseconds = 0;

    DurationParts() = default;
    explicit DurationParts(int64_t ns) { assign(ns); }

    void assign(int64_t ns);
    // Whole milliseconds of the fraction, truncated.
    int32_t milliseconds() const { return nanoseconds / 1000000; }
    // The clock form with the given number of fraction digits, cut rather
    // than rounded. decimals must lie in 0..255 (vorn::narrow_cast_error
    // otherwise).
    vorn::String text(int decimals) const;
};

}  // namespace yev
