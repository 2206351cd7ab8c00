/*
 * Picks the step for rounding and rounds positions to it; when disabled, proposed steps and
 * positions pass through unchanged.
 */
#include "logdata/config/SnapSettings.h"

#include "logdata/config/Ranges.h"

#include <cmath>
#include <limits>

namespace yev {

int64_t SnapSettings::timeStep(int64_t proposed, int64_t fallback) const {
    if (!enabled) return proposed;
    int64_t step = mode == 1 ? fallback : proposed;
    // The divisor also applies to the fallback in mode 1. A proposed 3 divided by 4 gives 0, and
    // the undivided fallback is returned.
    if (divisor != 0) step /= int64_t(divisor);
    return step > 0 ? step : fallback;
}

double SnapSettings::distanceStep(double proposed) const {
    if (!enabled) return proposed;
    if (mode == 1) return 0.001;
    const double step = divisor != 0 ? proposed / double(divisor) : proposed;
    return step > 0 ? step : 0.001;
}

int64_t SnapSettings::snapTime(int64_t time, int64_t step) const {
    // The smallest value % -1 would overflow, so that pair is left out.
    if (!enabled || step == 0 || (step == -1 && time == std::numeric_limits<int64_t>::min())) return time;
    int64_t u;
    if (__builtin_add_overflow(time, step / 2, &u)) return time;
    return u - u % step;
}

double SnapSettings::snapDistance(double distance, double step) const {
    if (!enabled) return distance;
    return std::floor((distance + step / 2) / step) * step;
}

TimeRange SnapSettings::firstSelectionTime() const { return ranges ? ranges->firstSelectionTime() : TimeRange(); }

}  // namespace yev
