#pragma once
// The two running accumulators of a channel's statistics pass
// (LogChannel::computeStatistics): mean and deviation, and the decimal
// places the values show.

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

}  // namespace yev
