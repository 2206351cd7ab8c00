#pragma once
// The statistics of a channel's samples: the running mean and deviation,
// the decimal places the values show, and the pass over every sample that
// computes them and stores them in the channel.

#include "logdata/files/LogChannel.h"

#include <cstdint>

namespace yev {

// Welford's running mean and sum of squared deviations; NaN is ignored.
class RunningStatistics {
public:
    void add(double value);
    uint64_t count() const { return m_count; }
    double mean() const { return m_mean; }
    // The population form: 0 without values.
    double deviation() const;

private:
    uint64_t m_count = 0;
    double m_mean = 0.0;
    double m_squares = 0.0;
};

// How many decimal places the values need, up to eight.
class DecimalPlacesDetector {
public:
    void add(double value);
    // -1 once the detector gave up (more places than it tracks).
    int32_t places() const { return m_divisor < 2 ? -1 : m_places; }

private:
    int64_t m_divisor = 100000000;
    int32_t m_places = 0;
    double m_last = 0.0;
    bool m_hasLast = false;
};

// Computes and stores the channel's limits, decimal places, mean and
// deviation on the calling thread, when its information asks for an
// automatic range and has none yet. Its queued limit task is withdrawn
// first. False when nothing was stored (not asked, or cancelled).
bool computeStatistics(LogChannel& channel);

}  // namespace yev
