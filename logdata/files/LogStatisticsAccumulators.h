#pragma once
// The two running accumulators of a channel's statistics pass: mean and
// variance, and the number of decimal places the values need.

#include <cmath>
#include <cstdint>

namespace yev {

// Welford's running mean and sum of squared deviations; NaN is ignored.
class RunningStatistics {
public:
    void add(double value) {
        if (std::isnan(value)) return;
        ++m_count;
        const double delta = value - m_mean;
        m_mean += delta / static_cast<double>(m_count);
        m_squares += delta * (value - m_mean);
    }
    uint64_t count() const { return m_count; }
    double mean() const { return m_mean; }
    // The population deviation; 0 without values.
    double deviation() const { return m_count == 0 ? 0.0 : std::sqrt(m_squares / static_cast<double>(m_count)); }

private:
    uint64_t m_count = 0;
    double m_mean = 0.0;
    double m_squares = 0.0;
};

// How many decimal places the values shown so far need, to eight places;
// a value that needs more, or one too small to show, gives up (-1).
class DecimalPlacesDetector {
public:
    void add(double value) {
        if (std::isnan(value) || (m_seen && value == m_last) || m_divisor < 2) return;
        m_seen = true;
        m_last = value;
        const double magnitude = std::fabs(value);
        if (magnitude > 1e-12 && magnitude < 1e-8) {
            m_divisor = 0;
            return;
        }
        const double fraction = magnitude - std::floor(magnitude);
        const int64_t f = static_cast<int64_t>(fraction * 100000000.0);
        while (m_divisor > 1 && f % m_divisor != 0) {
            ++m_places;
            m_divisor /= 10;
        }
    }
    int32_t places() const { return m_divisor < 2 ? -1 : m_places; }

private:
    int64_t m_divisor = 100000000;
    int32_t m_places = 0;
    double m_last = 0.0;
    bool m_seen = false;
};

}  // namespace yev
