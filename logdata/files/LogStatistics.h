#pragma once
// The two running accumulators of a channel's statistics pass
// (LogChannel::computeStatistics): mean and deviation, and the decimal
// places the values show.

#include <cmath>
#include <cstdint>

namespace yev {

// Welford's running mean and sum of squared deviations; NaN is ignored.
class RunningStatistics {
public:
    // Inline: the statistics pass calls it once per sample.
    void add(double value) {
        if (std::isnan(value)) return;
        ++m_count;
        const double delta = value - m_mean;
        m_mean += delta / double(m_count);
        m_squares += delta * (value - m_mean);
    }
    // Adds a batch summarised by its count, mean and sum of squared
    // deviations from that mean (Chan's combination): one division per
    // batch instead of one per value.
    void merge(uint64_t count, double mean, double squares) {
        if (count == 0) return;
        const uint64_t total = m_count + count;
        const double delta = mean - m_mean;
        m_mean += delta * (double(count) / double(total));
        m_squares += squares + delta * delta * (double(m_count) * double(count) / double(total));
        m_count = total;
    }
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
    // Inline, like the moments: with both in the pass's loop the work of
    // one overlaps the other's chain of divisions.
    void add(double value) {
        if (m_divisor < 2 || std::isnan(value) || (m_hasLast && value == m_last)) return;
        m_last = value;
        m_hasLast = true;
        const double magnitude = std::fabs(value);
        if (magnitude > 1e-12 && magnitude < 1e-8) {
            m_divisor = 0;
            return;
        }
        // A whole number needs no places: every divisor divides 0. Beyond
        // 2^62 every double is whole, and so is an infinity. The test by
        // conversion is what most samples take, and it costs far less than
        // the fraction below.
        if (!(magnitude < 0x1p62) || double(int64_t(magnitude)) == magnitude) return;
        // For every finite magnitude the subtraction is exact, as modf's
        // fraction is.
        const int64_t f = static_cast<int64_t>((magnitude - std::trunc(magnitude)) * 100000000.0);
        // A fraction under 1e-8 reads as none.
        if (f == 0) return;
        while (!divisible(f, m_divisor)) {
            ++m_places;
            m_divisor /= 10;
            if (m_divisor <= 1) break;
        }
    }
    // -1 once the detector gave up (more places than it tracks).
    int32_t places() const { return m_divisor < 2 ? -1 : m_places; }

private:
    // f % divisor == 0 for the powers of ten the detector steps through,
    // each with a constant divisor, which the compiler turns into a
    // multiplication; a division by a divisor known only at run time costs
    // more than the rest of the pass.
    static bool divisible(int64_t f, int64_t divisor) {
        switch (divisor) {
        case 100000000: return f % 100000000 == 0;
        case 10000000: return f % 10000000 == 0;
        case 1000000: return f % 1000000 == 0;
        case 100000: return f % 100000 == 0;
        case 10000: return f % 10000 == 0;
        case 1000: return f % 1000 == 0;
        case 100: return f % 100 == 0;
        case 10: return f % 10 == 0;
        default: return f % divisor == 0;
        }
    }

    int64_t m_divisor = 100000000;
    int32_t m_places = 0;
    double m_last = 0.0;
    bool m_hasLast = false;
};

}  // namespace yev
