#pragma once
// The state one call of a function that evaluates its arguments at other
// samples keeps between runs: values already computed, by sample index, and
// what the function itself carries from lane to lane. Each function uses its
// own fields; the record lives as long as the program that holds it.

#include "framework/core/FilterKernels.h"
#include "logdata/config/SampleCache.h"
#include "logdata/files/SampleBlock.h"
#include "logdata/files/TimeValue.h"

#include <cstdint>
#include <vector>

namespace yev {

struct MathCallState {
    // Values by sample index (prev(), delta, derivative).
    SampleCache<PackedSample> samples;
    // One real per multiple of 128 samples (integrals, declick inputs).
    DecimatedSampleCache checkpoints{127, 7};
    bool sized = false;
    bool checkpointsSized = false;

    // Two remembered samples and their values.
    int64_t slotA = -1;
    double valueA = 0.0;
    int64_t slotB = -1;
    double valueB = 0.0;
    // at_seconds: the layer and time of the last lookup.
    int32_t lookupLayer = -1;
    int64_t lookupTime = 0;

    // declick: the last window and its start.
    int64_t windowStart = -1;
    std::vector<double> window;
    std::vector<double> spare;

    // declick_if: the interpolation anchors (index -1 when none).
    int64_t leftAnchor = -1;
    int64_t rightAnchor = -1;
    TimeValue leftTime;
    TimeValue rightTime;
    double leftValue = 0.0;
    double rightValue = 0.0;
    bool anchored = false;
    bool neverTrue = false;

    // Filters: the kernel and its cut-offs (the window fields above hold
    // the inputs).
    vorn::FilterKernel kernel;
    bool hasKernel = false;

    // gps_haversine_delta: the last sample done and its position.
    int64_t lastIndex = -1;
    double lastLongitude = 0.0;
    double lastLatitude = 0.0;
};

}  // namespace yev
