#pragma once
// How the log view rounds cursor and range positions: in time to a step in
// nanoseconds, in distance to a step in metres. The log context holds one
// record; the view proposes a step from its zoom and asks for the step to
// use and the rounded position.

#include "logdata/config/Laps.h"

#include <cstdint>

namespace yev {

class Ranges;

struct SnapSettings {
    bool enabled = true;
    // 1: the fallback step in time, 1 mm in distance; else the proposed step
    // divided by the divisor.
    int32_t mode = 1;
    // 0: no division.
    uint32_t divisor = 1;

    bool isEnabled() const { return enabled; }
    int64_t timeStep(int64_t proposed, int64_t fallback) const;
    double distanceStep(double proposed) const;
    // To the nearest step, halves up; a negative time rounds towards zero
    // past the half step, as the remainder follows its sign. A step of 0
    // leaves the time as it is.
    int64_t snapTime(int64_t time, int64_t step) const;
    double snapDistance(double distance, double step) const;

    // The context's ranges, for the time of the first selection; not owned.
    const Ranges* ranges = nullptr;
    // The first selection's correlated time range; (0, 0) without ranges.
    TimeRange firstSelectionTime() const;
};

}  // namespace yev
